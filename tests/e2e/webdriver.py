"""A small W3C WebDriver client for WebKitWebDriver, Python standard library only.

It speaks the JSON wire protocol over HTTP: sessions, elements, clicks, typing, scripts (sync and
async), navigation and screenshots. Waiting is always a poll of a DOM condition with an upper bound.
"""
import base64
import json
import subprocess
import time
import urllib.error
import urllib.request

ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"


class WebDriverError(Exception):
    def __init__(self, status, error, message):
        super().__init__(f"{status} {error}: {message}")
        self.status = status
        self.error = error
        self.message = message


class WaitTimeout(AssertionError):
    pass


# The boxes of what changes on its own: the targets of endless animations (a spinner), and the
# elements the caller names (a clock).
CHANGING_BOXES = """
const boxes = (elements) => elements.map((e) => e.getBoundingClientRect())
  .filter((r) => r.width > 0 && r.height > 0)
  .map((r) => [Math.floor(r.left), Math.floor(r.top), Math.ceil(r.right), Math.ceil(r.bottom)]);
const endless = document.getAnimations()
  .filter((a) => a.playState === 'running' && a.effect.getComputedTiming().iterations === Infinity)
  .map((a) => a.effect.target).filter((t) => t);
return boxes(endless.concat(arguments[0].flatMap((css) => Array.from(document.querySelectorAll(css)))));
"""


def picture_pixels(path, box=None, masked=()):
    """The picture's pixels as RGBA bytes: inside box ([width, height, left, top]) when given,
    with the masked boxes ([left, top, right, bottom]) painted over."""
    command = ["convert", path, "-fill", "black"]
    for left, top, right, bottom in masked:
        command += ["-draw", f"rectangle {left},{top} {right - 1},{bottom - 1}"]
    if box:
        command += ["-crop", "{}x{}+{}+{}".format(*box), "+repage"]
    return subprocess.check_output(command + ["-depth", "8", "rgba:-"])


def request(base, method, path, body=None, timeout=120):
    data = json.dumps(body).encode() if body is not None else None
    req = urllib.request.Request(base + path, data=data, method=method,
                                 headers={"Content-Type": "application/json; charset=utf-8"})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as resp:
            payload = json.load(resp)
    except urllib.error.HTTPError as e:
        try:
            payload = json.load(e)
        except ValueError:
            raise WebDriverError(e.code, "unreadable", str(e)) from None
        value = payload.get("value") or {}
        raise WebDriverError(e.code, value.get("error", "?"), value.get("message", "")) from None
    return payload.get("value")


class Element:
    def __init__(self, session, ref, description):
        self.session = session
        self.ref = ref
        self.description = description

    def _path(self, tail=""):
        return f"/element/{self.ref}{tail}"

    def click(self):
        self.session.call("POST", self._path("/click"), {})

    def clear(self):
        self.session.call("POST", self._path("/clear"), {})

    def type(self, text):
        self.session.call("POST", self._path("/value"), {"text": text})

    @property
    def text(self):
        """The rendered text, as a person reads it (text-transform applied)."""
        return self.session.call("GET", self._path("/text"))

    @property
    def enabled(self):
        return self.session.call("GET", self._path("/enabled"))

    @property
    def displayed(self):
        return self.session.call("GET", self._path("/displayed"))

    def prop(self, name):
        return self.session.call("GET", self._path(f"/property/{name}"))

    def attr(self, name):
        return self.session.call("GET", self._path(f"/attribute/{name}"))

    def __repr__(self):
        return f"<element {self.description}>"


