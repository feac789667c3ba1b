"""cs2-host serve and passwd at the level of HTTP: what a request must carry to be served (a
session, its CSRF token, the page's own Origin and Host), the bounds of a request, the refusals
of bad saves with nothing written, TLS, and the password file."""

import http.client
import json
import os
import select
import shutil
import signal
import socket
import sqlite3
import stat
import subprocess
import tempfile
import time
import unittest
import urllib.parse
import urllib.request
from concurrent.futures import ThreadPoolExecutor

from serve_fixture import (HOST, LIMITS, PASSWORD, RawConnection, Server, Trickler, body_trickler, head_trickler,
                           live_stream, make_store, next_live_event, run_host, self_signed_certificate, stored_value,
                           wait_until)

# The longest a request may take to arrive, from the moment the server waits for it.
REQUEST_SECONDS = LIMITS["request_seconds"]
QUIET_SECONDS = LIMITS["quiet_seconds"]
SERVER_THREADS = LIMITS["server_threads"]
LONGEST_LINE = LIMITS["longest_line"]  # bytes of a line of a request's head, its end included
LONGEST_HEAD = LIMITS["longest_head"]  # bytes of the header lines with the empty one that ends them
LARGEST_BODY = LIMITS["largest_body"]
LARGE_AT_ONCE = LIMITS["large_at_once"]  # requests with a large body taken at once
LONGEST_TEXT = LIMITS["longest_text"]  # bytes of a setting's text

SECURITY_HEADERS = {
    "X-Frame-Options": "DENY",
    "X-Content-Type-Options": "nosniff",
    "Cache-Control": "no-store",
}


