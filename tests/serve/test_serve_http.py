"""cs2-host serve and passwd at the level of HTTP: what a request must carry to be served (a
session, its CSRF token, the page's own Origin and Host), the bounds of a request, the refusals
of bad saves with nothing written, TLS, and the password file."""

import http.client
import json
import os
import sqlite3
import stat
import tempfile
import time
import unittest
import urllib.request

from serve_fixture import PASSWORD, Server, make_store, run_host, self_signed_certificate, stored_value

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
                             ("POST", "/api/save"), ("POST", "/api/logout")]:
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
        for host in ["example.com", "example.com:" + port, "127.0.0.2:" + port, "", "127.0.0.1"]:
            with self.subTest(host):
                answer = self.server.signed(self.session, "GET", "/api/settings", headers={"Host": host})
                self.assertEqual(answer.status, 421)
                self.assertIn(self.server.url, answer.json["message"])
        answer = self.server.signed(self.session, "GET", "/api/settings", headers={"Host": "localhost:" + port})
        self.assertEqual(answer.status, 200, "localhost names a loopback address too")

    def test_requests_are_bounded(self):
        big = b'{"password": "' + b"a" * (9 << 20) + b'"}'
        self.assertEqual(self.server.request("POST", "/api/login", raw=big).status, 413)
        headers = {"X-Filler-%d" % i: "f" * 1000 for i in range(20)}
        self.assertEqual(self.server.signed(self.session, "GET", "/api/settings", headers=headers).status, 431)
        self.assertEqual(self.server.request("GET", "/" + "a" * 9000).status, 414)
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
            ("a text too long", {"edits": [good, {"name": "text447", "value": "x" * ((1 << 20) + 1),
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
        for what, given, message in [("too short", "short\n", "at least 8"), ("nothing", "", "no password"),
                                     ("too long", "x" * 2000 + "\n", "at most 1024")]:
            with self.subTest(what):
                code, _, err = run_host(self.store, "passwd", "--password-stdin", stdin=given)
                self.assertEqual(code, 2)
                self.assertIn(message, err)
        with open(kept, encoding="ascii") as file:
            self.assertEqual(file.read(), hash_line, "a refused password leaves the one kept")
        code, _, err = run_host(self.store, "passwd", stdin="")
        self.assertEqual(code, 2, "without a terminal, passwd needs --password-stdin")
        self.assertIn("--password-stdin", err)
        os.chmod(kept, 0o644)
        code, _, err = run_host(self.store, "serve")
        self.assertEqual(code, 1)
        self.assertIn("may be read by others", err)
        # A pipe in its place would hold every login up.
        os.remove(kept)
        os.mkfifo(kept, 0o600)
        code, _, err = run_host(self.store, "serve")
        self.assertEqual(code, 1)
        self.assertIn("is not a regular file", err)


if __name__ == "__main__":
    unittest.main()
