#!/usr/bin/env python3
"""End-to-end tests of the web interface in the real program, driven by WebKitWebDriver.

   e2e_test.py CASE --program P --vendor V --vendor-url URL --ca-file CA --screens DIR [--netns]
   e2e_test.py --list

Each case runs in its own world (harness.World): its own HOME and XDG folders, X display, fake
vendor, fake default browser, driver and program. Run under `dbus-run-session`; with --netns the
case is inside a network namespace of its own and first brings its loopback interface up.
"""
import argparse
import os
import re
import sys
import traceback
import urllib.parse
import urllib.request

import harness
from harness import APP_URL, World, poll
from webdriver import WaitTimeout

ENTER = "\ue007"

# The 38 domain ids of the interface's icon table: the engine reports exactly these.
DOMAIN_IDS = {
    "network", "endpoint", "dns", "email", "identity", "siem", "iot", "data", "threat_intel", "forensics",
    "vuln", "web", "container", "supply_chain", "compliance", "privacy", "ai", "deception", "browser", "api",
    "vpn", "hardware", "exfiltration", "mgmt", "selfprotect", "phishing", "crypto", "resilience", "mobile",
    "darkweb", "ot", "microseg", "backup", "cloud", "time", "soceng", "regulatory", "ops",
}

GRACE = ("grace@example.com", "navy-cobol-59", "Grace Hopper")

CASES = {}


def case(vendor_script=()):
    def register(fn):
        CASES[fn.__name__] = (fn, list(vendor_script))
        return fn
    return register


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def equal(actual, expected, what):
    check(actual == expected, f"{what}: expected {expected!r}, got {actual!r}")


def norm(text):
    """Rendered text compared without regard to case (labels and badges are capitalised by style)."""
    return re.sub(r"\s+", " ", text or "").strip().casefold()


# --- steps a person takes ------------------------------------------------------------------------

SELECT_ALL_AND_DELETE = "\ue009a\ue000\ue003"  # Ctrl+A, release, Backspace


def fill(p, element_id, text):
    """Empties the field and types `text`, key by key, as a person does."""
    field = p.find(f"#{element_id}")
    if field.prop("value"):
        field.type(SELECT_ALL_AND_DELETE)
    if text:
        field.type(text)
    expected = text.strip() if field.attr("type") == "email" else text  # the web view strips e-mail fields
    equal(field.prop("value"), expected, f"#{element_id} after typing")


def values(p, *ids):
    return {i: p.js("const e = document.getElementById(arguments[0]); return e ? e.value : null;", i) for i in ids}


def sign_in_screen_shown(p, mode="login"):
    p.wait_testid("auth-screen")
    heading = "Welcome back" if mode == "login" else "Create your account"
    p.wait_text('[data-testid="auth-heading"]', heading)
    p.wait_settled()
    submit = p.wait_seen(p.find("#auth-submit"), "Sign In" if mode == "login" else "Create Account")
    check(submit.enabled, "the submit button is enabled")
    for provider in ("Google", "GitHub"):
        button = p.wait_seen(p.find(f"#oauth-{provider.lower()}"), f"Continue with {provider}")
        check(button.enabled, f"the {provider} button is enabled")
    p.wait_seen(p.find("#auth-toggle"), "Sign up free" if mode == "login" else "Sign in")
    equal(p.find("#password").attr("placeholder"), "Enter password" if mode == "login" else "Min 6 characters",
          "password placeholder")
    signup_fields = [p.js("return document.getElementById(arguments[0]) !== null;", i)
                     for i in ("name", "company", "confirm")]
    equal(signup_fields, [mode == "signup"] * 3, "name, company and confirm fields shown")
    check(p.text_of('[data-testid="auth-error"]') is None, "no error box")


def sign_in(p, email, password, key=False):
    sign_in_screen_shown(p)
    fill(p, "email", email)
    fill(p, "password", password)
    if key:
        p.find("#password").type(ENTER)
    else:
        p.find("#auth-submit").click()
    main_page_shown(p)


def main_page_shown(p):
    p.wait_testid("main-page")
    check(p.text_of('[data-testid="auth-screen"]') is None, "the sign-in screen is gone")
    # The first refresh has answered: the engine's counts are in the header.
    p.wait("return /^[1-9][0-9]* modules$/.test(document.querySelector('[data-testid=header-modules]')"
           ".innerText.trim());", what="the header shows the engine's module count")


def open_view(p, view):
    p.find(f"#nav-{view}").click()
    p.wait_testid(f"view-{view}")
    p.wait_settled()


def open_account(p):
    open_view(p, "account")
    return p.testid("profile-card")


def sign_out(p):
    open_account(p)
    p.find("#sign-out").click()
    p.wait_testid("auth-screen")   # after the page has reloaded


def expect_error(p, text):
    p.wait_text('[data-testid="auth-error"]', text)
    submit = p.find("#auth-submit")
    p.wait("return !document.getElementById('auth-submit').disabled;", what="the submit button enabled again")
    check(submit.enabled, "the submit button is enabled after the answer")


def profile(p):
    card = {k: p.text_of(f'[data-testid="profile-{k}"]') for k in ("initials", "name", "email", "company", "since")}
    return card


# --- cases ---------------------------------------------------------------------------------------

@case()
def sign_up(w, p):
    """Sign-up: the form's own checks, the account created through the service, then a second
    sign-up with the same address refused with the service's message."""
    sign_in_screen_shown(p)
    w.screenshot("sign-in")
    p.find("#auth-toggle").click()
    sign_in_screen_shown(p, "signup")
    w.screenshot("sign-up")

    # Checks that never reach the shell: exactly one text each, the first that applies.
    refused = [
        # name, e-mail, password, confirmation, text shown
        ("Ada Lovelace", "", "engine42", "engine42", "Email and password are required"),
        ("Ada Lovelace", "ada@example.com", "", "", "Email and password are required"),
        ("", "ada@example.com", "abc", "abc", "Name is required"),
        ("Ada Lovelace", "ada@example.com", "abcde", "abcde", "Password must be at least 6 characters"),
        ("Ada Lovelace", "ada@example.com", "abcdef", "abcdeg", "Passwords do not match"),
    ]
    for name, email, password, confirm, text in refused:
        for field, value in (("name", name), ("email", email), ("password", password), ("confirm", confirm)):
            fill(p, field, value)
        p.find("#auth-submit").click()
        expect_error(p, text)
        check(p.text_of('[data-testid="main-page"]') is None, f"no sign-up for {text!r}")

    fill(p, "name", "Ada Lovelace")
    fill(p, "company", "Analytical Engines")
    fill(p, "email", "Ada@Example.com")
    fill(p, "password", "engine42")
    fill(p, "confirm", "engine42")
    p.find("#auth-submit").click()
    main_page_shown(p)
    open_account(p)
    p.wait_text('[data-testid="profile-name"]', "Ada Lovelace")
    card = profile(p)
    equal(card["initials"], "AL", "initials")
    equal(card["email"], "ada@example.com", "e-mail (the shell lower-cases it)")
    equal(card["company"], "Analytical Engines", "company")
    check(re.fullmatch(r"Member since \S.*", card["since"] or ""), f"member since a date: {card['since']!r}")

    # The same address again: the service refuses, and its message is what the person reads.
    sign_out(p)
    p.find("#auth-toggle").click()
    sign_in_screen_shown(p, "signup")
    for field, value in (("name", "Ada Again"), ("email", "ada@example.com"), ("password", "engine42"),
                         ("confirm", "engine42")):
        fill(p, field, value)
    p.find("#auth-submit").click()
    expect_error(p, "Email already registered")
    equal(values(p, "name", "email", "password", "confirm"),
          {"name": "Ada Again", "email": "ada@example.com", "password": "engine42", "confirm": "engine42"},
          "fields as typed after a refused sign-up")