class ServedRequests(unittest.TestCase):
    """One server for the tests that leave no state behind that another would see."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server()

    @classmethod
    def tearDownClass(cls):
        code, err = cls.server.stop()
        assert code == 0, err

    def setUp(self):
        self.session = self.server.login()
        self.assertIsInstance(self.session, tuple, "the login fails")

    def save(self, edits, headers=None, session=None):
        return self.server.signed(session or self.session, "POST", "/api/save", {"edits": edits}, headers)

    def version(self, name):
        return self.server.setting(self.session, name)["version"]

    def test_every_answer_carries_the_security_headers(self):
        answers = {
            "a page": self.server.request("GET", "/login"),
            "the page data": self.server.signed(self.session, "GET", "/api/settings"),
            "no such page": self.server.request("GET", "/nothing"),
            "another host": self.server.request("GET", "/login", headers={"Host": "example.com"}),
            "no session": self.server.request("GET", "/api/settings"),
        }
        for what, answer in answers.items():
            with self.subTest(what):
                for name, value in SECURITY_HEADERS.items():
                    self.assertEqual(answer.headers.get(name), value, name)
                policy = answer.headers.get("Content-Security-Policy", "")
                self.assertIn("default-src 'self'", policy)
                self.assertIn("frame-ancestors 'none'", policy)
                self.assertNotIn("unsafe-inline", policy)

    def test_without_a_session_only_the_login_is_served(self):
        self.assertEqual(self.server.request("GET", "/").status, 303)
        self.assertEqual(self.server.request("GET", "/").headers["Location"], "/login")
        for method, path in [("GET", "/api/settings"), ("GET", "/api/session"), ("GET", "/api/events"),
                             ("GET", "/api/history"), ("POST", "/api/save"), ("POST", "/api/undo"),
                             ("POST", "/api/logout")]:
            with self.subTest(path):
                answer = self.server.request(method, path, {} if method == "POST" else None)
                self.assertEqual(answer.status, 401)
                answer = self.server.request(method, path, {} if method == "POST" else None,
                                             {"Cookie": "cs2_session=not-a-session"})
                self.assertEqual(answer.status, 401)

    def test_a_change_needs_the_sessions_csrf_token(self):
        before = stored_value(self.server.store, "text446")[0]
        edit = [{"name": "text446", "value": "forged", "version": self.version("text446")}]
        for what, token in [("no token", None), ("another token", "x" * 43), ("empty", "")]:
            with self.subTest(what):
                self.assertEqual(self.save(edit, {"X-CSRF-Token": token}).status, 403)
        other = self.server.login()
        self.assertEqual(self.save(edit, {"X-CSRF-Token": other[1]}).status, 403, "another session's token")
        self.assertEqual(stored_value(self.server.store, "text446")[0], before)

    def test_a_change_needs_the_pages_own_origin(self):
        edit = [{"name": "text446", "value": "forged", "version": self.version("text446")}]
        for what, origin in [("none", None), ("another site", "http://example.com"),
                             ("another port", "http://127.0.0.1:1"), ("another scheme", "https://" +
                                                                        self.server.authority)]:
            with self.subTest(what):
                self.assertEqual(self.save(edit, {"Origin": origin}).status, 403)
                answer = self.server.request("POST", "/api/login", {"password": PASSWORD}, {"Origin": origin})
                self.assertEqual(answer.status, 403)
                self.assertNotIn("Set-Cookie", answer.headers)
        self.assertNotEqual(stored_value(self.server.store, "text446")[0], "forged")

    def test_a_change_is_json(self):
        answer = self.server.signed(self.session, "POST", "/api/save", None,
                                    {"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual(answer.status, 415)

    def test_the_host_header_names_the_address_served(self):
        port = self.server.authority.rsplit(":", 1)[1]
        # A name is matched whole: one that only begins or ends as the address served names another host.
        for host in ["example.com", "example.com:" + port, "127.0.0.2:" + port, "", "127.0.0.1",
                     "127.0.0.1:%s.example" % port, "127.0.0.1:%s0" % port, "x127.0.0.1:" + port,
                     "localhost:%s.example" % port]:
            with self.subTest(host):
                answer = self.server.signed(self.session, "GET", "/api/settings", headers={"Host": host})
                self.assertEqual(answer.status, 421)
                self.assertIn(self.server.url, answer.json["message"])
        for host in ["localhost:" + port, "LocalHost:" + port]:
            answer = self.server.signed(self.session, "GET", "/api/settings", headers={"Host": host})
            self.assertEqual(answer.status, 200, "localhost names a loopback address too, in either case")
        edit = [{"name": "text446", "value": "from LOCALHOST", "version": self.version("text446")}]
        answer = self.save(edit, {"Host": "LOCALHOST:" + port, "Origin": "HTTP://LocalHost:" + port})
        self.assertEqual(answer.status, 200, answer.text)

    def test_a_save_of_a_setting_another_program_changed_meanwhile_is_refused(self):
        shown = self.version("text446")
        code, _, err = run_host(self.server.store, "set", "text446=set beside serve")
        self.assertEqual(code, 0, err)
        # Straight on to the save: no read of the page between refreshes the server's versions.
        answer = self.save([{"name": "text446", "value": "from the page", "version": shown}])
        self.assertEqual(answer.status, 409, answer.text)
        self.assertEqual([(c["name"], c["yours"], c["stored"]["value"]) for c in answer.json["conflicts"]],
                         [("text446", "from the page", "set beside serve")])
        self.assertEqual(stored_value(self.server.store, "text446")[0], "set beside serve")

    def test_requests_are_bounded(self):
        big = b'{"password": "' + b"a" * (LARGEST_BODY + (1 << 20)) + b'"}'
        self.assertEqual(self.server.request("POST", "/api/login", raw=big).status, 413)
        headers = {"X-Filler-%d" % i: "f" * 1000 for i in range(LONGEST_HEAD // 1000 + 1)}
        self.assertEqual(self.server.signed(self.session, "GET", "/api/settings", headers=headers).status, 431)
        self.assertEqual(self.server.request("GET", "/" + "a" * LONGEST_LINE).status, 414)
        self.assertEqual(self.server.request("PUT", "/api/save", raw=b"{}").status, 405)
        # A body in chunks has no length to hold to the limit before it is read: refused.
        host, port = self.server.authority.rsplit(":", 1)
        connection = http.client.HTTPConnection(host, int(port), timeout=30)
        connection.request("POST", "/api/login", body=iter([b'{"password": ', b'"x"}']), encode_chunked=True,
                           headers={"Host": self.server.authority, "Origin": self.server.origin,
                                    "Content-Type": "application/json"})
        self.assertEqual(connection.getresponse().status, 411)
        connection.close()

    def test_bad_saves_are_refused_whole(self):
        version = self.version("text446")
        good = {"name": "text446", "value": "written only with the others", "version": version}
        cases = [
            ("not JSON", b"{\"edits\": [", None),
            ("too deep", b"[" * 100 + b"]" * 100, None),
            ("not an object", b"[]", None),
            ("no edits", b"{}", None),
            ("an edit without a version", {"edits": [{"name": "text446", "value": "x"}]}, None),
            ("a negative version", {"edits": [{"name": "text446", "value": "x", "version": -1}]}, None),
            ("an edit without a name", {"edits": [{"value": "x", "version": 0}]}, None),
            ("an unknown setting", {"edits": [good, {"name": "colour999", "value": "x", "version": 0}]}, "colour999"),
            ("a text given a number", {"edits": [good, {"name": "text447", "value": 5, "version": 0}]}, "text447"),
            ("a switch given a number", {"edits": [good, {"name": "flag485", "value": 2, "version": 0}]},
             "flag485"),
            ("an enumeration given a list", {"edits": [good, {"name": "449", "value": [], "version": 0}]}, "449"),
            ("a value not allowed", {"edits": [good, {"name": "renderingIntent449", "value": "vivid",
                                                      "version": 0}]}, "renderingIntent449"),
            ("a setting named twice", {"edits": [good, dict(good, name="446")]}, "446"),
            ("a text too long", {"edits": [good, {"name": "text447", "value": "x" * (LONGEST_TEXT + 1),
                                                  "version": 0}]}, "text447"),
        ]
        for what, body, refused in cases:
            with self.subTest(what):
                raw = body if isinstance(body, bytes) else json.dumps(body).encode()
                answer = self.server.request("POST", "/api/save", raw=raw,
                                             headers={"Cookie": self.session[0], "X-CSRF-Token": self.session[1]})
                self.assertEqual(answer.status, 400, answer.text)
                self.assertTrue(answer.json["message"])
                if refused is not None:
                    self.assertEqual([error["name"] for error in answer.json["errors"]], [refused])
                    self.assertTrue(answer.json["errors"][0]["message"])
        self.assertNotEqual(stored_value(self.server.store, "text446")[0], good["value"])

    def test_a_save_takes_every_kind_of_value_as_the_host_does(self):
        page = self.server.page(self.session)
        versions = {s["name"]: s["version"] for group in page["groups"] for s in group["settings"]}
        edits = [("renderingIntent449", "absolute", "absolute-colorimetric"), ("maximumCoveragePriority763", 1,
                                                                                  "resolution"),
                 ("flag485", True, True), ("flag481", "yes", True), ("text446", "GRACoL 2013 ✓", "GRACoL 2013 ✓")]
        answer = self.save([{"name": name, "value": value, "version": versions[name]} for name, value, _ in edits])
        self.assertEqual(answer.status, 200, answer.text)
        self.assertEqual(answer.json["changed"], len(edits))
        for name, _, shown in edits:
            self.assertEqual(stored_value(self.server.store, name)[0], shown, name)


class Undo(unittest.TestCase):
    def setUp(self):
        self.server = Server(prepare=lambda store: run_host(store, "set", "text446=first"))
        self.session = self.server.login()

    def tearDown(self):
        code, err = self.server.stop()
        self.assertEqual(code, 0, err)

    def undo(self, body):
        return self.server.signed(self.session, "POST", "/api/undo", body)

    def test_an_undo_of_a_history_that_changed_since_writes_nothing(self):
        shown = self.server.signed(self.session, "GET", "/api/history").json
        self.assertEqual([change["command"] for change in shown["changes"]], ["set"])
        run_host(self.server.store, "set", "text446=second")
        answer = self.undo({"through": 1, "newest": shown["newest"]})
        self.assertEqual(answer.status, 409)
        self.assertIn("changes were made since", answer.json["message"])
        self.assertEqual(stored_value(self.server.store, "text446")[0], "second")
        newest = self.server.signed(self.session, "GET", "/api/history").json["newest"]
        answer = self.undo({"through": 1, "newest": newest})
        self.assertEqual(answer.status, 200, answer.text)
        self.assertEqual(answer.json["undone"], ['text446: "second" -> ""'])
        self.assertEqual(stored_value(self.server.store, "text446")[0], "")

    def test_the_history_lists_a_long_text_by_its_start_and_length(self):
        long_text = "\x01" * 100000  # six bytes each in JSON: 600 kB whole, twice in a change
        code, _, err = run_host(self.server.store, "set", "text447=" + long_text)
        self.assertEqual(code, 0, err)
        answer = self.server.signed(self.session, "GET", "/api/history")
        self.assertLess(len(answer.text), 4096)
        listed = answer.json["changes"][0]
        self.assertEqual(listed["name"], "text447")
        self.assertEqual(listed["after"]["value"], "\x01" * 80 + "... (100000 bytes)")

    def test_an_undo_refuses_a_value_changed_past_the_history_and_a_bad_body(self):
        with sqlite3.connect(self.server.store) as connection:
            connection.execute("UPDATE attributes SET text = 'past the history' WHERE id = 446")
        connection.close()
        answer = self.undo({"through": 1, "newest": 1})
        self.assertEqual(answer.status, 409)
        self.assertIn("changed without being recorded", answer.json["message"])
        self.assertEqual(stored_value(self.server.store, "text446")[0], "past the history")
        for body in [{}, {"through": "1", "newest": 1}, {"through": 1}]:
            self.assertEqual(self.undo(body).status, 400, body)
        self.assertEqual(self.undo({"through": 7, "newest": 1}).status, 409, "no such change")


class Logins(unittest.TestCase):
    """Each test on a server of its own: the login throttle and the sessions are its state."""

    def setUp(self):
        self.server = None

    def tearDown(self):
        if self.server is not None:
            code, err = self.server.stop()
            self.assertEqual(code, 0, err)

    def test_failed_logins_make_the_address_wait_longer_and_longer(self):
        self.server = Server()
        retries = []
        for _ in range(5):
            answer = self.server.login("wrong password")
            self.assertEqual(answer.status, 401)
            retries.append(answer.json["retryAfter"])
        self.assertEqual(retries, [0, 0, 0, 0, 1], "the first four cost nothing, the fifth a second")
        early = self.server.login()
        self.assertEqual(early.status, 429, "while it waits, even the right password is refused")
        self.assertEqual(early.headers["Retry-After"], "1")
        time.sleep(1.1)
        answer = self.server.login("wrong password")
        self.assertEqual(answer.json["retryAfter"], 2, "each failure after the fifth doubles the wait")
        time.sleep(2.1)
        self.assertIsInstance(self.server.login(), tuple, "after the wait the right password logs in")
        self.assertEqual(self.server.login("wrong password").json["retryAfter"], 0, "a login forgets the failures")

    def test_a_session_ends_when_idle_or_logged_out(self):
        self.server = Server(env_extra={"CS2_SERVE_IDLE_SECONDS": "1"})
        idle = self.server.login()
        used = self.server.login()
        self.assertEqual(self.server.signed(used, "POST", "/api/logout").status, 200)
        self.assertEqual(self.server.signed(used, "GET", "/api/settings").status, 401, "logged out")
        time.sleep(1.5)
        self.assertEqual(self.server.signed(idle, "GET", "/api/settings").status, 401, "idle too long")
        answer = self.server.request("POST", "/api/login", {"password": PASSWORD})
        cookie = answer.headers["Set-Cookie"]
        self.assertIn("HttpOnly", cookie)
        self.assertIn("SameSite=Strict", cookie)
        self.assertNotIn("Secure", cookie, "a loopback server without TLS cannot have a Secure cookie")
        self.assertEqual(len(cookie.split(";", 1)[0].split("=", 1)[1]), 43, "256 random bits, base64")

    def test_a_new_login_from_a_browser_ends_the_session_it_held(self):
        self.server = Server()
        held = self.server.login()
        elsewhere = self.server.login()
        answer = self.server.request("POST", "/api/login", {"password": PASSWORD}, {"Cookie": held[0]})
        self.assertEqual(answer.status, 200, answer.text)
        renewed = (answer.headers["Set-Cookie"].split(";", 1)[0], answer.json["csrf"])
        self.assertNotEqual(renewed[0], held[0])
        self.assertEqual(self.server.signed(held, "GET", "/api/settings").status, 401, "the session it held")
        self.assertEqual(self.server.signed(renewed, "GET", "/api/settings").status, 200)
        self.assertEqual(self.server.signed(elsewhere, "GET", "/api/settings").status, 200,
                         "another browser's session goes on")

    def test_a_password_is_taken_from_a_login_of_json_alone(self):
        self.server = Server()
        query = "?" + urllib.parse.urlencode({"password": PASSWORD})
        # As a browser posts the form itself: under no-referrer it names no Origin.
        form = {"Content-Type": "application/x-www-form-urlencoded", "Origin": "null"}
        cases = [
            ("the login form sent as GET", "GET", "/login" + query, None, None, 400, "address"),
            ("a login with the password in its address too", "POST", "/api/login" + query, {"password": PASSWORD},
             None, 400, "address"),
            ("the login form posted without JavaScript", "POST", "/api/login", None, form, 415, "JavaScript"),
            ("the password named in another case", "GET", "/login?PassWord=" + urllib.parse.quote(PASSWORD), None, None, 400, "address"),
            ("a login with the password under another name in its address", "POST", "/api/login?x=" + urllib.parse.quote(PASSWORD),
             {"password": PASSWORD}, None, 400, "address"),
        ]
        for what, method, path, body, headers, status, told in cases:
            with self.subTest(what):
                raw = urllib.parse.urlencode({"password": PASSWORD}).encode() if body is None else None
                answer = self.server.request(method, path, body, headers, raw=raw if method == "POST" else None)
                self.assertEqual(answer.status, status, answer.text)
                self.assertIn(told, answer.json["message"])
                self.assertNotIn(PASSWORD, answer.text)
                self.assertNotIn("Set-Cookie", answer.headers)
        self.assertEqual(self.server.request("GET", "/login?why=ended").status, 200, "another query is served")
        code, err = self.server.stop()
        self.server = None
        self.assertEqual(code, 0, err)
        self.assertNotIn(urllib.parse.quote_plus(PASSWORD), err)
        self.assertNotIn(PASSWORD, err)

    def test_a_new_password_counts_from_the_next_login(self):
        self.server = Server()
        code, _, err = run_host(self.server.store, "passwd", "--password-stdin", stdin="another password\n")
        self.assertEqual(code, 0, err)
        self.assertEqual(self.server.login().status, 401)
        self.assertIsInstance(self.server.login("another password"), tuple)


class Tls(unittest.TestCase):
    def test_over_tls_the_page_is_https_and_its_cookie_secure(self):
        directory = tempfile.mkdtemp(prefix="cs2-serve-tls-")
        certificate, key, context = self_signed_certificate(directory)
        server = Server("--tls-cert", certificate, "--tls-key", key, store_dir=directory, scheme_context=context)
        try:
            self.assertTrue(server.url.startswith("https://127.0.0.1:"), server.url)
            answer = server.request("POST", "/api/login", {"password": PASSWORD})
            self.assertEqual(answer.status, 200)
            self.assertIn("Secure", answer.headers["Set-Cookie"])
            session = (answer.headers["Set-Cookie"].split(";", 1)[0], answer.json["csrf"])
            self.assertEqual(server.signed(session, "GET", "/api/settings").status, 200)
            with self.assertRaises((OSError, http.client.HTTPException), msg="plain HTTP finds no HTTP server"):
                urllib.request.urlopen(server.url.replace("https://", "http://") + "login", timeout=30)
        finally:
            code, err = server.stop()
            self.assertEqual(code, 0, err)

    def test_a_certificate_that_cannot_be_used_is_refused(self):
        directory = tempfile.mkdtemp(prefix="cs2-serve-tls-")
        store = os.path.join(directory, "settings.db")
        make_store(store)
        missing = os.path.join(directory, "missing.pem")
        code, _, err = run_host(store, "serve", "--listen", "127.0.0.1:0", "--tls-cert", missing, "--tls-key",
                                missing)
        self.assertEqual(code, 1)
        self.assertIn("cannot serve over TLS", err)
        code, _, err = run_host(store, "serve", "--tls-cert", missing)
        self.assertEqual(code, 2)
        self.assertIn("--tls-cert and --tls-key", err)


class Listening(unittest.TestCase):
    def setUp(self):
        self.server = Server()

    def tearDown(self):
        code, err = self.server.stop()
        self.assertEqual(code, 0, err)

    def test_a_port_served_already_is_refused_to_a_second_server(self):
        # Else the two would share the port, and a page would come from either store at random.
        directory = tempfile.mkdtemp(prefix="cs2-serve-second-")
        self.addCleanup(shutil.rmtree, directory, ignore_errors=True)
        other = os.path.join(directory, "settings.db")
        make_store(other)
        code, _, err = run_host(other, "serve", "--listen", self.server.authority)
        self.assertEqual(code, 1, err)
        self.assertIn("cannot listen at " + self.server.authority, err)
        self.assertEqual(self.server.request("GET", "/login").status, 200, "the first serves on")

    def test_the_other_loopback_address_at_the_port_is_held_so_that_localhost_reaches_this_server(self):
        # A browser's localhost may reach 127.0.0.1 or ::1: a second server on the other one
        # would serve it a page of another store.
        port = int(self.server.authority.rsplit(":", 1)[1])
        other = socket.socket(socket.AF_INET6)
        self.addCleanup(other.close)
        other.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        with self.assertRaises(OSError, msg="::1 at the port is free for another server"):
            other.bind(("::1", port))
        self.assertEqual(self.server.request("GET", "/login", headers={"Host": "localhost:%d" % port}).status, 200)

    def test_where_another_program_has_the_other_loopback_address_localhost_is_not_served(self):
        taken = socket.socket(socket.AF_INET6)
        self.addCleanup(taken.close)
        taken.bind(("::1", 0))
        taken.listen()
        port = taken.getsockname()[1]
        beside = Server(listen="127.0.0.1:%d" % port)
        try:
            self.assertEqual(beside.request("GET", "/login", headers={"Host": "localhost:%d" % port}).status, 421)
            self.assertEqual(beside.request("GET", "/login").status, 200)
        finally:
            code, err = beside.stop()
        self.assertEqual(code, 0, err)
        self.assertIn("localhost:%d may reach another program" % port, err)

    def test_connections_that_come_while_the_server_is_busy_wait_to_be_served(self):
        # A stopped server stands for a busy one: the system holds what it has not accepted yet.
        waiting = 64
        host, port = self.server.authority.rsplit(":", 1)
        # One request first, alone: the server library makes a constant of its own on its first
        # request, under a guard that ThreadSanitizer cannot see in a library not built for it.
        self.assertEqual(self.server.request("GET", "/login").status, 200)
        os.kill(self.server.process.pid, signal.SIGSTOP)
        connections = []
        try:
            for _ in range(waiting):
                connection = socket.create_connection((host, int(port)), timeout=3)
                connections.append(connection)
                connection.sendall(("GET /login HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n"
                                    % self.server.authority).encode())
        finally:
            os.kill(self.server.process.pid, signal.SIGCONT)
        for connection in connections:
            with connection:
                connection.settimeout(30)
                self.assertTrue(connection.recv(64).startswith(b"HTTP/1.1 200 "))


class StartingAndPasswords(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="cs2-serve-start-")
        self.store = os.path.join(self.directory, "settings.db")

    def test_serve_needs_a_store_there_is_and_a_password(self):
        code, _, err = run_host(self.store, "serve")
        self.assertEqual(code, 2)
        self.assertIn("no store exists", err)
        self.assertEqual(os.listdir(self.directory), [], "nothing is made")
        self.assertEqual(run_host(self.store, "set", "text447=")[0], 0)
        code, _, err = run_host(self.store, "serve")
        self.assertEqual(code, 2)
        self.assertIn("no password is set", err)
        self.assertIn("passwd", err)

    def test_serve_whose_line_of_where_it_serves_cannot_be_written_does_not_serve(self):
        make_store(self.store)
        with open("/dev/full", "w") as full:
            done = subprocess.run([HOST, "--store", self.store, "serve", "--listen", "127.0.0.1:0"], stdout=full,
                                  stderr=subprocess.PIPE, text=True, timeout=60, check=False)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("cannot write to standard output (No space left on device): the page is not served",
                      done.stderr)
        self.assertNotIn("the change was made", done.stderr)

    def test_a_network_address_needs_tls(self):
        make_store(self.store)
        for address, message in [("192.0.2.1:8631", "not a loopback address"), ("0.0.0.0:8631", "not every address"),
                                 ("[::]:8631", "not every address"), ("127.0.0.1", "ADDR:PORT"),
                                 ("127.0.0.1:70000", "beyond 65535"), ("::1:8631", "in brackets")]:
            with self.subTest(address):
                code, _, err = run_host(self.store, "serve", "--listen", address)
                self.assertEqual(code, 2)
                self.assertIn(message, err)

    def test_passwd_keeps_an_argon2id_hash_only_its_owner_reads(self):
        self.assertEqual(run_host(self.store, "set", "text447=")[0], 0)
        code, _, err = run_host(self.store, "passwd", "--password-stdin", stdin=PASSWORD + "\n")
        self.assertEqual(code, 0, err)
        kept = self.store + ".passwd"
        self.assertEqual(stat.S_IMODE(os.stat(kept).st_mode), 0o600)
        with open(kept, encoding="ascii") as file:
            hash_line = file.read()
        self.assertTrue(hash_line.startswith("$argon2id$"), hash_line)
        self.assertNotIn(PASSWORD, hash_line)
        self.assertEqual(sorted(name for name in os.listdir(self.directory) if "passwd" in name),
                         ["settings.db.passwd"], "no file is left beside it")
        shortest, longest = LIMITS["shortest_password"], LIMITS["longest_password"]
        for what, given, message in [("too short", "x" * (shortest - 1) + "\n", "at least %d" % shortest),
                                     ("nothing", "", "no password"),
                                     ("too long", "x" * (longest + 1) + "\n", "at most %d" % longest)]:
            with self.subTest(what):
                code, _, err = run_host(self.store, "passwd", "--password-stdin", stdin=given)
                self.assertEqual(code, 2)
                self.assertIn(message, err)
        with open(kept, encoding="ascii") as file:
            self.assertEqual(file.read(), hash_line, "a refused password leaves the one kept")
        code, _, err = run_host(self.store, "passwd", stdin="")
        self.assertEqual(code, 2, "without a terminal, passwd needs --password-stdin")
        self.assertIn("--password-stdin", err)
        for mode in [0o644, 0o620]:
            os.chmod(kept, mode)
            code, _, err = run_host(self.store, "serve")
            self.assertEqual(code, 1, oct(mode))
            self.assertIn("may be read or changed by others than its owner", err)
        os.chmod(kept, 0o600)
        open(kept, "w").close()
        code, _, err = run_host(self.store, "serve")
        self.assertEqual(code, 1)
        self.assertIn("holds no password hash: set the password anew", err)
        # A pipe in its place would hold every login up.
        os.remove(kept)
        os.mkfifo(kept, 0o600)
        code, _, err = run_host(self.store, "serve")
        self.assertEqual(code, 1)
        self.assertIn("is not a regular file", err)


OPEN_FILES = 1024  # the slow clients' server may open no more files
MOST_WAITING = OPEN_FILES // 2  # connections it keeps waiting for their clients


def setting_in(page, name):
    return next(setting for group in page["groups"] for setting in group["settings"] if setting["name"] == name)


class SlowClients(unittest.TestCase):
    """Clients that send their requests slowly, and never end them: each server is the test's own."""

    def setUp(self):
        self.server = Server(open_files=OPEN_FILES)
        self.session = self.server.login()
        self.slow = []

    def tearDown(self):
        self.finish()

    def finish(self):
        """Stops the slow clients, and the server (exit 0) where it still is."""
        for trickler in self.slow:
            trickler.stop()
        if self.server is not None:
            code, err = self.server.stop()
            self.server = None
            self.assertEqual(code, 0, err)
            self.assertIn("stopped serving", err)

    def start_slow_clients(self, count):
        self.slow = [(head_trickler if i % 2 else body_trickler)(self.server) for i in range(count)]
        for trickler in self.slow:
            trickler.start()
        began = time.monotonic()
        time.sleep(1)
        return began

    def test_slow_clients_are_cut_off_and_the_page_is_served_meanwhile(self):
        # More of them than the server has threads, and as many again that send nothing.
        host, port = self.server.authority.rsplit(":", 1)
        silent = [socket.create_connection((host, int(port))) for _ in range(SERVER_THREADS)]
        self.start_slow_clients(SERVER_THREADS + 32)
        stream, head = live_stream(self.server, self.session)
        opened = time.monotonic()
        self.assertIn(" 200 ", head.split("\r\n", 1)[0])
        self.assertIsNotNone(next_live_event(stream, "settings"))
        paths = ["/api/settings", "/login", "/page.css", "/settings.js", "/api/history", "/api/session"] * 2
        with ThreadPoolExecutor(len(paths)) as pool:
            statuses = list(pool.map(lambda path: self.server.signed(self.session, "GET", path).status, paths))
        self.assertEqual(statuses, [200] * len(paths))
        self.assertEqual(sum(t.cut.is_set() for t in self.slow), 0, "the page is served while every slow one sends")
        for trickler in self.slow:
            trickler.join()
        self.assertEqual(sum(not t.cut.is_set() for t in self.slow), 0, "a request that never ends is cut off")
        for connection in silent:
            with connection:
                connection.settimeout(QUIET_SECONDS)
                self.assertEqual(connection.recv(1), b"", "a connection that sends nothing is closed")
        # The stream of live changes is no request being read: it goes on past that time.
        time.sleep(max(0, opened + REQUEST_SECONDS + 1 - time.monotonic()))
        self.assertEqual(run_host(self.server.store, "set", "text446=after the slow ones")[0], 0)
        event = next_live_event(stream, "settings")
        self.assertIsNotNone(event, "the live stream was cut")
        self.assertEqual(setting_in(event, "text446")["value"], "after the slow ones")
        stream.close()

    def test_clients_that_go_on_sending_after_a_refusal_hold_up_no_one(self):
        host, port = self.server.authority.rsplit(":", 1)
        refused = [socket.create_connection((host, int(port))) for _ in range(SERVER_THREADS + 8)]
        for connection in refused:
            self.addCleanup(connection.close)
            connection.sendall(b"GET /login HTTP/1.1\r\nHost : example.com\r\n")
        for connection in refused:
            connection.settimeout(30)
            self.assertTrue(connection.recv(12).startswith(b"HTTP/1.1 400"))
        # They go on sending, and the server drops what they send, until their request's time
        # is up: the page is served meanwhile, and they are still there after it.
        self.assertEqual(self.server.signed(self.session, "GET", "/api/settings").status, 200)
        failed_sends = []
        for _ in range(2):
            for connection in refused:
                try:
                    connection.send(b"x")
                except OSError as error:
                    failed_sends.append(error)
            time.sleep(0.3)
        self.assertEqual(failed_sends, [], "the page was answered only once their time was up")

    def test_a_full_room_gives_up_connections_of_the_address_with_the_most(self):
        host, port = self.server.authority.rsplit(":", 1)

        def connections(source, count):
            return [socket.create_connection((host, int(port)), source_address=(source, 0)) for _ in range(count)]

        # Another client's first, then a flood from one address that fills the room and more:
        # each connection beyond it gives up one of the flood's, well before its quiet time.
        other = connections("127.0.0.3", 8)
        time.sleep(0.2)
        flood = connections("127.0.0.2", MOST_WAITING)
        def closed_by_server():
            return select.select(other + flood, [], [], 0)[0]

        self.assertTrue(wait_until(lambda: len(closed_by_server()) >= len(other), seconds=QUIET_SECONDS / 2))
        given_up = closed_by_server()
        self.assertEqual(len(given_up), len(other))
        for connection in given_up:
            self.assertTrue(connection in flood, "a connection of the other address was given up")
            self.assertEqual(connection.recv(1), b"")
        kept = [connection for connection in other + flood if connection not in given_up]
        for connection in kept:
            connection.sendall(("GET /login HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n"
                                % self.server.authority).encode())
        for connection in other + flood:
            with connection:
                if connection in kept:
                    connection.settimeout(30)
                    self.assertTrue(connection.recv(64).startswith(b"HTTP/1.1 200 "))

    def test_a_signal_stops_serving_at_once_whatever_clients_send(self):
        for name in ["SIGTERM", "SIGINT"]:
            with self.subTest(name):
                if self.server is None:
                    self.server = Server()
                    self.session = self.server.login()
                edit = {"name": "text446", "value": "kept " + name,
                        "version": self.server.setting(self.session, "text446")["version"]}
                saved = self.server.signed(self.session, "POST", "/api/save", {"edits": [edit]})
                self.assertEqual(saved.status, 200, saved.text)
                stream, _ = live_stream(self.server, self.session)
                began = self.start_slow_clients(4)
                self.server.process.send_signal(getattr(signal, name))
                # Well before the slow requests' own time is up, which would end them anyway.
                self.server.process.wait(timeout=(began + REQUEST_SECONDS - time.monotonic()) / 2)
                self.assertTrue(stream.closed_by_server(), "the live stream ends with the server")
                stream.close()
                self.assertEqual(stored_value(self.server.store, "text446")[0], "kept " + name)
                self.finish()


