#!/usr/bin/env python3
"""The program's notification-area icons under a real StatusNotifier host (Debian's
status-notifier-watcher and gtk-sni-tray-standalone), on a virtual display and a D-Bus session:
both icons are made before the event loop runs, the manifest's own first (read from the start-up
timeline), so that closing the window as soon as it is mapped hides it; two icons register; the
manifest's own shows its 32 x 32 image with the product name as title, has no menu items and
does nothing when activated; the set-up hook's shows the 16 x 16 window icon with the tooltip as
title and the menu "Show Tamrok Vostrel" / "Quit"; with the tray shown, closing the window hides
it, "Show Tamrok Vostrel" brings it back and "Quit" ends with 0. A set-up hook whose icon cannot
be made stops the program before the loop runs, with exit code 101 and its message.

   tray_test.py PROGRAM CLOSE_WINDOW OUT_DIR   (run under Xvfb and a D-Bus session bus)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio, GLib  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(dest, path, iface, method, args=None, reply=None):
    return bus.call_sync(dest, path, iface, method, args, GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 30000, None)


def prop(dest, path, iface, name):
    return call(dest, path, "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", (iface, name)), "(v)").unpack()[0]


def wait_for(what, check, seconds=120, step=0.2, until=bool):
    end = time.monotonic() + seconds
    last = None
    while time.monotonic() < end:
        try:
            value = check()
            if until(value):
                return value
        except GLib.Error as e:
            value = e.message
        last = value
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {what} (last seen: {last!r})")


def window_state():
    out = subprocess.run(["xwininfo", "-name", "Tamrok Vostrel"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "Map State:" in line:
            return line.split(":", 1)[1].strip()
    return ""


def timeline_marks(path):
    """The start-up timeline's mark names, in the order written."""
    with open(path) as f:
        return [line.rstrip("\n").split(" ", 1)[1] for line in f if " " in line]


def order_of(marks, names):
    """The positions of each name's first mark; absent names are left out."""
    return {name: marks.index(name) for name in names if name in marks}


MANIFEST_ICON, HOOK_ICON, LOOP = ("main: manifest's tray icon made", "main: set-up hook's tray icon made",
                                  "main: event loop")


def setup_hook_failure(program, home, env):
    """The set-up hook's icon file cannot be written anywhere (a folder holds its name in the
    runtime and cache folders, and no temporary folder can be made): the program stops before its
    event loop with the host's message and exit code 101."""
    for base in (env["XDG_RUNTIME_DIR"], env["XDG_CACHE_HOME"]):
        os.makedirs(f"{base}/tamrok-vostrel/icons/tamrok-vostrel-tray.png")
    with open(f"{home}/not-a-folder", "w"):
        pass
    timeline = f"{home}/failure-timeline"
    run = subprocess.run([program], env=dict(env, TAMROK_VOSTREL_TEST_TIMELINE=timeline, TMPDIR=f"{home}/not-a-folder"),
                         capture_output=True, text=True, timeout=120)
    last = [line for line in run.stderr.splitlines() if line][-1:]
    assert run.returncode == 101, (run.returncode, run.stderr)
    assert last and last[0].startswith(
        "running the application failed: setting up the application failed: cannot write the tray icon: "), last
    got = order_of(timeline_marks(timeline), (MANIFEST_ICON, HOOK_ICON, LOOP))
    assert list(got) == [MANIFEST_ICON], got
    for base in (env["XDG_RUNTIME_DIR"], env["XDG_CACHE_HOME"]):
        shutil.rmtree(f"{base}/tamrok-vostrel")


def sandbox_env(home):
    """The environment of a program started in `home`: its own per-user folders."""
    os.makedirs(f"{home}/runtime", mode=0o700)
    return dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_STATE_HOME=f"{home}/state",
                XDG_CACHE_HOME=f"{home}/cache", XDG_CONFIG_HOME=f"{home}/config", XDG_RUNTIME_DIR=f"{home}/runtime")


