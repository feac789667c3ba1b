"""cs2-host serve and passwd under pressure at the level of HTTP: wrong logins sent all at once,
one session opening many streams of live changes, passwords counted in characters, what a
refusal tells a client (no path of the machine, no parser's own text), and a store removed or
replaced while the page is served."""

import hashlib
import http.client
import json
import os
import shutil
import sqlite3
import stat
import threading
import time
import unittest

from serve_fixture import LIMITS, EventStream, Server, run_host, run_host_bytes, stored_value, wait_until

FREE_FAILURES = LIMITS["free_failures"]  # wrong logins an address may try before it must wait
STREAMS_PER_SESSION = LIMITS["streams_per_session"]
STREAMS_IN_ALL = LIMITS["streams_in_all"]
SHORTEST_PASSWORD = LIMITS["shortest_password"]  # characters
LONGEST_PASSWORD = LIMITS["longest_password"]


class ServerTest(unittest.TestCase):
    """A server of its own for each test, stopped after it (and after what the test opened
    later, streams included, has been closed)."""

    def setUp(self):
        self.server = Server()
        self.stopped = None
        self.addCleanup(self.stop)

    def stop(self):
        """(exit code, stderr) of the server, stopped once."""
        if self.stopped is None:
            self.stopped = self.server.stop()
            self.assertEqual(self.stopped[0], 0, self.stopped[1])
        return self.stopped