@case(vendor_script=["user %s %s %s" % GRACE])
def sign_in_refused(w, p):
    """Sign-in refused by the service: its message in the error box, the fields as typed, the
    buttons usable again; switching the mode clears the box and keeps the fields."""
    email, password, _ = GRACE
    sign_in_screen_shown(p)
    attempts = [
        # e-mail, password, text shown
        (email, "wrong-password", "Invalid email or password"),
        ("nobody@example.com", password, "Invalid email or password"),
        ("   ", "whatever", "Email and password are required"),
    ]
    for typed_email, typed_password, text in attempts:
        fill(p, "email", typed_email)
        fill(p, "password", typed_password)
        p.find("#auth-submit").click()
        expect_error(p, text)
        check(p.text_of('[data-testid="main-page"]') is None, "still signed out")
        for provider in ("google", "github"):
            check(p.find(f"#oauth-{provider}").enabled, f"{provider} button enabled after the refusal")
    w.screenshot("sign-in-refused")

    fill(p, "email", email)
    fill(p, "password", "five5")  # sign-in mode applies no length check: the service answers
    p.find("#auth-submit").click()
    expect_error(p, "Invalid email or password")
    p.find("#auth-toggle").click()
    p.wait_gone('[data-testid="auth-error"]')
    sign_in_screen_shown(p, "signup")
    equal(values(p, "email", "password"), {"email": email, "password": "five5"}, "fields kept across the mode")
    fill(p, "confirm", "five5")
    p.find("#auth-toggle").click()
    sign_in_screen_shown(p)
    p.find("#auth-toggle").click()
    equal(values(p, "confirm")["confirm"], "five5", "confirmation kept while hidden")


@case(vendor_script=["user %s %s %s" % GRACE, "mode stall"])
def sign_in_service_silent(w, p):
    """A service that takes the request and never answers: "Signing in..." with every sign-in
    button disabled, until the client gives up and says so; then the form is usable again."""
    sign_in_screen_shown(p)
    fill(p, "email", GRACE[0])
    fill(p, "password", GRACE[1])
    p.find("#auth-submit").click()
    p.wait_text("#auth-submit", "Signing in...")
    check(not p.find("#auth-submit").enabled, "the submit button is disabled while signing in")
    for provider in ("Google", "GitHub"):
        button = p.find(f"#oauth-{provider.lower()}")
        check(not button.enabled, f"the {provider} button is disabled while signing in")
        equal(p.text_of(f"#oauth-{provider.lower()}"), f"Continue with {provider}", f"{provider} label")
    w.screenshot("sign-in-pending")
    message = p.wait("const e = document.querySelector('[data-testid=auth-error]');"
                     "return e && e.innerText.trim().startsWith('Cannot reach server: ') && e.innerText.trim();",
                     what="the client gives up on the silent service", timeout=150)
    check(len(message) > len("Cannot reach server: "), f"the reason is given: {message!r}")
    p.wait_text("#auth-submit", "Sign In")
    check(p.find("#auth-submit").enabled and p.find("#oauth-google").enabled, "the form is usable again")
    equal(values(p, "email", "password"), {"email": GRACE[0], "password": GRACE[1]}, "fields as typed")


@case(vendor_script=["user %s %s %s" % GRACE])
def sign_in_and_stored_session(w, p):
    """Sign-in with the Enter key; the next run of the program opens on the main page."""
    email, password, name = GRACE
    sign_in(p, email, password, key=True)
    equal(p.bridge("get_auth_state")["value"]["user"]["email"], email, "the shell's signed-in user")
    w.end_program()

    p = w.start_program()
    check(p.text_of('[data-testid="auth-screen"]') is None, "no sign-in screen with a stored session")
    main_page_shown(p)
    open_account(p)
    p.wait_text('[data-testid="profile-name"]', name)


# The main page's four queries held back in the page: each reaches the shell at once, and its
# answer is handed to the page when the test releases that query ("pass": the shell's answer, and
# every later call passes; "fail": a refusal, for every later call too). Every animation frame in
# which the main page exists is recorded: whether it is drawn, what each piece of state shows, and
# which of the page's first replies had arrived by then (a piece outside the view shown is null).
HOLD_MAIN_QUERIES = """
const handler = window.webkit.messageHandlers.kavranel;
const post = handler.postMessage.bind(handler);
const held = {get_status: [], get_alerts: [], get_metrics: [], get_auth_state: []};
const released = {};
const refusal = () => Promise.resolve(JSON.stringify({ok: false, error: 'refused by the test'}));
const text = (id) => document.querySelector(`[data-testid=${id}]`)?.textContent.replace(/\\s+/g, ' ').trim() ?? null;
const marks = () => performance.getEntriesByType('mark').map((m) => m.name).filter((n) => n.startsWith('ui: main '));
const frames = [];
window.__kvHold = {
  handler, frames,
  release(cmd, how) {
    released[cmd] = how;
    for (const deliver of held[cmd].splice(0)) deliver(how);
  },
  marks: () => Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name, m.startTime])),
};
handler.postMessage = (message) => {
  const cmd = message?.cmd;
  if (!(cmd in held) || released[cmd] === 'pass') return post(message);
  if (released[cmd] === 'fail') return refusal();
  const reply = post(message);
  return new Promise((resolve) => held[cmd].push((how) => resolve(how === 'fail' ? refusal() : reply)));
};
let after = 0;  // frames recorded after the page's last first reply
const frame = () => {
  const page = document.querySelector('[data-testid=main-page]');
  if (page) {
    const replied = marks();
    frames.push({drawn: page.getClientRects().length > 0 && getComputedStyle(page).visibility === 'visible',
                 header: `${text('header-domains')} | ${text('header-modules')}`, memory: text('stat-memory'),
                 core: text('core-state'), avatar: text('nav-account'), replied});
    if (replied.includes('ui: main reply get_auth_state') && ++after >= 3) return;
  }
  requestAnimationFrame(frame);
};
requestAnimationFrame(frame);
"""

# What each piece shows before its first reply (the initial state, which is the query's fallback),
# and a pattern of the engine's and the account's figures.
MAIN_PIECES = {
    # piece: (query, initial text, figures)
    "header": ("get_status", "0 domains | 0 modules", r"[1-9][0-9]* domains \| [1-9][0-9]* modules"),
    "memory": ("get_metrics", "Process Memory 0 B RSS — 0 B virtual", r"Process Memory [0-9.]+ [KMG]?B RSS — .* virtual"),
    "core": ("get_metrics", "kavranel-core init...", r"kavranel-core ready"),
    "avatar": ("get_auth_state", "?", r"GH"),
}


