"""IPv6 next to IPv4: each rule for clients holds for both, in a net with a router."""
import contextlib
import http.client
import ipaddress
import pathlib
import re
import smtplib
import socket
import unittest

import harness
import nameserver
import routed_network
import test_self_check
import test_web_servers
from harness import DOMAIN, ETC, TARGET, control, post, read, run
from relay_host import RelayHost
from routed_network import ROUTER, SERVER, standing_at
from test_scanner import message
from test_web_servers import TLS_PORT

BOB = "bob@" + DOMAIN
CURRENT = ETC + "/generated/current"
BLOCKLIST = {"server": "ip.bl.test", "type": "rbl_client"}
CLIENT, NAME, IP, NETWORK = 2, 1, 3, 4
BOTH = 0, 1  # IPv4 and IPv6
FRAGMENTS = {"main.cf": "inet_protocols = ipv6\n", "six.dovecot.conf": "listen = ::\n"}


def client(version, number):
    """An address of the client's, `number` being the same digits in both."""
    return ("10.3.0.%d" if version == 0 else "fd00:3::%d") % number


def listed(address):
    """The record by which a blocklist lists an address."""
    name = ipaddress.ip_address(address).reverse_pointer
    return "address=/%s/127.0.0.2" % re.sub(r"(in-addr|ip6)\.arpa$", BLOCKLIST["server"], name)


def place(source):
    """Where one stands with an address: nowhere in particular on this machine."""
    if source in ROUTER:
        return standing_at("router")
    own = source in SERVER or ipaddress.ip_address(source).is_loopback
    return contextlib.nullcontext() if own else standing_at("client")


def connect(source, port):
    """A connection to this machine, by the address of the same family."""
    with place(source):
        return socket.create_connection((SERVER[":" in source], port), 20, (source, 0))


def smtp(source):
    """A conversation with the mail server from an address."""
    with place(source):
        return smtplib.SMTP(SERVER[":" in source], 25, "c.test", 30, (source, 0))


def say(source, recipient=BOB, sender="x@elsewhere.test"):
    """Code and words by which the mail server answers to a recipient."""
    with smtp(source) as talk:
        talk.ehlo()
        talk.mail(sender)
        code, words = talk.rcpt(recipient)
        return "%d %s" % (code, words.decode())


DNS = nameserver.NameServer(
    # This host is known by IPv6 alone.
    "host-record=mv.test,fd00:1::1", "mx-host=mv.test,mv.test,10",
    "txt-record=mv.test,v=spf1 mx -all", "txt-record=_dmarc.mv.test,v=DMARC1; p=none",
    *(listed(address) for address in (client(0, 66), client(1, 66), SERVER[1])),
    "host-record=box.lan.test,10.3.0.20,fd00:3::20", "local=/example/",
    "txt-record=hard.example,v=spf1 ip4:10.3.0.10 ip6:fd00:3::10 -all",
    "txt-record=soft.example,v=spf1 ip4:10.3.0.10 ip6:fd00:3::10 ~all",
    "txt-record=_dmarc.soft.example,v=DMARC1; p=reject", address="::1")


def setUpModule():
    routed_network.make()
    DNS.start()
    harness.wait_for(lambda: say(client(0, 1)) and say(client(1, 1)), "the way to the client")


def tearDownModule():
    DNS.stop()


class Pages(harness.Story):
    def change(self, action, **members):
        answer = post({"action": action, **members}).json()
        self.assertIs(answer.get("success"), True, answer)

    def change_for_now(self, action, before, **members):
        """Saves a page, and saves it with other values when the test is over."""
        self.addCleanup(self.change, action, **{**members, **before})
        self.change(action, **members)


class Ports(Pages):
    def test_services_greet_by_both(self):
        for port, start in ((25, b"220 "), (587, b"220 "), (143, b"* OK")):
            for version in BOTH:
                with connect(client(version, 1), port) as connection:
                    self.assertEqual(connection.recv(4), start, (port, version))

    def test_a_port_that_others_hold_by_ipv6_alone_is_held(self):
        with harness.listener(2626, socket.AF_INET6):
            self.assertEqual(harness.save(smtp_port=2626)["errinfo"]["key"], "error_port_conflict")

    def test_services_that_listen_by_ipv6_alone(self):
        self.addCleanup(self.local_files, dict.fromkeys(FRAGMENTS, ""))
        self.local_files(FRAGMENTS)
        for port in (25, 143):
            self.assertFalse(harness.answers(port))
            self.assertTrue(harness.answers(port, "::1"))
        words, _ = test_self_check.words()
        self.assertEqual({words[key] for key in ("smtp_port", "smtp_tls_port", "imap_port",
                                                 "open_relay", "certificate_served")}, {"OK"})

    def local_files(self, texts):
        """Puts the administrator's own files in place and in force."""
        for name, text in texts.items():
            pathlib.Path(ETC + "/local.d", name).write_text(text, "ascii")
        run(TARGET + "/bin/hald_set_config", "render")
        for verb in ("stop", "start"):  # Postfix learns of other protocols by no reload
            for service in ("dovecot", "postfix"):
                self.assertEqual(control(service, verb), 0)

    def test_a_kernel_that_has_got_ipv6_has_it_used(self):
        path = pathlib.Path(CURRENT + "/dovecot/dovecot.conf")
        text = path.read_text("utf-8")
        path.unlink()  # its bytes belong to older generations, too
        path.write_text(text.replace("\nlisten = *, ::\n", "\nlisten = *\n"), "utf-8")
        resolver = pathlib.Path(nameserver.RESOLVER)
        self.addCleanup(resolver.write_text, resolver.read_text("ascii"), "ascii")
        resolver.write_text("nameserver ::1\nnameserver fe80::1%lo\n", "ascii")
        run(TARGET + "/bin/hald_set_config", "recover")
        self.assertEqual(path.read_text("utf-8"), text)
        self.assertIn("    forward-addr: fe80::1%lo\n",
                      pathlib.Path(CURRENT + "/opendkim/resolver.conf").read_text("utf-8"))


