"""The desktop around the app in a desktop test.

A test runs in a private mount namespace (the system's CA bundle then also trusts a certificate
authority made for the run, and name lookups go to 127.0.0.1 only) and a process namespace of its
own inside its own session bus; a scenario with private_network set also gets a network of its
own, with nothing but loopback. There it plays the rest of the desktop: an X server (Xvfb), a
StatusNotifierWatcher and an org.freedesktop.Notifications server on the bus. It drives the app's
pages through AT-SPI and xdotool and looks at what a user sees: windows, the tray item,
notifications, screenshots. Where the namespaces cannot be made, the test reports itself skipped.
"""

import ctypes
import fcntl
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

SKIP = 77
IDENTIFIER = "com.talvex.zub.desktop"
INSIDE = "ZUB_DESKTOP_INSIDE"


class Failure(AssertionError):
    pass


def wait_for(what, check, timeout=30.0, interval=0.1):
    """Polls check until it gives something truthy, which it returns; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def expect(condition, message):
    if not condition:
        raise Failure(message)


def end_with_parent():
    """For a child process: it ends when the test does, however the test ends."""
    ctypes.CDLL("libc.so.6").prctl(1, 15)  # PR_SET_PDEATHSIG, SIGTERM


# Outside the namespace ---------------------------------------------------------------------


def openssl(*arguments):
    subprocess.run(["openssl", *arguments], check=True, capture_output=True)


def make_authority(folder):
    """A certificate authority for this run and a certificate from it for 127.0.0.1."""
    ca = folder / "ca.pem"
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", folder / "ca.key", "-out",
            ca, "-days", "2", "-subj", "/CN=Zub desktop test authority")
    # localhost: a second origin of the same server, for pages that frame another site.
    issue_certificate(folder, "zub", ["IP:127.0.0.1", "DNS:localhost"])
    return ca


def issue_certificate(folder, name, names):
    """NAME.pem and NAME.key in the folder: a certificate from the run's authority there for the
    subject alternative names ("IP:…", "DNS:…")."""
    key, request = folder / f"{name}.key", folder / f"{name}.csr"
    extensions = folder / f"{name}.ext"
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request,
            "-subj", f"/CN={names[0].split(':', 1)[1]}")
    extensions.write_text(f"subjectAltName={','.join(names)}\nbasicConstraints=CA:FALSE\n")
    openssl("x509", "-req", "-in", request, "-CA", folder / "ca.pem", "-CAkey", folder / "ca.key",
            "-CAcreateserial", "-out", folder / f"{name}.pem", "-days", "2", "-extfile", extensions)


# Where / is not a mount point, as in a chroot, util-linux's unshare cannot make the mounts of a
# new mount namespace private. There the namespace starts with their propagation unchanged, and
# before anything is mounted in it the test gets a root of its own: /proc, once private, has the
# root bound onto it with all below it, that tree is made private as a whole and entered, and it
# gets the process namespace's own /proc. No mount made there reaches another namespace.
OWN_ROOT = ("mount --make-private /proc && mount --rbind / /proc && mount --make-rprivate /proc && "
            """exec chroot /proc /bin/sh -c 'cd "$0" && mount -t proc proc /proc && exec "$@"' """
            '"$PWD" "$@"')


def namespace_entry(private_network):
    """The start of a command line that runs a command in the test's own namespaces: mounts and
    processes, and with a private network the network too. None and the reason where this
    machine gives none."""
    kinds = ["-m", "-p", "-f"] + (["-n"] if private_network else [])
    if os.geteuid() == 0:
        ways = [["unshare", *kinds, "--mount-proc", "--"],
                ["unshare", *kinds, "--propagation", "unchanged", "--", "/bin/sh", "-c", OWN_ROOT,
                 "sh"]]
    else:
        ways = [["unshare", "-r", *kinds, "--mount-proc", "--"]]
    reasons = []
    for way in ways:
        tried = subprocess.run([*way, "true"], capture_output=True, text=True)
        if tried.returncode == 0:
            return way, None
        reasons.append((tried.stderr.strip().splitlines() or [f"exit {tried.returncode}"])[-1])
    return None, reasons[0]


# How long the processes a test leaves (the bus it ends, say) may take to end by themselves.
LEFT_PATIENCE = 10.0


def first_process(command):
    """As the process namespace's first process, which inherits every process left without a
    parent there: runs the command, reaping whatever ends meanwhile, and waits for those it leaves
    to end by themselves, for a while; whatever runs still ends with this process. The command's
    exit code."""
    child = os.spawnvp(os.P_NOWAIT, command[0], command)
    code = None
    while code is None:
        pid, status = os.wait()
        if pid == child:
            code = os.waitstatus_to_exitcode(status)
    deadline = time.monotonic() + LEFT_PATIENCE
    while time.monotonic() < deadline:
        try:
            if os.waitpid(-1, os.WNOHANG)[0] == 0:
                time.sleep(0.05)
        except ChildProcessError:
            break
    return code


def enter_test_namespace(private_network=False):
    """Runs this very script again inside the namespaces and the session bus; never returns. With
    a private network that runs in a network namespace of its own, whose loopback is up. Every
    process started there has ended before the test's folder is removed."""
    if os.environ.get(INSIDE):
        if os.getpid() == 1:
            sys.exit(first_process(["dbus-run-session", "--", sys.executable, *sys.argv]))
        return
    if not shutil.which("Xvfb"):
        print("SKIP: Xvfb is not installed (scripts/setup installs it)")
        sys.exit(SKIP)
    tools = ["dbus-run-session", "xdotool", "import", "openssl", "unshare"]
    for tool in tools + (["ip"] if private_network else []):
        if not shutil.which(tool):
            raise SystemExit(f"the desktop tests need {tool}; run scripts/setup")
    entry, reason = namespace_entry(private_network)
    if entry is None:
        print(f"SKIP: the desktop tests need mount, process and network namespaces, which "
              f"unshare cannot make here ({reason}): run them as root with CAP_SYS_ADMIN (in a "
              f"chroot, with /proc mounted) or as a user allowed user namespaces (not in a chroot)")
        sys.exit(SKIP)
    work = Path(tempfile.mkdtemp(prefix="zub-desktop-"))
    try:
        ca = make_authority(work)
        bundle = work / "ca-certificates.crt"
        bundle.write_bytes(Path("/etc/ssl/certs/ca-certificates.crt").read_bytes() + ca.read_bytes())
        resolver = work / "resolv.conf"
        resolver.write_text("nameserver 127.0.0.1\n")
        environment = {k: v for k, v in os.environ.items() if "proxy" not in k.lower()}
        environment[INSIDE] = str(work)
        # The bus and what it starts (the accessibility bus) keep their sockets here, apart from
        # those of tests that run at the same time.
        runtime = work / "home" / "runtime"
        runtime.mkdir(parents=True, mode=0o700)
        environment["XDG_RUNTIME_DIR"] = str(runtime)
        script = ('mount --bind "$1" /etc/ssl/certs/ca-certificates.crt && '
                  'mount --bind "$2" /etc/resolv.conf && shift 2 && exec "$@"')
        if private_network:
            # An address besides 127.0.0.1, as a machine on a network has: glibc's AI_ADDRCONFIG
            # disregards 127.0.0.1, so without another address an IPv4-only lookup, as WebKit
            # makes, finds no name at all.
            script = "ip link set lo up && ip address add 127.0.1.1/8 dev lo && " + script
        # unshare returns once the process namespace's first process has ended, and the kernel
        # has ended every other one in it by then: WebKit's helpers too. That first process is
        # this script again, which starts the session bus and the test.
        code = subprocess.call(
            [*entry, "/bin/sh", "-c", script, "sh", bundle, resolver, sys.executable, *sys.argv],
            env=environment)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(code)


