"""The world of one end-to-end test: its own folders, X display, fake vendor, fake default browser,
WebKitWebDriver, and the real program started by the driver. Everything started here is stopped
again by `close()`, in reverse order, whatever happened.

The program reads the vendor's addresses from its build settings, so the fake vendor listens on the
port those settings name. The test runs in a network namespace of its own (see CMakeLists.txt)
where that port is free and nothing outside the machine can be reached.
"""
import fcntl
import os
import shutil
import signal
import socket
import ssl
import stat
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

from webdriver import Session, WaitTimeout

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from private_display import Display  # noqa: E402

APP_URL = "tamrok://app/"


def bring_loopback_up():
    """In a fresh network namespace the loopback interface starts down."""
    siocgifflags, siocsifflags, iff_up = 0x8913, 0x8914, 0x1
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        ifr = struct.pack("16sH14x", b"lo", 0)
        flags = struct.unpack("16sH14x", fcntl.ioctl(s, siocgifflags, ifr))[1]
        if not flags & iff_up:
            fcntl.ioctl(s, siocsifflags, struct.pack("16sH14x", b"lo", flags | iff_up))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def poll(check, what, timeout=45, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(step)
    raise WaitTimeout(f"waited {timeout} s for: {what}")


def _zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return False


class Process:
    """A child in its own process group, stopped by its id (the group holds what it spawned)."""

    def __init__(self, name, argv, log_dir, env=None, stdin=None, stdout=None):
        self.name = name
        self.log_path = os.path.join(log_dir, f"{name}.log")
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(argv, env=env, stdin=stdin, stdout=stdout or self.log, stderr=self.log,
                                     start_new_session=True)

    def stop(self):
        if self.proc.poll() is None:
            for sig, grace in ((signal.SIGTERM, 10), (signal.SIGKILL, 10)):
                try:
                    os.killpg(self.proc.pid, sig)
                except ProcessLookupError:
                    break
                try:
                    self.proc.wait(timeout=grace)
                    break
                except subprocess.TimeoutExpired:
                    continue
        else:
            try:  # the leader is gone; whatever it left in its group goes too
                os.killpg(self.proc.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        self.log.close()


class FakeVendor:
    """The `fake-vendor` program on the port of the build's vendor settings, scripted by lines."""

    def __init__(self, exe, port, pki_dir, log_dir, script=()):
        argv = [exe, "--port", str(port), "--pki", pki_dir]
        for line in script:
            argv += ["--script", line]
        self.process = Process("fake-vendor", argv, log_dir, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.fields = {}
        out = self.process.proc.stdout
        while True:
            line = out.readline().decode()
            if not line:
                raise RuntimeError(f"fake-vendor ended before it was ready; see {self.process.log_path}")
            line = line.strip()
            if line == "ready":
                break
            key, _, value = line.partition(" ")
            self.fields[key] = value

    def apply(self, line):
        self.process.proc.stdin.write((line + "\n").encode())
        self.process.proc.stdin.flush()
        answer = self.process.proc.stdout.readline().decode().strip()
        if answer != "ok":
            raise RuntimeError(f"fake-vendor did not accept {line!r}: {answer!r}")

    def held(self):
        """The connections that a silent mode of the vendor holds open now."""
        self.process.proc.stdin.write(b"held\n")
        self.process.proc.stdin.flush()
        answer = self.process.proc.stdout.readline().decode().strip()
        key, _, count = answer.partition(" ")
        if key != "held" or not count.isdigit():
            raise RuntimeError(f"fake-vendor did not answer 'held': {answer!r}")
        return int(count)

    def stop(self):
        try:
            self.process.proc.stdin.write(b"quit\n")
            self.process.proc.stdin.flush()
            self.process.proc.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            pass
        self.process.stop()


class World:
    def __init__(self, options, case):
        self.options = options
        self.case = case
        self.cleanups = []
        self.root = tempfile.mkdtemp(prefix=f"kv-e2e-{case}-")
        self.logs = os.path.join(self.root, "logs")
        os.makedirs(self.logs)
        self.program = None
        self.vendor = None
        self.driver = None
        self.display = None
        try:
            self._folders()
            self._browser()
            self._display()
        except BaseException:
            self.close()
            raise

    # Folders: HOME and every XDG folder inside the test's own temporary folder.
    def _folders(self):
        self.home = os.path.join(self.root, "home")
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        folders = {"XDG_DATA_HOME": "data", "XDG_CONFIG_HOME": "config", "XDG_STATE_HOME": "state",
                   "XDG_CACHE_HOME": "cache", "XDG_RUNTIME_DIR": "runtime"}
        os.makedirs(self.home)
        for key, name in folders.items():
            path = os.path.join(self.root, name)
            os.makedirs(path, mode=0o700)
            self.env[key] = path
        self.env.update(HOME=self.home, GDK_BACKEND="x11", NO_AT_BRIDGE="1", LANG="C.UTF-8", TZ="UTC",
                        GTK_A11Y="none")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("BROWSER", None)
        self.data_dir = os.path.join(self.env["XDG_DATA_HOME"], "tamrok-vostrel")

    # The person's default browser: a desktop entry that records every address it is given.
    def _browser(self):
        self.opened_file = os.path.join(self.root, "opened-urls")
        script = os.path.join(self.root, "browser.sh")
        with open(script, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{self.opened_file}'\n")
        os.chmod(script, stat.S_IRWXU)
        apps = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps)
        with open(os.path.join(apps, "kv-test-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Test Browser\n"
                    f"Exec={script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/http=kv-test-browser.desktop\n"
                    "x-scheme-handler/https=kv-test-browser.desktop\n")

    def opened_urls(self):
        try:
            with open(self.opened_file) as f:
                return [line.strip() for line in f if line.strip()]
        except FileNotFoundError:
            return []

    # A virtual display of our own (see tests/support/private_display.py).
    def _display(self):
        self.display = Display(size="1400x900x24", log_path=os.path.join(self.logs, "xvfb.log"), env=self.env)
        self.cleanups.append(self.display.stop)
        self.env["DISPLAY"] = self.display.name

    # The fake vendor, scripted before the program starts.
    def start_vendor(self, script=()):
        url = urllib.parse.urlsplit(self.options.vendor_url)
        self.vendor = FakeVendor(self.options.vendor, url.port, os.path.dirname(self.options.ca_file), self.logs,
                                 script)
        self.cleanups.append(self.vendor.stop)
        return self.vendor

    # WebKitWebDriver, which starts the program for each session.
    def _driver(self):
        port = free_port()
        self.driver_url = f"http://127.0.0.1:{port}"
        self.driver_runs = getattr(self, "driver_runs", 0) + 1
        self.driver = Process(f"webdriver-{self.driver_runs}", [self.options.driver, f"--port={port}", "--host=127.0.0.1"],
                              self.logs,
                              env=self.env)
        self.cleanups.append(self.driver.stop)

        def listening():
            if self.driver.proc.poll() is not None:
                raise RuntimeError("WebKitWebDriver ended; see " + self.driver.log_path)
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                return True
            except OSError:
                return False
        poll(listening, "WebKitWebDriver listening")

    def start_program(self):
        """A new session, that is a new run of the program with the same folders; waits until the
        root layout has left the loading screen."""
        caps = {"webkitgtk:browserOptions": {"binary": self.options.program, "args": ["--automation"]}}
        for attempt in (1, 2):
            if self.driver is None:
                self._driver()
            try:
                self.program = Session(self.driver_url, caps, on_failure=self._failed, start_timeout=75)
                break
            except OSError as e:
                # Seen under load: the program starts (its engine is built) but its automation
                # session never begins. Stop that run and its driver, and start once more.
                print(f"start_program: no session from run {self.driver_runs} ({e}); starting again")
                self._stop_driver_and_program()
                if attempt == 2:
                    raise
        self.cleanups.append(self.program.close)
        self.program.wait("return document.querySelector('[data-testid=auth-screen], [data-testid=main-page]') "
                          "!== null;", what="the sign-in screen or the main page")
        return self.program

    def _program_pids(self):
        """The driver's children that are runs of the program (the driver starts one per session)."""
        pids = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stat_line = f.read()
            except OSError:
                continue
            comm = stat_line[stat_line.index("(") + 1:stat_line.rindex(")")]
            ppid = int(stat_line[stat_line.rindex(")") + 2:].split()[1])
            if ppid == self.driver.proc.pid and comm == "tamrok-vostrel":
                pids.append(int(entry))
        return pids

    def end_program(self):
        """Ends the session: the driver closes the program's view and the program exits. Waits
        for that exit, so that the next run never meets the previous one."""
        program, self.program = self.program, None
        pids = self._program_pids()
        program.close()
        self.cleanups.remove(program.close)

        def exited():
            return not any(os.path.exists(f"/proc/{pid}") and not _zombie(pid) for pid in pids)
        try:
            poll(exited, "the program ends with its session", timeout=60)
        finally:
            for pid in pids:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            # Every run of the program gets a driver of its own.
            self._stop_driver_and_program()

    def _stop_driver_and_program(self):
        for pid in self._program_pids():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.cleanups.remove(self.driver.stop)
        self.driver.stop()
        self.driver = None

    # What changes on the main page by itself: the header's clock and uptime, and the memory
    # figures that the page refreshes every few seconds.
    CHANGING = ('[data-testid="header-clock"]', '[data-testid="header-uptime"]', '[data-testid="stat-memory"]')

    def screenshot(self, name):
        """A picture of the page once it is still and painted, kept under the screenshots' folder."""
        os.makedirs(self.options.screens, exist_ok=True)
        self.program.wait_settled()
        path = os.path.join(self.options.screens, f"{name}.png")
        self.program.painted(path, changing=self.CHANGING)
        return path

    def _failed(self, session, message):
        try:
            os.makedirs(self.options.screens, exist_ok=True)
            session.screenshot(os.path.join(self.options.screens, f"FAILED-{self.case}.png"))
        except Exception:  # a failure picture is a courtesy, never a second failure
            pass

    # The test as the person's browser: fetch the start address from the fake vendor (verified against
    # the run's CA) and follow its redirect to the program's loopback callback.
    def act_as_browser(self, url):
        context = ssl.create_default_context(cafile=self.options.ca_file)
        opener = urllib.request.build_opener(urllib.request.HTTPSHandler(context=context),
                                             urllib.request.ProxyHandler({}))
        with opener.open(url, timeout=60) as resp:
            return resp.geturl(), resp.status, resp.read().decode()

    def close(self):
        while self.cleanups:
            step = self.cleanups.pop()
            try:
                step()
            except Exception as e:  # keep cleaning up
                print(f"cleanup: {e}")

    def dump_logs(self):
        for name in sorted(os.listdir(self.logs)):
            with open(os.path.join(self.logs, name), errors="replace") as f:
                text = f.read()[-4000:]
            if text.strip():
                print(f"----- {name} (end) -----\n{text}")

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)
