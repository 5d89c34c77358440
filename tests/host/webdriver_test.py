#!/usr/bin/env python3
"""The program driven by WebKitWebDriver, the way the interface's end-to-end tests drive it:
a session starts the real program with --automation, the page is the app's own, a command goes
through the page's bridge, and ending the session ends the program.

   webdriver_test.py PROGRAM   (run under Xvfb and a D-Bus session bus; WebKitWebDriver on PATH)
"""
import json
import os
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def call(base, method, path, body=None):
    data = json.dumps(body).encode() if body is not None else None
    r = urllib.request.Request(base + path, data=data, method=method, headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(r, timeout=90) as resp:
            return json.load(resp)
    except urllib.error.HTTPError as e:
        return json.load(e)


def program_running(driver_pid):
    # Only the program this driver started: other sessions may run on the same machine.
    return subprocess.run(["pgrep", "-P", str(driver_pid), "-x", "tamrok-vostrel"],
                          capture_output=True).returncode == 0


def main():
    program = sys.argv[1]
    port = free_port()
    driver = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    base = f"http://127.0.0.1:{port}"
    try:
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.1)
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": program, "args": ["--automation"]}}}}
        session = call(base, "POST", "/session", caps)["value"]
        assert "sessionId" in session, session
        sid = session["sessionId"]
        assert session["capabilities"]["browserName"] == "Tamrok Vostrel", session

        url = call(base, "GET", f"/session/{sid}/url")["value"]
        assert url.startswith("tamrok://app/"), url

        script = ("const done = arguments[arguments.length - 1];"
                  "window.webkit.messageHandlers.kavranel.postMessage({cmd: 'get_status', args: {}})"
                  ".then(done, (e) => done('rejected: ' + e));")
        raw = call(base, "POST", f"/session/{sid}/execute/async", {"script": script, "args": []})["value"]
        reply = json.loads(raw)
        assert reply["ok"] is True, reply
        assert reply["value"]["total_modules"] == 265 and len(reply["value"]["domains"]) == 38, reply

        # A host operation the window may call, and one it may not.
        script_op = ("const done = arguments[arguments.length - 1];"
                     "window.webkit.messageHandlers.kavranel.postMessage({cmd: arguments[0], args: {}}).then(done);")
        title = json.loads(call(base, "POST", f"/session/{sid}/execute/async",
                                {"script": script_op, "args": ["window|title"]})["value"])
        assert title == {"ok": True, "value": "Tamrok Vostrel"}, title
        refused = json.loads(call(base, "POST", f"/session/{sid}/execute/async",
                                  {"script": script_op, "args": ["window|close"]})["value"])
        assert refused["ok"] is False and "window|close" in refused["error"], refused

        assert program_running(driver.pid), "the program is not the driver's child"
        call(base, "DELETE", f"/session/{sid}")
        for _ in range(100):
            if not program_running(driver.pid):
                break
            time.sleep(0.1)
        assert not program_running(driver.pid), "the program still runs after the session ended"
        print("ok: WebDriver session, bridge reply, permission set, session end")
    finally:
        driver.terminate()
        driver.wait(timeout=10)


if __name__ == "__main__":
    main()