# The desktop on the session bus ------------------------------------------------------------

WATCHER_XML = """
<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
</interface></node>"""

NOTIFICATIONS_XML = """
<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
</interface></node>"""


class BusDesktop:
    """The tray host and the notification server, served from a thread of their own.

    Their calls are dispatched in a main context of that thread only: AT-SPI, which the test's
    own thread uses, runs on the default main context and must not be served from two threads.
    Without tray_host the desktop has no StatusNotifierWatcher until start_tray_host.
    """

    WATCHER = "org.kde.StatusNotifierWatcher"

    def __init__(self, tray_host=True):
        from gi.repository import Gio, GLib

        self.Gio, self.GLib = Gio, GLib
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.lock = threading.Lock()
        self.items = []  # (sender, service) of each registration
        self.notifications = []  # (app name, title, body)
        ready = threading.Event()
        threading.Thread(target=self._serve_all, args=(ready,), daemon=True).start()
        expect(ready.wait(10), "the desktop's bus services did not start")
        self._own("org.freedesktop.Notifications")
        if tray_host:
            self.start_tray_host()

    def _own(self, name):
        self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "RequestName",
                           self.GLib.Variant("(su)", (name, 4)), None, 0, -1, None)

    def start_tray_host(self):
        self._own(self.WATCHER)

    def _serve_all(self, ready):
        context = self.GLib.MainContext()
        context.push_thread_default()
        self._serve(WATCHER_XML, "/StatusNotifierWatcher", self._watcher_call, self._watcher_property)
        self._serve(NOTIFICATIONS_XML, "/org/freedesktop/Notifications", self._notifications_call,
                    None)
        loop = self.GLib.MainLoop(context)
        ready.set()
        loop.run()

    def _serve(self, xml, path, on_call, on_property):
        info = self.Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]
        self.bus.register_object(path, info, on_call, on_property, None)

    def _watcher_call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            service = parameters.unpack()[0]
            with self.lock:
                self.items.append((sender, service))
        invocation.return_value(None)

    def _watcher_property(self, connection, sender, path, interface, name):
        GLib = self.GLib
        with self.lock:
            services = [service for _, service in self.items]
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", services),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0)}[name]

    def _notifications_call(self, connection, sender, path, interface, method, parameters,
                            invocation):
        GLib = self.GLib
        if method == "Notify":
            app, _, _, title, body, *_ = parameters.unpack()
            with self.lock:
                self.notifications.append((app, title, body))
                number = len(self.notifications)
            invocation.return_value(GLib.Variant("(u)", (number,)))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("test", "zub", "1", "1.2")))
        else:
            invocation.return_value(None)

    def registered(self):
        with self.lock:
            return list(self.items)

    def received(self):
        with self.lock:
            return list(self.notifications)


