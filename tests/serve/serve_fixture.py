"""What the settings page's tests share: a scratch store with a password, cs2-host serve on a
loopback port of its choosing, and requests made as a browser makes them (Host, Origin, the
session cookie, the CSRF token). The program is the one CMake names in CS2_HOST, the limits it
holds its clients to (LIMITS) those the build wrote from its code into the file named in
CS2_SERVE_LIMITS."""

import http.client
import json
import os
import resource
import select
import selectors
import shutil
import socket
import sqlite3
import ssl
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.request

HOST = os.environ.get("CS2_HOST", "cs2-host")
PASSWORD = "a password for the tests"
SERVE_STARTS_WITHIN = 20  # seconds: how long a start may take before the test gives up
EVENT_WITHIN = 20  # seconds a stream of live changes may stay silent but for its comments
with open(os.environ["CS2_SERVE_LIMITS"], encoding="utf-8") as limits_file:
    LIMITS = json.load(limits_file)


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

    def __init__(self, *options, env_extra=None, store_dir=None, prepare=None, scheme_context=None, open_files=None,
                 listen="127.0.0.1:0"):
        self.directory = store_dir or tempfile.mkdtemp(prefix="cs2-serve-")
        self.store = os.path.join(self.directory, "settings.db")
        self.context = scheme_context
        make_store(self.store)
        if prepare is not None:
            prepare(self.store)
        env = dict(os.environ, **(env_extra or {}))
        # In the store's folder, named as a person there names it: the page shows that name.
        # open_files: the most files the server may open, a limit it cannot raise.
        limit = None if open_files is None else lambda: resource.setrlimit(resource.RLIMIT_NOFILE,
                                                                            (open_files, open_files))
        self.process = subprocess.Popen([HOST, "--store", os.path.basename(self.store), "serve", "--listen", listen,
                                         *options], cwd=self.directory, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env, text=True, start_new_session=True,
                                        preexec_fn=limit)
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


def self_signed_certificate(directory, days=2):
    """A certificate for 127.0.0.1 valid for days and its key, made with openssl: (certificate, key, context
    trusting it)."""
    certificate = os.path.join(directory, "cert.pem")
    key = os.path.join(directory, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                    "-keyout", key, "-out", certificate, "-days", str(days), "-subj", "/CN=127.0.0.1",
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


class RawConnection:
    """A socket to the server that sends what a test gives it, byte for byte, as no library
    would: a head cut short, a body that never comes, two Host headers."""

    def __init__(self, server, timeout=30):
        host, port = server.authority.rsplit(":", 1)
        self.socket = socket.create_connection((host, int(port)), timeout=timeout)
        self.received = b""
        self.timed_out = False

    def send(self, data):
        """True when data went out; False once the server has closed the connection."""
        try:
            self.socket.sendall(data)
            return True
        except OSError:
            return False

    def receive_more(self):
        """Appends what the server sends next to received; False once it has closed, or sent
        nothing for the socket's timeout (then timed_out is set)."""
        self.timed_out = False
        try:
            data = self.socket.recv(65536)
        except socket.timeout:
            self.timed_out = True
            data = b""
        except OSError:
            data = b""
        self.received += data
        return bool(data)

    @staticmethod
    def parse(data):
        """The first response in data as (status, headers with lower-case names, body, its length
        in data), or None while it is not whole there."""
        if b"\r\n\r\n" not in data:
            return None
        head, rest = data.split(b"\r\n\r\n", 1)
        lines = head.decode("latin-1").split("\r\n")
        headers = dict((name.strip().lower(), value.strip()) for name, value in
                       (line.split(":", 1) for line in lines[1:]))
        length = int(headers.get("content-length", "0"))
        if len(rest) < length:
            return None
        return int(lines[0].split(" ")[1]), headers, rest[:length], len(head) + 4 + length

    def answer(self):
        """The next response as (status, headers, body), or None when the server closes the
        connection before a whole one arrived."""
        while RawConnection.parse(self.received) is None:
            if not self.receive_more():
                return None
        status, headers, body, length = RawConnection.parse(self.received)
        self.received = self.received[length:]
        return status, headers, body

    def closed_by_server(self):
        """Whether the server closes the connection, with nothing sent for the socket's timeout
        before; what it sent is kept for answer()."""
        while self.receive_more():
            pass
        return not self.timed_out

    def close(self):
        self.socket.close()


class Trickler(threading.Thread):
    """A slow client: sends head, then piece after piece, one every `every` seconds, for at most
    `longest` seconds or until the server closes the connection (then `cut` is set). `answered`
    is set once the server has sent a whole response."""

    def __init__(self, server, head, piece, every=0.5, longest=60):
        super().__init__(daemon=True)
        self.connection = RawConnection(server)
        self.connection.socket.settimeout(every)
        self.head, self.piece, self.every, self.longest = head, piece, every, longest
        self.cut = threading.Event()
        self.answered = threading.Event()
        self.stopped = threading.Event()

    def run(self):
        sent = self.connection.send(self.head)
        end = time.monotonic() + self.longest
        while sent and not self.stopped.is_set() and time.monotonic() < end:
            readable, _, _ = select.select([self.connection.socket], [], [], self.every)
            if readable:
                if not self.connection.receive_more():
                    break
                if RawConnection.parse(self.connection.received) is not None:
                    self.answered.set()
            sent = self.connection.send(self.piece)
        if not self.stopped.is_set() and time.monotonic() < end:
            self.cut.set()
        self.connection.close()

    def stop(self):
        self.stopped.set()
        self.join()


def head_trickler(server, **timing):
    """A client that sends its header a line at a time and never ends it."""
    return Trickler(server, ("GET /login HTTP/1.1\r\nHost: %s\r\n" % server.authority).encode(), b"X-Slow: 1\r\n",
                    **timing)


def body_trickler(server, **timing):
    """A client that sends a login's body a byte at a time and never ends it: a small one, which
    the server does not count among the large requests it takes a few at a time."""
    head = ("POST /api/login HTTP/1.1\r\nHost: %s\r\nOrigin: %s\r\nContent-Type: application/json\r\n"
            "Content-Length: 50000\r\n\r\n" % (server.authority, server.origin))
    return Trickler(server, head.encode(), b" ", **timing)


def live_stream(server, session, timeout=30):
    """A connection reading GET /api/events as a page does: (RawConnection, its response's head)."""
    connection = RawConnection(server, timeout=timeout)
    connection.send(("GET /api/events HTTP/1.1\r\nHost: %s\r\nCookie: %s\r\n\r\n" % (
        server.authority, session[0])).encode())
    while b"\r\n\r\n" not in connection.received:
        if not connection.receive_more():
            raise AssertionError("the live stream ended before its head")
    head, connection.received = connection.received.split(b"\r\n\r\n", 1)
    return connection, head.decode("latin-1")


def next_live_event(connection, name):
    """The data of the next event of that name on a live stream, parsed; None once it ends."""
    while True:
        while b"\n\n" not in connection.received:
            if not connection.receive_more():
                return None
        event, connection.received = connection.received.split(b"\n\n", 1)
        # The stream comes in chunks: each event is preceded by its chunk's length line.
        fields = dict(line.split(": ", 1) for line in event.decode("utf-8").split("\r\n")[-1].split("\n")
                      if ": " in line)
        if fields.get("event") == name:
            return json.loads(fields["data"])