@case(vendor_script=["user %s %s %s" % GRACE])
def first_main_frame(w, p):
    """The main page is drawn from its first frame, before any of its queries has answered: every
    piece of state shows its initial state (the account view and button the logged-out "User" and
    "?") and is replaced as soon as its own reply, or its fallback, arrives. In every frame each
    piece shows its figures exactly when its reply had arrived, and a failing query leaves its
    fallback while the next pieces arrive."""
    email, password, name = GRACE
    sign_in_screen_shown(p)
    fill(p, "email", email)
    fill(p, "password", password)
    p.js(HOLD_MAIN_QUERIES)
    p.find("#auth-submit").click()
    p.wait_testid("main-page")
    p.wait("return window.__kvHold.marks()['ui: main first frame'] !== undefined && "
           "window.__kvHold.frames.length > 1;", what="the main page's first frames")

    def shown():
        return p.js("const t = (id) => (document.querySelector(`[data-testid=${id}]`)?.textContent ?? '')"
                    ".replace(/\\s+/g, ' ').trim();"
                    "return {header: `${t('header-domains')} | ${t('header-modules')}`, memory: t('stat-memory'),"
                    "core: t('core-state'), avatar: t('nav-account')};")

    def expect_pieces(figures, when):
        seen = shown()
        for piece, (_, initial, pattern) in MAIN_PIECES.items():
            if piece in figures:
                check(re.fullmatch(pattern, seen[piece]), f"{when}: {piece} shows figures: {seen}")
            else:
                equal(seen[piece], initial, f"{when}: {piece}")

    expect_pieces((), "before any reply")
    open_view(p, "account")
    equal([p.text_of('[data-testid="profile-name"]'), p.text_of('[data-testid="profile-initials"]')],
          ["User", "?"], "the account view before the page's account state")
    open_view(p, "overview")
    w.screenshot("main-before-replies")

    release = lambda cmd, how="pass": p.js("window.__kvHold.release(arguments[0], arguments[1]);", cmd, how)
    replied = lambda cmd: p.wait("return window.__kvHold.marks()[`ui: main reply ${a0}`] !== undefined;", cmd,
                                 what=f"the page's first {cmd} reply")
    release("get_status")
    replied("get_status")
    expect_pieces(("header",), "after get_status")
    release("get_alerts")
    replied("get_alerts")
    expect_pieces(("header",), "after get_alerts")
    release("get_metrics", "fail")
    replied("get_metrics")
    expect_pieces(("header",), "after a failed get_metrics")
    release("get_auth_state")
    replied("get_auth_state")
    expect_pieces(("header", "avatar"), "after get_auth_state")
    open_account(p)
    p.wait_text('[data-testid="profile-name"]', name)

    frames = p.js("return window.__kvHold.frames;")
    marks = p.js("return window.__kvHold.marks();")
    check(frames and all(f["drawn"] for f in frames), f"the page drawn in every frame: {len(frames)} frames, "
          f"{sum(1 for f in frames if not f['drawn'])} not drawn")
    check(not any(m.startswith("ui: main reply") for m in frames[0]["replied"]),
          f"the first frame drawn before any reply: {frames[0]}")
    print(f"{len(frames)} frames of the main page recorded, from its first one")
    for i, f in enumerate(frames):
        for piece, (query, initial, pattern) in MAIN_PIECES.items():
            if f[piece] is None:  # not in the view shown
                continue
            arrived = f"ui: main reply {query}" in f["replied"] and query != "get_metrics"  # which failed
            ok = re.fullmatch(pattern, f[piece]) if arrived else f[piece] == initial
            check(ok, f"frame {i}: {piece} {f[piece]!r} with the replies {f['replied']}")
    order = ["ui: main mounted", "ui: main first frame"] + [f"ui: main reply {q}" for q in
                                                            ("get_status", "get_alerts", "get_metrics", "get_auth_state")]
    times = [marks.get(m) for m in order]
    check(None not in times and times == sorted(times), f"the page's marks in order: {dict(zip(order, times))}")
    check("ui: sign-in ready" in marks, f"the sign-in form's first frame marked: {marks}")


@case(vendor_script=["user %s %s %s" % GRACE])
def overview(w, p):
    """The overview against the real engine: counts, the 38 domain tiles in reply order, alerts,
    memory and the status strip."""
    sign_in(p, *GRACE[:2])
    status = p.bridge("get_status")["value"]
    alerts = p.bridge("get_alerts")["value"]
    domains = status["domains"]
    enabled = sum(1 for d in domains if d["enabled"])
    equal(len(domains), 38, "domains reported by the engine")
    equal({d["domain"] for d in domains}, DOMAIN_IDS, "domain ids")

    p.wait_text('[data-testid="header-domains"]', f"{status['enabled_domains']} domains")
    equal(p.text_of('[data-testid="header-modules"]'), f"{status['total_modules']} modules", "header modules")
    check(re.fullmatch(r"up (\d+d \d+h \d+m|\d+h \d+m \d+s|\d+m \d+s)", p.text_of('[data-testid="header-uptime"]')),
          "uptime text")
    check(re.fullmatch(r"([01]\d|2[0-3]):[0-5]\d:[0-5]\d", p.text_of('[data-testid="header-clock"]')),
          "a 24-hour clock")

    # Stat cards.
    equal(norm(p.text_of('[data-testid="stat-domains"]')),
          norm(f"Active Domains {status['enabled_domains']} of 38 security layers"), "domains card")
    equal(norm(p.text_of('[data-testid="stat-modules"]')),
          norm(f"Modules Loaded {status['total_modules']} security components"), "modules card")
    equal(p.text_of('[data-testid="stat-alerts-total"]'), str(alerts["total"]), "alerts card number")
    if alerts["critical"] == 0 and alerts["high"] == 0:
        equal(p.text_of('[data-testid="stat-alerts-clear"]'), "all clear", "alerts card note")
        equal(p.testid("stat-alerts").attr("data-level"), "ok", "alerts card level")
        check(p.text_of('[data-testid="nav-alerts-critical"]') is None, "no red count on Alerts")
    memory = p.text_of('[data-testid="stat-memory"]')
    size = r"(\d+ B|\d+\.\d (KB|MB)|\d+\.\d\d GB)"
    check(re.fullmatch(norm(f"Process Memory {size} RSS — {size} virtual"), norm(memory)), f"memory card: {memory!r}")
    fill_width = p.js("return parseFloat(document.querySelector('[data-testid=memory-bar]').style.width);")
    # To a tenth of a per cent: under the sanitizers the virtual size is terabytes and the bar empty.
    check(0 <= fill_width <= 100 and round(fill_width, 1) == fill_width,
          f"memory bar filled to RSS over virtual: {fill_width}")

    # Domain tiles: one per domain, in the engine's order, with their module counts.
    p.wait(f"return document.querySelectorAll('[data-testid=domain-tile]').length === {len(domains)};",
           what="38 domain tiles")
    tiles = p.js("return Array.from(document.querySelectorAll('[data-testid=domain-tile]')).map((t) => "
                 "[t.dataset.domain, t.dataset.enabled, t.innerText.replace(/\\s+/g, ' ').trim()]);")
    equal([t[0] for t in tiles], [d["domain"] for d in domains], "tile order")
    for (tile_id, tile_enabled, text), d in zip(tiles, domains):
        count = d["module_count"]
        equal(tile_enabled, "true" if d["enabled"] else "false", f"{tile_id} enabled")
        check(text.endswith(f"{d['display_name']} {count} mod{'' if count == 1 else 's'}"),
              f"tile {tile_id}: {text!r}")
    equal(sum(int(re.search(r"(\d+) mods?$", t[2]).group(1)) for t in tiles), status["total_modules"],
          "module counts of the tiles add up to the total")
    equal(p.text_of('[data-testid="domains-active"]'), f"{enabled} active", "active domains")
    check_rest_opacity(p, "domain-tile")

    if not alerts["alerts"]:
        equal(p.text_of('[data-testid="recent-alerts-empty"]'), "No active alerts", "recent alerts")
    strip = p.text_of('[data-testid="status-strip"]')
    check(f"System Healthy All {status['enabled_domains']} security domains operational" in strip, strip)
    p.wait_text('[data-testid="core-state"]', "kavranel-core ready")
    check(p.text_of('[data-testid="update-banner"]') is None, "no update banner when nothing newer is published")
    w.screenshot("overview")


def check_rest_opacity(p, testid):
    """Once its fade-in has played, a domain's tile or panel rests at its own opacity: 1 when the
    domain is enabled, 40 % when not. The engine enables every domain, so a copy of the first one,
    made disabled, fades in beside it and is read at its end."""
    p.wait(f"return Array.from(document.querySelectorAll('[data-testid={testid}]')).every((t) => "
           "getComputedStyle(t).opacity === (t.dataset.enabled === 'false' ? '0.4' : '1'));",
           what=f"every {testid} at rest at its own opacity")
    opacity = p.js_async(
        f"const first = document.querySelector('[data-testid={testid}]');"
        "const copy = first.cloneNode(true);"
        "copy.classList.add('opacity-40');"
        "copy.removeAttribute('data-testid');"
        "copy.style.animationDelay = '0ms';"
        "copy.addEventListener('animationend', () => { done(getComputedStyle(copy).opacity); copy.remove(); });"
        "first.parentElement.append(copy);")
    equal(opacity, "0.4", f"a disabled {testid} at the end of its fade-in")