class TrayItem:
    """A registered StatusNotifierItem, as a tray host sees it."""

    ITEM = "org.kde.StatusNotifierItem"

    def __init__(self, desktop, sender, service):
        self.desktop, self.sender, self.service = desktop, sender, service

    def _call(self, path, interface, method, arguments, signature):
        GLib = self.desktop.GLib
        reply = self.desktop.bus.call_sync(
            self.service, path, interface, method,
            GLib.Variant(signature, arguments) if signature else None, None, 0, 5000, None)
        return reply.unpack() if reply else None

    def property(self, name):
        return self._call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                          (self.ITEM, name), "(ss)")[0]

    def tooltip(self):
        return self.property("ToolTip")[2]

    def activate(self):
        """A left click."""
        self._call("/StatusNotifierItem", self.ITEM, "Activate", (0, 0), "(ii)")

    def menu(self):
        """The menu's entries in order: (id, label, type)."""
        path = self.property("Menu")
        _, (_, _, children) = self._call(path, "com.canonical.dbusmenu", "GetLayout",
                                         (0, -1, []), "(iias)")
        return [(child[0], child[1].get("label", ""), child[1].get("type", "standard"))
                for child in children]

    def choose(self, label):
        """Clicks the menu item with the label."""
        GLib = self.desktop.GLib
        matches = [entry for entry in self.menu() if entry[1] == label]
        expect(len(matches) == 1, f"the tray menu has no single item {label!r}: {self.menu()}")
        try:
            self._call(self.property("Menu"), "com.canonical.dbusmenu", "Event",
                       (matches[0][0], "clicked", GLib.Variant("s", ""), 0), "(isvu)")
        except GLib.Error as error:
            # "Quit Zub" may end the app before its answer leaves.
            if "NoReply" not in error.message:
                raise