def start_tray(helpers, host=True):
    """Starts Debian's StatusNotifier watcher and, with `host`, the host that draws its icons,
    each added to `helpers` once it is on the bus."""
    helpers.append(subprocess.Popen(["status-notifier-watcher"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    wait_for("the watcher", lambda: call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                         "NameHasOwner", GLib.Variant("(s)", (WATCHER,)), "(b)").unpack()[0])
    if host:
        helpers.append(subprocess.Popen(["gtk-sni-tray-standalone"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
        wait_for("the tray host", lambda: prop(WATCHER, "/StatusNotifierWatcher", WATCHER,
                                               "IsStatusNotifierHostRegistered"))


def end(processes):
    """Ends each process still running."""
    for p in processes:
        if p is not None and p.poll() is None:
            p.kill()
            p.wait()


def registered_icons():
    """The program's two icons once both are registered with the watcher: title -> (service,
    path, properties)."""
    items = wait_for("two icons", lambda: prop(WATCHER, "/StatusNotifierWatcher", WATCHER, "RegisteredSNIEntries"),
                     until=lambda v: len(v) >= 2)
    assert len(items) == 2, items
    icons = {}
    for service, path in items:
        props = call(service, path, "org.freedesktop.DBus.Properties", "GetAll", GLib.Variant("(s)", (ITEM,)),
                     "(a{sv})").unpack()[0]
        icons[props["Title"]] = (service, path, props)
    assert set(icons) == {"Tamrok Vostrel", "Tamrok Vostrel \u2014 Active"}, list(icons)
    return icons


def check_icon_images(icons):
    """Each icon shows its image from its file: 32 x 32 for the manifest's, 16 x 16 for the set-up
    hook's, a disc with clear corners."""
    for title, size in (("Tamrok Vostrel", 32), ("Tamrok Vostrel \u2014 Active", 16)):
        _service, _path, props = icons[title]
        assert props["Status"] == "Active", (title, props["Status"])
        image = GdkPixbuf.Pixbuf.new_from_file(os.path.join(props["IconThemePath"], props["IconName"] + ".png"))
        assert (image.get_width(), image.get_height(), image.get_has_alpha()) == (size, size, True), title
        pixels = image.get_pixels()
        corner, centre = pixels[3], pixels[(size // 2) * image.get_rowstride() + (size // 2) * 4 + 3]
        assert corner == 0 and centre == 255, (title, corner, centre)


def choose(icons, label):
    """Chooses the item of the set-up hook's menu with the label."""
    service, _path, props = icons["Tamrok Vostrel \u2014 Active"]
    ids = dict((text, item_id) for item_id, text in menu_items(service, props["Menu"]))
    event = GLib.Variant("(isvu)", (ids[label], "clicked", GLib.Variant("i", 0), 0))
    call(service, props["Menu"], "com.canonical.dbusmenu", "Event", event)


def menu_items(service, path):
    _rev, layout = call(service, path, "com.canonical.dbusmenu", "GetLayout",
                        GLib.Variant("(iias)", (0, -1, ["label"])), "(u(ia{sv}av))").unpack()
    return [(child[0], child[1].get("label", "")) for child in layout[2]]


def main():
    program, close_window, out_dir = sys.argv[1:4]
    os.makedirs(out_dir, exist_ok=True)
    home = tempfile.mkdtemp(prefix="kv-tray-")
    env = sandbox_env(home)
    helpers = []
    app = None
    try:
        start_tray(helpers)
        setup_hook_failure(program, home, env)

        timeline = f"{home}/timeline"
        with open(f"{home}/program.err", "w") as err:
            app = subprocess.Popen([program], env=dict(env, TAMROK_VOSTREL_TEST_TIMELINE=timeline),
                                   stdout=subprocess.DEVNULL, stderr=err)
        # Closed as soon as it is mapped, the window hides: its tray icons exist already.
        wait_for("the window to be mapped", lambda: window_state() == "IsViewable" or app.poll() is not None, 120,
                 step=0.01)
        assert app.poll() is None, f"the program ended before its window was mapped ({app.returncode})"
        assert subprocess.run([close_window, "Tamrok Vostrel"]).returncode == 0
        wait_for("the window to hide", lambda: window_state() == "IsUnMapped" or app.poll() is not None, 60)
        assert app.poll() is None, f"closing the window at once ended the program ({app.returncode})"
        got = order_of(timeline_marks(timeline), (MANIFEST_ICON, HOOK_ICON, LOOP))
        assert list(got) == [MANIFEST_ICON, HOOK_ICON, LOOP], f"start-up order: {got}"

        icons = registered_icons()
        check_icon_images(icons)
        for title, labels in (("Tamrok Vostrel", []), ("Tamrok Vostrel \u2014 Active", ["Show Tamrok Vostrel", "Quit"])):
            service, _path, props = icons[title]
            got = [label for _id, label in menu_items(service, props["Menu"])]
            assert got == labels, (title, got)

        # "Show Tamrok Vostrel" brings the window closed at start back.
        choose(icons, "Show Tamrok Vostrel")
        wait_for("the window to show", lambda: window_state() == "IsViewable", 60)

        # Activating the manifest's icon does nothing: the program runs on, its one window as it was.
        service, path, _props = icons["Tamrok Vostrel"]
        try:
            call(service, path, ITEM, "Activate", GLib.Variant("(ii)", (0, 0)))
        except GLib.Error as e:  # the indicator offers no activation at all
            assert "UnknownMethod" in e.message, e.message
        call(service, path, "org.freedesktop.DBus.Peer", "Ping")
        assert app.poll() is None and window_state() == "IsViewable", window_state()

        # With the tray shown, closing hides the window; the menu shows it again, then quits.
        assert subprocess.run([close_window, "Tamrok Vostrel"]).returncode == 0
        wait_for("the window to hide", lambda: window_state() == "IsUnMapped", 60)
        subprocess.run(["import", "-window", "root", "-crop", "1400x40+0+0", os.path.join(out_dir, "tray.png")])
        assert app.poll() is None, "closing the window ended the program although the tray is shown"
        choose(icons, "Show Tamrok Vostrel")
        wait_for("the window to show again", lambda: window_state() == "IsViewable", 60)
        choose(icons, "Quit")
        assert app.wait(timeout=60) == 0
        print("ok: two tray icons under a StatusNotifier host; menu shows the window and quits with 0")
    except BaseException:
        for name in ("program.err", "timeline"):
            if os.path.exists(f"{home}/{name}"):
                with open(f"{home}/{name}", errors="replace") as f:
                    print(f"--- {name}\n" + "".join(f.readlines()[-40:]), file=sys.stderr)
        raise
    finally:
        end([app] + helpers)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