@case(vendor_script=["user %s %s %s" % GRACE])
def alerts_and_domains_views(w, p):
    """The alert feed with nothing to report, reached by the navigation and by "View all"; the
    domains view with one panel per domain."""
    sign_in(p, *GRACE[:2])
    alerts = p.bridge("get_alerts")["value"]
    check(alerts["total"] == 0, f"a fresh engine has no alerts: {alerts['total']}")
    for reach in ("nav", "view-all"):
        open_view(p, "overview")
        if reach == "nav":
            p.find("#nav-alerts").click()
        else:
            p.find("#view-all-alerts").click()
        p.wait_testid("view-alerts")
        check("Alert Feed" in p.text_of('[data-testid="view-alerts"]'), "the feed's heading")
        equal([norm(p.text_of(f'[data-testid="feed-{k}"]')) for k in ("critical", "high", "other")],
              [norm("0 Critical"), norm("0 High"), norm("0 Other")], "feed badges")
        equal(p.text_of('[data-testid="feed-empty"]'), "No alerts — all systems clean", "empty feed")
        equal(len(p.find_all('[data-testid="alert-row"]')), 0, "alert rows")
    w.screenshot("alerts")

    status = p.bridge("get_status")["value"]
    open_view(p, "domains")
    p.wait("return document.querySelectorAll('[data-testid=domain-panel]').length === 38;", what="38 domain panels")
    check(p.text_of('[data-testid="view-domains"]').startswith("Security Domains"), "the view's heading")
    panels = p.js("return Array.from(document.querySelectorAll('[data-testid=domain-panel]')).map((t) => "
                  "[t.dataset.domain, t.innerText.replace(/\\s+/g, ' ').trim()]);")
    equal([x[0] for x in panels], [d["domain"] for d in status["domains"]], "panel order")
    for (panel_id, text), d in zip(panels, status["domains"]):
        count = d["module_count"]
        check(text.endswith(f"{d['display_name']} {count} module{'' if count == 1 else 's'} loaded"),
              f"panel {panel_id}: {text!r}")
    check_rest_opacity(p, "domain-panel")
    w.screenshot("domains")


@case(vendor_script=["user %s %s %s" % GRACE])
def edit_profile(w, p):
    """The account view: the profile, the edit form filled from it, a save with its message, and
    the saved profile in the next run of the program."""
    email, password, name = GRACE
    sign_in(p, email, password)
    open_account(p)
    p.wait_text('[data-testid="profile-name"]', name)
    card = profile(p)
    equal((card["initials"], card["email"], card["company"]), ("GH", email, None), "profile")
    p.wait("return document.getElementById('edit-name').value === arguments[0];", name,
           what="the name field filled from the profile")
    equal(values(p, "edit-company")["edit-company"], "", "company field of a profile without a company")
    equal(p.find("#edit-company").attr("placeholder"), "Optional", "company placeholder")
    status = p.bridge("get_status")["value"]
    equal(norm(p.text_of('[data-testid="usage-domains"]')), norm(f"{status['enabled_domains']} Active Domains"),
          "usage: domains")
    equal(norm(p.text_of('[data-testid="usage-modules"]')), norm(f"{status['total_modules']} Total Modules"),
          "usage: modules")
    check(p.find("#save-profile").enabled, "Save Changes is enabled")
    w.screenshot("account")

    fill(p, "edit-name", "Amazing Grace")
    fill(p, "edit-company", "US Navy")
    p.find("#save-profile").click()
    p.wait_text('[data-testid="profile-message"]', "Profile updated")
    p.wait_text('[data-testid="profile-name"]', "Amazing Grace")
    equal((profile(p)["initials"], profile(p)["company"]), ("AG", "US Navy"), "profile after the save")
    w.screenshot("account-saved")
    p.wait_gone('[data-testid="profile-message"]')  # the message goes after a few seconds

    w.end_program()
    p = w.start_program()
    main_page_shown(p)
    open_account(p)
    p.wait_text('[data-testid="profile-name"]', "Amazing Grace")
    equal(profile(p)["company"], "US Navy", "company after a restart")


@case(vendor_script=["user %s %s %s" % GRACE,
                     "publish 9.9.9 https://downloads.example.com/tamrok-vostrel-9.9.9.tar.gz Faster scans"])
def update_banner(w, p):
    """A newer version published: the banner, its download through the default browser, and its
    dismissal for the rest of the page's life."""
    sign_in(p, *GRACE[:2])
    p.wait_testid("update-banner")
    p.wait_settled()
    equal(p.text_of('[data-testid="update-text"]'), "Update available — v9.9.9", "banner text")
    equal(p.text_of('[data-testid="update-notes"]'), "Faster scans", "release notes")
    download = p.wait_seen(p.find("#update-download"), "Download Update")
    check(download.enabled and p.find("#update-dismiss").enabled, "the banner's buttons are enabled")
    w.screenshot("update-banner")

    download.click()
    poll(lambda: w.opened_urls(), "the default browser asked to open the download")
    equal(w.opened_urls(), ["https://downloads.example.com/tamrok-vostrel-9.9.9.tar.gz"], "addresses opened")

    p.find("#update-dismiss").click()
    p.wait_gone('[data-testid="update-banner"]')
    for view in ("alerts", "domains", "account", "overview"):
        open_view(p, view)
        check(p.text_of('[data-testid="update-banner"]') is None, f"banner stays closed in {view}")
    check(p.testid("main-page").displayed, "the main page is still shown")


@case(vendor_script=["user %s %s %s" % GRACE])
def sign_out_to_sign_in(w, p):
    """Signing out reloads the page onto an empty sign-in screen, and stays so in the next run."""
    sign_in(p, *GRACE[:2])
    open_account(p)
    panel = p.text_of('[data-testid="panel-sign-out"]')
    equal(norm(panel), norm("Sign Out Your session and preferences will be preserved Sign Out"), "sign-out panel")
    sign_out(p)
    sign_in_screen_shown(p)
    equal(values(p, "email", "password"), {"email": "", "password": ""}, "fresh fields")
    equal(p.bridge("get_auth_state")["value"]["logged_in"], False, "the shell is signed out")
    w.end_program()
    p = w.start_program()
    sign_in_screen_shown(p)


@case(vendor_script=["oauth linus@example.com Linus Torvalds"])
def browser_sign_in(w, p):
    """Browser sign-in with each provider, the test playing the browser: it reads the start
    address handed to the default browser, fetches it from the fake service and follows the
    redirect to the program's loopback callback."""
    base = w.options.vendor_url.rstrip("/")
    for provider in ("GitHub", "Google"):
        slug = provider.lower()
        sign_in_screen_shown(p)
        before = len(w.opened_urls())
        p.find(f"#oauth-{slug}").click()
        other = "google" if slug == "github" else "github"
        p.wait_text(f"#oauth-{slug}", "Opening browser...")
        equal(p.text_of(f"#oauth-{other}"), f"Continue with {'Google' if other == 'google' else 'GitHub'}",
              "the other provider's label")
        check(not p.find("#oauth-google").enabled and not p.find("#oauth-github").enabled,
              "both provider buttons disabled while the sign-in is pending")
        check(p.find("#auth-submit").enabled, "the form stays usable during a browser sign-in")
        if provider == "GitHub":
            w.screenshot("browser-sign-in-pending")

        urls = poll(lambda: w.opened_urls()[before:], "the start address handed to the default browser")
        equal(len(urls), 1, "addresses opened")
        match = re.fullmatch(re.escape(f"{base}/auth/{slug}?callback_port=") + r"(\d+)", urls[0])
        check(match, f"start address: {urls[0]!r}")
        final_url, code, page = w.act_as_browser(urls[0])
        callback = urllib.parse.urlsplit(final_url)
        equal((callback.hostname, callback.port), ("127.0.0.1", int(match.group(1))), "callback address")
        equal(code, 200, "callback status")
        check("&#10003; Signed In" in page and "You can close this tab and return to Tamrok Vostrel." in page,
              f"confirmation page: {page[:200]!r}")

        main_page_shown(p)
        open_account(p)
        p.wait_text('[data-testid="profile-name"]', "Linus Torvalds")
        equal(profile(p)["email"], "linus@example.com", "e-mail from the callback")
        sign_out(p)