# The X server ------------------------------------------------------------------------------


class XEvent(ctypes.Union):
    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


class Screen:
    def __init__(self, out_dir):
        self.out_dir = out_dir
        # Servers that choose their display at the same moment can choose the same one, so tests
        # running side by side take turns until theirs has chosen: in /tmp, where Xvfb keeps its
        # own display locks whatever the temporary folder of a run.
        with open("/tmp/zub-desktop-displays.lock", "w") as turn:
            fcntl.flock(turn, fcntl.LOCK_EX)
            read, write = os.pipe()
            self.server = subprocess.Popen(
                # -noreset: a restarted app must not meet the server resetting after the last
                # client of the previous one left.
                ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten",
                 "tcp", "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                preexec_fn=end_with_parent)
            os.close(write)
            with os.fdopen(read) as answer:
                number = answer.readline().strip()
        expect(number, "Xvfb did not start")
        self.display = f":{number}"
        os.environ["DISPLAY"] = self.display

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=10)

    def xdotool(self, *arguments, check=True):
        done = subprocess.run(["xdotool", *map(str, arguments)], capture_output=True, text=True,
                              timeout=20)
        if check and done.returncode != 0:
            raise Failure(f"xdotool {' '.join(map(str, arguments))}: {done.stderr.strip()}")
        return done.stdout

    def windows(self, title, visible_only=True):
        """The X windows with exactly this title."""
        arguments = ["search"] + (["--onlyvisible"] if visible_only else []) + [
            "--name", f"^{title}$"]
        return [int(line) for line in self.xdotool(*arguments, check=False).split()]

    def window(self, title, timeout=30.0):
        """The one visible window with this title, once there is one."""
        return wait_for(f"a visible window titled {title!r}",
                        lambda: (found := self.windows(title)) and found[0], timeout)

    def geometry(self, window):
        values = dict(line.split("=", 1)
                      for line in self.xdotool("getwindowgeometry", "--shell", window).split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def request_close(self, window):
        """What a window manager sends for the close button or Alt+F4: WM_DELETE_WINDOW."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(XEvent)]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(self.display.encode())
        expect(display, "cannot open the X display")
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        x11.XCloseDisplay(display)

    def _capture(self):
        return subprocess.run(["import", "-window", "root", "png:-"], check=True, timeout=30,
                              capture_output=True).stdout

    def screenshot(self, name, settle=5.0):
        """The screen once it has stopped changing (a page paints a moment after its tree is
        there), or as it is after settle seconds."""
        deadline = time.monotonic() + settle
        shot = self._capture()
        while time.monotonic() < deadline:
            time.sleep(0.2)
            again = self._capture()
            if again == shot:
                break
            shot = again
        path = self.out_dir / f"{name}.png"
        path.write_bytes(shot)
        return path


# The pages through AT-SPI ------------------------------------------------------------------


class Pages:
    """The accessible tree of one process: its windows and the pages in them."""

    def __init__(self, pid):
        import pyatspi

        self.pyatspi, self.pid = pyatspi, pid

    def _application(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            try:
                application = desktop.getChildAtIndex(index)
                if application and application.get_process_id() == self.pid:
                    return application
            except Exception:
                continue
        return None

    @staticmethod
    def _text(node):
        try:
            text = node.queryText()
            return text.getText(0, text.characterCount)
        except Exception:
            return ""

    def nodes(self, frame=None):
        """(node, role, name, text) of every node, depth first, in the frame titled so."""
        application = self._application()
        if application is None:
            return []
        found = []

        def walk(node, depth):
            if node is None or depth > 60:
                return
            try:
                role, name, count = node.getRoleName(), node.name or "", node.childCount
            except Exception:
                return
            found.append((node, role, name, self._text(node)))
            for index in range(count):
                try:
                    walk(node.getChildAtIndex(index), depth + 1)
                except Exception:
                    continue

        for index in range(application.childCount):
            try:
                top = application.getChildAtIndex(index)
                if frame is None or top.name == frame:
                    walk(top, 0)
            except Exception:
                continue
        return found

    def find(self, role, name=None, containing=None, text=None, frame="Zub", timeout=30.0,
             interval=0.1):
        """The first node of the role with exactly the name, or exactly the text, or containing
        the part in either, once there is one."""

        def look():
            for node, node_role, node_name, node_text in self.nodes(frame):
                if node_role != role:
                    continue
                if name is not None and node_name != name:
                    continue
                if text is not None and node_text != text:
                    continue
                if containing is not None and containing not in node_name + node_text:
                    continue
                return node
            return None

        what = f"{role} {name or text or containing!r} in {frame!r}"
        return wait_for(what, look, timeout, interval)

    def text_containing(self, part, frame="Zub", timeout=30.0):
        """The first text in the frame that contains the part, once there is one."""

        def look():
            for _, _, name, text in self.nodes(frame):
                for candidate in (text, name):
                    if part in candidate:
                        return candidate
            return None

        return wait_for(f"a text with {part!r} in {frame!r}", look, timeout)

    def type_into(self, screen, name, text, frame="Zub", timeout=30.0):
        """Types into the entry as a user does, and waits until the page has all of it: keys
        reach the page after xdotool returns, and a button pressed before would act early."""
        field = self.find("entry", name=name, frame=frame, timeout=timeout)
        field.queryComponent().grabFocus()
        screen.xdotool("type", "--delay", "20", text)
        wait_for(f"{text!r} in the entry {name!r}", lambda: self._text(field) == text, timeout)

    def press(self, name, frame="Zub", timeout=30.0):
        button = self.find("push button", name=name, frame=frame, timeout=timeout)
        wait_for(f"the button {name!r} to be enabled",
                 lambda: button.getState().contains(self.pyatspi.STATE_ENABLED), timeout)
        button.queryAction().doAction(0)


# The app -----------------------------------------------------------------------------------


class Session:
    """One test's desktop: X, the bus services, a home folder, and the processes started."""

    def __init__(self, name, app_path, out_dir, tray_host=True):
        self.name, self.app_path = name, app_path
        self.out_dir = Path(out_dir)
        shutil.rmtree(self.out_dir, ignore_errors=True)
        self.out_dir.mkdir(parents=True)
        self.work = Path(os.environ[INSIDE])
        self.home = self.work / "home"
        for folder in ("data", "cache", "config", "runtime"):
            (self.home / folder).mkdir(parents=True, exist_ok=True, mode=0o700)
        self.screen = Screen(self.out_dir)
        self.bus = BusDesktop(tray_host)
        # Services the bus starts from now on (the accessibility bus first) use this display.
        self.bus.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "UpdateActivationEnvironment",
                               self.bus.GLib.Variant("(a{ss})", ({"DISPLAY": self.screen.display},)),
                               None, 0, -1, None)
        self.environment = dict(
            os.environ, HOME=str(self.home), XDG_DATA_HOME=str(self.home / "data"),
            XDG_CACHE_HOME=str(self.home / "cache"), XDG_CONFIG_HOME=str(self.home / "config"),
            XDG_RUNTIME_DIR=str(self.home / "runtime"), DISPLAY=self.screen.display)
        self.processes = []
        self._install_opener()

    def _install_opener(self):
        """The system's default handler for web and mail links: it writes down what it gets, and
        the WebKit settings it finds in its environment."""
        self.opened_file = self.work / "opened.txt"
        self.opener_webkit_file = self.work / "opener-webkit.txt"
        recorder = self.work / "open-link"
        recorder.write_text(f'#!/bin/sh\nenv | grep "^WEBKIT_" >> "{self.opener_webkit_file}"\n'
                            f'printf "%s\\n" "$1" >> "{self.opened_file}"\n')
        recorder.chmod(0o755)
        schemes = ["http", "https", "mailto"]
        applications = self.home / "data" / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        (applications / "zub-test-opener.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Link recorder\n"
            f"Exec={recorder} %u\nNoDisplay=true\n"
            f"MimeType={';'.join(f'x-scheme-handler/{s}' for s in schemes)};\n")
        (self.home / "config" / "mimeapps.list").write_text(
            "[Default Applications]\n" +
            "".join(f"x-scheme-handler/{s}=zub-test-opener.desktop\n" for s in schemes))

    def opened(self):
        """The links the system was asked to open, in order."""
        return lines_of(self.opened_file)

    def opener_webkit_settings(self):
        """The WEBKIT_ variables the handler found in its environment."""
        return lines_of(self.opener_webkit_file)

    @property
    def data_folder(self):
        return self.home / "data" / IDENTIFIER

    @property
    def pairing_file(self):
        return self.data_folder / "zub.json"

    def start_app(self, *arguments, environment=None):
        """The app, with the session's environment changed by the one given (None: removed)."""
        number = len(self.processes)
        log = open(self.out_dir / f"app-{number}.stderr", "w+")
        # GLib's debug log, when the environment asks for it.
        debug_log = self.out_dir / f"app-{number}.stdout"
        changed = dict(self.environment, **(environment or {}))
        changed = {key: value for key, value in changed.items() if value is not None}
        with open(debug_log, "w") as out:
            process = subprocess.Popen([self.app_path, *arguments], env=changed, stdout=out,
                                       stderr=log, preexec_fn=end_with_parent)
        process.log, process.debug_log = log, debug_log
        self.processes.append(process)
        return process

    def tray(self, pid, timeout=30.0):
        """The tray item the process registered."""
        call = self.bus.bus.call_sync
        GLib = self.bus.GLib

        def owner(service):
            try:
                reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                               GLib.Variant("(s)", (service,)), None, 0, 2000, None)
                return reply.unpack()[0]
            except Exception:
                return None

        def look():
            for sender, service in self.bus.registered():
                if owner(service) == pid:
                    return TrayItem(self.bus, sender, service)
            return None

        return wait_for("the app's tray item", look, timeout)

    def close(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait(timeout=10)
        self.screen.close()


def ended(process, timeout=30.0):
    """The process's exit code once it has ended."""
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"process {process.pid} did not end within {timeout:.0f} s")