class Framing(unittest.TestCase):
    """Where a request ends, and what of it is read before it is refused: one server for all."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        cls.session = cls.server.login()

    @classmethod
    def tearDownClass(cls):
        code, err = cls.server.stop()
        assert code == 0, err

    def raw(self, *requests):
        """The answers to requests sent on one connection, in one go, as (status, headers, body)."""
        connection = RawConnection(self.server)
        connection.send(b"".join(requests))
        answers = [connection.answer() for _ in requests]
        connection.close()
        return answers

    def head(self, method, path, *headers, body=b""):
        lines = ["%s %s HTTP/1.1" % (method, path), *headers]
        if body:
            lines.append("Content-Length: %d" % len(body))
        return ("\r\n".join(lines) + "\r\n\r\n").encode() + body

    def test_a_body_in_a_transfer_coding_other_than_chunks_is_refused_and_the_connection_ends(self):
        # Its length cannot be told: what follows the head is never taken for the next request.
        for coding in ["chunked, identity", "xchunked", "gzip", "identity", ""]:
            with self.subTest(coding=coding):
                body = b'{"password": "x"}'
                connection = RawConnection(self.server)
                connection.send(self.head("POST", "/api/login", "Host: " + self.server.authority,
                                          "Origin: " + self.server.origin, "Content-Type: application/json",
                                          "Transfer-Encoding: " + coding, body=body) +
                                self.head("GET", "/login", "Host: " + self.server.authority))
                status, headers, _ = connection.answer()
                self.assertEqual(status, 400)
                self.assertEqual(headers["connection"], "close")
                self.assertTrue(connection.closed_by_server())
                self.assertIsNone(connection.answer(), "a second answer")
                connection.close()

    def test_an_object_of_very_many_members_is_refused_at_once(self):
        # Each member an ordered document takes is looked for among those before it.
        body = json.dumps({"edits": [], **{"k%d" % i: i for i in range(100000)}}).encode()
        answer = self.server.request("POST", "/api/save", raw=body, headers={
            "Cookie": self.session[0], "X-CSRF-Token": self.session[1], "Content-Type": "application/json"})
        self.assertEqual(answer.status, 400, answer.text)
        self.assertIn("more than 256 members", answer.json["message"])

    def test_a_header_line_over_the_limit_is_refused_431(self):
        # "X-Filler: " and the line's end take 12 of its bytes.
        for length, status in [(LONGEST_LINE - 12, 200), (LONGEST_LINE - 11, 431)]:
            with self.subTest(length):
                answer = self.server.signed(self.session, "GET", "/api/settings", headers={"X-Filler": "f" * length})
                self.assertEqual(answer.status, status)
        self.assertEqual(answer.headers["X-Frame-Options"], "DENY")
        self.assertIn(str(LONGEST_LINE), answer.json["message"])

    def test_a_header_line_without_end_is_refused_before_it_ends(self):
        start = "GET /login HTTP/1.1\r\nHost: %s\r\nX-Long: %s" % (self.server.authority, "a" * 10000)
        trickler = Trickler(self.server, start.encode(), b"a" * 100, every=0.2)
        trickler.start()
        self.assertTrue(trickler.answered.wait(timeout=trickler.longest), "no answer while the line went on")
        trickler.stop()
        status, headers, body, _ = RawConnection.parse(trickler.connection.received)
        self.assertEqual(status, 431)
        self.assertEqual(headers["connection"], "close")
        self.assertIn(str(LONGEST_LINE), json.loads(body)["message"])

    def test_a_body_over_the_limit_is_refused_before_it_is_read(self):
        head = self.head("POST", "/api/login", "Host: " + self.server.authority, "Origin: " + self.server.origin,
                         "Content-Type: application/json", "Content-Length: %d" % (LARGEST_BODY + (1 << 20)))
        trickler = Trickler(self.server, head, b"x", every=0.2)
        trickler.start()
        self.assertTrue(trickler.answered.wait(timeout=trickler.longest), "no answer while the body came")
        trickler.stop()
        status, headers, body, _ = RawConnection.parse(trickler.connection.received)
        self.assertEqual(status, 413)
        self.assertEqual(headers["connection"], "close")
        self.assertIn("%d MiB" % (LARGEST_BODY >> 20), json.loads(body)["message"])

    def test_large_requests_are_taken_in_a_few_at_a_time(self):
        # As many as the server takes at once; one more is refused before its body is read.
        head = self.head("POST", "/api/save", "Host: " + self.server.authority, "Origin: " + self.server.origin,
                         "Content-Type: application/json", "Cookie: " + self.session[0],
                         "X-CSRF-Token: " + self.session[1], "Content-Length: %d" % (1 << 20))
        slow = [Trickler(self.server, head, b" ", every=0.2) for _ in range(LARGE_AT_ONCE + 1)]
        for trickler in slow:
            trickler.start()
        self.assertTrue(wait_until(lambda: any(t.answered.is_set() for t in slow), seconds=30))
        answered = [t for t in slow if t.answered.is_set()]
        for trickler in slow:
            trickler.stop()
        self.assertEqual(len(answered), 1)
        status, headers, body, _ = RawConnection.parse(answered[0].connection.received)
        self.assertEqual((status, headers["retry-after"]), (503, "1"))
        self.assertIn("again", json.loads(body)["message"])
        version = self.server.setting(self.session, "text446")["version"]
        edit = {"edits": [{"name": "text446", "value": "x" * (1 << 17), "version": version}]}
        self.assertTrue(wait_until(lambda: self.server.signed(self.session, "POST", "/api/save", edit).status == 200),
                        "a large request is taken once the others have gone")

    def test_a_large_request_not_logged_in_is_refused_unread_and_takes_no_place(self):
        head = self.head("POST", "/api/login", "Host: " + self.server.authority, "Origin: " + self.server.origin,
                         "Content-Type: application/json", "Content-Length: %d" % (LARGEST_BODY - 1))
        slow = [Trickler(self.server, head, b" ", every=0.2) for _ in range(10)]
        for trickler in slow:
            trickler.start()
        self.assertTrue(wait_until(lambda: all(t.answered.is_set() for t in slow), seconds=30),
                        "each is answered while its body comes")
        for trickler in slow:
            trickler.stop()
            status, headers, body, _ = RawConnection.parse(trickler.connection.received)
            self.assertEqual((status, headers["connection"]), (401, "close"))
            self.assertIn("logged in", json.loads(body)["message"])
        version = self.server.setting(self.session, "text446")["version"]
        edit = {"edits": [{"name": "text446", "value": "y" * (1 << 17), "version": version}]}
        self.assertEqual(self.server.signed(self.session, "POST", "/api/save", edit).status, 200)

    def test_a_request_naming_two_hosts_is_refused(self):
        served, other = "Host: " + self.server.authority, "Host: example.com"
        for what, hosts in [("the served one first", [served, other]), ("the other first", [other, served]),
                            ("the served one twice", [served, served])]:
            with self.subTest(what):
                [(status, _, body)] = self.raw(self.head("GET", "/login", *hosts))
                self.assertEqual(status, 400)
                self.assertIn("Host", json.loads(body)["message"])

    def test_a_header_name_with_a_blank_is_refused(self):
        # A name another reader might take as the one without its blank: a second Host, or a
        # length that would make what follows the body of this request.
        served = "Host: " + self.server.authority
        for line in ["Host : example.com", "Content-Length : 23"]:
            with self.subTest(line):
                [(status, headers, body)] = self.raw(self.head("GET", "/login", line, served))
                self.assertEqual((status, headers["connection"]), (400, "close"))
                self.assertIn("blank in its name", json.loads(body)["message"])

    def test_requests_sent_beyond_what_a_connection_takes_lose_none_of_its_answers(self):
        answered = LIMITS["requests_per_connection"]  # on one connection, which the server then closes
        requests = answered + 10
        connection = RawConnection(self.server)
        self.addCleanup(connection.close)
        request = self.head("GET", "/api/settings", "Host: " + self.server.authority, "Cookie: " + self.session[0])
        connection.send(request * answered)
        # The rest after the server has answered its last, all answers still unread.
        time.sleep(0.5)
        connection.send(request * (requests - answered))
        time.sleep(0.5)
        while connection.receive_more():
            pass
        answers, rest = [], connection.received
        while (answer := RawConnection.parse(rest)) is not None:
            answers.append(answer[0])
            rest = rest[answer[3]:]
        self.assertFalse(connection.timed_out)
        self.assertEqual(answers, [200] * answered)

    def test_a_client_that_holds_its_body_back_is_told_to_send_it(self):
        body = json.dumps({"password": PASSWORD}).encode()
        connection = RawConnection(self.server, timeout=QUIET_SECONDS)
        self.addCleanup(connection.close)
        connection.send(self.head("POST", "/api/login", "Host: " + self.server.authority,
                                  "Origin: " + self.server.origin, "Content-Type: application/json",
                                  "Expect: 100-continue", "Content-Length: %d" % len(body)))
        interim = b"HTTP/1.1 100 Continue\r\n\r\n"
        while len(connection.received) < len(interim) and connection.receive_more():
            pass
        self.assertEqual(connection.received[:len(interim)], interim, "told before the body is sent")
        connection.send(body)
        while RawConnection.parse(connection.received.replace(interim, b"")) is None and connection.receive_more():
            pass
        status, headers, _, _ = RawConnection.parse(connection.received.replace(interim, b""))
        self.assertEqual(status, 200)
        self.assertIn("HttpOnly", headers["set-cookie"])

    def test_a_connection_goes_on_after_a_request_whose_body_was_not_needed(self):
        host = "Host: " + self.server.authority
        refused = self.head("POST", "/api/save", host, "Origin: http://example.com", "Content-Type: application/json",
                            body=b'{"edits": []}')
        unknown = self.head("GET", "/nothing", host, body=b"GET /login HTTP/1.1\r\n\r\n")
        answers = self.raw(refused, unknown, self.head("GET", "/login", host))
        self.assertEqual([answer[0] for answer in answers], [403, 404, 200])


if __name__ == "__main__":
    unittest.main()
