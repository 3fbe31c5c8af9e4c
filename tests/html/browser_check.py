#!/usr/bin/env python3
"""Loads nvet's HTML pages in headless Chromium and checks them.

Usage: browser_check.py [--shot-dir DIR] [--shot-height PIXELS] PAGE...

For every page: it loads without an error on the browser's console (console
errors, uncaught exceptions, failed loads), the filter controls appear, the
kind filter shows exactly the findings of the kind chosen and hides the
groups left empty, the search box keeps only rows holding the text and opens
their groups, and a sortable table sorts. With --shot-dir a screenshot of
each page is written there (PAGE's name with .png), its first groups opened,
1280 pixels wide and as high as the page up to --shot-height (2400).
One line per page gives the load time; exit 1 when a check fails, 77 when
Chromium is missing (the test is then skipped).

The browser is driven through its remote debugging protocol over a pipe
(--remote-debugging-pipe), so nothing but the standard library is needed.
"""
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


class Browser:
    def __init__(self):
        exe = shutil.which("chromium") or shutil.which("chromium-browser")
        if exe is None:
            raise FileNotFoundError("chromium")
        self.profile = tempfile.mkdtemp(prefix="nvet-chromium-")
        args = [exe, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-extensions", "--mute-audio",
                "--user-data-dir=" + self.profile, "--remote-debugging-pipe",
                "--window-size=1280,900"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses to run as root with it
        to_r, self.to_w = os.pipe()
        self.from_r, from_w = os.pipe()
        # The protocol reads commands from fd 3 and writes replies to fd 4.
        def child():
            os.dup2(to_r, 100)
            os.dup2(from_w, 101)
            os.dup2(100, 3)
            os.dup2(101, 4)
        self.proc = subprocess.Popen(args + ["about:blank"], preexec_fn=child, pass_fds=(),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, close_fds=False)
        os.close(to_r)
        os.close(from_w)
        self.buf = b""
        self.next_id = 0
        self.events = []
        self.session = None

    def _read_message(self, deadline):
        while b"\0" not in self.buf:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no answer from Chromium")
            ready, _, _ = select.select([self.from_r], [], [], left)
            if ready:
                chunk = os.read(self.from_r, 1 << 20)
                if not chunk:
                    raise ConnectionError("Chromium closed its debugging pipe")
                self.buf += chunk
        msg, self.buf = self.buf.split(b"\0", 1)
        return json.loads(msg)

    def send(self, method, params=None, session=True, timeout=60):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            msg["sessionId"] = self.session
        os.write(self.to_w, json.dumps(msg).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            reply = self._read_message(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def wait_event(self, method, timeout=120):
        for i, e in enumerate(self.events):
            if e.get("method") == method:
                del self.events[i]
                return e
        deadline = time.monotonic() + timeout
        while True:
            e = self._read_message(deadline)
            if e.get("method") == method:
                return e
            self.events.append(e)

    def evaluate(self, expression):
        r = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                           "awaitPromise": True})
        if "exceptionDetails" in r:
            raise RuntimeError("script failed: %s" % json.dumps(r["exceptionDetails"])[:500])
        return r["result"].get("value")

    def open_page(self):
        targets = self.send("Target.getTargets", session=False)["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.send("Target.attachToTarget",
                                 {"targetId": page["targetId"], "flatten": True},
                                 session=False)["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.send(domain + ".enable")

    def console_errors(self):
        errors = []
        for e in self.events:
            m, p = e.get("method"), e.get("params", {})
            if m == "Runtime.exceptionThrown":
                errors.append("exception: " + json.dumps(p.get("exceptionDetails"))[:300])
            elif m == "Runtime.consoleAPICalled" and p.get("type") in ("error", "assert"):
                errors.append("console.%s: %s" % (p["type"], json.dumps(p.get("args"))[:300]))
            elif m == "Log.entryAdded" and p.get("entry", {}).get("level") == "error":
                errors.append("log: " + p["entry"].get("text", "")[:300])
        return errors

    def close(self):
        try:
            self.send("Browser.close", session=False, timeout=10)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


# Runs in the page: the filter and the search, checked against the rows.
CHECK_FILTER = r"""
(() => {
  const problems = [];
  const rows = [...document.querySelectorAll('tr[data-k]')];
  const controls = document.getElementById('controls');
  if (rows.length === 0) return {rows: 0, problems};
  if (!controls || controls.hidden) problems.push('the filter controls are not shown');
  const kind = document.getElementById('kind'), q = document.getElementById('q');
  const visible = () => rows.filter(r => !r.hidden);
  const fire = (el, type) => el.dispatchEvent(new Event(type));
  // Every kind of the list: exactly its rows stay.
  for (const opt of [...kind.options].slice(1)) {
    kind.value = opt.value; fire(kind, 'change');
    const want = rows.filter(r => r.dataset.k === opt.value).length;
    const shown = visible();
    const listed = parseInt(opt.textContent.replace(/.*\(/, ''), 10);
    if (shown.length !== want || want !== listed || shown.some(r => r.dataset.k !== opt.value))
      problems.push(`kind ${opt.value}: ${shown.length} rows shown, ${want} of the kind, ${listed} in the list`);
    const wrong = [...document.querySelectorAll('details.group')]
        .filter(g => g.hidden === (g.querySelector(`tr[data-k="${opt.value}"]`) !== null)).length;
    if (wrong > 0) problems.push(`kind ${opt.value}: ${wrong} groups shown without or hidden with a row of it`);
  }
  kind.value = ''; fire(kind, 'change');
  if (visible().length !== rows.length) problems.push('every kind: not every row shown again');
  // The search: the start of the sysop (the last cell) of the last finding
  // of a group that has one, in other letter case.
  const named = rows.filter(r => r.closest('details.group') && r.cells[r.cells.length - 1].textContent.trim());
  const pick = named.length > 0 ? named[named.length - 1] : rows[rows.length - 1];
  const text = pick.cells[pick.cells.length - 1].textContent.trim().slice(0, 6).toUpperCase();
  if (text === '') problems.push('no finding with a sysop to search for');
  q.value = text; fire(q, 'input');
  const hits = visible();
  if (hits.length === 0) problems.push(`search ${text}: nothing shown`);
  if (hits.some(r => !r.textContent.toLowerCase().includes(text.toLowerCase())))
    problems.push(`search ${text}: a row without it shown`);
  const holding = rows.filter(r => r.textContent.toLowerCase().includes(text.toLowerCase())).length;
  if (hits.length !== holding) problems.push(`search ${text}: ${hits.length} rows shown, ${holding} hold it`);
  const closed = hits.filter(r => r.closest('details.group') && !r.closest('details.group').open).length;
  if (closed > 0) problems.push(`search ${text}: ${closed} hits in groups left closed`);
  q.value = ''; fire(q, 'input');
  for (const g of document.querySelectorAll('details.group')) g.open = false;
  return {rows: rows.length, problems, search: text, hits: hits.length};
})()
"""

# Runs in the page: a click on a numeric column head sorts the table.
CHECK_SORT = r"""
(() => {
  const th = document.querySelector('table.sortable th.num');
  if (!th) return [];
  const table = th.closest('table');
  const col = [...th.parentNode.cells].indexOf(th);
  const values = () => [...table.tBodies[0].rows].map(r => parseFloat(r.cells[col].textContent) || 0);
  const problems = [];
  th.click();
  let v = values();
  if (v.some((x, i) => i > 0 && v[i - 1] > x)) problems.push('sort: not ascending after one click');
  th.click();
  v = values();
  if (v.some((x, i) => i > 0 && v[i - 1] < x)) problems.push('sort: not descending after two clicks');
  return problems;
})()
"""

OPEN_FIRST_GROUPS = r"""
(() => {
  const zone = document.querySelector('details.zone');
  if (zone) { zone.open = true; const net = zone.querySelector('details.net'); if (net) net.open = true; }
  return document.documentElement.scrollHeight;
})()
"""


def check_page(browser, path, shot_dir, shot_height):
    browser.events.clear()
    url = "file://" + os.path.abspath(path)
    start = time.monotonic()
    browser.send("Page.navigate", {"url": url})
    browser.wait_event("Page.loadEventFired")
    wall_ms = (time.monotonic() - start) * 1000
    timing = browser.evaluate(
        "(() => { const n = performance.getEntriesByType('navigation')[0];"
        " return {load: n.loadEventEnd, dom: n.domContentLoadedEventEnd}; })()")
    result = browser.evaluate(CHECK_FILTER)
    problems = list(result["problems"]) + browser.evaluate(CHECK_SORT)
    problems += browser.console_errors()
    if shot_dir:
        # A fresh load, as a reader sees it, with the first groups opened.
        browser.send("Page.navigate", {"url": url})
        browser.wait_event("Page.loadEventFired")
        height = browser.evaluate(OPEN_FIRST_GROUPS)
        browser.send("Emulation.setDeviceMetricsOverride",
                     {"width": 1280, "height": min(max(int(height), 900), shot_height),
                      "deviceScaleFactor": 1, "mobile": False})
        shot = browser.send("Page.captureScreenshot", {"format": "png"})
        import base64
        name = os.path.splitext(os.path.basename(path))[0] + ".png"
        with open(os.path.join(shot_dir, name), "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        browser.send("Emulation.clearDeviceMetricsOverride")
    size = os.path.getsize(path)
    print("%s: %d bytes, %d finding rows, loaded in %.0f ms (navigation timing: DOM %.0f ms, load %.0f ms)"
          % (path, size, result["rows"], wall_ms, timing["dom"], timing["load"]))
    for p in problems[:20]:
        print("%s: %s" % (path, p))
    if len(problems) > 20:
        print("%s: and %d problems more" % (path, len(problems) - 20))
    return not problems


def main(argv):
    shot_dir, shot_height = None, 2400
    while len(argv) >= 2 and argv[0] in ("--shot-dir", "--shot-height"):
        if argv[0] == "--shot-dir":
            shot_dir = argv[1]
            os.makedirs(shot_dir, exist_ok=True)
        else:
            shot_height = int(argv[1])
        argv = argv[2:]
    try:
        browser = Browser()
    except FileNotFoundError:
        print("Chromium not found (Debian package chromium): the page was not checked in a browser")
        return SKIP
    ok = True
    try:
        browser.open_page()
        for path in argv:
            ok = check_page(browser, path, shot_dir, shot_height) and ok
    finally:
        browser.close()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