def stderr_lines(process):
    process.log.flush()
    process.log.seek(0)
    return [line for line in process.log.read().splitlines() if line.strip()]


def main(scenarios):
    """Runs the scenario named on the command line: NAME --app PATH --out FOLDER [--zub PATH]."""
    arguments = sys.argv[1:]
    name = arguments[0]
    scenario = scenarios[name]
    enter_test_namespace(private_network=getattr(scenario, "private_network", False))
    options = dict(zip(arguments[1::2], arguments[2::2]))
    session = Session(name, options["--app"], options["--out"],
                      tray_host=getattr(scenario, "tray_host", True))
    try:
        scenario(session, options)
    except Failure as failure:
        shot = session.screen.screenshot("failure")
        print(f"FAILED: {failure}\n(screenshot: {shot})", file=sys.stderr)
        for process in session.processes:
            state = "running" if process.poll() is None else f"ended with {process.returncode}"
            print(f"--- stderr of {process.args[0]} ({process.pid}, {state}):", file=sys.stderr)
            print("\n".join(stderr_lines(process)) if hasattr(process, "log") else "",
                  file=sys.stderr)
        sys.exit(1)
    finally:
        session.close()
    print(f"{name}: passed; screenshots in {session.out_dir}")


def read_json(path):
    return json.loads(Path(path).read_text())


def lines_of(path):
    """The lines of a file a helper writes; none before it has written."""
    return path.read_text().splitlines() if path.exists() else []