class Clients(Pages):
    def test_who_may_relay(self):
        for login_required in (True, False):
            if not login_required:
                self.change_for_now("save_relay", {"smtp_auth_required": True},
                                    smtp_auth_required=False)
            for version in BOTH:
                own = SERVER[version], ("127.0.0.1", "::1")[version]
                for source in (client(version, 1), ROUTER[version], *own):
                    with self.subTest(source, login_required=login_required):
                        may = source in own and not login_required
                        self.assertEqual(self.relays(source), may)

    @staticmethod
    def relays(source):
        """Whether the mail server, called by the address that it is called from or by that of the
        net, takes mail for strangers."""
        address = source if source in ("127.0.0.1", "::1") else SERVER[":" in source]
        with place(source):
            talk = smtplib.SMTP(address, 25, "c.test", 30, (source, 0))
        with talk:
            talk.ehlo()
            talk.mail("x@elsewhere.test")
            return talk.rcpt("y@elsewhere.test")[0] == 250

    def assert_answers(self, rows):
        for version in BOTH:
            for number, want in rows:
                source = client(version, number)
                self.assertEqual(say(source)[:3], want, source)

    def test_access_lists(self):
        self.addCleanup(self.apply)
        self.addCleanup(lambda: [self.forget(item["name"], item["name_type"])
                                 for item in read("load_access").json()["items"]])
        for name, kind, permission in (
                ("10.3.0.30", IP, "REJECT"), ("FD00:3:0::0:30", IP, "REJECT"),
                ("10.3.0.41/29", NETWORK, "REJECT"), ("fd00:3::41/124", NETWORK, "REJECT"),
                ("10.3.0.42/32", NETWORK, "OK"), ("fd00:3:0:0:0::42/128", NETWORK, "OK"),
                ("10.3.0.43", IP, "OK"), ("fd00:0003::43", IP, "OK"),
                ("box.lan.test", NAME, "REJECT")):
            self.change("add_access", name=name, nameType=kind, accessType=CLIENT,
                        permission=permission)
        for name, kind in (("[fd00:3::9]", IP), ("fd00:3::9%lo", IP), ("fd00:3:::9", IP),
                           ("fd00:3::9/128", IP), ("[fd00:3::]/64", NETWORK), ("[::1", NAME),
                           ("fd00:3::/129", NETWORK), ("fd00:3::/", NETWORK), ("fd00:3::9", NAME),
                           ("fd00:3::30", IP)):
            answer = post({"action": "add_access", "name": name, "nameType": kind,
                           "accessType": CLIENT, "permission": "OK"}).json()
            self.assertEqual(answer, {"success": False}, name)
        self.apply()
        self.assert_answers(((30, "554"), (31, "250"), (40, "554"), (42, "250"), (43, "250"),
                             (20, "554")))
        found = read("load_access&search_key=D00%3A3%3A%3A4").json()
        self.assertEqual([item["name"] for item in found["items"]],
                         ["fd00:3::40/124", "fd00:3::42/128", "fd00:3::43"])
        self.forget("fd00:3:0:0:0:0:0:30", IP)
        self.assertNotIn("fd00:3::30", str(read("load_access").json()))

    def forget(self, name, kind):
        self.change("delete_access",
                    deleteList=[{"type": CLIENT, "nameType": kind, "name": name}])

    def apply(self, action="apply_access_setting"):
        self.assertEqual(read(action, headers={"X-Mailvane": "1"}).json(), {"success": True})

    def test_black_and_white_clients(self):
        entries = [("10.3.0.51/28", NETWORK, 1), ("fd00:3::51/124", NETWORK, 1),
                   ("10.3.0.55", IP, 0), ("FD00:3::0055", IP, 0)]
        self.addCleanup(self.apply, "apply_spam_blackwhite")
        self.addCleanup(self.change, "delete_spam_blackwhite_list", deleteList=[
            {"type": CLIENT, "nameType": kind, "name": name, "blackWhite": color}
            for name, kind, color in entries])
        for name, kind, color in entries:
            self.change("add_spam_blackwhite_list", name=name, nameType=kind, type=CLIENT,
                        blackWhite=color)
        self.change_for_now("save_spam_config", {"spam_enable": False}, spam_enable=True,
                            spam_action="reject")
        self.apply("apply_spam_blackwhite")
        self.assert_answers(((1, "250"), (52, "554"), (55, "250")))
        for version in BOTH:
            for number, want in ((1, 554), (55, 250)):
                source = client(version, number)
                code, words = self.come_in(source, "x@elsewhere.test", message("spam").as_bytes())
                self.assertEqual(code, want, "%s: %s" % (source, words))

    def test_blocklists_spf_and_dmarc(self):
        self.change("add_dnsb", **BLOCKLIST)
        self.addCleanup(self.change, "del_dnsb", dnsbList=[BLOCKLIST])
        page = read("load_security").json()
        checks = ("spam_dnsbl_enable", "enable_spf_check", "enable_dmarc")
        self.change_for_now("save_security", dict.fromkeys(checks, False),
                            **{**page, **dict.fromkeys(checks, True)})
        for version in BOTH:
            self.assertIn("blocked using ip.bl.test", say(client(version, 66)))
            for number, domain, want in ((10, "hard", 250), (11, "hard", 550), (10, "soft", 250),
                                         (11, "soft", 550)):
                sender = "x@%s.example" % domain
                text = "From: %s\nTo: %s\nSubject: policies\n\nA message.\n" % (sender, BOB)
                code, words = self.come_in(client(version, number), sender, text)
                self.assertEqual(code, want, words)
                if code == 550:
                    self.assertIn({"hard": "SPF fail", "soft": "DMARC policy"}[domain], words)
        self.assertEqual(test_self_check.words()[0]["dns_blocklists"], "WARNING")

    @staticmethod
    def come_in(source, sender, text):
        """Code and words of the last answer to a message."""
        with smtp(source) as talk:
            return harness.smtp_answer(lambda: talk.sendmail(sender, [BOB], text), BOB)

    def test_too_many_connections_of_one_client(self):
        self.change_for_now("save_relay", {"client_connection_rate_limit": 0},
                            client_connection_rate_limit=2)
        for version in BOTH:
            for number, want in ((71, b"220"), (71, b"220"), (71, b"421"), (72, b"220")):
                with connect(client(version, number), 25) as connection:
                    self.assertEqual(connection.recv(3), want, client(version, number))

    def test_closed_ports_are_closed_to_others(self):
        self.assert_saved(smtp_ssl_enabled=True)  # ports that change have the filter loaded
        with harness.listener(110), harness.listener(110, socket.AF_INET6):
            self.assertTrue(harness.answers(110) and harness.answers(110, "::1"))
            for version in BOTH:
                connect(client(version, 1), 465).close()
                with self.assertRaises(ConnectionRefusedError):
                    connect(client(version, 1), 110)


