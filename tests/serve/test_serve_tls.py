"""serve over TLS as the field advises: which clients it refuses, Strict-Transport-Security over TLS
alone, no answer compressed; and what testssl.sh, the field's own scanner, finds in it on loopback."""

import http.client
import json
import os
import re
import socket
import ssl
import subprocess
import tempfile
import unittest
import warnings

from serve_fixture import PASSWORD, Server, self_signed_certificate

STRICT_TRANSPORT = "max-age=63072000"
ASKS_FOR_COMPRESSION = {"Accept-Encoding": "gzip, deflate, br"}

# (client, lowest and highest version it offers, its suites, the alert the server refuses it
# with or None where it is served). The old versions need OpenSSL's security level 0 in the client.
CLIENTS = [
    ("TLS 1.0", "TLSv1", "TLSv1", "DEFAULT:@SECLEVEL=0", "TLSV1_ALERT_PROTOCOL_VERSION"),
    ("TLS 1.1", "TLSv1_1", "TLSv1_1", "DEFAULT:@SECLEVEL=0", "TLSV1_ALERT_PROTOCOL_VERSION"),
    ("TLS 1.2 with CBC suites alone, SHA-1 and SHA-2", "TLSv1_2", "TLSv1_2",
     "ECDHE-ECDSA-AES128-SHA:ECDHE-ECDSA-AES256-SHA:ECDHE-ECDSA-AES128-SHA256:ECDHE-ECDSA-AES256-SHA384",
     "SSLV3_ALERT_HANDSHAKE_FAILURE"),
    ("TLS 1.2 with AES-GCM", "TLSv1_2", "TLSv1_2", "ECDHE-ECDSA-AES256-GCM-SHA384", None),
    ("TLS 1.2 with ChaCha20-Poly1305", "TLSv1_2", "TLSv1_2", "ECDHE-ECDSA-CHACHA20-POLY1305", None),
    ("TLS 1.3", "TLSv1_3", "TLSv1_3", "DEFAULT", None),
]

# What testssl.sh says of any self-signed certificate: no authority vouches for it, none revokes it.
SELF_SIGNED = {"cert_chain_of_trust", "cert_revocation"}
# The checks this test stands on, which show they ran by a finding of this id or of one it begins.
CHECKED = ["TLS1", "TLS1_1", "cipherlist_AVERAGE", "cipher_order", "HSTS", "BREACH", "CRIME_TLS", "LUCKY13",
           "secure_client_renego"]
WEAK = {"LOW", "MEDIUM", "HIGH", "CRITICAL"}
SAYS_WEAK = re.compile(r"NOT ok|(?<!not )vulnerable", re.IGNORECASE)


def client_context(lowest, highest, suites):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        context.minimum_version = ssl.TLSVersion[lowest]
        context.maximum_version = ssl.TLSVersion[highest]
    context.set_ciphers(suites)
    return context


class TlsServer(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="cs2-serve-tls-")
        certificate, key, context = self_signed_certificate(self.directory, days=90)
        self.server = Server("--tls-cert", certificate, "--tls-key", key, store_dir=self.directory,
                             scheme_context=context)
        self.host, port = self.server.authority.rsplit(":", 1)
        self.port = int(port)

    def tearDown(self):
        code, err = self.server.stop()
        self.assertEqual(code, 0, err)


class Profile(TlsServer):
    def test_old_versions_and_cbc_suites_are_refused_aead_ones_served(self):
        for client, lowest, highest, suites, alert in CLIENTS:
            with self.subTest(client):
                context = client_context(lowest, highest, suites)
                try:
                    with socket.create_connection((self.host, self.port), timeout=10) as raw, \
                            context.wrap_socket(raw) as tls:
                        served = tls.version()
                except ssl.SSLError as refused:
                    # The alert is the server's: a client that could not offer this would fail before sending.
                    self.assertEqual(refused.reason, alert)
                    continue
                self.assertIsNone(alert, "served with " + served)

    def test_every_answer_over_tls_tells_the_browser_to_keep_to_tls(self):
        session = self.server.login()
        answers = {"the login page": self.server.request("GET", "/login"),
                   "a refusal": self.server.request("GET", "/no-such-page"),
                   "a login": self.server.request("POST", "/api/login", {"password": PASSWORD})}
        for what, answer in answers.items():
            with self.subTest(what):
                self.assertEqual(answer.headers.get("Strict-Transport-Security"), STRICT_TRANSPORT)
        stream = http.client.HTTPSConnection(self.host, self.port, timeout=30, context=self.server.context)
        self.addCleanup(stream.close)
        stream.request("GET", "/api/events", headers={"Host": self.server.authority, "Cookie": session[0]})
        head = stream.getresponse()
        self.assertEqual(head.status, 200)
        self.assertEqual(head.getheader("Strict-Transport-Security"), STRICT_TRANSPORT, "the event stream's head")

    def test_no_answer_is_compressed_however_asked(self):
        # Compressed beside what an attacker sends, a secret leaks through the answer's length (BREACH).
        session = self.server.login()
        answers = {"the login page": self.server.request("GET", "/login", headers=ASKS_FOR_COMPRESSION),
                   "a login": self.server.request("POST", "/api/login", {"password": PASSWORD},
                                                  headers=ASKS_FOR_COMPRESSION),
                   "the settings": self.server.signed(session, "GET", "/api/settings", headers=ASKS_FOR_COMPRESSION)}
        for what, answer in answers.items():
            with self.subTest(what):
                self.assertEqual(answer.status, 200)
                self.assertIsNone(answer.headers.get("Content-Encoding"))


class PlainHttp(unittest.TestCase):
    def test_plain_http_says_nothing_of_strict_transport(self):
        server = Server()
        try:
            self.assertIsNone(server.request("GET", "/login").headers.get("Strict-Transport-Security"))
        finally:
            code, err = server.stop()
        self.assertEqual(code, 0, err)


class TestSsl(TlsServer):
    def test_testssl_finds_nothing_but_that_the_certificate_is_self_signed(self):
        findings_file = os.path.join(self.directory, "testssl.json")
        # No DNS, no revocation lists or OCSP fetched (no --phone-out): nothing leaves the machine.
        done = subprocess.run(["testssl", "--quiet", "--color", "0", "--warnings", "off", "--nodns", "none",
                               "--jsonfile", findings_file, self.server.authority],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=540, check=False)
        self.assertTrue(os.path.exists(findings_file), done.stdout + done.stderr)
        with open(findings_file, encoding="utf-8") as findings:
            found = json.load(findings)
        ids = {finding["id"] for finding in found}
        self.assertEqual([check for check in CHECKED if not any(i == check or i.startswith(check + "_") for i in ids)],
                         [], "checks that did not run")
        weak = ["%s %s: %s" % (finding["id"], finding["severity"], finding["finding"]) for finding in found
                if finding["id"] not in SELF_SIGNED
                and (finding["severity"] in WEAK or SAYS_WEAK.search(finding["finding"]))]
        if weak:
            self.fail("testssl.sh finds:\n" + "\n".join(weak))


if __name__ == "__main__":
    unittest.main()
