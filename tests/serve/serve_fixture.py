"""What the settings page's tests share: a scratch store with a password, cs2-host serve on a
loopback port of its choosing, and requests made as a browser makes them (Host, Origin, the
session cookie, the CSRF token). The program is the one CMake names in CS2_HOST."""

import http.client
import json
import os
import selectors
import shutil
import sqlite3
import ssl
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

HOST = os.environ.get("CS2_HOST", "cs2-host")
PASSWORD = "a password for the tests"
SERVE_STARTS_WITHIN = 20  # seconds: how long a start may take before the test gives up
EVENT_WITHIN = 20  # seconds a stream of live changes may stay silent but for its comments


def run_host(store, *arguments, stdin=None, env=None):
    """cs2-host --store STORE ARGUMENTS, to its end: (exit code, stdout, stderr). In a session of
    its own, without a controlling terminal, so that nothing it runs can ask on one."""
    done = subprocess.run([HOST, "--store", store, *arguments], input=stdin, capture_output=True, text=True,
                          env=env, timeout=60, check=False, start_new_session=True)
    return done.returncode, done.stdout, done.stderr


def stored_value(store, name):
    """The value cs2-host get --json shows for the setting, or its error object."""
    code, out, err = run_host(store, "get", name, "--json")
    reading = json.loads(out)
    return reading.get("value", reading.get("error")), code, err


def make_store(store):
    """A store with the factory settings and a password for the page; the store's history is empty."""
    for arguments, stdin in [(["set", "text447="], None), (["passwd", "--password-stdin"], PASSWORD + "\n")]:
        code, _, err = run_host(store, *arguments, stdin=stdin)
        if code != 0:
            raise AssertionError(" ".join(arguments) + " failed: " + err)


class Answer:
    """A response: status, headers, and the body parsed as JSON where it is JSON."""

    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.text = body.decode("utf-8", "replace")
        self.json = None
        if headers.get("Content-Type", "").startswith("application/json"):
            self.json = json.loads(self.text)


class NoRedirects(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *arguments):
        return None


class Server:
    """cs2-host serve on a scratch store, started in the constructor, stopped by stop()."""

    def __init__(self, *options, env_extra=None, store_dir=None, prepare=None, scheme_context=None):
        self.directory = store_dir or tempfile.mkdtemp(prefix="cs2-serve-")
        self.store = os.path.join(self.directory, "settings.db")
        self.context = scheme_context
        make_store(self.store)
        if prepare is not None:
            prepare(self.store)
        env = dict(os.environ, **(env_extra or {}))
        # In the store's folder, named as a person there names it: the page shows that name.
        self.process = subprocess.Popen([HOST, "--store", os.path.basename(self.store), "serve", "--listen",
                                         "127.0.0.1:0", *options], cwd=self.directory, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env, text=True, start_new_session=True)
        self.url = self._announced_url()
        self.origin = self.url.rstrip("/")
        self.authority = self.origin.split("://", 1)[1]

    def _announced_url(self):
        chooser = selectors.DefaultSelector()
        chooser.register(self.process.stdout, selectors.EVENT_READ)
        if not chooser.select(SERVE_STARTS_WITHIN):
            self.process.kill()
            raise AssertionError("serve did not start: " + self.process.stderr.read())
        line = self.process.stdout.readline()
        if " at " not in line:
            self.process.wait(timeout=10)
            raise AssertionError("serve did not start: " + line + self.process.stderr.read())
        return line.rsplit(" at ", 1)[1].strip()

    def stop(self):
        """Stops the server with SIGTERM; its exit code and what it wrote on stderr."""
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(timeout=30)
        err = self.process.stderr.read()
        self.process.stdout.close()
        self.process.stderr.close()
        shutil.rmtree(self.directory, ignore_errors=True)
        return self.process.returncode, err

    def request(self, method, path, body=None, headers=None, raw=None):
        """A request as the page makes it; headers given replace the page's own (None drops one)."""
        sent = {"Host": self.authority}
        data = raw
        if body is not None:
            data = json.dumps(body).encode()
        if method == "POST":
            sent.update({"Origin": self.origin, "Content-Type": "application/json"})
        sent.update(headers or {})
        request = urllib.request.Request(self.url.rstrip("/") + path, data=data, method=method)
        for name, value in sent.items():
            if value is not None:
                request.add_header(name, value)
        handlers = [NoRedirects()]
        if self.context is not None:
            handlers.append(urllib.request.HTTPSHandler(context=self.context))
        opener = urllib.request.build_opener(*handlers)
        try:
            with opener.open(request, timeout=30) as response:
                return Answer(response.status, response.headers, response.read())
        except urllib.error.HTTPError as refused:
            return Answer(refused.code, refused.headers, refused.read())

    def login(self, password=PASSWORD):
        """A session: (cookie header value, CSRF token), or the refusal's Answer."""
        answer = self.request("POST", "/api/login", {"password": password})
        if answer.status != 200:
            return answer
        cookie = answer.headers["Set-Cookie"].split(";", 1)[0]
        return cookie, answer.json["csrf"]

    def signed(self, session, method, path, body=None, headers=None):
        cookie, csrf = session
        sent = {"Cookie": cookie}
        if method == "POST":
            sent["X-CSRF-Token"] = csrf
        sent.update(headers or {})
        return self.request(method, path, body, sent)

    def page(self, session):
        return self.signed(session, "GET", "/api/settings").json

    def setting(self, session, name):
        for group in self.page(session)["groups"]:
            for setting in group["settings"]:
                if setting["name"] == name:
                    return setting
        raise KeyError(name)


