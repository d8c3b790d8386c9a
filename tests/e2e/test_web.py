"""Who gets in, what is refused, and what an answer looks like, through the real web server."""
import json
import os
import subprocess
import unittest

import harness
from harness import ETC, post, read, request, snapshot

ANY_CHANGE = {"action": "save_smtp", "smtp_hostname": "changed.test"}
BIG = b'{"filler":"' + b"x" * 3_000_000 + b'"}'
TOO_BIG = b'{"filler":"' + b"x" * 5_000_000 + b'"}'


def cgi(body=b"", query="", **environment):
    """Runs the program as the web server would: its exit status and what it wrote."""
    head = {"REQUEST_METHOD": "POST" if body else "GET", "QUERY_STRING": query,
            "REMOTE_USER": "admin", "CONTENT_TYPE": "application/json" if body else "",
            "CONTENT_LENGTH": str(len(body)), "HTTP_HOST": "127.0.0.1:8080"}
    done = subprocess.run([harness.PROGRAM], input=body, env={**head, **environment},
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False, timeout=60)
    return done.returncode, done.stdout


class WebStory(harness.Story):
    def setUp(self):
        super().setUp()
        self.before = snapshot(ETC)

    def assert_nothing_changed(self):
        self.assertEqual(snapshot(ETC), self.before)


class Entrance(WebStory):
    """401 and 403, whatever comes with the request."""

    def test_an_administrator_loads_the_page(self):
        answer = read("load_smtp")
        page = answer.json()
        self.assertEqual(answer.status, 200)
        self.assertEqual(answer.headers["Content-Type"], 'application/json; charset="UTF-8"')
        self.assertEqual(answer.headers["Cache-Control"], "no-store")
        self.assertIs(page["success"], True)
        self.assertEqual((page["smtp_port"], page["smtp_hostname"]), (25, "mv.test"))
        self.assertEqual(page["acc_items"], [{"type": "local", "name": ""}])
        self.assertIs(page["homeServiceEnable"], True)
        self.assertEqual(page["smtp_relay_password"], "")

    def test_strangers_are_asked_for_a_password(self):
        for what, answer in (
            ("no login", read("load_smtp", user=None)),
            ("unknown login", read("load_smtp", user="mallory")),
            ("a change", post(ANY_CHANGE, user=None)),
            ("a large body", post(BIG, user=None)),
        ):
            with self.subTest(what):
                self.assertEqual(answer.status, 401)
        self.assert_nothing_changed()

    def test_a_user_is_no_administrator(self):
        for what, answer in (
            ("reading", read("load_smtp", user="alice")),
            ("a change", post(ANY_CHANGE, user="alice")),
            ("a large body", post(BIG, user="alice")),
            ("another name in a header", read("load_smtp", user="alice",
                                              headers={"Remote-User": "admin"})),
        ):
            with self.subTest(what):
                self.assertEqual(answer.status, 403)
                self.assertIs(answer.json()["success"], False)
        self.assert_nothing_changed()

    def test_other_sites_cannot_send_requests(self):
        foreign = ({"Origin": "http://elsewhere.test"}, {"Origin": "null"},
                   {"Origin": "http://127.0.0.1:8081"}, {"Referer": "http://elsewhere.test/"},
                   {"Sec-Fetch-Site": "cross-site"}, {"Sec-Fetch-Site": "same-site"})
        for headers in foreign:
            with self.subTest(headers=headers):
                self.assertEqual(read("load_smtp", headers=headers).status, 403)
                self.assertEqual(post(ANY_CHANGE, headers=headers).status, 403)
                self.assertEqual(post(BIG, headers=headers).status, 403)
        self.assert_nothing_changed()

    def test_the_own_site_can(self):
        own = ({"Origin": "http://127.0.0.1:8080"}, {"Referer": "http://127.0.0.1:8080/"},
               {"Sec-Fetch-Site": "same-origin"}, {"Sec-Fetch-Site": "none"})
        for headers in own:
            with self.subTest(headers=headers):
                self.assertEqual(read("load_smtp", headers=headers).status, 200)

    def test_only_the_program_is_served(self):
        for path in ("/", "/mailvane", "/etc/htpasswd", "/../../etc/htpasswd"):
            with self.subTest(path):
                self.assertEqual(request(path).status, 404)

    def test_the_way_in_is_closed_to_other_users(self):
        folder = "/run/mailvane/web"
        self.assertEqual(os.stat(folder).st_mode & 0o777, 0o750)
        self.assertEqual(os.stat(folder + "/fcgi.sock").st_mode & 0o777, 0o660)
        self.assertEqual(os.stat(ETC + "/htpasswd").st_mode & 0o777, 0o640)