@case(vendor_script=["user %s %s %s" % GRACE])
def unknown_path(w, p):
    """A path other than the root shows the error page; the root brings the main page back."""
    sign_in(p, *GRACE[:2])
    p.go(APP_URL + "no/such/page")
    p.wait_testid("error-page")
    equal(p.text_of('[data-testid="error-page"] h1'), "404", "status heading")
    equal(p.text_of('[data-testid="error-page"] p'), "Not Found", "message")
    check(p.url.startswith(APP_URL), f"still the app's own page: {p.url}")
    w.screenshot("error-page")
    p.go(APP_URL)
    main_page_shown(p)


# --- what a person sees, at the window's first size and at its minimum -------------------------

SIZES = ((1280, 820), (900, 600))
LEE = ("lee@example.com", "jeet-kune-do", "李小龍")


def resize(p, width, height):
    """The window at `width` × `height`; the page's viewport follows (no frame under Xvfb)."""
    p.set_window_size(width, height)
    p.wait("return window.innerWidth === arguments[0] && window.innerHeight === arguments[1];", width, height,
           what=f"a {width}×{height} viewport")
    p.wait_settled()


# Each figure ([data-figure]) on one line inside its card or tile: its text's line boxes share one
# top, and its box holds it whole. The widest text the byte formatting gives, in a copy of the
# figure beside it, must fit as well.
FIGURES_ON_ONE_LINE = """
const lines = (e) => {
  const r = document.createRange();
  r.selectNodeContents(e);
  return new Set(Array.from(r.getClientRects()).filter((x) => x.width > 0).map((x) => Math.round(x.top))).size;
};
const fits = (e) => {
  const box = (e.closest('[data-testid]') || e.parentElement).getBoundingClientRect();
  const r = document.createRange();
  r.selectNodeContents(e);
  const text = r.getBoundingClientRect();
  return text.left >= box.left - 0.5 && text.right <= box.right + 0.5;
};
return Array.from(document.querySelectorAll('[data-figure]')).flatMap((e) => {
  const widest = e.cloneNode(false);
  widest.textContent = '1023.9 MB';
  e.after(widest);
  const found = [[e.innerText, lines(e), fits(e)], ['1023.9 MB beside ' + e.innerText, lines(widest), fits(widest)]];
  widest.remove();
  return found;
});
"""

# Each character of the text drawn alone on a canvas in the element's own font: characters that no
# installed font holds are all drawn as the same box (or not at all), real glyphs differ.
GLYPHS_DRAWN = """
const e = document.querySelector(arguments[0]);
const style = getComputedStyle(e);
const canvas = document.createElement('canvas');
canvas.width = 64; canvas.height = 64;
const g = canvas.getContext('2d', {willReadFrequently: true});
g.font = `${style.fontWeight} 40px ${style.fontFamily}`;
g.textBaseline = 'top';
const pictures = Array.from(e.innerText.trim()).map((ch) => {
  g.clearRect(0, 0, 64, 64);
  g.fillStyle = '#000';
  g.fillText(ch, 4, 4);
  return Array.from(g.getImageData(0, 0, 64, 64).data.filter((_, i) => i % 4 === 3)).join(',');
});
const inked = pictures.filter((p) => /[1-9]/.test(p)).length;
return {characters: pictures.length, inked, distinct: new Set(pictures).size};
"""


# Every glass panel shown, with the backdrop filter that the style engine computed for it.
GLASS_PANELS = """
return Array.from(document.querySelectorAll('.glass, .glass-bright')).map((e) => {
  const style = getComputedStyle(e);
  return [e.dataset.testid || e.className, style.backdropFilter || style.webkitBackdropFilter || ''];
});
"""


# Where the form's submit button and its error box lie against the viewport while the sign-in
# column is at its top, as the screen first shows it (the click that submitted may have scrolled).
FORM_RECTANGLES = """
const column = document.querySelector('[data-testid=auth-screen]');
column.scrollTop = 0;
const rect = (id) => {
  const r = document.getElementById(id).getBoundingClientRect();
  return {top: r.top, bottom: r.bottom, left: r.left, right: r.right};
};
return {submit: rect('auth-submit'), error: rect('auth-error'), width: innerWidth, height: innerHeight,
        scrolled: column.scrollTop};
"""


def form_in_view(p, where):
    """The form with its error box shown: the submit button and the error box lie inside the
    window without a scroll."""
    p.find("#auth-submit").click()  # nothing typed: the form's own check answers
    expect_error(p, "Email and password are required")
    p.wait_settled()
    seen = p.js(FORM_RECTANGLES)
    print(f"{where}: {seen}")
    equal(seen["scrolled"], 0, f"{where}: scroll of the sign-in column")
    for name in ("submit", "error"):
        r = seen[name]
        check(r["top"] >= 0 and r["left"] >= 0 and r["bottom"] <= seen["height"] and r["right"] <= seen["width"],
              f"{where}: the {name} box {r} lies inside the {seen['width']}×{seen['height']} window")


def panels_blurred(p, where, shown=True):
    """Each glass panel of the screen is drawn over a 20px blur of what lies behind it."""
    panels = p.js(GLASS_PANELS)
    check(bool(panels) == shown, f"{where}: glass panels {'shown' if shown else 'none'}: {panels}")
    unblurred = [(name, value) for name, value in panels if value != "blur(20px)"]
    check(not unblurred, f"{where}: panels without the 20px backdrop blur: {unblurred}")


def content_scroll(p):
    return p.js("return document.querySelector('[data-testid=content]').scrollTop;")


def scroll_content_down(p):
    """Scrolls the current view as far down as it goes; how far that is."""
    return p.js("const c = document.querySelector('[data-testid=content]'); c.scrollTop = c.scrollHeight;"
                "return c.scrollTop;")


