#!/usr/bin/env python3
"""Start-up, memory and idle CPU of the desktop program beside a bare WebKitGTK window.

See README.md in this folder for what each figure means. In short, every run is one start of one
binary on an X display and a D-Bus session bus of its own, with fresh HOME and XDG folders:

  start   exec -> the first reply of the bridge to the page's own first call (startup_probe)
  RSS/PSS summed over the process and all its descendants (WebKitWebProcess, WebKitNetworkProcess)
          from /proc/<pid>/smaps_rollup, SETTLE seconds after that reply
  CPU     utime+stime ticks of the same processes over CPU_SECS seconds, right after the memory
          sample (window shown, page settled)
  --timeline  where the time goes between exec and the first reply, in the main process and in the
          page (the benchmark build's marks, TAMROK_VOSTREL_TEST_TIMELINE), for every variant

Variants, alternated round by round: the program; the bare window with WebKit's defaults; the
bare window with the rendering variables the program sets for itself (read from the environment
of the program's web process in a warm-up run). With --main-page, the program is also measured on
its main page: each such run first signs in through WebKitWebDriver against the fake vendor (in
the run's own folders), then starts the program plainly, which opens on the stored session. With
--jit, the program with JSC_useJIT=1 runs beside the program: launch -> the sign-in screen usable,
and, started through the driver on a stored session, each view switch of the main page.
"""
import argparse
import json
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUS_CONF = os.path.join(ROOT, "tests", "support", "session-bus.conf")
MATCH = "] bridge: "  # the program's Debug line for an answered call; the bare window writes the same
CLK_TCK = os.sysconf("SC_CLK_TCK")
TIMELINE_ENV = "TAMROK_VOSTREL_TEST_TIMELINE"
PAGE_READ_S = 3.5  # the page's entries are read 3 s after its last new command (page_timeline.hpp)

sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import harness  # noqa: E402  (the end-to-end tests' world: processes, folders, sign-in through the driver)
from private_display import Display  # noqa: E402
from frames import FrameCounter  # noqa: E402
from e2e_test import GRACE, sign_in  # noqa: E402


# --- processes -----------------------------------------------------------------------------------

def tree(pid):
    """The process and all its descendants that are alive now."""
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        try:
            for task in os.listdir(f"/proc/{p}/task"):
                with open(f"/proc/{p}/task/{task}/children") as f:
                    todo.extend(int(c) for c in f.read().split())
        except OSError:
            pass
    return out


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def memory_kib(pids):
    """Summed Rss and Pss (KiB) of the processes, with each one's share."""
    rss = pss = 0
    parts = []
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                fields = {line.split(":")[0]: int(line.split()[1]) for line in f if line.split(":")[0] in ("Rss", "Pss")}
        except (OSError, ValueError, IndexError):
            continue
        rss += fields.get("Rss", 0)
        pss += fields.get("Pss", 0)
        parts.append({"pid": p, "name": comm(p), "rss_kib": fields.get("Rss", 0), "pss_kib": fields.get("Pss", 0)})
    return rss, pss, parts


def mappings_kib(pid):
    """Rss (KiB) of one process by mapping: the file's name, or [heap], [stack], [anon] and so on."""
    out = {}
    try:
        with open(f"/proc/{pid}/smaps") as f:
            name = "?"
            for line in f:
                first = line.split(None, 1)[0]
                if "-" in first and not first.endswith(":"):
                    parts = line.split(None, 5)
                    name = parts[5].strip() if len(parts) > 5 else "[anon]"
                    if name.startswith("/"):
                        name = os.path.basename(name)
                elif first == "Rss:":
                    out[name] = out.get(name, 0) + int(line.split()[1])
    except (OSError, ValueError, IndexError):
        pass
    return out


def ticks(pids):
    """utime+stime of each process (all its threads), in clock ticks."""
    out = {}
    for p in pids:
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            out[p] = (comm(p), int(fields[11]) + int(fields[12]))
        except (OSError, IndexError, ValueError):
            pass
    return out