class LoginsAtOnce(ServerTest):
    def setUp(self):
        super().setUp()
        # One request first, alone: the server library makes a constant of its own on its first
        # request, under a guard that ThreadSanitizer cannot see in a library not built for it.
        self.assertEqual(self.server.request("GET", "/login").status, 200)

    def wrong_login(self, source, connected=None):
        """(status, Retry-After, body) of a wrong login from the loopback address source; it
        connects first and then waits for connected, where given, so that logins go out together."""
        host, port = self.server.authority.rsplit(":", 1)
        connection = http.client.HTTPConnection(host, int(port), timeout=60, source_address=(source, 0))
        connection.connect()
        if connected is not None:
            connected.wait()
        connection.request("POST", "/api/login", body=json.dumps({"password": "wrong password"}),
                           headers={"Host": self.server.authority, "Origin": self.server.origin,
                                    "Content-Type": "application/json", "Connection": "close"})
        response = connection.getresponse()
        # Each closes its connection after its answer, so that none holds a thread of the server.
        answer = (response.status, response.getheader("Retry-After"), json.loads(response.read()))
        connection.close()
        return answer

    def wrong_logins_at_once(self, sources):
        connected = threading.Barrier(len(sources))
        answers = [None] * len(sources)

        def send(i):
            answers[i] = self.wrong_login(sources[i], connected)

        threads = [threading.Thread(target=send, args=(i,)) for i in range(len(sources))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        return answers

    def test_wrong_logins_sent_at_once_get_five_checks_before_the_wait(self):
        tries = 40
        answers = self.wrong_logins_at_once(["127.0.0.1"] * tries)
        statuses = [status for status, _, _ in answers]
        self.assertEqual(statuses.count(401), FREE_FAILURES, statuses)
        self.assertEqual(statuses.count(429), tries - FREE_FAILURES, statuses)
        for status, retry_after, body in answers:
            if status == 429:
                self.assertGreater(int(retry_after), 0)
                self.assertGreater(body["retryAfter"], 0)
        self.assertEqual(self.server.login().status, 429, "the right password waits too")

    def test_logins_from_many_addresses_at_once_are_told_to_come_again_rather_than_queued(self):
        # Each address has its free tries, but the passwords are checked one after the other:
        # beyond the few logins that may wait for theirs, one is answered at once, counted as
        # no try, so that none waits long.
        sources = ["127.0.0.%d" % (i + 2) for i in range(40)]
        answers = self.wrong_logins_at_once(sources)
        statuses = [status for status, _, _ in answers]
        self.assertGreater(statuses.count(503), 0, statuses)
        self.assertEqual(statuses.count(401) + statuses.count(503), len(sources), statuses)
        for status, retry_after, body in answers:
            if status == 503:
                self.assertEqual(retry_after, "1")
                self.assertIn("other logins", body["message"])
        told = sources[statuses.index(503)]
        self.assertEqual([self.wrong_login(told)[0] for _ in range(FREE_FAILURES)], [401] * FREE_FAILURES,
                         "a login told to come again took none of its address's free tries")
        self.assertIsInstance(self.server.login(), tuple, "the right password is let in")


class LiveStreams(ServerTest):
    def open_streams(self, session, count):
        streams = [EventStream(self.server, session) for _ in range(count)]
        for stream in streams:
            self.addCleanup(stream.close)
        return streams

    def assert_live(self, streams, what):
        """Each stream, given its first page, sees the next change: none was displaced."""
        newest = self.server.page(self.server.login())["newest"]
        code, _, err = run_host(self.server.store, "set", "text446=change %d" % newest)
        self.assertEqual(code, 0, err)
        for stream in streams:
            while True:
                kind, data = stream.next_event()
                self.assertEqual(kind, "settings", what)
                if data["newest"] > newest:
                    break

    def test_a_sessions_newest_streams_displace_its_oldest(self):
        session = self.server.login()
        streams = self.open_streams(session, STREAMS_PER_SESSION + 2)
        self.assertEqual([stream.status for stream in streams], [200] * len(streams))
        for oldest in streams[:2]:
            self.assertEqual(oldest.next_event()[0], "settings", "the page's data comes first")
            kind, data = oldest.next_event()
            self.assertEqual(kind, "displaced")
            self.assertIn("newer", data["message"])
            self.assertIsNone(oldest.next_event(), "a displaced stream ends")
        self.assert_live(streams[2:], "the newest streams stay")

    def test_one_session_cannot_take_the_streams_of_every_other(self):
        greedy, other, late = self.server.login(), self.server.login(), self.server.login()
        greedy_streams = self.open_streams(greedy, STREAMS_IN_ALL)
        self.assertEqual([stream.status for stream in greedy_streams], [200] * STREAMS_IN_ALL)
        other_streams = self.open_streams(other, STREAMS_IN_ALL - STREAMS_PER_SESSION)
        self.assertEqual([stream.status for stream in other_streams], [200] * len(other_streams))
        refused = EventStream(self.server, late)
        self.addCleanup(refused.close)
        self.assertEqual(refused.status, 503, "the server's streams are all taken")
        # A session at its bound takes its own oldest stream's place, never another session's.
        self.assertEqual(self.open_streams(greedy, 1)[0].status, 200)
        oldest_live = greedy_streams[STREAMS_IN_ALL - STREAMS_PER_SESSION]
        self.assertEqual([oldest_live.next_event()[0], oldest_live.next_event()[0], oldest_live.next_event()],
                         ["settings", "displaced", None])
        self.assert_live(other_streams, "the other session's streams stay")


    def test_a_sessions_newest_stream_takes_its_oldests_place_when_the_server_has_no_other(self):
        first, second = self.server.login(), self.server.login()
        firsts = self.open_streams(first, STREAMS_PER_SESSION)
        self.open_streams(second, STREAMS_IN_ALL - STREAMS_PER_SESSION)
        newest = self.open_streams(first, 1)[0]
        self.assertEqual(newest.status, 200)
        self.assertEqual([firsts[0].next_event()[0], firsts[0].next_event()[0]], ["settings", "displaced"])

    def test_a_page_that_went_away_gives_its_stream_up_at_once(self):
        sessions = [self.server.login(), self.server.login()]
        streams = [stream for session in sessions for stream in self.open_streams(session, STREAMS_PER_SESSION)]
        self.assertEqual([stream.status for stream in streams], [200] * STREAMS_IN_ALL)
        for stream in streams:
            self.assertEqual(stream.next_event()[0], "settings")
            stream.close()
        time.sleep(1.5)  # a few looks of the streams, well within the comment sent after 15 s of quiet
        self.assertEqual(self.open_streams(self.server.login(), 1)[0].status, 200)


class Passwords(ServerTest):
    def test_a_passwords_length_is_counted_in_characters(self):
        cases = [
            ("the fewest two-byte characters", "é" * SHORTEST_PASSWORD, 0, "is kept in"),
            ("the most four-byte characters", "\U0001F600" * LONGEST_PASSWORD, 0, "is kept in"),
            ("one two-byte character too few", "é" * (SHORTEST_PASSWORD - 1), 2,
             "at least %d characters" % SHORTEST_PASSWORD),
            ("one two-byte character too many", "é" * (LONGEST_PASSWORD + 1), 2,
             "at most %d characters" % LONGEST_PASSWORD),
        ]
        for what, password, expected, message in cases:
            with self.subTest(what):
                code, _, err = run_host_bytes(self.server.store, "passwd", "--password-stdin",
                                              stdin=password.encode() + b"\n")
                self.assertEqual(code, expected, err)
                self.assertIn(message, err)
        self.assertIsInstance(self.server.login("\U0001F600" * LONGEST_PASSWORD), tuple,
                              "the longest password kept whole")

    def test_a_password_that_is_not_utf8_is_refused(self):
        with open(self.server.store + ".passwd", "rb") as file:
            kept = file.read()
        for what, given in [("a byte no character begins with", b"\xff" * 10), ("a cut sequence", b"abcdefgh\xc3"),
                            ("an overlong form", b"abcdefgh\xc0\xaf"), ("a surrogate", b"abcdefgh\xed\xa0\x80")]:
            with self.subTest(what):
                code, _, err = run_host_bytes(self.server.store, "passwd", "--password-stdin", stdin=given + b"\n")
                self.assertEqual(code, 2, err)
                self.assertIn("not UTF-8", err)
        with open(self.server.store + ".passwd", "rb") as file:
            self.assertEqual(file.read(), kept, "a refused password leaves the one kept")
        self.assertIsInstance(self.server.login(), tuple)


class Refusals(ServerTest):
    def test_a_failure_before_a_login_names_no_path(self):
        os.chmod(self.server.store + ".passwd", stat.S_IRUSR | stat.S_IWUSR | stat.S_IRGRP | stat.S_IROTH)
        answer = self.server.login()
        self.assertEqual(answer.status, 500)
        self.assertIn("cannot check the password", answer.json["message"])
        for path in [self.server.directory, "settings.db", ".passwd"]:
            self.assertNotIn(path, answer.text)
        self.assertIn("may be read or changed by others", self.stop()[1], "the detail is for serve's own messages")

    def test_a_body_that_is_not_json_is_refused_in_our_own_words(self):
        session = self.server.login()
        bodies = [
            (b'{"password": ', "ends too soon (after byte 13)"),
            (b'{"password": x}', "(at byte 14)"),
            (b'{"password": 1e999}', "a number too large (at byte 14)"),
            (b'{"password": "\xff"}', "(at byte 15)"),
        ]
        for path in ["/api/login", "/api/save", "/api/undo"]:
            for body, message in bodies:
                with self.subTest(path=path, body=body):
                    answer = self.server.request("POST", path, raw=body,
                                                 headers={"Cookie": session[0], "X-CSRF-Token": session[1]})
                    self.assertEqual(answer.status, 400, answer.text)
                    self.assertIn("is not JSON", answer.json["message"])
                    self.assertIn(message, answer.json["message"])
                    self.assertNotIn("json.exception", answer.text)


class StoreFilesChanged(ServerTest):
    """The store's files removed or replaced while the page is served: serve goes on with the
    files at the store's path where that keeps every write, and refuses (503) where it would not."""

    def assert_refused(self, answer, said):
        self.assertEqual(answer.status, 503, answer.text)
        self.assertIn(said, answer.json["message"])
        self.assertIn("estart", answer.json["message"])

    def save(self, session, name, value, version=None):
        if version is None:
            version = self.server.setting(session, name)["version"]
        return self.server.signed(session, "POST", "/api/save", {"edits": [
            {"name": name, "value": value, "version": version}]})

    def set_beside(self, assignment):
        """cs2-host set, tried again while it says serve still has the store open through a
        log or index that was removed: serve makes them anew at its next look at the store."""
        def tried():
            code, _, err = run_host(self.server.store, "set", assignment)
            if code != 0:
                self.assertIn("has lost its write-ahead log", err)
            return code == 0
        self.assertTrue(wait_until(tried), "a set beside serve was refused throughout")

    def assert_intact(self):
        self.assertEqual(run_host(self.server.store, "check")[0], 0)

    def test_a_save_into_a_removed_store_is_refused(self):
        session = self.server.login()
        version = self.server.setting(session, "text446")["version"]
        os.remove(self.server.store)
        said = "was removed while this program had it open"
        self.assert_refused(self.save(session, "text446", "into the removed file", version), said)
        self.assert_refused(self.server.signed(session, "GET", "/api/settings"), said)
        self.assert_refused(self.server.signed(session, "GET", "/api/history"), said)
        self.assertFalse(os.path.exists(self.server.store), "nothing is made in its place")

    def test_the_store_put_in_its_place_is_served(self):
        session = self.server.login()
        other = os.path.join(self.server.directory, "other.db")
        self.assertEqual(run_host(other, "set", "text446=the other store's")[0], 0)
        for suffix in ("", "-wal", "-shm"):
            os.replace(other + suffix, self.server.store + suffix)
        self.assertEqual(self.server.setting(session, "text446")["value"], "the other store's")
        self.assertEqual(self.save(session, "text447", "into the other store").status, 200)
        self.assertEqual(stored_value(self.server.store, "text447")[0], "into the other store")
        self.assert_intact()

    def test_a_save_of_a_version_from_the_store_replaced_is_refused(self):
        # The store now there has its own history: a version the page had of the other says
        # nothing of it.
        session = self.server.login()
        for value in ("one", "two", "three"):
            self.assertEqual(self.save(session, "text447", value).status, 200)
        version = self.server.setting(session, "text447")["version"]
        other = os.path.join(self.server.directory, "other.db")
        self.assertEqual(run_host(other, "set", "text447=the other store's")[0], 0)
        for suffix in ("", "-wal", "-shm"):
            os.replace(other + suffix, self.server.store + suffix)
        answer = self.save(session, "text447", "over the other store's", version)
        self.assertEqual(answer.status, 409, answer.text)
        self.assertEqual(stored_value(self.server.store, "text447")[0], "the other store's")
        self.assertNotEqual(self.server.setting(session, "text447")["version"], version)

    def test_a_save_after_the_log_or_its_index_was_removed_keeps_every_write(self):
        for removed in ("-wal", "-shm"):
            with self.subTest(removed=removed):
                session = self.server.login()
                self.assertEqual(self.save(session, "text446", "before " + removed).status, 200)
                os.remove(self.server.store + removed)
                self.set_beside("text447=beside serve " + removed)
                self.assertEqual(self.save(session, "text533", "after " + removed).status, 200)
                self.assertEqual(stored_value(self.server.store, "text446")[0], "before " + removed)
                self.assertEqual(stored_value(self.server.store, "text447")[0], "beside serve " + removed)
                self.assertEqual(stored_value(self.server.store, "text533")[0], "after " + removed)
                self.assert_intact()

    def test_a_save_after_its_log_was_moved_away_and_copied_back_is_refused(self):
        # Another log in its place, and serve's own writes not all in the file yet: they
        # cannot be put beside what may have been written through the other.
        session = self.server.login()
        self.assertEqual(self.save(session, "text446", "in serve's log").status, 200)
        version = self.server.setting(session, "text446")["version"]
        log = self.server.store + "-wal"
        os.rename(log, log + ".away")
        shutil.copyfile(log + ".away", log)
        self.assert_refused(self.save(session, "text446", "into a log no one reads", version), "another program's log")

    def test_open_pages_follow_the_store_through_a_new_index(self):
        session = self.server.login()
        stream = EventStream(self.server, session)
        self.addCleanup(stream.close)
        self.assertEqual(stream.next_event()[0], "settings")
        os.remove(self.server.store + "-shm")
        self.set_beside("text446=seen through the new index")
        for _ in range(10):
            kind, data = stream.next_event()
            self.assertEqual(kind, "settings")
            if "seen through the new index" in json.dumps(data):
                break
        else:
            self.fail("the open page did not show the change")

    def test_open_pages_stop_following_a_removed_store_and_say_why(self):
        session = self.server.login()
        stream = EventStream(self.server, session)
        self.addCleanup(stream.close)
        self.assertEqual(stream.next_event()[0], "settings")
        os.remove(self.server.store)
        kind, data = stream.next_event()
        self.assertEqual(kind, "refused")
        self.assertIn("estart", data["message"])
        self.assertIsNone(stream.next_event(), "the stream ends")
        late = EventStream(self.server, session)
        self.addCleanup(late.close)
        self.assertEqual(late.status, 503)

    def test_a_save_into_a_store_given_a_second_name_is_refused(self):
        # Through a second name another program would keep a log of its own.
        session = self.server.login()
        version = self.server.setting(session, "text446")["version"]
        os.link(self.server.store, os.path.join(self.server.directory, "second-name.db"))
        self.assert_refused(self.save(session, "text446", "into a file of two names", version), "second name")


if __name__ == "__main__":
    unittest.main()


CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz", "corpus", "store_file")
# A store of each schema version an earlier program made, kept with a rollback journal.
OLDER_STORES = {1: "store-of-ours", 2: "store-of-version-2"}


def files_of(directory):
    """Every file in directory with the SHA-256 of its bytes."""
    contents = {}
    for name in sorted(os.listdir(directory)):
        with open(os.path.join(directory, name), "rb") as file:
            contents[name] = hashlib.sha256(file.read()).hexdigest()
    return contents


def schema_version(store):
    with sqlite3.connect(store) as connection:
        version = connection.execute("PRAGMA user_version").fetchone()[0]
    connection.close()
    return version


class StoreAsFound(unittest.TestCase):
    """serve reads a store as it finds it, and changes it only by a save: an older store is
    changed over to the newest schema by its first save, not by serve's start."""

    def serve(self, prepare):
        """A server on the store prepare leaves; what the store's folder held before it started."""
        found = {}

        def prepared(store):
            prepare(store)
            found.update(files_of(os.path.dirname(store)))

        server = Server(prepare=prepared)
        self.addCleanup(self.stopped, server)
        return server, found

    def stopped(self, server):
        code, err = server.stop()
        self.assertEqual(code, 0, err)

    def test_an_older_store_is_read_as_it_is_and_changed_over_by_the_first_save(self):
        for version, fixture in OLDER_STORES.items():
            with self.subTest(version=version):
                def older(store):
                    for beside in ("-wal", "-shm"):
                        os.remove(store + beside)
                    shutil.copyfile(os.path.join(CORPUS, fixture), store)

                server, found = self.serve(older)
                exported = json.loads(run_host(server.store, "export")[1])
                session = server.login()
                text447 = server.setting(session, "text447")
                self.assertEqual(text447["value"], exported["settings"]["text447"])
                self.assertEqual(server.signed(session, "GET", "/api/history").json["changes"], [])
                self.assertEqual(files_of(server.directory), found, "serving and reading write nothing")

                answer = server.signed(session, "POST", "/api/save", {"edits": [
                    {"name": "text447", "value": "Gray", "version": text447["version"]}]})
                self.assertEqual(answer.status, 200, answer.text)
                self.assertEqual(schema_version(server.store), 4)
                history = server.signed(session, "GET", "/api/history").json["changes"]
                self.assertEqual([(change["name"], change["after"]["value"]) for change in history],
                                 [("text447", "Gray")])
                exported["settings"]["text447"] = "Gray"
                self.assertEqual(json.loads(run_host(server.store, "export")[1]), exported, "every value kept")

    def test_a_store_served_without_its_log_shows_what_another_program_writes(self):
        # Without its log and index the store is read from a private copy, until a writer makes them.
        def without_log(store):
            connection = sqlite3.connect(store)
            connection.execute("PRAGMA wal_checkpoint(TRUNCATE)")
            connection.close()  # the last connection to close removes the log and its index
            self.assertEqual(sorted(os.listdir(os.path.dirname(store))), ["settings.db", "settings.db.passwd"])

        server, found = self.serve(without_log)
        session = server.login()
        self.assertEqual(server.setting(session, "text446")["value"], "")
        self.assertEqual(files_of(server.directory), found, "nothing made beside the store")
        self.assertEqual(run_host(server.store, "set", "text446=from another program")[0], 0)
        self.assertEqual(wait_until(lambda: server.setting(session, "text446")["value"] == "from another program"),
                         True)
        version = server.setting(session, "text446")["version"]
        answer = server.signed(session, "POST", "/api/save", {"edits": [
            {"name": "text446", "value": "from the page", "version": version}]})
        self.assertEqual(answer.status, 200, answer.text)
        self.assertEqual(stored_value(server.store, "text446")[0], "from the page")

    def test_a_save_into_a_store_without_its_settings_node_is_refused(self):
        # A store that only reads gives the plug-in a key for the missing node that no writer writes through.
        def without_settings_node(store):
            with sqlite3.connect(store) as connection:
                connection.execute("DELETE FROM attributes")
                connection.execute("DELETE FROM nodes WHERE parent IS NOT NULL")
            connection.close()

        server, _ = self.serve(without_settings_node)
        session = server.login()
        with sqlite3.connect(server.store) as connection:
            before = connection.execute("SELECT * FROM nodes").fetchall()
        connection.close()
        answer = server.signed(session, "POST", "/api/save", {"edits": [
            {"name": "text447", "value": "Gray", "version": 0}]})
        self.assertEqual(answer.status, 500, answer.text)
        self.assertIn("the store had no settings node when serve began, so nothing was written", answer.json["message"])
        with sqlite3.connect(server.store) as connection:
            self.assertEqual(connection.execute("SELECT * FROM nodes").fetchall(), before)
            self.assertEqual(connection.execute("SELECT count(*) FROM history").fetchone()[0], 0)
        connection.close()