@case(vendor_script=["user %s %s %s" % LEE])
def what_a_person_sees(w, p):
    """Every view at the window's first size and at its minimum, pictured: each view opens at its
    top whatever the scroll of the one before, no figure breaks inside itself, and a name in
    Chinese characters is drawn with its glyphs."""
    for width, height in SIZES:
        resize(p, width, height)
        sign_in_screen_shown(p)
        panels_blurred(p, "sign-in screen")
        w.screenshot(f"sign-in-{width}x{height}")
        form_in_view(p, f"sign-in at {width}×{height}")
        p.find("#auth-toggle").click()  # which clears the error box
        sign_in_screen_shown(p, "signup")
        panels_blurred(p, "sign-up screen")
        w.screenshot(f"sign-up-{width}x{height}")
        if (width, height) == SIZES[0]:  # at the minimum size the sign-up form may need a scroll
            form_in_view(p, f"sign-up at {width}×{height}")
        p.find("#auth-toggle").click()

    sign_in(p, *LEE[:2])
    scrolled_from = []
    for width, height in SIZES:
        resize(p, width, height)
        for view in ("domains", "alerts", "account", "overview"):  # each from the one before
            before = scroll_content_down(p)
            open_view(p, view)
            equal(content_scroll(p), 0, f"{view} at {width}×{height} opens at its top (came from {before} px down)")
            if before > 0:
                scrolled_from.append(view)
            check(p.testid(f"view-{view}").displayed, f"the {view} view is shown")
            if view == "overview":
                p.wait_text('[data-testid="core-state"]', "kavranel-core ready")
            if view == "account":
                # A name in Chinese characters, and its initial, drawn with their glyphs.
                p.wait_text('[data-testid="profile-name"]', LEE[2])
                equal(p.text_of('[data-testid="profile-initials"]'), "李", "initials of a one-word name")
                for testid in ("profile-name", "profile-initials"):
                    drawn = p.js(GLYPHS_DRAWN, f'[data-testid="{testid}"]')
                    check(drawn["inked"] == drawn["characters"] and drawn["distinct"] == drawn["characters"],
                          f"{testid} drawn with its glyphs: {drawn}")
            if view in ("overview", "account"):
                for text, lines, fits in p.js(FIGURES_ON_ONE_LINE):
                    check(lines == 1 and fits, f"figure {text!r} at {width}×{height}: {lines} line(s), "
                          f"{'inside' if fits else 'outside'} its box")
            panels_blurred(p, f"{view} view", shown=view != "alerts")  # an empty alert feed has no panel
            w.screenshot(f"{view}-{width}x{height}")
    check(len(scrolled_from) >= 2, f"views were reached from a scrolled view: {scrolled_from}")


# The look of a text field as the style engine computed it.
FIELD_STYLE = """
const style = getComputedStyle(document.querySelector(arguments[0]));
return Object.fromEntries(arguments[1].map((name) => [name, style.getPropertyValue(name)]));
"""

# The sign-in screen's e-mail field and the account view's company field at the window's first
# size, at rest and focused: one look but for the account view's tighter padding and corners.
FIELD_LOOKS = {
    # property: (sign-in at rest, sign-in focused, account at rest, account focused)
    "padding": ("10px 14px", "10px 14px", "8px 12px", "8px 12px"),
    "border-radius": ("10px", "10px", "8px", "8px"),
    "background-color": ("rgba(255, 255, 255, 0.03)", "rgba(255, 255, 255, 0.04)") * 2,
    "border": ("1px solid rgba(255, 255, 255, 0.06)", "1px solid rgba(0, 229, 255, 0.3)") * 2,
    "color": ("rgba(255, 255, 255, 0.85)",) * 4,
    "font-size": ("13px",) * 4,
    "outline": ("rgba(255, 255, 255, 0.85) none 0px",) * 4,
    "transition-property": ("all",) * 4,
    "transition-duration": ("0.2s",) * 4,
    "transition-timing-function": ("ease",) * 4,
    "transition-delay": ("0s",) * 4,
    "width": ("350px", "350px", "303px", "303px"),
    "box-shadow": ("none", "rgba(0, 229, 255, 0.06) 0px 0px 0px 3px") * 2,
}
PLACEHOLDER_OPACITY = 0.2  # of white, in both fields

# A bare element with the class, put on the main page (where every style sheet is loaded), takes
# the class's rule only where that rule is global: the sign-in screen's and the main page's own
# classes reach nothing outside their screen.
CLASS_REACH = [
    # class, element, property, its value under the class's rule, global
    ("auth-input", "input", "padding", "10px 14px", False),
    ("oauth-btn", "button", "padding", "10px 16px", False),
    ("nav-btn", "button", "width", "44px", False),
    ("line-clamp-2", "div", "-webkit-line-clamp", "2", False),
    ("acct-input", "input", "padding", "8px 12px", True),
]
CLASS_PROBE = """
const page = document.querySelector('[data-testid=main-page]');
return arguments[0].map(([name, tag, property]) => {
  const e = document.createElement(tag);
  e.className = name;
  page.append(e);
  const value = getComputedStyle(e).getPropertyValue(property);
  e.remove();
  return value;
});
"""


