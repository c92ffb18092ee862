#!/usr/bin/python3
"""The real zub-desktop on a desktop of its own (see harness.py). One scenario per run:

  desktop_test.py SCENARIO --app ZUB_DESKTOP --out FOLDER [--zub DESKTOP_ZUB] [--update-key DIR]
                  [--hub-url URL --hub-domain DOMAIN]
"""

import base64
import collections
import fcntl
import html
import http.server
import ipaddress
import json
import os
import re
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time
import urllib.parse
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness import (  # noqa: E402
    IDENTIFIER, Failure, Pages, end_with_parent, ended, expect, issue_certificate, main, read_json,
    stderr_lines, wait_for)

# The watch reads the inbox every 10 s; two cycles and the time their requests take.
WATCH = 30.0


class DevZub:
    """tests/desktop/desktop_zub.cpp on https with one of the run's certificates (NAME.pem), on the
    port or any free one."""

    def __init__(self, session, path, certificate="zub", port=None):
        work = session.work
        self.process = subprocess.Popen(
            [path, "--cert", work / f"{certificate}.pem", "--cert-key", work / f"{certificate}.key",
             *(["--port", str(port)] if port else [])],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, preexec_fn=end_with_parent)
        session.processes.append(self.process)
        self.address = self._line("address ")
        self.key = self._line("key ")
        self.fingerprint = self._line("fingerprint ")

    def _line(self, prefix):
        line = self.process.stdout.readline()
        expect(line.startswith(prefix), f"desktop-zub said {line!r}, not {prefix!r}…")
        return line[len(prefix):].strip()

    def tell(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        expect(self.process.stdout.readline().strip() == "ok", f"desktop-zub refused {command!r}")

    def seen(self, path):
        """How many requests for the path the Zub has had."""
        self.process.stdin.write(f"seen {path}\n")
        self.process.stdin.flush()
        return int(self._line("seen "))

    def requests(self):
        """Every request so far, as "METHOD PATH", with " Cookie: …" when it carried cookies."""
        self.process.stdin.write("requests\n")
        self.process.stdin.flush()
        return [self.process.stdout.readline().rstrip("\n")
                for _ in range(int(self._line("requests ")))]


def web_processes(pid):
    """WebKit's web processes started by the process."""
    found = []
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            text = stat.read_text()
        except OSError:
            continue
        name, rest = text[text.index("(") + 1:text.rindex(")")], text[text.rindex(")") + 2:]
        if name.startswith("WebKitWebProces") and int(rest.split()[1]) == pid:
            found.append(int(stat.parent.name))
    return found


def serve_https(session, address, handler, certificate="zub"):
    """An HTTP server on the address with one of the run's certificates (NAME.pem), serving from
    a thread of its own until it is shut down."""
    httpd = http.server.ThreadingHTTPServer(address, handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    work = session.work
    context.load_cert_chain(work / f"{certificate}.pem", work / f"{certificate}.key")
    httpd.socket = context.wrap_socket(httpd.socket, server_side=True)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd


class UpdateServer:
    """The app's update endpoint, https on 127.0.0.1 port 443: it offers version 0.2.0 until the
    package has been downloaded once, and the running version after that. With stall, a download
    gets half the package and then nothing until the server closes."""

    def __init__(self, session, package, signature, stall=False):
        # Port 443 is the machine's: the tests that listen there take turns, by this lock.
        self.turn = open("/tmp/zub-tests-port-443.lock", "a")
        fcntl.flock(self.turn, fcntl.LOCK_EX)
        self.downloads = 0
        self.closing = threading.Event()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                if self.path == "/desktop/update.json":
                    version = "0.2.0" if server.downloads == 0 else "0.1.2"
                    body = json.dumps({"version": version, "platforms": {
                        "linux-x86_64": {"url": "https://127.0.0.1/zub-0.2.0",
                                         "signature": signature}}}).encode()
                elif self.path == "/zub-0.2.0":
                    server.downloads += 1
                    body = package
                else:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                if stall and body is package:
                    try:
                        self.wfile.write(body[:len(body) // 2])
                    except OSError:
                        pass  # the app went away
                    server.closing.wait()
                    return
                self.wfile.write(body)

            def log_message(self, *arguments):
                pass

        self.httpd = serve_https(session, ("127.0.0.1", 443), Handler)

    def close(self):
        self.closing.set()
        self.httpd.shutdown()
        self.httpd.server_close()
        self.turn.close()


# A request a server of a scenario's own got.
Request = collections.namedtuple("Request", "method path host body")


class RecordingServer:
    """An https server of a scenario's own, with one of the run's certificates: it writes down
    each request it gets and answers with what answer(method, path) gives, a status, headers and
    a body. A subclass sets what answer reads before it starts the server."""

    def __init__(self, session, address, certificate="zub"):
        self.lock = threading.Lock()
        self.requests = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def _serve(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length).decode() if length else ""
                with server.lock:
                    server.requests.append(
                        Request(self.command, self.path, self.headers.get("Host"), body))
                status, headers, content = server.answer(self.command, self.path)
                self.send_response(status)
                # A Content-Length among the headers wins: a body cut short of it.
                for name, value in dict({"Content-Length": str(len(content))}, **headers).items():
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(content)

            do_GET = do_POST = _serve

            def log_message(self, *arguments):
                pass

        self.httpd = serve_https(session, address, Handler, certificate)

    def seen(self):
        """The requests so far, in order."""
        with self.lock:
            return list(self.requests)

    def count(self, method, path):
        """How many requests of the method for the path, query included, it has had."""
        return sum(1 for request in self.seen() if request[:2] == (method, path))

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Site(RecordingServer):
    """Another site, https://localhost:PORT: it serves the pages it is given, each HTML text or
    (status, headers, HTML text), and answers "/to?url=U" with a redirect to U."""

    def __init__(self, session, pages):
        self.pages = pages
        super().__init__(session, ("127.0.0.1", 0))
        self.origin = f"https://localhost:{self.httpd.server_address[1]}"

    def answer(self, method, path):
        path, _, query = path.partition("?")
        if path == "/to":
            return 302, {"Location": urllib.parse.parse_qs(query)["url"][0]}, b""
        if path not in self.pages:
            return 404, {}, b""
        page = self.pages[path]
        status, headers, text = page if isinstance(page, tuple) else (200, {}, page)
        return status, dict({"Content-Type": "text/html; charset=utf-8"}, **headers), text.encode()


class TestHub(RecordingServer):
    """The hub at the build's hub URL, on the address and port with the run's certificate "hub".
    Its "/" hands the main window to the return URL as handoff says: "link" shows a link there
    and one to "/handoff", which answers 302 there; "script" goes there from its script once
    loaded, with no click, and "flood" every millisecond from then on; "frame" has a frame of
    "/handoff". "/" also sets a cookie for the domain given, which a request to a return host
    below it would carry. It lists one Zub."""

    def __init__(self, session, address, port, return_url, zub_id, listed, cookie_domain):
        self.handoff = "link"
        self.return_url, self.lookup, self.listed = return_url, f"/api/zubs/{zub_id}", listed
        self.cookie = "hubsess=1; Path=/; Secure"
        if cookie_domain:
            self.cookie += f"; Domain={cookie_domain}"
        super().__init__(session, (address, port), certificate="hub")

    def page(self):
        if self.handoff == "script":
            body = ("<p>Taking you to your Zub</p><script>addEventListener(\"load\", () => "
                    f"{{ location.href = {json.dumps(self.return_url)}; }});</script>")
        elif self.handoff == "flood":
            body = ("<p>Taking you to your Zub</p><script>addEventListener(\"load\", () => "
                    f"setInterval(() => {{ location.href = {json.dumps(self.return_url)}; }}, 1));"
                    "</script>")
        elif self.handoff == "frame":
            body = '<p>Taking you to your Zub</p><iframe src="/handoff"></iframe>'
        else:
            body = (f'<p><a href="{self.return_url}">Hand off</a></p>'
                    '<p><a href="/handoff">Hand off by redirect</a></p>')
        return ('<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Zub account'
                f"</title></head><body><h1>Your Zub account</h1>{body}</body></html>").encode()

    def answer(self, method, path):
        # Each round's "/" is another page.
        fresh = {"Cache-Control": "no-store"}
        if path == "/":
            return 200, dict(fresh, **{"Content-Type": "text/html; charset=utf-8",
                                       "Set-Cookie": self.cookie}), self.page()
        if path == "/handoff":
            return 302, dict(fresh, Location=self.return_url), b""
        if path == self.lookup:
            return 200, dict(fresh, **{"Content-Type": "application/json"}), json.dumps(
                self.listed).encode()
        return 404, fresh, b""


class NameServer:
    """The name server of a scenario's own network, where the harness's resolv.conf sends every
    lookup (127.0.0.1, port 53): it gives each name it was given its IPv4 address, and nothing
    else an address. A file of hosts would do, but a Debian root made by debootstrap has no
    /etc/hosts to put one in place of."""

    def __init__(self, addresses):
        self.addresses = {name.lower(): socket.inet_aton(address)
                          for name, address in addresses.items()}
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind(("127.0.0.1", 53))
        self.socket.settimeout(0.2)
        self.closing = threading.Event()
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while not self.closing.is_set():
            try:
                query, peer = self.socket.recvfrom(512)
            except socket.timeout:
                continue
            except OSError:
                return  # closed
            answer = self._answer(query)
            if answer:
                self.socket.sendto(answer, peer)

    def _answer(self, query):
        """The answer to a query of one question, or None for what is no such query."""
        labels, at = [], 12
        while at < len(query) and query[at]:
            labels.append(query[at + 1:at + 1 + query[at]].decode("ascii", "replace"))
            at += 1 + query[at]
        end = at + 5  # the root label, the type and the class
        if len(query) < end or int.from_bytes(query[4:6], "big") != 1:
            return None
        address = self.addresses.get(".".join(labels).lower())
        found = address is not None and query[at + 1:at + 3] == b"\0\1"  # an A record
        # An answer (0x8000) with authority (0x0400) and recursion (0x0080), the query's wish for
        # recursion (0x0100) kept, and "no such name" (3) for a name it does not know.
        flags = 0x8480 | (query[2] & 1) << 8 | (0 if address is not None else 3)
        header = query[:2] + struct.pack(">HHHHH", flags, 1, int(found), 0, 0)
        record = b"\xc0\x0c" + struct.pack(">HHIH", 1, 1, 60, 4) + address if found else b""
        return header + query[12:end] + record

    def close(self):
        self.closing.set()
        self.socket.close()


def alive(pid):
    """Whether the process runs; one that ended but was not reaped yet does not."""
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, IndexError):
        return False
    return state != "Z"


def tray_owners(session):
    """The processes behind the tray items registered so far that are still on the bus."""
    GLib, owners = session.bus.GLib, []
    for _, service in session.bus.registered():
        try:
            owners.append(session.bus.bus.call_sync(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetConnectionUnixProcessID", GLib.Variant("(s)", (service,)), None, 0, 2000,
                None).unpack()[0])
        except GLib.Error:
            pass
    return owners


# What the update test's installer says once the old app has ended.
INSTALLER_LINE = "installer: the old app has ended"


def update(session, options):
    """The first look, 20 s after start, installs a signed update: the installer, which starts
    the app again at once, finds the old instance gone and the new app runs alone. The installer
    writes to the app's standard error, also after the app has ended."""
    work, screen = session.work, session.screen
    key = Path(options["--update-key"])
    new_pid_file, arguments_file = work / "new-app.pid", work / "installer-arguments"
    old_pid_file = work / "old-app.pid"
    package = work / "zub-0.2.0"
    # The old app's id comes from the test: the app may have ended before the installer's shell
    # asks for its parent, which is then another process.
    package.write_text(
        "#!/bin/sh\nset -e\n"
        f"printf '%s\\n' \"$@\" > '{arguments_file}'\n"
        f"while kill -0 \"$(cat '{old_pid_file}')\" 2>/dev/null; do sleep 0.1; done\n"
        f"echo '{INSTALLER_LINE}' >&2\n"
        f"echo $$ > '{new_pid_file}'\n"
        f"exec '{Path(session.app_path).resolve()}' --started-by-installer\n")
    subprocess.run(["minisign", "-S", "-s", key / "key.sec", "-m", package, "-x",
                    work / "zub.minisig", "-t", "timestamp:1700000000\tversion:0.2.0"],
                   check=True, capture_output=True)
    signature = base64.b64encode((work / "zub.minisig").read_bytes()).decode()
    server = UpdateServer(session, package.read_bytes(), signature)
    temporary = work / "tmp"
    temporary.mkdir()
    new_pid = None
    try:
        app = session.start_app(environment={"TMPDIR": str(temporary)})
        old_pid_file.write_text(f"{app.pid}\n")
        Pages(app.pid).find("heading", name="Welcome to Zub")
        session.tray(app.pid)
        screen.screenshot("1-before-the-update")

        code = ended(app, 60.0)
        expect(code == 0, f"the update ended the app with {code}")
        expect("[zub] installing version 0.2.0" in stderr_lines(app),
               f"the app wrote {stderr_lines(app)}")
        new_pid = int(wait_for("the installer's start of the new app",
                               lambda: new_pid_file.exists() and new_pid_file.read_text().strip()))
        expect(arguments_file.read_text().splitlines() == ["--passive"],
               f"installer arguments: {arguments_file.read_text()!r}")
        expect(INSTALLER_LINE in stderr_lines(app), f"the app wrote {stderr_lines(app)}")
        # The installer ran from its folder in the session's temporary folder, left for a later
        # run to sweep.
        left = [path.name for path in temporary.iterdir()]
        expect(len(left) == 1 and left[0].startswith("zub-update-"),
               f"the temporary folder holds {left}")

        # The new app took the single-instance lock and the tray rather than handing over.
        item = session.tray(new_pid)
        Pages(new_pid).find("heading", name="Welcome to Zub")
        screen.window("Zub")
        time.sleep(3.0)
        expect(alive(new_pid), "the new app ended")
        expect(len(screen.windows("Zub")) == 1, f"windows: {screen.windows('Zub')}")
        expect(tray_owners(session) == [new_pid], f"tray items of {tray_owners(session)}")
        screen.screenshot("2-the-new-app-alone")
        item.choose("Quit Zub")
        wait_for("the new app to end", lambda: not alive(new_pid), 10.0)
        new_pid = None
        expect(server.downloads == 1, f"the package was downloaded {server.downloads} times")
    finally:
        if new_pid and alive(new_pid):
            os.kill(new_pid, signal.SIGKILL)
        server.close()


def update_quit(session, options):
    """Quit while a package downloads: the download's folder goes with the app. And the update
    task, when it starts, removes the update folders that earlier runs left more than a day ago
    (an installer may still run from a newer one)."""
    temporary = session.work / "tmp"
    temporary.mkdir()
    stale, recent = temporary / "zub-update-Stale1", temporary / "zub-update-Fresh1"
    for folder, hours in ((stale, 25), (recent, 23)):
        folder.mkdir(mode=0o700)
        (folder / "download").write_bytes(b"an earlier run's package")
        then = time.time() - hours * 3600
        os.utime(folder, (then, then))
    # The download never ends, so the signature is never read.
    server = UpdateServer(session, os.urandom(8 << 20), "unread", stall=True)
    try:
        app = session.start_app(environment={"TMPDIR": str(temporary)})
        Pages(app.pid).find("heading", name="Welcome to Zub")
        item = session.tray(app.pid)

        def downloading():
            return [folder for folder in temporary.glob("zub-update-*")
                    if folder not in (stale, recent) and (folder / "download").exists()
                    and (folder / "download").stat().st_size > 0]
        wait_for("the download to be under way", downloading, 60.0)
        item.choose("Quit Zub")
        expect(ended(app) == 0, f"Quit ended the app with {app.returncode}")
        left = sorted(path.name for path in temporary.iterdir())
        expect(left == [recent.name], f"the temporary folder holds {left}")
        expect(server.downloads == 1, f"the package was downloaded {server.downloads} times")
    finally:
        server.close()


# A line GLib's default writer wrote for a warning, a message or a note, which names the process
# and its id, "process" standing for a program without a name:
# "(process:42): libsoup-WARNING **: 10:00:00.000: Can't open …".
LIBRARY_NOTE = re.compile(
    r"^(\*\* )?\([^()]*:([0-9]+)\): ([^ ]+-)?(WARNING \*\*|Message|INFO|DEBUG): ")


def helper_notes(process):
    """The library warnings and notes that processes other than the app itself, such as WebKit's
    helpers, wrote on its standard error."""
    notes = (LIBRARY_NOTE.match(line) for line in stderr_lines(process))
    return [note.string for note in notes if note and int(note.group(2)) != process.pid]


def expect_own_lines_only(process):
    """Standard error holds the app's own "[zub] " lines and no library's warnings but those its
    helper processes write themselves."""
    lines = stderr_lines(process)
    helpers = helper_notes(process)
    expect(all(line.startswith("[zub] ") or line in helpers for line in lines),
           f"standard error: {lines}")


def expect_in_debug_log(process, part):
    """The app itself logged a line with the part, which reached GLib's debug log."""
    lines = [line for line in process.debug_log.read_text().splitlines()
             if part in line and f":{process.pid}): " in line]
    expect(lines, f"nothing with {part!r} from the app in the debug log")


def pair_by_address(session, pages, zub):
    """From the welcome screen to the Zub's own page in the main window."""
    pages.press("Enter Zub's address instead")
    pages.type_into(session.screen, "Zub's address", zub.address)
    pages.press("Find Zub")
    pages.find("heading", name="Is this your Zub?")
    # What the user compares with what "zub pair" prints, as a screen reader reads it.
    pages.find("paragraph", text=zub.fingerprint)
    pages.find("paragraph", text=zub.address)
    session.screen.screenshot("2-fingerprint")
    pages.press("They match, continue")
    saved = wait_for("the pairing file",
                     lambda: session.pairing_file.exists() and read_json(session.pairing_file))
    expect(saved["addresses"] == [zub.address] and saved["key"] == zub.key, f"saved: {saved}")
    pages.find("heading", name="Development Zub")


def paired_app(session, options):
    """A development Zub and the app paired with it, showing the Zub's page."""
    zub = DevZub(session, options["--zub"])
    app = session.start_app()
    pages = Pages(app.pid)
    pages.find("heading", name="Welcome to Zub")
    pair_by_address(session, pages, zub)
    return zub, app, pages


def pairing(session, options):
    """First run, pairing by address, signing in on the Zub, the inbox, and the bridge refusal."""
    zub = DevZub(session, options["--zub"])
    app = session.start_app()
    pages = Pages(app.pid)
    screen = session.screen

    pages.find("heading", name="Welcome to Zub")
    screen.screenshot("1-welcome")
    expect(not session.pairing_file.exists(), "a pairing file before any pairing")

    # The search loop finds the Zub once it is trusted, and the window shows the Zub's own page.
    pair_by_address(session, pages, zub)
    pages.text_containing(zub.fingerprint)
    screen.screenshot("3-zub-page")

    # Signing in on the Zub's page sets its cookie in the web view; the watch then reads the inbox.
    item = session.tray(app.pid)
    expect(item.tooltip() == "Zub", f"tooltip at start: {item.tooltip()!r}")
    zub.tell("inbox 3")
    pages.press("Sign in")
    pages.text_containing("You are signed in.")
    wait_for("the tooltip with the first count",
             lambda: item.tooltip() == "Zub: 3 waiting in your inbox", WATCH)
    expect(session.bus.received() == [], f"notified at the first count: {session.bus.received()}")
    zub.tell("inbox 5")
    wait_for("the tooltip with the grown count",
             lambda: item.tooltip() == "Zub: 5 waiting in your inbox", WATCH)
    notified = wait_for("the notification", session.bus.received, 5.0)
    expect(notified == [("Zub", "Zub needs you", "2 new things are in your inbox.")],
           f"notifications: {notified}")
    screen.screenshot("4-signed-in")

    # A page of the Zub that calls the bridge is refused, and nothing changes. Its first call,
    # 2 MiB of nested arrays, gets no answer and leaves the app up.
    before = session.pairing_file.read_bytes()
    zub.tell("page bridge")
    item.choose("Look for Zub again")
    pages.text_containing("Deep call sent: 2097181 characters")
    pages.text_containing("Answer view: Command view not allowed by ACL")
    pages.text_containing("Answer forget: Command forget_zub not allowed by ACL")
    pages.text_containing('Marker: {"system":"Linux"} frozen true, shell global undefined, '
                          'handler undefined')
    screen.screenshot("5-bridge-refused")
    expect(session.pairing_file.read_bytes() == before, "the pairing file changed")
    expect(not any("Answer deep" in text for _, _, _, text in pages.nodes("Zub")),
           "the deep call was answered")
    expect(app.poll() is None, f"the app ended with {app.returncode}")
    # The app's own page still gets its answers.
    item.choose("Zub's addresses\u2026")
    pages.text_containing("This app tries them from the top", frame="Zub's addresses")
    screen.screenshot("6-own-page-answered")

    # Links and window.open: a page of the saved address never opens outside the app and no
    # window opens for it; another site opens with the system's handler, once, while the window
    # stays where it is. A window the script asked for without a click opens nowhere.
    def opens(click, url):
        before = len(session.opened())
        click()
        wait_for(f"{url} opened outside", lambda: len(session.opened()) > before, 10.0)
        expect(session.opened()[before:] == [url], f"opened: {session.opened()}")

    pages.find("link", name="This Zub in a new window").queryAction().doAction(0)
    pages.press("This Zub in a new window by script")
    opens(lambda: pages.find("link", name="Another site").queryAction().doAction(0),
          "https://example.com/page")
    opens(lambda: pages.find("link", name="Another site in a new window").queryAction()
          .doAction(0), "https://example.com/blank")
    opens(lambda: pages.press("Another site in a new window by script"),
          "https://example.com/by-script")
    opens(lambda: pages.press("Another site from a frame"), "https://example.com/from-frame")
    # What the app set for its own WebKit stays with it.
    expect(session.opener_webkit_settings() == [],
           f"the opener got: {session.opener_webkit_settings()}")
    pages.text_containing("Answer view: Command view not allowed by ACL")
    expect(session.opened() == ["https://example.com/page", "https://example.com/blank",
                                "https://example.com/by-script", "https://example.com/from-frame"],
           f"opened: {session.opened()}")
    expect(screen.windows("Zub") == [screen.window("Zub")], "another window opened")
    expect(app.poll() is None, "the app ended")


def lifecycle(session, options):
    """Closing hides, the tray and a second launch bring the window back, Quit ends with 0."""
    screen = session.screen
    app = session.start_app()
    pages = Pages(app.pid)
    pages.find("heading", name="Welcome to Zub")
    main_window = screen.window("Zub")
    item = session.tray(app.pid)
    expect(item.tooltip() == "Zub", f"tooltip: {item.tooltip()!r}")
    menu = [(label, kind) for _, label, kind in item.menu()]
    expect(menu == [("Open Zub", "standard"), ("Zub's addresses\u2026", "standard"),
                    ("Look for Zub again", "standard"), ("", "separator"),
                    ("Quit Zub", "standard")], f"tray menu: {menu}")
    expect(not item.property("ItemIsMenu"), "a left click would open the menu")
    icons = [(width, height) for width, height, _ in item.property("IconPixmap")]
    expect(icons == [(32, 32)], f"tray icon images: {icons}")

    screen.request_close(main_window)
    wait_for("the main window to hide", lambda: not screen.windows("Zub"), 10.0)
    expect(app.poll() is None, "closing the main window ended the app")
    expect(main_window in screen.windows("Zub", visible_only=False),
           "the main window was destroyed rather than hidden")
    screen.screenshot("1-hidden")

    item.activate()
    expect(screen.window("Zub", 10.0) == main_window, "a left click showed another window")
    pages.find("heading", name="Welcome to Zub")

    screen.request_close(main_window)
    wait_for("the main window to hide again", lambda: not screen.windows("Zub"), 10.0)
    second = session.start_app("--from-test", "an argument")
    expect(ended(second) == 0, f"the second launch ended with {second.returncode}")
    expect(stderr_lines(second) == [], f"the second launch wrote {stderr_lines(second)}")
    expect(screen.window("Zub", 10.0) == main_window, "the second launch showed another window")
    expect(len(session.bus.registered()) == 1, "the second launch registered a tray item")
    screen.screenshot("2-back-after-second-launch")

    item.choose("Zub's addresses\u2026")
    addresses = screen.window("Zub's addresses")
    pages.find("heading", name="Zub's addresses", frame="Zub's addresses")
    expect(screen.geometry(addresses)[2:] == (480, 560),
           f"addresses window size {screen.geometry(addresses)}")
    screen.screenshot("3-addresses-window")
    expect(len(web_processes(app.pid)) == 1,
           f"the addresses window has a web process of its own: {web_processes(app.pid)}")
    item.choose("Zub's addresses\u2026")
    expect(screen.windows("Zub's addresses", visible_only=False) == [addresses],
           "choosing the item again built a second window")
    screen.request_close(addresses)
    wait_for("the addresses window to be destroyed",
             lambda: not screen.windows("Zub's addresses", visible_only=False), 10.0)
    item.choose("Zub's addresses\u2026")
    again = screen.window("Zub's addresses")
    expect(again != addresses, "the addresses window came back instead of a new one")
    # Built beside the app's own page, it shares that page's web process as WebKit allows.
    expect(not any("CRITICAL" in line for line in stderr_lines(app)),
           f"standard error: {stderr_lines(app)}")

    item.choose("Quit Zub")
    expect(ended(app) == 0, f"Quit ended the app with {app.returncode}")
    expect(not session.pairing_file.exists(), "Quit wrote a pairing file")


def frames(session, options):
    """A page's frames are the page's own business; its link to another site still opens outside."""
    zub, app, pages = paired_app(session, options)
    zub.tell("page frames")
    session.tray(app.pid).choose("Look for Zub again")
    pages.find("heading", name="Frames")
    pages.text_containing("Inside the srcdoc frame")
    pages.text_containing("Sign in first.")
    expect(zub.seen("/trpc/identity") == 1, "the frame of another origin was not loaded once")
    session.screen.screenshot("1-frames")
    expect(session.opened() == [], f"opened outside: {session.opened()}")

    pages.find("link", name="Another site").queryAction().doAction(0)
    wait_for("the link opened outside", session.opened, 10.0)
    expect(session.opened() == ["https://example.com/framed"], f"opened: {session.opened()}")
    pages.find("heading", name="Frames")
    expect(app.poll() is None, "the app ended")


def web_window(session, options):
    """The real window's own tests (web_window_test.cpp), on this desktop and in its home."""
    done = subprocess.run([options["--window-test"]], env=session.environment,
                          capture_output=True, text=True)
    (session.out_dir / "window-test.txt").write_text(done.stdout + done.stderr)
    expect(done.returncode == 0, f"the window test failed:\n{done.stdout}{done.stderr}")


def frame_navigation(session, options):
    """A link or a form in a frame that stays in the frame is the frame's; a frame's link to the
    top and the page's links are the main window's, which a page cannot get around."""
    zub, app, pages = paired_app(session, options)
    zub.tell("page frame navigation")
    session.tray(app.pid).choose("Look for Zub again")
    pages.find("heading", name="Frame navigation")
    pages.text_containing("Own frame turned")
    wait_for("both frames", lambda: zub.seen("/trpc/identity") == 2, 10.0)
    expect(session.opened() == [], f"opened outside: {session.opened()}")
    opened = ["https://example.com/topped"]

    # The first frame's link to the top: the main window's, handed to the system.
    pages.find("link", name="To the top").queryAction().doAction(0)
    wait_for("the link to the top opened outside", lambda: session.opened() == opened, 10.0)
    pages.find("heading", name="Frame navigation")
    pages.find("link", name="Own origin")

    # The first frame's link and then the second frame's forms stay in their frames, also the one
    # its server sends back to the frame's page (post, redirect, get).
    pages.find("link", name="Own origin").queryAction().doAction(0)
    pages.text_containing("Sign in first.")
    expect(zub.seen("GET /trpc/status") == 1, "the frame's link did not reach its server")
    pages.press("Send and come back")
    wait_for("the frame's page again", lambda: zub.seen("GET /trpc/identity") == 3, 10.0)
    expect(zub.seen("POST /auth/sign-in") == 1, "the frame's form was not posted to its server")
    expect(session.opened() == opened, f"opened: {session.opened()}")
    pages.press("Send")
    pages.text_containing("Form received")
    expect(zub.seen("POST /auth/sign-out") == 1, "the frame's form was not posted to its server")
    pages.find("heading", name="Frame navigation")
    session.screen.screenshot("1-frames-moved")
    expect(session.opened() == opened, f"opened: {session.opened()}")

    # The page's links still follow the policy: the plain one sends nothing to the other origin,
    # and the one its own frame announced does not load in the window either, though its request
    # reaches the other origin before its response is stopped.
    other = "https://localhost:" + zub.address.rsplit(":", 1)[1]
    for name, path in [("Plain link out", "/trpc/identity"),
                       ("Link its frame announced", "/trpc/status")]:
        pages.find("link", name=name).queryAction().doAction(0)
        opened.append(other + path)
        wait_for(f"{name!r} opened outside", lambda: session.opened() == opened, 10.0)
        pages.find("heading", name="Frame navigation")
    expect(zub.seen("/trpc/identity") == 3, "the plain link sent a request to the other origin")
    expect(zub.seen("GET /trpc/status") == 2, "the announced link did not reach the other origin")

    # A link to about:blank its own frame announced gets no response to stop: it is refused up
    # front, and about: is nothing the system opens.
    pages.find("link", name="Blank link its frame announced").queryAction().doAction(0)

    # A page of the Zub that redirects to another origin is stopped before the other origin gets
    # a request.
    zub.tell(f"redirect /trpc/identity {other}/trpc/status")
    pages.find("link", name="Zub link that moves").queryAction().doAction(0)
    opened.append(other + "/trpc/status")
    wait_for("the redirect's target opened outside", lambda: session.opened() == opened, 10.0)
    pages.find("heading", name="Frame navigation")
    expect(zub.seen("GET /trpc/status") == 2, "the redirect's target got a request")
    session.screen.screenshot("2-page-links")
    pages.find("heading", name="Frame navigation")
    expect(app.poll() is None, "the app ended")


# The other site's frames, each of which moves by itself once it has loaded, with no click: a
# reload, a step and back, a form sent by script, a link clicked by script that the frame keeps
# from its own listeners. window.name lasts across a frame's pages and tells each what is done.
SELF_MOVING_FRAMES = {
    "/reload": """<!doctype html><p id="s">First load</p><script>
if (window.name === "reloaded") s.textContent = "Reloaded by itself";
else { window.name = "reloaded"; setTimeout(() => location.reload(), 100); }
</script>""",
    "/step": """<!doctype html><p id="s">First step</p><script>
if (window.name === "went back") s.textContent = "Back at the first step";
else { window.name = "stepped"; setTimeout(() => { location.href = "/step2"; }, 100); }
</script>""",
    "/step2": """<!doctype html><p>Second step</p><script>
if (window.name === "stepped") { window.name = "went back"; setTimeout(() => history.back(), 100); }
</script>""",
    "/form": """<!doctype html><form id="f" method="post" action="/posted">
<input type="hidden" name="field" value="sent"></form>
<script>setTimeout(() => f.submit(), 100);</script>""",
    "/posted": "<!doctype html><p>Posted by itself</p>",
    "/click": """<!doctype html><a id="onward" href="/clicked">Onward</a><script>
window.addEventListener("click", (event) => event.stopImmediatePropagation(), true);
setTimeout(() => onward.click(), 100);
</script>""",
    "/clicked": "<!doctype html><p>Clicked through by itself</p>",
}

# The other site's address that sends the window to the app's own origin.
TO_THE_APP = "/to?url=" + urllib.parse.quote("zub-app://localhost/", safe="")

# A frame whose link to the top goes there. The frame first clicks a hidden link of its own to the
# same address and then cancels that click, so the address is announced as the frame's own.
SELF_MOVING_FRAMES["/top-link"] = f"""<!doctype html>
<a id="hidden" href="{TO_THE_APP}" hidden>Hidden</a>
<a href="{TO_THE_APP}" target="_top">To the app by the top</a>
<script>
window.addEventListener("click", (event) => {{
  if (event.target.id === "hidden") event.preventDefault();
}});
hidden.click();
</script>"""


def unasked_page(site, frames=(), away=None):
    """The Zub's page: frames of the other site, and a script that sends the window away."""
    body = "".join(f'<iframe title="{path[1:]}" src="{site.origin}{path}"></iframe>'
                   for path in frames)
    if away:
        body += f"<script>setTimeout(() => {{ location.href = {json.dumps(away)}; }}, 300);"
        body += "</script>"
    return ('<!doctype html><html lang="en"><head><meta charset="utf-8">'
            f"<title>Unasked navigation</title></head><body><h1>Unasked navigation</h1>{body}"
            "</body></html>")


def unasked_navigation(session, options):
    """What a page or a frame does by itself is not what the user asked for: a frame that moves
    by itself stays in the frame and nothing opens outside. A redirect to an address the window
    cannot load, or a page that the window may not show, never leaves WebKit's error page or a
    blank page in the window."""
    zub, app, pages = paired_app(session, options)
    item = session.tray(app.pid)
    page_file = session.work / "unasked.html"
    site = Site(session, SELF_MOVING_FRAMES)
    try:
        def show(frames=(), away=None):
            page_file.write_text(unasked_page(site, frames, away))
            zub.tell(f"page file {page_file}")
            item.choose("Look for Zub again")

        # A step back in any frame undoes the page's last step in history, whichever frame took
        # it, so the frame that steps back is alone on the page.
        for moving, done in [(["/step"], ["Back at the first step"]),
                             (["/reload", "/form", "/click", "/top-link"],
                              ["Reloaded by itself", "Posted by itself",
                               "Clicked through by itself"])]:
            show(moving)
            pages.find("heading", name="Unasked navigation")

            def frames_done_or_opened():
                texts = " ".join(text for _, _, _, text in pages.nodes("Zub"))
                return session.opened() or all(part in texts for part in done)
            wait_for("the frames to move by themselves", frames_done_or_opened)
            expect(session.opened() == [], f"opened outside: {session.opened()}")
        expect(site.count("GET", "/reload") == 2, "the frame's reload did not reach its server")
        expect([request.body for request in site.seen() if request.path == "/posted"] ==
               ["field=sent"], f"the frame's form: {site.seen()}")
        session.screen.screenshot("1-frames-moved-by-themselves")

        def ends_on(back, what, loads=0):
            """The window comes back to the Zub's page, loaded once more than the loads, or stays
            on it; it shows no error page."""
            if back:
                wait_for(f"the Zub's page again after {what}",
                         lambda: zub.seen("GET /") > loads, 6.0)
            # WebKit's error page, when it comes, comes within a moment of the failure.
            time.sleep(2.0)
            headings = [name for _, role, name, _ in pages.nodes("Zub") if role == "heading"]
            texts = " ".join(text for _, _, _, text in pages.nodes("Zub"))
            # A page that goes away again at each load may leave the app's own page in the end.
            expect(back or "Unasked navigation" in headings,
                   f"after {what} the window shows {headings}: {texts[:300]!r}")
            expect("Not allowed" not in texts and "Redirection to URL" not in texts,
                   f"after {what} the window shows WebKit's error page: {texts[:300]!r}")

        pages.find("link", name="To the app by the top").queryAction().doAction(0)
        wait_for("the frame's link to the top", lambda: site.count("GET", TO_THE_APP), 10.0)
        ends_on(False, "the frame's link to the top")
        session.screen.screenshot("2-after-the-frames-link-to-the-top")

        # The Zub's page sends the window away by script: (case, address, whether the window
        # leaves the Zub's page and comes back). WebKit refuses a redirect to data: or about:blank
        # after the window has left the page, and shows about:blank with no response to decide;
        # the app's own page that takes its place gives way to the Zub's page again.
        quoted = urllib.parse.quote
        for name, away, back in [
                ("data", f"/to?url={quoted('data:text/html,<p>Data page</p>', safe='')}", True),
                ("blank", f"/to?url={quoted('about:blank', safe='')}", True),
                ("app", TO_THE_APP + "&by=script", False),
                ("blank-itself", "about:blank", True)]:
            # The load that shows the page, then the one that brings the window back.
            loads = zub.seen("GET /") + 1
            show(away=site.origin + away if away.startswith("/") else away)
            if away.startswith("/"):
                wait_for(f"the request for {away}", lambda: site.count("GET", away), 10.0)
            ends_on(back, f"the page's script went to {away}", loads)
            session.screen.screenshot(f"3-after-{name}")
        expect(session.opened() == [], f"opened outside: {session.opened()}")
        expect(app.poll() is None, "the app ended")
    finally:
        site.close()


# The Zub's page in the scenarios where a page or a frame acts alone.
ACTING = "Acting alone"
# The app's own page in the main window, whatever it shows while a Zub is paired.
OWN_PAGE_TITLES = ("Opening Zub", "Looking for Zub", "Can't reach Zub")


def acting_page(body="", script="", head=""):
    """The Zub's page: the body and the script given, and a mark that differs at each load."""
    script = f"<script>{script}</script>" if script else ""
    return ('<!doctype html><html lang="en"><head><meta charset="utf-8">'
            f"{head}<title>{ACTING}</title></head><body><h1>{ACTING}</h1><p id=\"load\"></p>"
            '<script>load.textContent = "Page load " + Math.random().toString(36).slice(2);'
            f"</script>{body}{script}</body></html>")


def navigating(statement):
    """A page that sends a window somewhere by itself, with no click: at once and every second."""
    return ("<!doctype html><p>Navigating frame</p><script>"
            f"const go = () => {{ {statement}; }}; setTimeout(go, 200); setInterval(go, 1000);"
            "</script>")


def after_a_click(statement):
    """A page that does what the statement says once a user clicked its text, with a timer and
    no click of its own: 1.5 s later, then every second."""
    return ('<!doctype html><p id="text">Text of the frame</p><script>'
            'addEventListener("click", () => { text.textContent = "Clicked, acting soon"; '
            f"const go = () => {{ {statement}; }}; "
            "setTimeout(() => { go(); setInterval(go, 1000); }, 1500); }, { once: true });"
            "</script>")


class ZubWindow:
    """The main window of an app paired with a development Zub, on the Zub's page, which each
    case sets anew; the other site is the frames' and the targets'."""

    def __init__(self, session, options, site):
        self.session, self.site = session, site
        self.zub, self.app, self.pages = paired_app(session, options)
        self.item = session.tray(self.app.pid)
        self.page_file = session.work / "acting.html"
        self.frames = 0

    def mark(self):
        """The load mark of the Zub's page the window shows; None on any other page."""
        for _, _, _, text in self.pages.nodes("Zub"):
            if text.startswith("Page load "):
                return text
        return None

    def show(self, body="", script="", head="", commands=(), seen=True):
        """The Zub's page, loaded anew with these parts, after the Zub got the commands; its
        load mark, once it is seen (a page may leave before a screen reader finds it)."""
        before = self.mark()
        self.page_file.write_text(acting_page(body, script, head))
        for command in ("page proper", *commands, f"page file {self.page_file}"):
            self.zub.tell(command)
        self.item.choose("Look for Zub again")
        if not seen:
            return None
        return wait_for("the Zub's page anew",
                        lambda: (mark := self.mark()) and mark != before and mark, 15.0, 0.05)

    def frame(self, page, attributes="", title="Frame"):
        """Markup for the Zub's page: a frame of the other site with the page given."""
        self.frames += 1
        path = f"/frame{self.frames}"
        self.site.pages[path] = page
        return f'<iframe title="{title}" {attributes} src="{self.site.origin}{path}"></iframe>'

    def restart(self):
        """A fresh app with the saved pairing, on the Zub's page; its load mark."""
        self.app.kill()
        ended(self.app)
        self.page_file.write_text(acting_page())
        self.zub.tell("page proper")
        self.zub.tell(f"page file {self.page_file}")
        self.app = self.session.start_app()
        self.pages = Pages(self.app.pid)
        self.item = self.session.tray(self.app.pid)
        return wait_for("the Zub's page", self.mark)

    def back(self, mark, what, timeout=6.0):
        """Waits for the Zub's page loaded again after the one with the mark."""
        wait_for(f"the Zub's page again after {what}",
                 lambda: (again := self.mark()) and again != mark, timeout, 0.05)

    def nothing_opens(self, before, seconds):
        """Nothing is handed to the system while the seconds pass."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            opened = self.session.opened()[before:]
            expect(not opened, f"opened outside: {opened}")
            time.sleep(0.2)

    def own_page(self):
        """The title of the app's own page the window shows, or None."""
        for _, _, name, text in self.pages.nodes("Zub"):
            if name in OWN_PAGE_TITLES or text in OWN_PAGE_TITLES:
                return name or text
        return None

    def readable(self):
        """Whether a screen reader finds the Zub's page or the app's own in the window."""
        return self.mark() or self.own_page()

    def _corner(self, shot):
        screen = self.session.screen
        x, y, _, height = screen.geometry(screen.window("Zub"))
        return pixel(shot, x + 4, y + height - 4)

    def dimmed(self):
        """The colour of the Zub's page in the window's corner, where nothing is drawn, when it
        is not the page's white: WebKit's credential dialog, which the accessibility tree does
        not hold, dims the page around it."""
        corner = self._corner(self.session.screen.screenshot("corner", settle=0))
        return None if corner == "#FFFFFF" else corner

    def cancel_dialog(self):
        """Clicks the credential dialog's Cancel, found on the screen: the dialog's box in the
        middle of the dimmed page, Cancel in the left half of its bottom row."""
        screen = self.session.screen
        x, y, width, height = screen.geometry(screen.window("Zub"))
        shot = screen.screenshot("dialog", settle=0)
        dim = self._corner(shot)

        def undimmed(crop):
            text = subprocess.run(["convert", shot, "-crop", crop, "txt:-"], check=True,
                                  capture_output=True, text=True).stdout
            colours = [re.search(r"#[0-9A-F]{6}", line) for line in text.splitlines()[1:]]
            return [at for at, colour in enumerate(colours) if colour and colour[0] != dim]

        across = undimmed(f"{width}x1+{x}+{y + height // 2}")
        expect(across, "no dialog on the screen")
        left, right = x + across[0], x + across[-1]
        bottom = y + undimmed(f"1x{height}+{(left + right) // 2}+{y}")[-1]
        screen.xdotool("mousemove", "--sync", left + (right - left) // 4, bottom - 15, "click", "1")

    def click(self, node):
        """A real click in the middle of the node, as a user clicks what has no action."""
        box = node.queryComponent().getExtents(self.pages.pyatspi.DESKTOP_COORDS)
        self.session.screen.xdotool("mousemove", "--sync", box.x + box.width // 2,
                                    box.y + box.height // 2, "click", "1")


def run_cases(session, cases):
    """Runs each case, (name, function), and fails with all the cases that failed."""
    failures = []
    for number, (name, case) in enumerate(cases, 1):
        started = time.monotonic()
        try:
            case()
            print(f"case {number} ({name}): passed in {time.monotonic() - started:.1f} s")
        except Failure as failure:
            session.screen.screenshot(f"case-{number}-failed")
            print(f"case {number} ({name}): FAILED: {failure}")
            failures.append(f"case {number} ({name}): {failure}")
    expect(not failures, "\n".join(failures))


def acting_alone(session, options):
    """What a page or a frame does alone, with no click at the navigation itself, hands nothing
    to the system, even to the Zub's own host at another port (which WebKit lets a frame send
    the top to) or when the Zub's page let the frame navigate the top; the user's click on a link
    still does. And the app's own page, which takes the place of a page the window may not show,
    gives way to the Zub's page again, with no loop."""
    site = Site(session, {})
    try:
        window = ZubWindow(session, options, site)
        zub, pages = window.zub, window.pages
        # The Zub's host at the other site's port: the same site as the Zub's page.
        same_site = json.dumps(f"https://127.0.0.1:{site.origin.rsplit(':', 1)[1]}/x")
        to_top = f"top.location = {same_site}"
        site.pages["/deep"] = navigating(to_top)
        allow_top = 'sandbox="allow-scripts allow-top-navigation"'

        def alone(attributes, page):
            """The frame acts alone: nothing opens, and the window keeps the Zub's page."""
            def case():
                before = len(session.opened())
                window.show(window.frame(page, attributes))
                pages.text_containing("Navigating frame", timeout=10.0)
                window.nothing_opens(before, 4.0)
                pages.find("heading", name=ACTING, timeout=5.0)
            return case

        def after_one_click():
            before = len(session.opened())
            target = json.dumps(f"{site.origin}/after-click")
            window.show(window.frame(after_a_click(f"top.location = {target}")))
            window.click(pages.find("paragraph", text="Text of the frame", timeout=10.0))
            pages.text_containing("Clicked, acting soon", timeout=5.0)
            window.nothing_opens(before, 5.0)
            pages.find("heading", name=ACTING, timeout=5.0)

        def after_its_link():
            """The user follows a frame's own link; the page it gets then sends the top to its
            own address by itself, as if the click still counted."""
            before = len(session.opened())
            site.pages["/own-next"] = navigating("top.location = location.href")
            window.show(window.frame('<!doctype html><p><a href="/own-next">Own next</a></p>'))
            pages.find("link", name="Own next", timeout=10.0).queryAction().doAction(0)
            pages.text_containing("Navigating frame", timeout=10.0)
            window.nothing_opens(before, 4.0)
            pages.find("heading", name=ACTING, timeout=5.0)

        def users_link():
            before = len(session.opened())
            window.show(f'<p><a href="{site.origin}/clicked">Another site</a></p>')
            pages.find("link", name="Another site").queryAction().doAction(0)
            wait_for("the link opened outside", lambda: session.opened()[before:], 10.0)
            expect(session.opened()[before:] == [f"{site.origin}/clicked"],
                   f"opened: {session.opened()[before:]}")

        quoted = urllib.parse.quote
        data = "data:text/html,<p>Data page</p>"

        def comes_back(body="", head="", commands=(), act=None, wait=6.0):
            """The window goes away from the Zub's page and comes back to it."""
            def case():
                mark = window.show(body, head=head, commands=commands)
                if act:
                    act()
                window.back(mark, "it went away", wait)
            return case

        def click_link(name):
            return lambda: pages.find("link", name=name, timeout=10.0).queryAction().doAction(0)

        def refresh(url):
            return f'<meta http-equiv="refresh" content="1;url={url}">'

        def no_loop():
            """A page that sends the window away at each load comes back at least once, then
            stops loading, on the Zub's page or the app's own."""
            window.show(script='setTimeout(() => { location.href = "about:blank"; }, 1000);')
            first = zub.seen("GET /")
            wait_for("the Zub's page again", lambda: zub.seen("GET /") > first, 8.0)
            time.sleep(10.0)
            settled = zub.seen("GET /")
            time.sleep(5.0)
            expect(zub.seen("GET /") == settled,
                   f"the Zub's page loads on and on: {zub.seen('GET /') - first} loads")
            expect(window.readable(), "the window shows no page")

        run_cases(session, [
            ("top.location to the Zub's host", alone("", navigating(to_top))),
            ("location.replace", alone("", navigating(f"top.location.replace({same_site})"))),
            ("parent.location", alone("", navigating(f"parent.location = {same_site}"))),
            ("a frame two deep", alone("", '<iframe src="/deep"></iframe>')),
            ("a srcdoc frame in the frame", alone("", '<iframe srcdoc="{}"></iframe>'.format(
                html.escape(navigating(to_top))))),
            # A sandbox without allow-top-navigation has WebKit stop it by itself.
            ("a sandboxed frame in the frame, let navigate the top",
             alone("", f'<iframe {allow_top} src="/deep"></iframe>')),
            ("a frame let navigate the top, to another site",
             alone(allow_top, navigating(f"top.location = {json.dumps(site.origin + '/x')}"))),
            ("a frame let navigate the top, to mail",
             alone(allow_top, navigating('top.location = "mailto:someone@example.com"'))),
            ("a frame's timer after one click", after_one_click),
            ("a frame's page, after the user followed the frame's link there", after_its_link),
            ("the user's click on a link to another site", users_link),
            ("a Zub link redirected to data:",
             comes_back('<p><a href="/trpc/status">Away</a></p>',
                        commands=[f"redirect /trpc/status {data}"], act=click_link("Away"))),
            ("a Zub link redirected to about:blank",
             comes_back('<p><a href="/trpc/status">Away</a></p>',
                        commands=["redirect /trpc/status about:blank"], act=click_link("Away"))),
            ("the page's refresh, redirected to data:",
             comes_back(head=refresh(f"{site.origin}/to?url={quoted(data, safe='')}"))),
            ("the page's refresh, redirected to about:blank",
             comes_back(head=refresh(f"{site.origin}/to?url=about%3Ablank"))),
            ("the page's refresh to about:blank", comes_back(head=refresh("about:blank"))),
            ("a frame's link to an app page",
             comes_back(window.frame('<!doctype html><p><a href="zub-app://localhost/any/path'
                                     '?q#f" target="_top">App page</a></p>'),
                        act=click_link("App page"))),
            ("a page that sends the window away at each load", no_loop),
        ])
        expect(session.opened() == [f"{site.origin}/clicked"], f"opened: {session.opened()}")
        expect(window.app.poll() is None, "the app ended")
    finally:
        site.close()


# The other site's page of links and a form that its frame keeps to itself, as windows-1252;
# "/moved?by=WHICH" says which one took the frame there.
FRAME_LINKS = (200, {"Content-Type": "text/html; charset=windows-1252"}, (
    '<!doctype html><p>Frame links</p><div id="host"></div><script>'
    'host.attachShadow({ mode: "closed" }).innerHTML = '
    '`<a href="/moved?by=shadow">Shadow link</a>`;</script>'
    '<p><svg width="200" height="30"><a href="/moved?by=svg"><text x="0" y="20">SVG link</text>'
    '</a></svg></p><p><a href="/moved?by=name" target="own">Named link</a></p>'
    '<form action="/moved"><input type="hidden" name="by" value="form">'
    '<input name="q" value="&eacute;t&eacute;"><button>Search</button></form>'))
MOVED = ('<!doctype html><p id="by"></p><script>'
         'by.textContent = "Moved by " + new URLSearchParams(location.search).get("by");</script>')


def acting_alone_frames(session, options):
    """A frame's own links stay in the frame, also those the frame script cannot see. No site
    but the Zub gets a credential dialog, however its 401 comes. A redirect to file: leaves no
    dead window, and a web process that ends brings the page back, with a bound."""
    site = Site(session, {"/moved": MOVED, "/auth": (
        401, {"WWW-Authenticate": 'Basic realm="x"'}, "<!doctype html><p>Password wanted</p>")})
    try:
        window = ZubWindow(session, options, site)
        zub = window.zub
        auth = json.dumps(f"{site.origin}/auth")

        def stays_in_frame(by, click, sent=None):
            def case():
                before = len(session.opened())
                window.show(window.frame(FRAME_LINKS, 'name="own"'))
                window.pages.text_containing("Frame links", timeout=10.0)
                click()
                moved = f"Moved by {by}"
                wait_for("the frame's next page or an opening",
                         lambda: session.opened()[before:] or any(
                             text == moved for _, _, _, text in window.pages.nodes("Zub")), 10.0)
                expect(not session.opened()[before:],
                       f"opened outside: {session.opened()[before:]}")
                expect(not sent or site.count("GET", sent) == 1,
                       f"the site got {[request.path for request in site.seen()][-3:]}")
            return case

        def link(name):
            return lambda: window.pages.find("link", containing=name).queryAction().doAction(0)

        def no_dialog(body="", script="", act=None, shown=None):
            def case():
                asked = site.count("GET", "/auth")
                window.show(body, script)
                if act:
                    act()
                deadline = time.monotonic() + 5.0
                while site.count("GET", "/auth") == asked and time.monotonic() < deadline:
                    time.sleep(0.1)
                for _ in range(3):
                    time.sleep(1.0)
                    dimmed = window.dimmed()
                    expect(not dimmed, f"a dialog dims the page ({dimmed})")
                if shown:
                    window.pages.text_containing(shown, timeout=5.0)
                window.pages.find("heading", name=ACTING, timeout=5.0)
            return case

        def clicked_frame():
            window.click(window.pages.find("paragraph", text="Text of the frame", timeout=10.0))
            window.pages.text_containing("Clicked, acting soon", timeout=5.0)

        def zubs_dialog():
            window.show('<p><a href="/trpc/status">Password page</a></p>',
                        commands=["credentials /trpc/status"])
            link("Password page")()
            wait_for("the Zub's credential dialog", window.dimmed, 10.0)
            session.screen.screenshot("zubs-credential-dialog")
            window.cancel_dialog()
            window.pages.text_containing("The Zub wants a password", timeout=10.0)
            dimmed = window.dimmed()
            expect(not dimmed, f"the dialog stays ({dimmed})")

        file_url = "file:///etc/passwd"
        to_file = f"/to?url={urllib.parse.quote(file_url, safe='')}"

        def not_dead(body="", script="", act=None, requests=None, each_load=False):
            """The window lives on after a redirect to file:, which WebKit follows without asking
            and which ends its web process: it shows the Zub's page again, or the app's own when
            the page redirects so at each load, and then stops loading it. The requests count
            those for the address that redirects."""
            def case():
                window.restart()
                asked = requests()
                window.show(body, script, commands=[f"redirect /trpc/status {file_url}"],
                            seen=not each_load)
                if act:
                    act()
                wait_for("the redirect's request", lambda: requests() > asked, 10.0)
                time.sleep(3.0)
                if each_load:
                    # Each load ends the web process, and the window goes back a few times only.
                    loads = [zub.seen("GET /")]

                    def settled():
                        time.sleep(5.0)
                        loads.append(zub.seen("GET /"))
                        return loads[-1] == loads[-2]
                    wait_for("the window to stop loading the Zub's page", settled, 60.0, 0)
                    wait_for("the Zub's page or the app's own", window.readable, 10.0)
                else:
                    window.pages.find("heading", name=ACTING, timeout=10.0)
            return case

        def ended_process():
            """A web process that ends brings the Zub's page back, with one line about it; one
            that ends at every load leaves the app's own page in the end."""
            mark = window.restart()
            # The update check's line may come at any time.
            others = "[zub] couldn't check for a new version"

            def own_lines():
                return [line for line in stderr_lines(window.app)
                        if line.startswith("[zub] ") and not line.startswith(others)]
            before = len(own_lines())
            os.kill(web_processes(window.app.pid)[0], signal.SIGKILL)
            window.back(mark, "the web process was killed", 15.0)
            said = own_lines()[before:]
            expect(len(said) == 1 and "web process" in said[0] and "crash" in said[0].lower(),
                   f"standard error: {said}")
            for _ in range(6):
                mark = window.mark()
                os.kill(web_processes(window.app.pid)[0], signal.SIGKILL)
                try:
                    window.back(mark, "the web process was killed again", 10.0)
                except Failure:
                    break
            else:
                raise Failure("the Zub's page comes back after 7 ends of its web process")
            wait_for("the app's own page", window.own_page, 10.0)
            loads = zub.seen("GET /")
            time.sleep(5.0)
            expect(zub.seen("GET /") == loads, "the window loads the Zub's page again")

        run_cases(session, [
            ("a link in a closed shadow root", stays_in_frame("shadow", link("Shadow link"))),
            ("an SVG link", stays_in_frame("svg", link("SVG link"))),
            ("a link to the frame's own name", stays_in_frame("name", link("Named link"))),
            # Its value sent in the page's encoding, as any GET form of the page.
            ("a GET form of a windows-1252 page",
             stays_in_frame("form", lambda: window.pages.press("Search"),
                            "/moved?by=form&q=%E9t%E9")),
            ("the Zub page's script to a site that asks for a password",
             no_dialog(script=f"setTimeout(() => {{ location.href = {auth}; }}, 300);")),
            ("a frame's script after one click",
             no_dialog(window.frame(after_a_click(f"top.location = {auth}")),
                       act=clicked_frame)),
            ("a frame that asks for a password",
             no_dialog(f'<iframe title="Asks" src="{site.origin}/auth"></iframe>',
                       shown="Password wanted")),
            ("the Zub asks for a password", zubs_dialog),
            ("a frame's script redirected to file:", not_dead(
                window.frame(navigating(f"location.href = {json.dumps(to_file)}")),
                requests=lambda: site.count("GET", to_file), each_load=True)),
            ("a frame's address redirected to file:", not_dead(
                f'<iframe title="Redirected" src="{site.origin}{to_file}"></iframe>',
                requests=lambda: site.count("GET", to_file), each_load=True)),
            ("a Zub link redirected to file:", not_dead(
                '<p><a href="/trpc/status">Away</a></p>', act=link("Away"),
                requests=lambda: zub.seen("GET /trpc/status"))),
            ("the Zub page's script redirected to file:", not_dead(
                script='setTimeout(() => { location.href = "/trpc/status"; }, 1000);',
                requests=lambda: zub.seen("GET /trpc/status"), each_load=True)),
            ("a web process that ends", ended_process),
        ])
        expect(session.opened() == [], f"opened outside: {session.opened()}")
    finally:
        site.close()


# What the other site's files hold, and how much of its largest a full disk takes.
SITE_FILE = b"A file from the other site\n" * 64
LARGE_FILE = SITE_FILE * 1024
FULL_DISK = "64k"


class FileSite(Site):
    """The other site, with files to save: "/file?name=N" is one named N, "/large?name=N" a
    larger one, "/cut?name=N" one that the server breaks off after its first part,
    "/shown-once?name=N" a page and then one named N;
    "/links?file=PATH" is a page with a link to one of them, and "/by-itself?file=PATH" a page
    whose script goes to it once loaded."""

    def __init__(self, session):
        super().__init__(session, {})

    def answer(self, method, path):
        route, _, query = path.partition("?")
        asked = urllib.parse.parse_qs(query, keep_blank_values=True)
        attachment = {"Content-Type": "application/octet-stream",
                      "Content-Disposition": f'attachment; filename="{asked.get("name", [""])[0]}"'}
        if route == "/file":
            return 200, attachment, SITE_FILE
        if route == "/large":
            return 200, attachment, LARGE_FILE
        if route == "/cut":
            return 200, dict(attachment, **{"Content-Length": str(4 * len(LARGE_FILE))}), LARGE_FILE
        if route == "/shown-once":
            # A page the first time, which soon asks for its own address again in a frame of its
            # own, and a file to save after that.
            self.shown = getattr(self, "shown", set())
            if path not in self.shown:
                self.shown.add(path)
                return 200, {"Content-Type": "text/html; charset=utf-8"}, (
                    "<!doctype html><p>Shown once</p><script>setTimeout(() => { "
                    'const again = document.createElement("iframe"); again.src = location.href; '
                    "document.body.append(again); }, 300);</script>").encode()
            return 200, attachment, SITE_FILE
        if route == "/links":
            link = html.escape(asked["file"][0])
            return 200, {"Content-Type": "text/html; charset=utf-8"}, (
                f'<!doctype html><p><a href="{link}">Get the file</a></p>').encode()
        if route == "/by-itself":
            return 200, {"Content-Type": "text/html; charset=utf-8"}, (
                "<!doctype html><p>Files</p><script>setTimeout(() => { location.href = "
                f"{json.dumps(asked['file'][0])}; }}, 100);</script>").encode()
        return super().answer(method, path)


def downloads_page(body):
    return ('<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Downloads</title>'
            f"</head><body><h1>Downloads</h1>{body}</body></html>")


# What home_files gives for a folder.
FOLDER = "folder"


def home_files(session):
    """Every file and folder in the home folder but the app's and the desktop's own, with what
    each file holds."""
    own = {"data", "cache", "config", "runtime"}
    return {str(path.relative_to(session.home)): FOLDER if path.is_dir() else path.read_bytes()
            for path in session.home.rglob("*")
            if path.relative_to(session.home).parts[0] not in own}


def changes(before, after):
    """What changed between two home_files, a file by its size."""
    def told(content):
        return content if content in (None, FOLDER) else f"{len(content)} bytes"
    return {name: (told(before.get(name)), told(after.get(name)))
            for name in sorted(before.keys() | after.keys()) if before.get(name) != after.get(name)}


def zub_file(name):
    """What the Zub's file of the name holds."""
    return f"{name} from the Zub\n".encode()


SAVED = "Download saved"
FAILED = "Download failed"

# (case, where the link is: "zub" on the Zub's page, "frame" in a frame of the other site, or
# None for a frame of the other site that goes to the file by itself, with no click; the file's
# path; the user's own file there
# before, by name and content; the file saved, by name and content; the notification's title,
# and its body where nothing is saved; whether the disk is full).
DOWNLOADS = [
    ("a click on a Zub link", "zub", "/report", None, ("report.pdf", zub_file("report.pdf")),
     SAVED, None, False),
    ("a click on a Zub link to a name taken", "zub", "/report",
     ("report.pdf", b"The user's own report\n"), ("report (1).pdf", zub_file("report.pdf")),
     SAVED, None, False),
    ("a frame's file with no click", None, "/file?name=notes.txt",
     ("notes.txt", b"The user's own notes\n"), None, None, None, False),
    ("a frame's file with a click", "frame", "/file?name=frame.txt", None,
     ("frame.txt", SITE_FILE), SAVED, None, False),
    ("a name with a folder part", "frame", "/file?name=../../outside.txt", None,
     ("outside.txt", SITE_FILE), SAVED, None, False),
    ("a name with a leading dot", "frame", "/file?name=%20.bash_profile", None,
     ("bash_profile", SITE_FILE), SAVED, None, False),
    ("an empty name", "frame", "/file?name=", None, ("download", SITE_FILE), SAVED, None, False),
    ("a name too long for a file", "frame", f"/file?name={'r' * 300}.pdf", None,
     (f"{'r' * 196}.pdf", SITE_FILE), SAVED, None, False),
    ("a page a click showed, that asks for itself again", "frame",
     "/shown-once?name=later.desktop", None, None, None, None, False),
    ("a server that breaks off", "frame", "/cut?name=cut.bin", None, None,
     FAILED, "cut.bin: the server broke off", False),
    ("a full disk", "frame", "/large?name=large.bin", None, None,
     FAILED, "large.bin: the disk is full", True),
]

# The download folder in the user's settings (None: none), where downloads go to the home
# folder's "Downloads".
DOWNLOAD_FOLDERS = [
    ("no download folder", None),
    ("the home folder as the download folder", '"$HOME/"'),
]


def downloads(session, options):
    """A file is saved only from a click in the Zub's page or a frame of it, in the user's
    download folder, under a plain name that replaces no file; the user is told how it ended,
    and the window stays on the Zub's page."""
    zub, app, pages = paired_app(session, options)
    page_file = session.work / "downloads.html"
    site = FileSite(session)
    user_dirs = session.home / "config" / "user-dirs.dirs"
    failures = []

    def serve(case, body):
        page_file.write_text(downloads_page(f"<p>{html.escape(case)}</p>{body}"))
        zub.tell(f"page file {page_file}")

    def show(case, body):
        serve(case, body)
        session.tray(app.pid).choose("Look for Zub again")
        pages.find("paragraph", text=case)

    def check(case, folder, link, path, requests, user_file, saved, title, reason):
        """One download: the files in the home folder, the notifications, the window."""
        try:
            notes = len(session.bus.received())
            if user_file:
                (folder / user_file[0]).write_bytes(user_file[1])
            before = home_files(session)
            if link:
                pages.find("link", name=link).queryAction().doAction(0)
            wait_for(f"the request for {path}", requests, 10.0)
            try:
                # What it writes and tells comes within a moment of its request.
                wait_for("a notification", lambda: len(session.bus.received()) > notes,
                         15.0 if title else 3.0)
            except Failure:
                pass
            expected = dict(before)
            if saved:
                expected[str(folder.relative_to(session.home))] = FOLDER
                expected[str((folder / saved[0]).relative_to(session.home))] = saved[1]
            after = home_files(session)
            expect(after == expected, f"expected {changes(before, expected)}, "
                   f"the home folder changed: {changes(before, after)}")
            body = f"{saved[0]} is in {folder}" if saved else reason
            told = [note[1:] for note in session.bus.received()[notes:]]
            expect(told == ([(title, body)] if title else []), f"notifications: {told}")
            pages.find("heading", name="Downloads", timeout=5.0)
            expect(session.opened() == [], f"opened outside: {session.opened()}")
        except Failure as failure:
            session.screen.screenshot(f"failed-{case.replace(' ', '-')}")
            failures.append(f"{case}: {failure}")

    try:
        # A download folder of the user's own, which is there.
        folder = session.home / "Saved"
        folder.mkdir()
        user_dirs.write_text('XDG_DOWNLOAD_DIR="$HOME/Saved"\n')
        zub.tell("attachment /report report.pdf")
        for case, where, path, user_file, saved, title, reason, full in DOWNLOADS:
            if where == "zub":
                show(case, f'<p><a href="{path}">Report</a></p>')
                requests = lambda: zub.seen(path)
            else:
                src = (f"{site.origin}/{'links' if where else 'by-itself'}?file="
                       f"{urllib.parse.quote(path, safe='')}")
                show(case, f'<iframe title="Files" src="{html.escape(src)}"></iframe>')
                requests = lambda: site.count("GET", path)
            if full:
                subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={FULL_DISK}", "tmpfs", folder],
                               check=True)
            try:
                check(case, folder, {"zub": "Report", "frame": "Get the file"}.get(where), path,
                      requests, user_file, saved, title, reason)
            finally:
                if full:
                    subprocess.run(["umount", folder], check=True)
        session.screen.screenshot("1-after-the-downloads")

        # Quitting while a download runs leaves nothing of it.
        zub.tell("stalled attachment /stalled stalled.bin")
        show("quitting while a download runs", '<p><a href="/stalled">Report</a></p>')
        before = home_files(session)
        pages.find("link", name="Report").queryAction().doAction(0)
        wait_for("the download's first part on disk", lambda: home_files(session) != before, 10.0)

        # Without a download folder of the user's, the home folder's "Downloads", made now.
        made = session.home / "Downloads"
        for case, setting in DOWNLOAD_FOLDERS:
            session.tray(app.pid).choose("Quit Zub")
            expect(ended(app) == 0, f"Quit ended the app with {app.returncode}")
            if before is not None:
                after = home_files(session)
                if after != before:
                    failures.append(f"quitting while a download runs: Quit left "
                                    f"{changes(before, after)}")
                before = None
            if setting:
                user_dirs.write_text(f"XDG_DOWNLOAD_DIR={setting}\n")
            else:
                user_dirs.unlink(missing_ok=True)
            shutil.rmtree(made, ignore_errors=True)
            serve(case, '<p><a href="/report">Report</a></p>')
            app = session.start_app()
            pages = Pages(app.pid)
            pages.find("paragraph", text=case)
            check(case, made, "Report", "/report", lambda: zub.seen("/report"),
                  None, ("report.pdf", zub_file("report.pdf")), SAVED, None)
        session.screen.screenshot("2-after-the-folders")
        expect(app.poll() is None, "the app ended")
    finally:
        site.close()
    expect(not failures, "; ".join(failures))


def screen_reader(session, options):
    """The address list is a list; the fingerprint and the waiting screen's status are read."""
    zub, app, pages = paired_app(session, options)
    item = session.tray(app.pid)

    item.choose("Zub's addresses\u2026")
    frame = "Zub's addresses"
    listed = pages.find("list", frame=frame)
    rows = [listed.getChildAtIndex(index) for index in range(listed.childCount)]
    expect([(row.getRoleName(), row.name) for row in rows] == [("list item", zub.address +
                                                                " This computer In use")],
           f"the list's rows: {[(row.getRoleName(), row.name) for row in rows]}")
    pages.find("paragraph", text="Zub's fingerprint", frame=frame)
    pages.find("paragraph", text=zub.fingerprint, frame=frame)
    session.screen.screenshot("1-addresses")

    # The status, while the proof is too slow to come.
    zub.tell("slow /identity/proof")
    item.choose("Look for Zub again")
    pages.find("heading", name="Can't reach Zub")
    pages.press("Look again now")
    # The screen shows it for the client's 4 s at most: taken before the tree is read.
    time.sleep(1.5)
    session.screen.screenshot("2-looking", settle=0)
    line = pages.find("paragraph", text="Looking for Zub")
    expect(line.parent.getRoleName() == "status bar",
           f"the status line is in a {line.parent.getRoleName()}, not a status")


def no_tray_host(session, options):
    """Without a tray host closing the main window quits, and with one that came later it hides."""
    screen = session.screen
    app = session.start_app()
    Pages(app.pid).find("heading", name="Welcome to Zub")
    main_window = screen.window("Zub")
    screen.xdotool("windowsize", "--sync", main_window, 910, 640)
    wait_for("the resized window", lambda: screen.geometry(main_window)[2:] == (910, 640), 10.0)
    screen.request_close(main_window)
    expect(ended(app, 10.0) == 0, f"closing ended the app with {app.returncode}")
    expect_own_lines_only(app)
    state = read_json(session.data_folder / ".window-state.json")["main"]
    expect((state["width"], state["height"]) == (910, 640), f"window state: {state}")

    again = session.start_app()
    Pages(again.pid).find("heading", name="Welcome to Zub")
    session.bus.start_tray_host()
    item = session.tray(again.pid)
    screen.request_close(screen.window("Zub"))
    wait_for("the main window to hide", lambda: not screen.windows("Zub"), 10.0)
    expect(again.poll() is None, "closing ended the app although a tray host shows its icon")
    screen.screenshot("1-hidden")
    item.choose("Quit Zub")
    expect(ended(again) == 0, f"Quit ended the app with {again.returncode}")


no_tray_host.tray_host = False


def no_session_bus(session, options):
    """Without a session bus the app starts, says nothing, and closing its window quits."""
    screen = session.screen
    app = session.start_app(environment={
        "DBUS_SESSION_BUS_ADDRESS": f"unix:path={session.work / 'no-bus'}",
        "G_MESSAGES_DEBUG": "all"})
    main_window = screen.window("Zub")
    # No accessibility without a bus: the page is there once the mark's green is on the screen.
    wait_for("the page", lambda: "#16A34A" in subprocess.run(
        ["convert", screen.screenshot("1-started", settle=0), "-format", "%c", "histogram:info:-"],
        capture_output=True, text=True).stdout)
    screen.request_close(main_window)
    expect(ended(app, 10.0) == 0, f"closing ended the app with {app.returncode}")
    expect_own_lines_only(app)
    expect_in_debug_log(app, "LIBDBUSMENU-GLIB-DEBUG")


def read_only_data_folder(session, options):
    """libsoup, in WebKit's network process, cannot keep its cookies: that helper says so on the
    app's standard error, and the app itself puts no library warning there."""
    folder = str(session.data_folder)
    session.data_folder.mkdir(parents=True)
    for mount in (["--bind", folder, folder], ["-o", "remount,bind,ro", folder]):
        subprocess.run(["mount", *mount], check=True)
    app = session.start_app(environment={"G_MESSAGES_DEBUG": "all"})
    Pages(app.pid).find("heading", name="Welcome to Zub")
    wait_for("libsoup's warning from the network process",
             lambda: any("libsoup-WARNING" in line for line in helper_notes(app)), 10.0)
    session.tray(app.pid).choose("Quit Zub")
    expect(ended(app) == 0, f"Quit ended the app with {app.returncode}")
    expect_own_lines_only(app)


def signals(session, options):
    """Quit ends the app with its window state saved, exit code 0 and its single-instance socket
    gone; SIGTERM, SIGINT and SIGHUP end it as Quit does."""
    screen = session.screen
    socket = session.home / "runtime" / IDENTIFIER / "instance.socket"
    ends = [("Quit", lambda app: session.tray(app.pid).choose("Quit Zub"))] + [
        (end.name, lambda app, end=end: app.send_signal(end))
        for end in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)]
    for number, (name, end) in enumerate(ends):
        app = session.start_app()
        Pages(app.pid).find("heading", name="Welcome to Zub")
        main_window = screen.window("Zub")
        geometry = (100 + 20 * number, 80, 800 + 20 * number, 600)
        screen.xdotool("windowsize", "--sync", main_window, *geometry[2:])
        screen.xdotool("windowmove", "--sync", main_window, *geometry[:2])
        wait_for("the moved window", lambda: screen.geometry(main_window) == geometry, 10.0)
        expect(socket.is_socket(), f"no listener at {socket}")
        end(app)
        expect(ended(app, 10.0) == 0, f"{name} ended the app with {app.returncode}")
        state = read_json(session.data_folder / ".window-state.json")["main"]
        saved = (state["x"], state["y"], state["width"], state["height"])
        expect(saved == geometry, f"after {name} the window state is {saved}")
        expect(not socket.exists(), f"after {name} {socket} is still there")


def long_runtime_folder(session, options):
    """With a 150-character runtime folder a start after a kill -9 is the first instance again."""
    screen = session.screen
    runtime = session.home / "runtime-"
    runtime = Path(str(runtime) + "r" * (150 - len(str(runtime))))
    runtime.mkdir(mode=0o700)
    environment = {"XDG_RUNTIME_DIR": str(runtime)}
    first = session.start_app(environment=environment)
    Pages(first.pid).find("heading", name="Welcome to Zub")
    socket = runtime / IDENTIFIER / "instance.socket"
    expect(socket.is_socket(), f"no listener at {socket}")
    first.kill()
    ended(first)
    wait_for("the killed app's window to go", lambda: not screen.windows("Zub"), 10.0)

    again = session.start_app(environment=environment)
    Pages(again.pid).find("heading", name="Welcome to Zub")
    main_window = screen.window("Zub")
    item = session.tray(again.pid)
    screen.request_close(main_window)
    wait_for("the main window to hide", lambda: not screen.windows("Zub"), 10.0)
    second = session.start_app(environment=environment)
    expect(ended(second) == 0, f"the second launch ended with {second.returncode}")
    expect(stderr_lines(second) == [], f"the second launch wrote {stderr_lines(second)}")
    expect(screen.window("Zub", 10.0) == main_window, "the second launch showed another window")
    screen.screenshot("1-back-after-second-launch")
    expect(again.poll() is None, "the app ended")
    item.choose("Quit Zub")
    expect(ended(again) == 0, f"Quit ended the app with {again.returncode}")


def runtime_folder_of_another_user(session, options):
    """Another user made the app's runtime folder, holds its lock and listens on its socket: the
    launch does not hand itself over but shows its window, and says so once."""
    folder = session.home / "runtime" / IDENTIFIER
    folder.mkdir(mode=0o700)
    lock = open(folder / "instance.lock", "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(str(folder / "instance.socket"))
    listener.listen()
    listener.setblocking(False)
    for path in (folder, folder / "instance.lock", folder / "instance.socket"):
        os.chown(path, 65534, 65534)

    app = session.start_app()
    Pages(app.pid).find("heading", name="Welcome to Zub")
    session.screen.window("Zub")
    session.screen.screenshot("1-own-window")
    lines = stderr_lines(app)
    expect(lines == [f"[zub] {folder} belongs to user 65534: starting without single-instance "
                     "hand-over"], f"standard error: {lines}")
    try:
        listener.accept()
        handed = True
    except BlockingIOError:
        handed = False
    expect(not handed, "the launch was handed to the other user's listener")
    session.tray(app.pid).choose("Quit Zub")
    expect(ended(app) == 0, f"Quit ended the app with {app.returncode}")
    listener.close()
    lock.close()


def pixel(shot, x, y):
    """The colour of one pixel of a screenshot, as #RRGGBB."""
    text = subprocess.run(["convert", shot, "-crop", f"1x1+{x}+{y}", "txt:-"], check=True,
                          capture_output=True, text=True).stdout
    return text.split()[-2][:7] if "#" in text else text


def scheme_colors(screen, pages, title, name, button=None):
    """The page's background in the window's bottom left corner, where nothing else is drawn,
    and the fill of the named button beside its left edge, in one screenshot."""
    x, y, _, height = screen.geometry(screen.window(title))
    shot = screen.screenshot(name)
    colors = [pixel(shot, x + 4, y + height - 4)]
    if button:
        extents = pages.find("push button", name=button, frame=title).queryComponent().getExtents(
            pages.pyatspi.DESKTOP_COORDS)
        colors.append(pixel(shot, extents.x + 4, extents.y + extents.height // 2))
    return colors


def color_scheme(session, options):
    """The pages follow the system's light or dark preference, as the theme or as GTK's setting."""
    settings = session.home / "config" / "gtk-3.0" / "settings.ini"
    # (name, GTK_THEME, GTK's settings file, the page's background and quiet buttons' fill)
    light, dark = ["#F2F2F7", "#E9E9EE"], ["#000000", "#2C2C2E"]
    cases = [("light", None, None, light),
             ("dark-theme", "Adwaita:dark", None, dark),
             ("dark-setting", None, "[Settings]\ngtk-application-prefer-dark-theme=1\n", dark)]
    screen = session.screen
    for name, theme, preference, colors in cases:
        if preference:
            settings.parent.mkdir(parents=True, exist_ok=True)
            settings.write_text(preference)
        else:
            settings.unlink(missing_ok=True)
        app = session.start_app(environment={"GTK_THEME": theme})
        pages = Pages(app.pid)
        pages.find("heading", name="Welcome to Zub")
        seen = scheme_colors(screen, pages, "Zub", f"{name}-welcome",
                             button="Enter Zub's address instead")
        expect(seen == colors, f"{name}: the welcome screen shows {seen}, not {colors}")
        item = session.tray(app.pid)
        item.choose("Zub's addresses\u2026")
        pages.find("heading", name="Zub's addresses", frame="Zub's addresses")
        seen = scheme_colors(screen, pages, "Zub's addresses", f"{name}-addresses")
        expect(seen == colors[:1], f"{name}: the addresses window shows {seen}, not {colors[:1]}")
        item.choose("Quit Zub")
        expect(ended(app) == 0, f"Quit ended the app with {app.returncode}")


def corrupt_pairing_file(session, options):
    """A pairing file that does not parse stops the start: 101, one line, nothing shown."""
    session.data_folder.mkdir(parents=True)
    session.pairing_file.write_text('{"key": "abc", "addresses": [')
    before = session.pairing_file.read_bytes()
    app = session.start_app()
    code = ended(app)
    expect(code == 101, f"exit code {code}")
    lines = stderr_lines(app)
    expect(len(lines) == 1, f"standard error: {lines}")
    expect(session.pairing_file.read_bytes() == before, "the pairing file changed")
    expect(session.bus.registered() == [], "a tray item was registered")
    expect(session.screen.windows("Zub", visible_only=False) == [], "a window is left")
    session.screen.screenshot("1-nothing-shown")


def window_state(session, options):
    """Size and position come back after a restart; the hidden state does not."""
    screen = session.screen
    app = session.start_app()
    Pages(app.pid).find("heading", name="Welcome to Zub")
    main_window = screen.window("Zub")
    expect(screen.geometry(main_window)[2:] == (1120, 780),
           f"first size {screen.geometry(main_window)}")
    screen.xdotool("windowsize", "--sync", main_window, 900, 650)
    screen.xdotool("windowmove", "--sync", main_window, 130, 90)
    wait_for("the moved and resized window",
             lambda: screen.geometry(main_window) == (130, 90, 900, 650), 10.0)
    screen.request_close(main_window)
    wait_for("the main window to hide", lambda: not screen.windows("Zub"), 10.0)
    session.tray(app.pid).choose("Quit Zub")
    expect(ended(app) == 0, f"Quit ended the app with {app.returncode}")
    state = read_json(session.data_folder / ".window-state.json")
    expect("visible" not in str(state).lower(), f"the window state records visibility: {state}")

    again = session.start_app()
    Pages(again.pid).find("heading", name="Welcome to Zub")
    restored = screen.window("Zub")
    wait_for("the restored size and position",
             lambda: screen.geometry(restored) == (130, 90, 900, 650), 10.0)
    screen.screenshot("1-restored")
    session.tray(again.pid).choose("Quit Zub")
    expect(ended(again) == 0, f"Quit ended the app with {again.returncode}")


# The Zub's id at the hub, the first label of its return host.
HUB_ZUB_ID = "z0a1b2c3d4"
# The ways the hub's page hands the window to the return URL: the link pressed, or none when the
# page goes there by itself.
HANDOFFS = [("link", "Hand off"), ("redirect", "Hand off by redirect"), ("script", None),
            ("frame", None), ("flood", None)]


def hub_sign_in(session, options):
    """Signing in with a Zub account: the hub's page in the main window hands it to the Zub's
    return URL, by a link, by the hub's redirect, by its script with no click (once, or every
    millisecond on and on), or from a frame. Each way the app looks the Zub up at the hub once,
    proves it and shows it, and the web view sends the return host nothing, where the hub's
    cookies could go along. Each round has an app of its own, which keeps nothing: the user
    never says yes."""
    hub_url = urllib.parse.urlsplit(options["--hub-url"])
    domain = options["--hub-domain"]
    return_host = f"{HUB_ZUB_ID}.{domain}"
    return_url = f"https://{return_host}/done?x=1"
    # The Zub has port 443 of 127.0.0.1, as a return host has no port; the hub's name goes to an
    # address of its own.
    try:
        hub_address, hub_name = str(ipaddress.IPv4Address(hub_url.hostname)), None
    except ValueError:
        hub_address, hub_name = "127.0.0.2", hub_url.hostname
    expect(ipaddress.IPv4Address(hub_address).is_loopback, f"the hub {hub_address} is not local")
    names = NameServer({return_host: "127.0.0.1", **({hub_name: hub_address} if hub_name else {})})
    issue_certificate(session.work, "hub",
                      [f"DNS:{hub_name}" if hub_name else f"IP:{hub_address}", f"DNS:*.{domain}"])
    # The hub's cookie for the domain above its host, which holds the return host in the usual
    # set-up.
    labels = hub_url.hostname.split(".")
    cookie_domain = ".".join(labels[1:]) if hub_name and len(labels) > 2 else None

    zub = DevZub(session, options["--zub"], certificate="hub", port=443)
    hub = TestHub(session, hub_address, hub_url.port or 443, return_url, HUB_ZUB_ID,
                  {"address": f"https://{return_host}", "key": zub.key}, cookie_domain)
    lookup = ("GET", f"/api/zubs/{HUB_ZUB_ID}")
    failures = []
    try:
        for number, (handoff, link) in enumerate(HANDOFFS, 1):
            hub.handoff = handoff
            lookups = [request for request in hub.seen() if request[:2] == lookup]
            before = len(zub.requests())
            app = session.start_app()
            try:
                pages = Pages(app.pid)
                pages.find("heading", name="Welcome to Zub")
                pages.press("Sign in with your Zub account")
                if link:
                    pages.find("link", name=link).queryAction().doAction(0)
                pages.find("heading", name="This is your Zub")
                pages.find("paragraph", text=zub.fingerprint)
                pages.find("paragraph", text=f"https://{return_host}")
                session.screen.screenshot(f"{number}-{handoff}")
                added = [request for request in hub.seen() if request[:2] == lookup][len(lookups):]
                expect(len(added) == 1, f"the hub had {len(added)} lookups: {hub.seen()}")
                others = [request for request in zub.requests()[before:]
                          if request.split()[1] != "/identity/proof"]
                expect(others == [], f"the return host had requests from the web view: {others}")
                expect(session.opened() == [], f"opened outside: {session.opened()}")
            except Failure as failure:
                session.screen.screenshot(f"{number}-{handoff}-failed")
                failures.append(f"{handoff}: {failure}")
            app.kill()
            ended(app)
    finally:
        hub.close()
        names.close()
    expect(not failures, "; ".join(failures))


hub_sign_in.private_network = True


if __name__ == "__main__":
    main({"pairing": pairing, "lifecycle": lifecycle,
          "corrupt_pairing_file": corrupt_pairing_file, "window_state": window_state,
          "frames": frames, "frame_navigation": frame_navigation, "web_window": web_window,
          "unasked_navigation": unasked_navigation, "downloads": downloads,
          "acting_alone": acting_alone, "acting_alone_frames": acting_alone_frames,
          "screen_reader": screen_reader, "no_tray_host": no_tray_host,
          "no_session_bus": no_session_bus, "read_only_data_folder": read_only_data_folder,
          "signals": signals,
          "long_runtime_folder": long_runtime_folder,
          "runtime_folder_of_another_user": runtime_folder_of_another_user,
          "color_scheme": color_scheme, "update": update, "update_quit": update_quit,
          "hub_sign_in": hub_sign_in})