def plant_sql(statement):
    """A prepare step for Server: the statement run on the store file, past the plug-in."""

    def prepare(store):
        with sqlite3.connect(store) as connection:
            connection.execute(statement)
        connection.close()

    return prepare


def self_signed_certificate(directory):
    """A certificate for 127.0.0.1 and its key, made with openssl: (certificate, key, context trusting it)."""
    certificate = os.path.join(directory, "cert.pem")
    key = os.path.join(directory, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                    "-keyout", key, "-out", certificate, "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)
    context = ssl.create_default_context(cafile=certificate)
    return certificate, key, context


def wait_until(condition, seconds=10, step=0.05):
    """condition() once it is true, or its last value after seconds."""
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def run_host_bytes(store, *arguments, stdin):
    """run_host with stdin given as bytes (which need not be UTF-8); stdout and stderr as text."""
    done = subprocess.run([HOST, "--store", store, *arguments], input=stdin, capture_output=True, timeout=60,
                          check=False, start_new_session=True)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


class EventStream:
    """GET /api/events of a session, held open: its status, and its events one at a time."""

    def __init__(self, server, session):
        host, port = server.authority.rsplit(":", 1)
        self.connection = http.client.HTTPConnection(host, int(port), timeout=EVENT_WITHIN)
        self.connection.request("GET", "/api/events", headers={"Host": server.authority, "Cookie": session[0]})
        self.response = self.connection.getresponse()
        self.status = self.response.status

    def next_event(self):
        """The next event as (type, data parsed as JSON), skipping comments; None once the stream
        ends. AssertionError when none comes within EVENT_WITHIN seconds."""
        kind, data = None, None
        deadline = time.monotonic() + EVENT_WITHIN
        while time.monotonic() < deadline:
            line = self.response.readline().decode("utf-8")
            if line == "":
                return None
            line = line.rstrip("\n")
            if line.startswith("event: "):
                kind = line[len("event: "):]
            elif line.startswith("data: "):
                data = json.loads(line[len("data: "):])
            elif line == "" and kind is not None:
                return kind, data
        raise AssertionError("no event within %d s" % EVENT_WITHIN)

    def close(self):
        self.connection.close()