def placeholder_opacity(w, p, css):
    """The opacity of the field's placeholder, which the style engine does not report, read from
    pictures of the field: empty without a placeholder, with its placeholder, and with the
    placeholder's text as its value. The same glyphs in the same white, once at the placeholder's
    opacity and once at the field's text opacity, brighten the empty field in the ratio of the two."""
    field = p.find(css)
    value, text = field.prop("value"), field.attr("placeholder")
    box = p.js("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
               "return [r.width, r.height, r.left, r.top].map(Math.round);", css)

    def show(value, placeholder):
        p.js("const e = document.querySelector(arguments[0]); e.value = arguments[1]; e.placeholder = arguments[2];",
             css, value, placeholder)

    # Each state differs from the one before it, so each picture is waited for until it shows its own.
    pixels = p.painted(os.path.join(w.root, "field-as-shown.png"), box=box)
    brightness = {}
    for state, shown in (("bare", ("", "")), ("placeholder", ("", text)), ("typed", (text, ""))):
        show(*shown)
        pixels = p.painted(os.path.join(w.root, f"field-{state}.png"), box=box, before=pixels)
        brightness[state] = sum(pixels[0::4]) / (len(pixels) // 4) / 255  # the mean of red
    show(value, text)
    check(brightness["typed"] > brightness["bare"], f"{css}: its text drawn, {brightness}")
    colour = p.js("return getComputedStyle(document.querySelector(arguments[0])).color;", css)
    rgba = re.fullmatch(r"rgba?\((\d+), (\d+), (\d+)(?:, ([\d.]+))?\)", colour)
    check(rgba and rgba.group(1) == rgba.group(2) == rgba.group(3) == "255", f"{css}: white text, {colour}")
    return (brightness["placeholder"] - brightness["bare"]) / (brightness["typed"] - brightness["bare"]) * \
        float(rgba.group(4) or 1)


def field_looks(w, p, css, picture):
    """The field's look at rest, its placeholder's opacity, and its look once a click has given it
    the focus and its transition has played; the focused field pictured (without its blinking caret)."""
    p.wait_settled()
    rest = p.js(FIELD_STYLE, css, list(FIELD_LOOKS))
    opacity = placeholder_opacity(w, p, css)
    p.find(css).click()
    p.wait("const e = document.querySelector(a0); getComputedStyle(e).boxShadow;"  # which starts the transition
           "return document.activeElement === e && e.getAnimations().length === 0;", css,
           what=f"{css} focused, at the end of its transition")
    focused = p.js(FIELD_STYLE, css, list(FIELD_LOOKS))
    p.js("document.querySelector(arguments[0]).style.caretColor = 'transparent';", css)
    w.screenshot(picture)
    p.js("document.querySelector(arguments[0]).style.caretColor = '';", css)
    return rest, focused, opacity


@case(vendor_script=["user %s %s %s" % GRACE])
def text_field_look(w, p):
    """The sign-in screen's and the account view's text fields, at rest and focused, look as the
    table above says; each screen's own classes reach no element outside that screen."""
    resize(p, *SIZES[0])
    sign_in_screen_shown(p)
    sign_in_rest, sign_in_focused, sign_in_placeholder = field_looks(w, p, "#email", "field-sign-in-focused")
    sign_in(p, *GRACE[:2])
    open_account(p)
    p.wait("return document.getElementById('edit-name').value === arguments[0];", GRACE[2],
           what="the name field filled from the profile")
    account_rest, account_focused, account_placeholder = field_looks(w, p, "#edit-company", "field-account-focused")

    seen = {name: (sign_in_rest[name], sign_in_focused[name], account_rest[name], account_focused[name])
            for name in FIELD_LOOKS}
    print("text fields (sign-in at rest, focused, account at rest, focused):")
    for name, values in seen.items():
        print(f"    {name!r}: {values},")
    problems = [f"{name}: {got}" for name, got in seen.items() if got != FIELD_LOOKS[name]]
    for where, opacity in (("sign-in", sign_in_placeholder), ("account", account_placeholder)):
        print(f"{where} placeholder opacity: {opacity:.3f}")
        if abs(opacity - PLACEHOLDER_OPACITY) >= 0.03:
            problems.append(f"{where} placeholder at {opacity:.3f} opacity, expected {PLACEHOLDER_OPACITY}")

    reached = p.js(CLASS_PROBE, [[name, tag, prop] for name, tag, prop, _, _ in CLASS_REACH])
    problems += [f"{name} {'does not reach' if is_global else 'reaches'} a bare element: {prop} {value}"
                 for (name, _, prop, styled, is_global), value in zip(CLASS_REACH, reached)
                 if (value == styled) != is_global]
    check(not problems, "text fields and screen classes (sign-in at rest, focused, account at rest, focused):\n  "
          + "\n  ".join(problems))


def run_through_wrapper(w, env=(), reply_trace=False):
    """From the next session on, the driver starts the program through a wrapper that gives it
    `env` and records its exit code in the file returned (the driver reaps the program, so its code
    is not ours to read otherwise). With `reply_trace`, the program runs with the thread recorder
    of its replies preloaded (tests/support/reply_trace.cpp); its record is `w.reply_trace`."""
    import shlex
    import stat
    real = w.real_program = getattr(w, "real_program", w.options.program)
    code_file = os.path.join(w.root, "exit-code")
    env = dict(env)
    if reply_trace:
        w.reply_trace = os.path.join(w.root, "reply-trace")
        env.update(LD_PRELOAD=w.options.reply_trace, KV_REPLY_TRACE=w.reply_trace,
                   ASAN_OPTIONS=":".join(filter(None, (os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"))))
    wrapper_dir = os.path.join(w.root, "bin")
    os.makedirs(wrapper_dir, exist_ok=True)
    wrapper = os.path.join(wrapper_dir, "tamrok-vostrel")
    assignments = " ".join(shlex.quote(f"{k}={v}") for k, v in env.items())
    with open(wrapper, "w") as f:
        f.write(f"#!/bin/sh\nenv {assignments} {shlex.quote(real)} \"$@\"\n"
                f"echo $? > '{code_file}.part' && mv '{code_file}.part' '{code_file}'\n")
    os.chmod(wrapper, stat.S_IRWXU)
    w.end_program()
    w.options.program = wrapper
    return code_file


def close_and_see_it_end(w, p, code_file, what):
    """The driver closes the window as the person does; the program then ends by itself, with 0."""
    w.cleanups.remove(p.close)
    w.program = None
    p.close()
    # A hang detector, not a timing: a program that waits for its calls' limits takes minutes.
    poll(lambda: os.path.exists(code_file), f"the program ends ({what})", timeout=10)
    with open(code_file) as f:
        equal(f.read().strip(), "0", f"exit code after closing the window ({what})")


def reply_threads(w):
    """The reply trace's lines, counted: {("return_value", "main"): n, ...}."""
    counts = {}
    with open(w.reply_trace) as f:
        for line in f:
            what, thread = line.split()
            counts[(what, thread)] = counts.get((what, thread), 0) + 1
    return counts


def off_main_thread(counts):
    return {key: n for key, n in counts.items() if key[1] != "main"}


def program_log(w):
    with open(os.path.join(w.env["XDG_STATE_HOME"], "tamrok-vostrel", "tamrok-vostrel.log"), errors="replace") as f:
        return f.read()


# Calls made through the page's bridge without waiting for them: each one's decoded reply lands in
# window.__kvReplies[index] once it comes.
START_CALLS = """
window.__kvReplies = window.__kvReplies || {};
for (const [index, cmd, args] of arguments[0]) {
  window.webkit.messageHandlers.kavranel.postMessage({cmd, args}).then(
    (raw) => { window.__kvReplies[index] = JSON.parse(raw); },
    (e) => { window.__kvReplies[index] = {ok: false, error: 'rejected: ' + e}; });
}
return true;
"""


def start_calls(p, calls):
    """Starts every (cmd, args) of `calls`; returns their indices, for replies_of."""
    first = getattr(p, "kv_calls", 0)
    p.kv_calls = first + len(calls)
    numbered = [[first + i, cmd, args] for i, (cmd, args) in enumerate(calls)]
    p.js(START_CALLS, numbered)
    return [n for n, _cmd, _args in numbered]


def replies_of(p, indices, timeout=60, step=0.5):
    """The replies of the calls `indices` once every one has come (the page is not touched but read)."""
    got = poll(lambda: (lambda r: r if all(str(i) in r for i in indices) else None)(
        p.js("return window.__kvReplies;")), f"replies to calls {indices}", timeout=timeout, step=step)
    return [got[str(i)] for i in indices]


def opened_since(w, before, count, what):
    return poll(lambda: (lambda u: u if len(u) >= count else None)(w.opened_urls()[before:]), what)


LEFT = [("oauth_login", {"provider": "Google"}), ("oauth_login", {"provider": {"Google": None}}),
        ("oauth_login", {"provider": {"Google": None}})]
COMPLETED = [("oauth_login", {"provider": "GitHub"}), ("oauth_login", {"provider": {"GitHub": None}})]
REFUSED = [("oauth_login", {"provider": "Yahoo"}), ("oauth_login", {"provider": {"Google": 1}}),
           ("oauth_login", {}), ("oauth_login", {"provider": ["GitHub"]})]


def sign_in_round(w, p, round_name, limit_s):
    """Three Google sign-ins left to their limit, four refused calls, and two GitHub sign-ins
    completed through their callbacks, one good and one malformed; every call gets its answer."""
    before = len(w.opened_urls())
    left = start_calls(p, LEFT)
    refused = start_calls(p, REFUSED)
    completed = start_calls(p, COMPLETED)
    urls = opened_since(w, before, len(LEFT) + len(COMPLETED), f"{round_name}: five start addresses")
    github = [u for u in urls if "/auth/github?" in u]
    equal(len(github), 2, f"{round_name}: GitHub start addresses among {urls}")
    final_url, code, _page = w.act_as_browser(github[0])
    equal(code, 200, f"{round_name}: the good callback's status")
    port = re.search(r"callback_port=(\d+)", github[1]).group(1)
    try:
        urllib.request.build_opener(urllib.request.ProxyHandler({})).open(
            f"http://127.0.0.1:{port}/callback?name=nobody", timeout=30).read()
    except OSError:
        pass  # the listener refuses it; what counts is the sign-in's answer
    for index, reply in zip(refused, replies_of(p, refused)):
        check(reply["ok"] is False and reply["error"].startswith("invalid args `provider` for command `oauth_login`: "),
              f"{round_name}: refused call {index}: {reply}")
    done = replies_of(p, completed)
    messages = sorted((r["ok"], r["value"]["success"], r["value"]["message"]) for r in done)
    check(messages[0] == (True, False, "github sign-in timed out or failed") and messages[1][:2] == (True, True),
          f"{round_name}: the completed sign-ins: {done}")
    # The left sign-ins end at their limit, with the page idle meanwhile.
    for reply in replies_of(p, left, timeout=limit_s + 60, step=max(0.5, limit_s / 10)):
        equal((reply["ok"], reply["value"]["success"], reply["value"]["message"]),
              (True, False, "google sign-in timed out or failed"), f"{round_name}: a sign-in left to its limit")


@case(vendor_script=["oauth linus@example.com Linus Torvalds"])
def sign_ins_left_to_their_limit(w, p):
    """Browser sign-ins left to their limit while others complete through their callbacks and
    refused ones come between, round after round: each left sign-in answers that it timed out, the
    program stays alive and answers `get_status` afterwards, and every reply is given on the main
    thread. Many short rounds (the limit leaves time for the callbacks), then one long enough for
    the page to be idle for over twenty seconds while the left sign-ins wait."""
    for limit_ms, rounds in ((2500, 20), (21000, 1)):
        run_through_wrapper(w, {"TAMROK_VOSTREL_TEST_SIGNIN_LIMIT_MS": str(limit_ms)}, reply_trace=True)
        p = w.start_program()
        sign_in_screen_shown(p)
        for n in range(rounds):
            sign_in_round(w, p, f"limit {limit_ms} ms, round {n + 1}", limit_ms / 1000)
            check(w._program_pids(), f"the program is alive after round {n + 1}")
        status = p.bridge("get_status")
        check(status["ok"] and status["value"], f"get_status after the rounds: {status}")
        threads = reply_threads(w)
        equal(off_main_thread(threads), {}, "replies given off the main thread")
        check(threads.get(("return_value", "main"), 0) >= rounds * 9 + 1, f"replies given: {threads}")
        check(p.bridge("logout")["ok"], "signed out for the next run")  # the good callbacks signed in


@case(vendor_script=["user %s %s %s" % GRACE])
def quit_while_pending(w, p):
    """Closing the window while a browser sign-in waits for its callback, and while a sign-in waits
    on a silent service (one that never answers the TLS handshake, one that answers it and then
    says nothing): the program ends promptly with its usual exit code (0), every time."""
    code_file = run_through_wrapper(w)

    def browser_sign_in_waiting(p):
        before = len(w.opened_urls())
        p.find("#oauth-google").click()
        poll(lambda: w.opened_urls()[before:], "the start address handed to the default browser")

    def sign_in_on_a_silent_service(mode):
        def pending(p):
            w.vendor.apply(f"mode {mode}")
            fill(p, "email", GRACE[0])
            fill(p, "password", GRACE[1])
            p.find("#auth-submit").click()
            p.wait_text("#auth-submit", "Signing in...")
            # The service holds the sign-in's connection without a word, and the sign-in waits on it.
            poll(lambda: w.vendor.held() == 1, f"the {mode} service holding the sign-in's connection")
            equal(p.text_of("#auth-submit"), "Signing in...", f"the sign-in waiting on the {mode} service")
            check(not p.js("return !!document.querySelector('[data-testid=auth-error]');"),
                  f"no error shown while the {mode} service is silent")
        pending.__name__ = f"sign_in_on_a_{mode}_service"
        return pending

    for pending in (browser_sign_in_waiting, sign_in_on_a_silent_service("mute"),
                    sign_in_on_a_silent_service("silent")):
        if os.path.exists(code_file):
            os.remove(code_file)
        p = w.start_program()
        sign_in_screen_shown(p)
        pending(p)
        close_and_see_it_end(w, p, code_file, pending.__name__)
        poll(lambda: w.vendor.held() == 0, f"the vendor's connections released ({pending.__name__})", timeout=10)
        w._stop_driver_and_program()
        w.vendor.apply("mode normal")


@case(vendor_script=["user %s %s %s" % GRACE])
def quit_with_calls_pending(w, p):
    """Closing the window with calls pending (browser sign-ins waiting for their callbacks,
    sign-ins held by a mute service on every worker and more queued behind them), a few times: the
    program ends with 0, every reply is given or released on the main thread, and each call's
    answer is logged exactly once."""
    code_file = run_through_wrapper(w, {"TAMROK_VOSTREL_TEST_LOG_LEVEL": "debug"}, reply_trace=True)
    log_file = os.path.join(w.env["XDG_STATE_HOME"], "tamrok-vostrel", "tamrok-vostrel.log")
    logins = [("login", {"email": GRACE[0], "password": GRACE[1]})] * 8
    for run in range(1, 4):
        for name in (code_file, w.reply_trace, log_file):
            if os.path.exists(name):
                os.remove(name)
        p = w.start_program()
        sign_in_screen_shown(p)
        w.vendor.apply("mode mute")
        before = len(w.opened_urls())
        start_calls(p, LEFT)
        opened_since(w, before, len(LEFT), f"run {run}: the sign-ins' start addresses")
        start_calls(p, logins)
        # Four workers, each held by a sign-in; the other four sign-ins wait for one.
        poll(lambda: w.vendor.held() == 4, f"run {run}: the mute service holding a sign-in on every worker")
        close_and_see_it_end(w, p, code_file, f"run {run}")
        answered = {}
        for cmd in re.findall(r"\] bridge: (\w+) answered (?:ok|with an error)$", program_log(w), re.M):
            answered[cmd] = answered.get(cmd, 0) + 1
        equal({cmd: answered.get(cmd, 0) for cmd in ("oauth_login", "login")}, {"oauth_login": 3, "login": 8},
              f"run {run}: answer lines of the pending calls")
        threads = reply_threads(w)
        equal(off_main_thread(threads), {}, f"run {run}: replies given or released off the main thread")
        check(threads.get(("unref", "main"), 0) >= len(LEFT) + len(logins), f"run {run}: replies released: {threads}")
        w._stop_driver_and_program()
        w.vendor.apply("mode normal")


def mapped_files(pid):
    """The paths of the files that process `pid` maps."""
    with open(f"/proc/{pid}/maps") as f:
        return {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6 and "/" in line}


@case(vendor_script=["user %s %s %s" % GRACE])
def https_at_first_request(w, p):
    """The program's HTTPS transport, with libcurl and the TLS libraries under it, is loaded by the
    first request to the account service: the sign-in screen is drawn without them, and the
    sign-in that follows works through the module once loaded."""
    def mapped():
        return {os.path.basename(path) for pid in w._program_pids() for path in mapped_files(pid)}
    sign_in_screen_shown(p)
    tls = sorted(n for n in mapped() if n.startswith(("libcurl.", "libssl.", "libcrypto.", "libtamrok-vostrel-https.")))
    equal(tls, [], "HTTPS libraries mapped on the sign-in screen")
    sign_in(p, *GRACE[:2])
    check("libtamrok-vostrel-https.so" in mapped(), "the HTTPS module is mapped after the sign-in")


@case()
def web_process_extension(w, p):
    """The page's web process runs with the program's extension (it hands back the memory that the
    page's compositing freed once the entry animations have ended): WebKit found it beside the
    program, and the page drew its sign-in screen with it."""
    sign_in_screen_shown(p)
    children = []
    for pid in w._program_pids():
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                children.extend(int(c) for c in f.read().split())
    loaded = {}
    for pid in children:
        with open(f"/proc/{pid}/comm") as f:
            if not f.read().startswith("WebKitWebProces"):
                continue
        loaded[pid] = any("/web-extensions/libtamrok-vostrel-web-process.so" in path for path in mapped_files(pid))
    check(loaded and all(loaded.values()), f"web processes with the extension: {loaded}")


# --- runner --------------------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--program")
    parser.add_argument("--vendor")
    parser.add_argument("--vendor-url")
    parser.add_argument("--ca-file")
    parser.add_argument("--screens")
    parser.add_argument("--driver", default="WebKitWebDriver")
    parser.add_argument("--reply-trace", help="the thread recorder of the program's replies (a library to preload)")
    parser.add_argument("--netns", action="store_true")
    options = parser.parse_args()
    if options.list:
        print("\n".join(CASES))
        return 0
    fn, script = CASES[options.case]
    if options.netns:
        harness.bring_loopback_up()
    world = World(options, options.case)
    ok = False
    try:
        world.start_vendor(script)
        fn(world, world.start_program())
        ok = True
        print(f"ok: {options.case}")
    except Exception:
        traceback.print_exc()
        world.close()
        world.dump_logs()
        print(f"FAILED: {options.case}; folders kept in {world.root}")
    finally:
        world.close()
        if ok:
            world.remove()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