class Session:
    """One WebDriver session: the program started by the driver with the given capabilities."""

    def __init__(self, driver_url, capabilities, on_failure=None, start_timeout=120):
        self.base = driver_url
        value = request(self.base, "POST", "/session", {"capabilities": {"alwaysMatch": capabilities}},
                        timeout=start_timeout)
        self.id = value["sessionId"]
        self.capabilities = value["capabilities"]
        self.on_failure = on_failure
        self.call("POST", "/timeouts", {"script": 30000, "pageLoad": 60000, "implicit": 0})

    def call(self, method, path, body=None):
        return request(self.base, method, f"/session/{self.id}{path}", body)

    def close(self):
        try:
            request(self.base, "DELETE", f"/session/{self.id}", timeout=30)
        except (OSError, WebDriverError):
            pass

    # Navigation and page
    def go(self, url):
        self.call("POST", "/url", {"url": url})

    @property
    def url(self):
        return self.call("GET", "/url")

    def set_window_size(self, width, height):
        return self.call("POST", "/window/rect", {"width": width, "height": height})

    def screenshot(self, path):
        png = base64.b64decode(self.call("GET", "/screenshot"))
        with open(path, "wb") as f:
            f.write(png)
        return path

    def painted(self, path, box=None, before=None, changing=(), timeout=45):
        """A picture of the page as it now is, kept at path; its pixels (as picture_pixels gives
        them). A picture can come before the page's last change is painted, so pictures are taken
        until two in a row agree and, when `before` holds the pixels of the state before the
        change, differ from it. Within `box` when given, else in the whole picture but for what
        changes on its own (endless animations, and the elements matched by `changing`)."""
        deadline = time.monotonic() + timeout
        previous, seen = None, []
        while True:
            masked = [] if box else self.js(CHANGING_BOXES, list(changing))
            self.screenshot(path)
            pixels = picture_pixels(path, box, masked)
            if before is not None and pixels == before:
                seen.append("as before the change")
            elif pixels == previous:
                return pixels
            else:
                seen.append("new" if previous is None else "unlike the one before")
            previous = pixels
            if time.monotonic() > deadline:
                break
        message = (f"waited {timeout} s for a picture of the page as it is ({path}): {len(seen)} pictures, "
                   f"the last ones {', '.join(seen[-6:])}")
        if self.on_failure:
            self.on_failure(self, message)
        raise WaitTimeout(message)

    # Scripts
    def js(self, script, *args):
        return self.call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def js_async(self, script, *args):
        """`script` ends by calling done(value); done is the last argument."""
        body = "const done = arguments[arguments.length - 1];\n" + script
        return self.call("POST", "/execute/async", {"script": body, "args": list(args)})

    def bridge(self, cmd, args=None):
        """One command through the page's bridge, as the page itself calls it; the decoded reply."""
        raw = self.js_async(
            "window.webkit.messageHandlers.kavranel.postMessage({cmd: arguments[0], args: arguments[1]})"
            ".then(done, (e) => done(JSON.stringify({ok: false, error: 'rejected: ' + e})));",
            cmd, args or {})
        return json.loads(raw)

    # Elements
    def find(self, css):
        value = self.call("POST", "/element", {"using": "css selector", "value": css})
        return Element(self, value[ELEMENT_KEY], css)

    def find_all(self, css):
        values = self.call("POST", "/elements", {"using": "css selector", "value": css})
        return [Element(self, v[ELEMENT_KEY], f"{css}[{i}]") for i, v in enumerate(values)]

    def testid(self, name):
        return self.find(f'[data-testid="{name}"]')

    # Waiting
    def wait(self, condition, *args, what=None, timeout=45):
        """Polls the JavaScript expression `condition` (a function body returning a value) inside
        the page until it is truthy, and returns that value. The page does the fast polling
        (execute/async); the loop here survives page reloads and retries until `timeout`."""
        poll = ("const cond = new Function(...Array.from({length: arguments.length - 1}, (_, i) => 'a' + i), "
                "arguments[0]);\n"
                "const args = Array.from(arguments).slice(1, -1);\n"
                "const until = Date.now() + 5000;\n"
                "(function tick() {\n"
                "  let v = null;\n"
                "  try { v = cond(...args); } catch (e) { v = null; }\n"
                "  if (v || Date.now() > until) done(v || null); else setTimeout(tick, 50);\n"
                "})();")
        deadline = time.monotonic() + timeout
        last_error = None
        while time.monotonic() < deadline:
            try:
                value = self.js_async(poll, condition, *args)
                if value:
                    return value
            except (WebDriverError, OSError) as e:  # the page was reloading: ask again
                last_error = e
                time.sleep(0.2)
        message = f"waited {timeout} s for: {what or condition}"
        if last_error is not None:
            message += f" (last error: {last_error})"
        if self.on_failure:
            self.on_failure(self, message)
        raise WaitTimeout(message)

    def wait_settled(self, timeout=45):
        """Waits until every finite animation of the page (fade-ins, rises) has played out, so
        that what is read and pictured is what a person sees once the screen is still."""
        return self.wait("return document.getAnimations().every((a) => a.playState !== 'running' || "
                         "a.effect.getComputedTiming().iterations === Infinity);",
                         what="the page's animations finished", timeout=timeout)

    def wait_testid(self, name, timeout=45):
        self.wait("return document.querySelector(`[data-testid=\"${a0}\"]`) !== null;", name,
                  what=f"[data-testid={name}] present", timeout=timeout)
        return self.testid(name)

    def wait_seen(self, element, expected, timeout=45):
        """Waits until WebDriver reads `expected` as the element's visible text (empty while the
        element is not yet shown to a person), and returns the element."""
        deadline = time.monotonic() + timeout
        seen = None
        while time.monotonic() < deadline:
            seen = element.text
            if seen == expected:
                return element
            time.sleep(0.1)
        message = f"waited {timeout} s for {element} to read {expected!r}; it reads {seen!r}"
        if self.on_failure:
            self.on_failure(self, message)
        raise WaitTimeout(message)

    def wait_text(self, css, expected, timeout=45):
        """Waits until the element's rendered text (innerText, collapsed blanks) equals `expected`."""
        return self.wait(
            "const e = document.querySelector(a0);"
            "return e !== null && e.innerText.replace(/\\s+/g, ' ').trim() === a1;",
            css, expected, what=f"{css} reads {expected!r}", timeout=timeout)

    def wait_gone(self, css, timeout=45):
        return self.wait("return document.querySelector(a0) === null;", css, what=f"{css} gone",
                         timeout=timeout)

    def text_of(self, css):
        """innerText of the first match with blanks collapsed, None when there is none."""
        return self.js("const e = document.querySelector(arguments[0]);"
                       "return e === null ? null : e.innerText.replace(/\\s+/g, ' ').trim();", css)

    def texts_of(self, css):
        return self.js("return Array.from(document.querySelectorAll(arguments[0]))"
                       ".map((e) => e.innerText.replace(/\\s+/g, ' ').trim());", css)