class Ways(Pages):
    def test_mail_leaves_by_ipv6(self):
        tls = CURRENT + "/tls/"
        login = "relay", "word"
        with RelayHost(2526, login, tls + "cert.pem", tls + "key.pem", "::1") as host:
            self.change_for_now(
                "save_relay", {"smtp_relay_enabled": False, "smtp_relay_auth": False},
                smtp_relay_enabled=True, smtp_relay_server="[::1]", smtp_relay_port=2526,
                smtp_relay_tls=True, smtp_relay_auth=True, smtp_relay_account=login[0],
                smtp_relay_password=login[1])
            harness.send("alice@" + DOMAIN, ["x@far.test"], "by six", 587, "alice")
            harness.wait_for(lambda: host.has("by six"), "the mail at the relay host")

    def test_the_self_check_of_a_host_known_by_ipv6_alone(self):
        words, _ = test_self_check.words()
        wrong = {key: word for key, word in words.items()
                 if word != ("OFF" if key in test_self_check.OFF else "OK")}
        self.assertEqual(wrong, {})

    def test_the_web_server(self):
        test_web_servers.make_certificate()
        self.addCleanup(control, "web", "restart")
        test_web_servers.start("lighttpd")
        log = harness.SystemLog()
        for version, host in enumerate(("10.1.0.1", "[fd00:1::1]")):
            own = "https://%s:%d" % (host, TLS_PORT)
            for origin, want in ((own, 200), (own.upper().replace("HTTPS", "https"), 200),
                                 ("https://" + host, 403), ("https://[fd00:1::2]:8443", 403)):
                self.assertEqual(self.call(version, origin), want, origin)
            who = 'user "admin", address %s, action apply_access_setting: done' % client(version, 5)
            self.assertEqual(log.audit().count(who), 2)

    @staticmethod
    def call(version, origin):
        """Status of an action that changes something, asked for from the client."""
        head = {"Authorization": "Basic YWRtaW46cHctYWRtaW4=", "Origin": origin}
        connection = http.client.HTTPSConnection(
            SERVER[version], TLS_PORT, timeout=30, context=harness.unverified(),
            source_address=(client(version, 5), 0))
        with contextlib.closing(connection), standing_at("client"):
            connection.request("GET", "/mailvane.cgi?action=apply_access_setting", None, head)
            return connection.getresponse().status


if __name__ == "__main__":
    unittest.main()