class Bodies(WebStory):
    """Bodies that are no request: a clean answer, and nothing runs."""

    def test_bodies_that_are_no_json_object(self):
        change = json.dumps(ANY_CHANGE).encode()
        for what, body, status in (
            ("broken", change[:-1], 400),
            ("no JSON", b"action=save_smtp", 400),
            ("a list", b"[" + change + b"]", 400),
            ("a text", b'"save_smtp"', 400),
            ("NUL bytes", change.replace(b"changed", b"chan\0ged"), 400),
            ("more after it", change + change, 400),
            ("deeply nested", b"[" * 100_000, 400),
            ("too long", TOO_BIG, 413),
        ):
            with self.subTest(what):
                answer = post(body)
                self.assertEqual(answer.status, status)
                self.assertIs(answer.json()["success"], False)
        self.assert_nothing_changed()

    def test_a_json_body_must_say_so(self):
        body = json.dumps(ANY_CHANGE).encode()
        for kind in ("text/plain", "application/x-www-form-urlencoded", "multipart/form-data"):
            with self.subTest(kind):
                answer = post(body, headers={"Content-Type": kind})
                self.assertNotEqual(answer.status, 200)
        self.assert_nothing_changed()

    def test_lengths_that_lie(self):
        body = json.dumps(ANY_CHANGE).encode()
        for what, length in (("longer", len(body) + 10), ("negative", -1), ("no number", "many"),
                             ("overflowing", 2**64 + 1), ("too long", 2**40), ("cut", 20)):
            with self.subTest(what):
                output = cgi(body, CONTENT_LENGTH=str(length))[1]
                self.assertRegex(output, rb"\AStatus: 4\d\d ")
        self.assert_nothing_changed()

    def test_a_client_that_hangs_up_changes_nothing(self):
        head = (b"POST /mailvane.cgi HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n"
                b"Authorization: Basic YWRtaW46cHctYWRtaW4=\r\n"
                b"Content-Type: application/json\r\nContent-Length: 500\r\n\r\n")
        with harness.socket.create_connection(harness.WEB) as connection:
            connection.sendall(head + json.dumps(ANY_CHANGE).encode())
        harness.load()
        self.assert_nothing_changed()


class Audit(WebStory):
    """One line about each request that changes something: who, from where, what, how it ended."""

    def test_changes_are_logged_and_secrets_are_not(self):
        def line(user, action, result):
            return 'user "%s", address 127.0.0.1, action %s: %s' % (user, action, result)

        log = harness.SystemLog()
        read("load_smtp")
        harness.save(smtp_hostname="audited.test", smtp_tls_enabled=False)
        harness.save(smtp_port=587, smtp_tls_port=587, smtp_tls_enabled=True)
        post({"action": "save_relay", "smtp_relay_auth": True, "smtp_relay_server": "r.test",
              "smtp_relay_account": "me", "smtp_relay_password": "pw-secret"})
        post({"action": "nonsense"})
        lines = harness.wait_for(lambda: len(log.audit()) > 3 and log.audit(), "audit lines")
        self.assertEqual(lines[0], line("admin", "save_smtp",
                                        "done; to change: smtp_hostname, smtp_tls_enabled"))
        self.assertEqual(lines[1], line("admin", "save_smtp", "failed (common/error_system); "
                                        "to change: smtp_port, smtp_tls_enabled"))
        self.assertIn("smtp_relay_password", lines[2])
        self.assertEqual(lines[3], line("admin", "nonsense", "no answer"))
        self.assertNotIn("pw-secret", " ".join(lines))
        post({"action": "save_relay"})


class Actions(WebStory):
    """Requests that lead to no action end without an answer."""

    def assert_fails(self, message, **request_parts):
        log = harness.SystemLog()
        status, output = cgi(**request_parts)
        self.assertEqual((status, output), (255, b""))
        lines = harness.wait_for(log.lines, "a log line")
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], r"mailvane:\d+ .*" + message)

    def test_unknown_actions(self):
        for message, parts in (
            ("invalid action: load$", {}),
            ("invalid action: nonsense$", {"query": "action=nonsense"}),
            ("invalid action: Load_SMTP$", {"query": "action=Load_SMTP"}),
            ("invalid action: $", {"query": "action="}),
            ("invalid action: save_smtp$", {"query": "action=save_smtp"}),
            ("invalid action: load_smtp$", {"body": b'{"action":"load_smtp"}'}),
            ("invalid action: $", {"body": b'{"smtp_port":26}'}),
        ):
            with self.subTest(message, **parts):
                self.assert_fails(message, **parts)
        self.assert_nothing_changed()

    def test_a_handler_that_throws(self):
        body = dict(ANY_CHANGE, smtp_enabled={"no": "boolean"}, account_type="local")
        self.assert_fails("", body=json.dumps(body).encode())
        self.assert_nothing_changed()

    def test_the_web_server_tells_that_there_was_no_answer(self):
        answer = read("nonsense")
        self.assertIn(answer.status, (500, 502))
        self.assertNotIn(b"success", answer.body)


if __name__ == "__main__":
    unittest.main()