def environ(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            items = f.read().split(b"\0")
    except OSError:
        return {}
    return dict(i.decode(errors="replace").split("=", 1) for i in items if b"=" in i)


def stop(proc, grace=10):
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def wait_gone(pids, timeout=15):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        alive = [p for p in pids if os.path.exists(f"/proc/{p}") and not harness._zombie(p)]
        if not alive:
            return
        time.sleep(0.1)
    for p in pids:
        try:
            os.kill(p, signal.SIGKILL)
        except ProcessLookupError:
            pass


# --- timeline ------------------------------------------------------------------------------------

NAV_EVENTS = (("fetchStart", "page: navigation start"), ("responseEnd", "page: document received"),
              ("domInteractive", "page: document parsed"),
              ("domContentLoadedEventEnd", "page: deferred scripts run (DOMContentLoaded end)"),
              ("loadEventEnd", "page: load event end"))


def read_timeline(path, start_ms):
    """The marks of one run as {label: ms after exec}, and the main process's serving time in ms."""
    marks, served_ms, clock, page = {}, 0.0, None, None
    try:
        with open(path) as f:
            lines = f.read().splitlines()
    except OSError:
        return {}, 0.0
    for line in lines:
        head, _, rest = line.partition(" ")
        if head == "clock":
            real, mono = rest.split()
            clock = (float(real), float(mono))
        elif head == "page":
            page = json.loads(rest)
        else:
            try:
                t = float(head) - start_ms
            except ValueError:
                continue
            label = rest
            if rest.startswith("main: served "):
                path_part, _, took = rest[len("main: served "):].partition(" ")
                label = "main: served " + short(path_part)
                served_ms += float(took.rsplit(",", 1)[1].split()[0])
            marks.setdefault(label, t)
    if page and clock:
        def mono(t):  # page time (ms after its timeOrigin, a wall-clock time) on the monotonic clock
            return page["origin"] + t - clock[0] + clock[1] - start_ms
        nav = page.get("nav") or {}
        for key, label in NAV_EVENTS:
            if nav.get(key):
                marks.setdefault(label, mono(nav[key]))
        for r in page.get("resources", []):
            marks.setdefault("page: received " + short(r["name"]), mono(r["end"]))
        for p in page.get("paint", []):
            marks.setdefault("page: " + p["name"], mono(p["t"]))
        for m in page.get("marks", []):
            marks.setdefault(m["name"], mono(m["t"]))
    return marks, served_ms


def short(path):
    """The file's name without its folder and the scheme's host."""
    path = path.split("://", 1)[-1]
    return path.rsplit("/", 1)[-1] or "/"


def mappings_report(runs):
    """Per process kind, the mappings whose Rss (median of the runs) differs most from the bare window's
    with the program's setting (else with WebKit's defaults)."""
    def kind(name):
        return "web" if name.startswith("WebKitWebProces") else "network" if name.startswith("WebKitNetwork") \
            else "main"
    med = {}
    for r in runs:
        for part in r.get("processes", []):
            for m, kib in part.get("mappings", {}).items():
                med.setdefault(r["variant"], {}).setdefault(kind(part["name"]), {}).setdefault(m, []).append(kib)
    bare = "bare, program's setting" if "bare, program's setting" in med else "bare, WebKit defaults"
    for variant in [v for v in med if not v.startswith("bare")]:
        print(f"\nRss by mapping, MiB (median of the runs): {variant} vs {bare}")
        for k in ("main", "web", "network"):
            a = {m: statistics.median(v) for m, v in med[variant].get(k, {}).items()}
            b = {m: statistics.median(v) for m, v in med.get(bare, {}).get(k, {}).items()}
            total = (sum(a.values()) - sum(b.values())) / 1024
            print(f"  {k} process: {sum(a.values()) / 1024:.1f} vs {sum(b.values()) / 1024:.1f} ({total:+.1f})")
            diffs = sorted(set(a) | set(b), key=lambda m: -abs(a.get(m, 0) - b.get(m, 0)))
            for m in diffs[:12]:
                d = (a.get(m, 0) - b.get(m, 0)) / 1024
                if abs(d) >= 0.2:
                    print(f"    {d:+7.1f}  {a.get(m, 0) / 1024:7.1f} vs {b.get(m, 0) / 1024:7.1f}  {m}")


def timeline_report(by, names):
    with_marks = [n for n in names if any(r.get("timeline") for r in by[n])]
    if not with_marks:
        return
    med = {n: {} for n in with_marks}
    for n in with_marks:
        labels = {}
        for r in by[n]:
            for label, t in r.get("timeline", {}).items():
                labels.setdefault(label, []).append(t)
        med[n] = {label: statistics.median(v) for label, v in labels.items()}
    order = sorted({label for n in with_marks for label in med[n]},
                   key=lambda label: min(med[n].get(label, 1e12) for n in with_marks))
    w = max(len(label) for label in order) + 2
    print("\ntimeline: ms after exec, median of the runs (step: ms since the row above, same column)")
    print(f"{'':{w}}" + "".join(f"{n:>28}" for n in with_marks))
    last = {n: 0.0 for n in with_marks}
    for label in order:
        cells = []
        for n in with_marks:
            t = med[n].get(label)
            if t is None:
                cells.append(f"{'':>28}")
            else:
                cells.append(f"{t:>15.1f} (+{t - last[n]:6.1f})    ")
                last[n] = t
        print(f"{label:{w}}" + "".join(cells))
    for n in with_marks:
        served = [r["served_ms"] for r in by[n] if "served_ms" in r]
        if served:
            print(f"  {n}: serving the scheme's files (look-up, decompression) took {summary(served, '{:.2f}')} ms "
                  "in all on the main thread")


MAIN_MARKS = ("ui: main first frame", "ui: main reply get_status", "ui: main reply get_alerts",
              "ui: main reply get_metrics", "ui: main reply get_auth_state")


def main_page_report(runs):
    """The main page's pieces, round by round: ms from its mount to its first frame and to each first reply."""
    rows = [r for r in runs if r["variant"] == "program, main page"]
    if not rows:
        return
    heads = [m[len("ui: main "):] for m in MAIN_MARKS]
    print("\nmain page, ms after its mount ('ui: main mounted'), round by round:")
    print(f"{'round':>8}" + "".join(f"{h:>28}" for h in heads))
    spans = {m: [] for m in MAIN_MARKS}
    for r in rows:
        t = r.get("timeline", {})
        mount = t.get("ui: main mounted")
        cells = []
        for m in MAIN_MARKS:
            if mount is None or m not in t:
                cells.append(f"{'-':>28}")
            else:
                spans[m].append(t[m] - mount)
                cells.append(f"{t[m] - mount:>28.1f}")
        print(f"{r['round'] + 1:>8}" + "".join(cells))
    print(f"{'median':>8}" + "".join(f"{summary(spans[m], '{:.1f}'):>28}" for m in MAIN_MARKS))


# --- one run -------------------------------------------------------------------------------------

class Session:
    """Fresh folders, an X display and a D-Bus session bus of their own."""

    def __init__(self, root=None, env=None):
        self.owned_root = root is None
        self.root = root or tempfile.mkdtemp(prefix="kv-bench-")
        self.procs = []
        self.display = None
        if env is None:
            env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_", "WEBKIT_", "JSC_"))}
            for k in ("DISPLAY", "WAYLAND_DISPLAY", "BROWSER", "TAMROK_VOSTREL_TEST_PROBE"):
                env.pop(k, None)
            env.update(HOME=os.path.join(self.root, "home"), GDK_BACKEND="x11", NO_AT_BRIDGE="1", LANG="C.UTF-8",
                       TZ="UTC", GTK_A11Y="none")
            for key, name in (("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"), ("XDG_STATE_HOME", "state"),
                              ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "runtime")):
                env[key] = os.path.join(self.root, name)
            for d in ("home", "data", "config", "state", "cache", "runtime"):
                os.makedirs(os.path.join(self.root, d), mode=0o700, exist_ok=True)
            self.env = env
            self._display()
        else:
            self.env = dict(env)
        self._bus()

    def _display(self):
        self.display = Display(size="1400x900x24", log_path=os.path.join(self.root, "xvfb.log"))
        self.env["DISPLAY"] = self.display.name

    def _bus(self):
        bus = subprocess.Popen(["dbus-daemon", f"--config-file={BUS_CONF}", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env, start_new_session=True)
        self.procs.append(bus)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def close(self):
        for p in reversed(self.procs):
            stop(p)
        if self.display is not None:
            self.display.stop()
        if self.owned_root:
            shutil.rmtree(self.root, ignore_errors=True)


def read_line(stream, deadline):
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        ready, _, _ = select.select([stream], [], [], left)
        if ready:
            return stream.readline().decode().strip()


def start_and_measure(opts, session, kind, binary, extra_env, settle, cpu_secs, log_file, wait_for=None,
                      timeline=False):
    """Starts the binary under startup_probe; returns the figures of the run."""
    env = dict(session.env)
    env.update(extra_env)
    timeline_file = os.path.join(session.root, f"{kind}.timeline")
    if timeline:
        env[TIMELINE_ENV] = timeline_file
        settle = max(settle, PAGE_READ_S)
    argv = [binary] if kind == "program" else [binary, log_file]
    probe = subprocess.Popen([opts.probe, "--watch", log_file, "--match", MATCH, "--out",
                              os.path.join(session.root, f"{kind}.out"), "--"] + argv,
                             stdout=subprocess.PIPE, env=env, start_new_session=True)
    result = {"kind": kind}
    pid = None
    try:
        first = read_line(probe.stdout, time.monotonic() + 10)
        if not first or not first.startswith("pid "):
            raise RuntimeError(f"startup_probe: {first!r}")
        pid = int(first.split()[1])
        start_clock = float(first.split()[3])
        line = read_line(probe.stdout, time.monotonic() + opts.timeout)
        if not line or not line.startswith("reply_ms "):
            raise RuntimeError(f"no bridge reply within {opts.timeout} s ({line!r})")
        replied = time.monotonic()
        result["start_ms"] = float(line.split()[1])
        if wait_for is not None:
            wait_for(log_file, replied + opts.timeout)
        time.sleep(max(0.0, replied + settle - time.monotonic()))
        if timeline:
            deadline = time.monotonic() + 10  # the page's entries: 3 s after its last new command
            while time.monotonic() < deadline:
                with open(timeline_file) as f:
                    if any(line.startswith("page ") for line in f):
                        break
                time.sleep(0.2)
            result["timeline"], result["served_ms"] = read_timeline(timeline_file, start_clock)
        pids = tree(pid)
        result["rss_kib"], result["pss_kib"], result["processes"] = memory_kib(pids)
        if opts.mappings:
            for part in result["processes"]:
                part["mappings"] = mappings_kib(part["pid"])
        result["web_env"] = {}
        for p in pids:
            if comm(p).startswith("WebKitWebProces"):
                result["web_env"] = environ(p)
        if cpu_secs:
            counter = FrameCounter(env["DISPLAY"], pid).start()
            before = ticks(tree(pid))
            time.sleep(cpu_secs)
            after = ticks(tree(pid))
            result["frames"] = counter.stop()
            spent = {p: t - before.get(p, (n, 0))[1] for p, (n, t) in after.items()}
            result["cpu_ticks"] = sum(spent.values())
            result["cpu_secs"] = cpu_secs
            result["cpu_by_process"] = {f"{after[p][0]}[{p}]": v for p, v in spent.items()}
            gone = set(before) - set(after)
            if gone:
                result["cpu_note"] = f"{len(gone)} processes ended during the window"
        return result
    finally:
        pids = tree(pid) if pid else []
        if pid:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        try:
            probe.wait(timeout=15)
        except subprocess.TimeoutExpired:
            if pid:
                os.kill(pid, signal.SIGKILL)
            probe.wait()
        wait_gone(pids)


def run(opts, variant, settle, cpu_secs):
    kind, binary, extra = variant["kind"], variant["binary"], variant["env"]
    session = Session()
    try:
        state = session.env["XDG_STATE_HOME"]
        log_file = (os.path.join(state, "tamrok-vostrel", "tamrok-vostrel.log") if kind == "program"
                    else os.path.join(state, "bare-webkit-window", "bare.log"))
        r = start_and_measure(opts, session, kind, binary, extra, settle, cpu_secs, log_file,
                              timeline=opts.timeline or variant.get("timeline", False))
    finally:
        session.close()
    r["variant"] = variant["name"]
    r["load"] = os.getloadavg()[0]
    return r


class SignedIn:
    """Fresh folders, a display, a bus and the fake vendor, where the program has signed in once through
    the driver and ended: its next start opens on the stored session. `env` is added to the program's
    environment (and the driver's, which passes it on)."""

    def __init__(self, opts, env):
        ns = argparse.Namespace(program=opts.program, vendor=opts.vendor, vendor_url=opts.vendor_url,
                                ca_file=opts.ca_file, driver=opts.driver,
                                screens=os.path.join(opts.build, "bench-screens"))
        self.world = harness.World(ns, "bench")
        self.bus = None
        try:
            for k in [k for k in self.world.env if k.startswith(("WEBKIT_", "JSC_"))]:
                del self.world.env[k]
            self.world.env.update(env)
            self.bus = Session(root=self.world.root, env=self.world.env)
            self.world.env.update(DBUS_SESSION_BUS_ADDRESS=self.bus.env["DBUS_SESSION_BUS_ADDRESS"])
            self.world.start_vendor(["user %s %s %s" % GRACE])
            p = self.world.start_program()
            sign_in(p, *GRACE[:2])
            self.world.end_program()
            self.log_file = os.path.join(self.world.env["XDG_STATE_HOME"], "tamrok-vostrel", "tamrok-vostrel.log")
            os.replace(self.log_file, self.log_file + ".sign-in")
        except BaseException:
            self.close()
            raise

    def close(self):
        if self.bus is not None:
            self.bus.close()
        self.world.close()
        self.world.remove()


def run_main_page(opts, settle, cpu_secs):
    """Signs in once through the driver in fresh folders, then measures a plain start on the stored session
    (with its start-up timeline: the main page's own marks)."""
    signed_in = SignedIn(opts, {})
    try:
        def main_page_polled(path, deadline):  # the main page's first get_status has been answered
            while time.monotonic() < deadline:
                with open(path, errors="replace") as f:
                    if "bridge: get_status answered" in f.read():
                        return
                time.sleep(0.2)
            raise RuntimeError("the program did not open on the main page")
        r = start_and_measure(opts, signed_in.bus, "program", opts.program, {"TAMROK_VOSTREL_TEST_LOG_LEVEL": "debug"},
                              settle, cpu_secs, signed_in.log_file, wait_for=main_page_polled, timeline=True)
    finally:
        signed_in.close()
    r["variant"] = "program, main page"
    r["load"] = os.getloadavg()[0]
    return r


VIEWS = ("domains", "alerts", "account", "overview")  # each from the one before; the page opens on the overview

# Armed before each click: a capture listener takes performance.now() as the click reaches the page,
# then every frame's callback looks for the new view; the callback of the frame after the first one
# that has it takes the end, the first moment that frame is on screen (as the interface's own marks
# of a first frame do).
ARM_SWITCH = """
const view = arguments[0];
window.__kvSwitch = {view};
if (!window.__kvSwitchListener) {
  window.__kvSwitchListener = true;
  document.addEventListener('click', () => {
    const s = window.__kvSwitch;
    if (!s || s.t0 !== undefined) return;
    s.t0 = performance.now();
    const frame = () => {
      if (document.querySelector(`[data-testid="view-${s.view}"]`)) requestAnimationFrame(() => { s.t1 = performance.now(); });
      else requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  }, true);
}
"""
SWITCH_DONE = """
const until = Date.now() + 10000;
(function tick() {
  const s = window.__kvSwitch;
  if (s && s.t1 !== undefined) done(s.t1 - s.t0);
  else if (Date.now() > until) done(null);
  else setTimeout(tick, 20);
})();
"""


def run_view_switches(opts, variant):
    """The program on its main page, started by the driver on a stored session: each view of the main page
    opened by a click on its navigation button, `--switch-cycles` times round; ms from the click to the
    new view painted, measured in the page."""
    signed_in = SignedIn(opts, variant["env"])
    try:
        world = signed_in.world
        p = world.start_program()
        p.wait("return document.querySelector('[data-testid=view-overview]') !== null && "
               "getComputedStyle(document.querySelector('[data-testid=main-page]')).display !== 'none';",
               what="the main page's overview shown")
        p.wait_settled()
        time.sleep(1.0)
        web_env = {}
        for pid in world._program_pids():
            for child in tree(pid):
                if comm(child).startswith("WebKitWebProces"):
                    web_env = environ(child)
        switches = []
        for _ in range(opts.switch_cycles):
            for view in VIEWS:
                p.js(ARM_SWITCH, view)
                p.find(f"#nav-{view}").click()
                ms = p.js_async(SWITCH_DONE)
                if ms is None:
                    raise RuntimeError(f"no painted frame of the {view} view within 10 s of its click")
                switches.append({"view": view, "ms": ms})
                p.wait_settled()
                time.sleep(0.3)
        world.end_program()
    finally:
        signed_in.close()
    return {"variant": variant["name"] + ", view switch", "of": variant["name"], "switches": switches,
            "jsc_use_jit": web_env.get("JSC_useJIT", "(unset)"), "load": os.getloadavg()[0]}


# --- report --------------------------------------------------------------------------------------

def summary(values, fmt="{:.0f}"):
    if not values:
        return "-"
    return (fmt + " (" + fmt + "–" + fmt + ") n={}").format(statistics.median(values), min(values), max(values),
                                                           len(values))


def report(runs, setting, opts):
    names = []
    for r in runs:
        if r["variant"] not in names:
            names.append(r["variant"])
    by = {n: [r for r in runs if r["variant"] == n] for n in names}

    def col(name, key, scale=1.0):
        return [r[key] * scale for r in by.get(name, []) if key in r]

    print(f"\nprogram's rendering setting: {setting or '(none: WebKit defaults)'}")
    loads = [r["load"] for r in runs if "load" in r]
    print(f"load average (1 min) at the end of the runs: {summary(loads, '{:.1f}')}")
    print("median (min–max) n\n")
    w = max(len(n) for n in names) + 2
    print(f"{'':{w}}{'start ms':>28}{'RSS MiB':>28}{'PSS MiB':>28}{'CPU % of a core':>28}")
    for n in names:
        cpu = [100.0 * r["cpu_ticks"] / CLK_TCK / r["cpu_secs"] for r in by[n] if "cpu_ticks" in r]
        print(f"{n:{w}}{summary(col(n, 'start_ms')):>28}{summary(col(n, 'rss_kib', 1 / 1024), '{:.1f}'):>28}"
              f"{summary(col(n, 'pss_kib', 1 / 1024), '{:.1f}'):>28}{summary(cpu, '{:.2f}'):>28}")
    ticks_rows = [(n, [r["cpu_ticks"] for r in by[n] if "cpu_ticks" in r]) for n in names]
    if any(t for _, t in ticks_rows):
        print(f"\nCPU ticks ({CLK_TCK} per second) over {opts.cpu_secs:.0f} s, all processes of the tree:")
        for n, t in ticks_rows:
            if t:
                print(f"  {n:{w}}{summary(t)}")
    frame_rows = [(n, [len(r["frames"]) / r["cpu_secs"] for r in by[n] if "frames" in r]) for n in names]
    if any(f for _, f in frame_rows):
        print(f"\nFrames drawn into the window a second, over the same {opts.cpu_secs:.0f} s:")
        for n, f in frame_rows:
            if f:
                print(f"  {n:{w}}{summary(f, '{:.2f}')}")

    def pairs(a, b, key, op):
        ra = [r for r in by.get(a, [])]
        rb = [r for r in by.get(b, [])]
        return [op(x[key], y[key]) for x, y in zip(ra, rb) if key in x and key in y]

    print()
    programs = ["program"] + [n for n in names if n.startswith("program of ")]
    for other in programs[1:]:
        pm, om = col("program", "start_ms"), col(other, "start_ms")
        if pm and om:
            print(f"program vs {other}: start ratio (medians) {statistics.median(pm) / statistics.median(om):.2f}; "
                  f"per round {summary(pairs('program', other, 'start_ms', lambda x, y: x / y), '{:.2f}')}")
    for bare in [n for n in names if n.startswith("bare")]:
        for prog in programs:
            pm, bm = col(prog, "start_ms"), col(bare, "start_ms")
            if not pm or not bm:
                continue
            ratio = statistics.median(pm) / statistics.median(bm)
            per_round = pairs(prog, bare, "start_ms", lambda x, y: x / y)
            drss = (statistics.median(col(prog, "rss_kib")) - statistics.median(col(bare, "rss_kib"))) / 1024
            dpss = (statistics.median(col(prog, "pss_kib")) - statistics.median(col(bare, "pss_kib"))) / 1024
            print(f"{prog} vs {bare}:")
            print(f"  start ratio (medians) {ratio:.2f}; per round {summary(per_round, '{:.2f}')}   "
                  f"target <= 1.3, goal 1.1")
            print(f"  memory over bare (medians): RSS {drss:+.1f} MiB, PSS {dpss:+.1f} MiB; per round RSS "
                  f"{summary(pairs(prog, bare, 'rss_kib', lambda x, y: (x - y) / 1024), '{:+.1f}')}   "
                  f"target <= +80 MiB, goal +32")
            for p in (prog, "program, main page") if prog == "program" else (prog,):
                pc, bc = [r["cpu_ticks"] for r in by.get(p, []) if "cpu_ticks" in r], col(bare, "cpu_ticks")
                if pc and bc:
                    print(f"  CPU ticks {p}: {statistics.median(pc):.0f} vs {statistics.median(bc):.0f}   "
                          f"target <= the bare window's")


JIT = {"JSC_useJIT": "1"}
SIGN_IN_READY = "ui: sign-in ready"


def scripts_report(runs, switch_runs):
    """The program with its own settings beside the program with JavaScriptCore's JIT compilers on."""
    a, b = "program", "program, JSC_useJIT=1"

    def ready(name):
        return [r["timeline"][SIGN_IN_READY] for r in runs if r["variant"] == name and SIGN_IN_READY in
                r.get("timeline", {})]

    def switches(name, view=None):
        return [s["ms"] for r in switch_runs if r["of"] == name for s in r["switches"] if view in (None, s["view"])]

    def per_round(among, key, figure):  # the ratio a / b of each round's figure
        ra = {r["round"]: figure(r) for r in among if r[key] == a}
        rb = {r["round"]: figure(r) for r in among if r[key] == b}
        return [ra[i] / rb[i] for i in ra if i in rb and ra[i] and rb[i]]

    def jit_seen(name):
        seen = {r["web_env"].get("JSC_useJIT", "(unset)") for r in runs if r["variant"] == name and "web_env" in r}
        seen |= {r["jsc_use_jit"] for r in switch_runs if r["of"] == name}
        return ", ".join(sorted(seen))

    loads = [r["load"] for r in runs + switch_runs if r.get("of", r["variant"]) in (a, b)]
    print(f"\nscripts: {a} (JSC_useJIT in its web process: {jit_seen(a)}) vs {b} (seen: {jit_seen(b)}), "
          f"alternated round by round; load average (1 min) {summary(loads, '{:.1f}')}")
    w = 44
    print(f"{'ms, median (min–max) n':{w}}{a:>28}{b:>28}{'ratio of medians':>20}{'per round':>26}")
    rows = [("launch -> sign-in screen usable", ready(a), ready(b),
             per_round(runs, "variant", lambda r: r.get("timeline", {}).get(SIGN_IN_READY))),
            ("view switch, click -> painted, every view", switches(a), switches(b),
             per_round(switch_runs, "of", lambda r: statistics.median([s["ms"] for s in r["switches"]])))]
    for view in VIEWS:
        rows.append((f"  to {view}", switches(a, view), switches(b, view), []))
    verdicts = []
    for label, va, vb, rounds in rows:
        ratio = statistics.median(va) / statistics.median(vb) if va and vb else None
        print(f"{label:{w}}{summary(va, '{:.1f}'):>28}{summary(vb, '{:.1f}'):>28}"
              f"{'-' if ratio is None else f'{ratio:.3f}':>20}{summary(rounds, '{:.2f}') if rounds else '':>26}")
        if rounds:
            verdicts.append((label, ratio))
    for label, ratio in verdicts:
        within = ratio is not None and ratio <= 1.05
        print(f"  {label.strip()}: {a} {'within' if within else 'NOT within'} 5 % of {b}'s median"
              + ("" if ratio is None else f" ({(ratio - 1) * 100:+.1f} %)"))
    rss_a = [r["rss_kib"] / 1024 for r in runs if r["variant"] == a]
    rss_b = [r["rss_kib"] / 1024 for r in runs if r["variant"] == b]
    if rss_a and rss_b:
        print(f"  RSS on the sign-in screen: {summary(rss_a, '{:.1f}')} vs {summary(rss_b, '{:.1f}')} MiB "
              f"({statistics.median(rss_a) - statistics.median(rss_b):+.1f} MiB)")


def with_retries(measure, attempts=3):
    """A run that goes through the driver, started afresh when the driver's session never begins (seen
    under load: the program starts, its automation session does not)."""
    for attempt in range(1, attempts + 1):
        try:
            return measure()
        except (OSError, harness.WaitTimeout, RuntimeError) as e:
            if attempt == attempts:
                raise
            print(f"  run failed ({e}); once more in fresh folders", flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"), help="build folder (tests on)")
    ap.add_argument("--rounds", type=int, default=7, help="rounds; each runs every variant once (default 7)")
    ap.add_argument("--settle", type=float, default=25.0, help="seconds after the reply for the memory sample")
    ap.add_argument("--cpu", type=int, default=0, metavar="K", help="also measure CPU in the first K rounds")
    ap.add_argument("--cpu-secs", type=float, default=60.0)
    ap.add_argument("--main-page", action="store_true",
                    help="in every round, the program on its main page too (its CPU in the CPU rounds)")
    ap.add_argument("--jit", action="store_true",
                    help="in every round, the program with JSC_useJIT=1 too: its sign-in screen and its view switches "
                         "beside the program's own")
    ap.add_argument("--switch-cycles", type=int, default=2, metavar="N",
                    help="with --jit, times round the main page's views in each run (default 2)")
    ap.add_argument("--setting", action="append", metavar="NAME=VALUE",
                    help="the program's rendering variables for the bare window, instead of reading them")
    ap.add_argument("--json", help="write every run's raw figures to this file")
    ap.add_argument("--mappings", action="store_true",
                    help="Rss of each process by mapping, the program's largest differences to the bare window")
    ap.add_argument("--timeline", action="store_true",
                    help="where the time goes, exec to the first reply, in the main process and the page")
    ap.add_argument("--compare", action="append", metavar="BUILD", default=[],
                    help="also run the program of another build (repeatable), alternated with the others")
    ap.add_argument("--timeout", type=float, default=90.0)
    ap.add_argument("--in-netns", action="store_true", help=argparse.SUPPRESS)
    opts = ap.parse_args()
    b = opts.build
    opts.program = os.path.join(b, "bin", "tamrok-vostrel")
    opts.bare = os.path.join(b, "bench", "startup", "bare_webkit_window")
    opts.probe = os.path.join(b, "bench", "startup", "startup_probe")
    opts.vendor = os.path.join(b, "tests", "support", "fake-vendor")
    opts.driver = shutil.which("WebKitWebDriver") or "WebKitWebDriver"
    signs_in = opts.main_page or opts.jit
    opts.compared = [os.path.join(c, "bin", "tamrok-vostrel") for c in opts.compare]
    for exe in (opts.program, opts.bare, opts.probe, *opts.compared) + ((opts.vendor,) if signs_in else ()):
        if not os.access(exe, os.X_OK):
            sys.exit(f"build {exe} first (cmake --build {b} --target tamrok-vostrel bare_webkit_window "
                     "startup_probe fake-vendor)")
    if signs_in:
        cache = open(os.path.join(b, "CMakeCache.txt")).read()
        values = dict(line.split("=", 1) for line in cache.splitlines() if "=" in line and not line.startswith("//"))
        opts.vendor_url = values.get("KV_ACCOUNT_SERVICE_URL:STRING", "")
        opts.ca_file = values.get("KV_EXTRA_CA_FILE:STRING", values.get("KV_EXTRA_CA_FILE:FILEPATH", ""))
        if not opts.vendor_url.startswith("https://127.0.0.1:"):
            sys.exit("--main-page and --jit need a build whose vendor settings point at the loopback interface")
        if not opts.in_netns:  # the fake vendor's fixed port, in a network namespace of our own
            os.execvp("unshare", ["unshare", "-n", sys.executable, os.path.abspath(__file__)] + sys.argv[1:] +
                      ["--in-netns"])
        harness.bring_loopback_up()

    program = {"name": "program", "kind": "program", "binary": opts.program,
               "env": {"TAMROK_VOSTREL_TEST_LOG_LEVEL": "debug"}, "timeline": opts.jit}
    program_jit = dict(program, name="program, JSC_useJIT=1", env=dict(program["env"], **JIT))
    bare_default = {"name": "bare, WebKit defaults", "kind": "bare", "binary": opts.bare, "env": {}}

    # Warm-up (not counted): fills the page cache, and shows which variables the program sets
    # for its web process (those that the bare window's web process does not get as well).
    print("warm-up ...", flush=True)
    wp = run(opts, program, 3, 0)
    wb = run(opts, bare_default, 3, 0)
    setting = {k: v for k, v in wp["web_env"].items() if wb["web_env"].get(k) != v and k.startswith(("WEBKIT_", "GSK_",
               "GDK_", "LIBGL_", "GALLIUM_", "MESA_", "JSC_"))}
    if opts.setting:
        setting = dict(item.split("=", 1) for item in opts.setting)
    compared = [dict(program, name=f"program of {build}", binary=exe) for build, exe in zip(opts.compare, opts.compared)]
    variants = [program] + compared + ([program_jit] if opts.jit else []) + [bare_default]
    if setting:
        variants.append({"name": "bare, program's setting", "kind": "bare", "binary": opts.bare, "env": setting})
    setting_text = " ".join(f"{k}={v}" for k, v in sorted(setting.items()))

    runs, switch_runs = [], []
    for i in range(opts.rounds):
        order = variants if i % 2 == 0 else list(reversed(variants))
        cpu = opts.cpu_secs if i < opts.cpu else 0
        for v in order:
            r = run(opts, v, opts.settle, cpu)
            r["round"] = i
            runs.append(r)
            extra = f", CPU {r['cpu_ticks']} ticks" if "cpu_ticks" in r else ""
            print(f"round {i + 1}/{opts.rounds} {v['name']}: start {r['start_ms']:.0f} ms, RSS "
                  f"{r['rss_kib'] / 1024:.1f} MiB, PSS {r['pss_kib'] / 1024:.1f} MiB{extra}", flush=True)
        if opts.main_page:
            r = with_retries(lambda: run_main_page(opts, opts.settle, cpu))
            r["round"] = i
            runs.append(r)
            extra = f", CPU {r['cpu_ticks']} ticks, {len(r['frames'])} frames" if "cpu_ticks" in r else ""
            print(f"round {i + 1}/{opts.rounds} program, main page: start {r['start_ms']:.0f} ms, RSS "
                  f"{r['rss_kib'] / 1024:.1f} MiB{extra}", flush=True)
        if opts.jit:
            for v in ([program, program_jit] if i % 2 == 0 else [program_jit, program]):
                r = with_retries(lambda: run_view_switches(opts, v))
                r["round"] = i
                switch_runs.append(r)
                print(f"round {i + 1}/{opts.rounds} {r['variant']}: " +
                      ", ".join(f"{s['view']} {s['ms']:.1f}" for s in r["switches"]) + " ms", flush=True)

    report(runs, setting_text, opts)
    if opts.jit:
        scripts_report(runs, switch_runs)
    if opts.main_page:
        main_page_report(runs)
    if opts.mappings:
        mappings_report(runs)
    if opts.timeline:
        names = []
        for r in runs:
            if r["variant"] not in names:
                names.append(r["variant"])
        timeline_report({n: [r for r in runs if r["variant"] == n] for n in names}, names)
    if opts.json:
        for r in runs:
            r.pop("web_env", None)
        with open(opts.json, "w") as f:
            json.dump({"setting": setting_text, "runs": runs, "view_switches": switch_runs}, f, indent=1)


if __name__ == "__main__":
    main()
