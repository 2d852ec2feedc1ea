#!/usr/bin/env python3
"""Plays the web build in Debian's headless Chromium, driven through its DevTools protocol.

    python3 scripts/web/test.py BUILD_DIR [--content DIR] [--quick]

BUILD_DIR is the web build (scripts/web.sh's build-web/): it is served on a free port of
127.0.0.1 as scripts/web/serve.py serves it, and takes the screenshots. The browser is driven over
--remote-debugging-pipe, so nothing but Python and Chromium is needed (no node modules). With touch emulation on, it checks that:
  - the game starts, its canvas fills the screen at the device pixel ratio and its frames advance;
  - a tap reaches the game (the picture changes) and the setting the menus store survives a reload;
  - the overlays' "Next" turns the sky;
  - a page argument the command line refuses is its error line on the page;
  - ?frames=N ends the game after N frames and prints their times on the console;
  - the player on foot plays content/input/proving_ground.json: moves, and hits the dummy;
  - the skirmish's troops walk on the navigation mesh;
  - every registered scene loads and runs frames without a console error (not with --quick);
and prints the frame times (the page's whole frame, and the game's logic and drawing apart).
Exit status 0 when every check passed, 1 otherwise (each failure is one line "web test: FAIL ...").
"""
import base64
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

CHROMIUM = os.environ.get("BH_CHROMIUM", "/usr/bin/chromium")  # BH_CHROMIUM_FLAGS: more of its flags


class BrowserGone(Exception):
    pass


class Browser:
    """A headless Chromium and one page of it, through the protocol's flat sessions."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="bh-web-test-")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def fds():  # the pipe's ends on the descriptors the browser reads (3) and writes (4)
            read, write = os.dup(to_browser_r), os.dup(from_browser_w)  # both out of 3's and 4's way
            os.dup2(read, 3)
            os.dup2(write, 4)

        args = [CHROMIUM, "--headless=new", "--remote-debugging-pipe", "--user-data-dir=" + self.profile,
                "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-extensions", "--disable-dev-shm-usage",
                "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding"]
        args += os.environ.get("BH_CHROMIUM_FLAGS", "").split() + ["about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
        self.process = subprocess.Popen(args, preexec_fn=fds, close_fds=False, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.listeners = []
        self.session = None
        target = next(t for t in self.call("Target.getTargets")["targetInfos"] if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", targetId=target["targetId"], flatten=True,
                                 session=False)["sessionId"]

    def close(self):
        try:
            self.call("Browser.close", session=False, timeout=5)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for fd in (self.to_browser, self.from_browser):
            os.close(fd)
        shutil.rmtree(self.profile, ignore_errors=True)

    def _message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("the browser did not answer in time")
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if ready:
                chunk = os.read(self.from_browser, 1 << 20)
                if not chunk:
                    raise BrowserGone("the browser closed its end of the pipe")
                self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def _dispatch(self, message):
        if "method" in message:
            for listener in self.listeners:
                listener(message["method"], message.get("params", {}))

    def call(self, method, session=True, timeout=60, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            reply = self._message(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error'].get('message')}")
                return reply.get("result", {})
            self._dispatch(reply)

    def pump(self, seconds):
        """Lets the page run, taking the events that come meanwhile."""
        deadline = time.monotonic() + seconds
        try:
            while True:
                self._dispatch(self._message(deadline))
        except TimeoutError:
            pass

    def evaluate(self, expression, timeout=60):
        result = self.call("Runtime.evaluate", expression=expression, awaitPromise=True, returnByValue=True,
                           timeout=timeout)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression[:60]}...: {result['exceptionDetails'].get('text')}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout, poll=0.25):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.evaluate(expression):
                return True
            self.pump(poll)
        return False

    def tap(self, x, y):
        point = [{"x": x, "y": y, "id": 1, "radiusX": 4, "radiusY": 4, "force": 1}]
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=point)
        self.pump(0.1)
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def screenshot(self, clip=None):
        params = {"format": "png"}
        if clip:
            params["clip"] = dict(clip, scale=1)
        return base64.b64decode(self.call("Page.captureScreenshot", **params)["data"])


def first_pixel(png):
    """The first pixel of a PNG: its first row's first pixel is stored as it is whatever the filter."""
    at, parts = 8, []
    while at < len(png):
        length = int.from_bytes(png[at:at + 4], "big")
        if png[at + 4:at + 8] == b"IDAT":
            parts.append(png[at + 8:at + 8 + length])
        at += 12 + length
    raw = zlib.decompress(b"".join(parts))
    return tuple(raw[1:4])


class Test:
    def __init__(self, url, out_dir):
        self.url, self.out_dir = url, out_dir
        self.failures = []
        self.errors = []  # console errors of the page on show
        self.lines = []  # every console line of the page on show
        self.browser = Browser()
        self.browser.listeners.append(self.on_event)
        b = self.browser
        for domain in ("Page", "Runtime", "Log"):
            b.call(domain + ".enable")
        self.screen(960, 540, 2)
        b.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        b.call("Emulation.setUserAgentOverride", userAgent="Mozilla/5.0 (Linux; Android 13) Mobile")

    def screen(self, width, height, ratio):
        self.browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
                          mobile=True, screenOrientation={"type": "landscapePrimary", "angle": 90})

    def on_event(self, method, params):
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            if os.environ.get("BH_WEB_TEST_VERBOSE"):
                print("page: " + text, flush=True)
            self.lines.append(text)
            if params.get("type") == "error":
                self.errors.append(text)
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            self.errors.append(details.get("exception", {}).get("description") or details.get("text", "exception"))
        elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
            self.errors.append(params["entry"].get("text", ""))

    def fail(self, what):
        self.failures.append(what)
        print("web test: FAIL " + what, flush=True)

    def say(self, what):
        print("web test: " + what, flush=True)

    def open(self, query=""):
        """Loads the page and waits until the game runs frames; False (and a failure) if it does not."""
        self.errors = []
        b = self.browser
        b.call("Page.navigate", url=self.url + query)
        started = b.wait_for("!!(window.Module && Module.calledRun && !document.getElementById('loading')"
                             " && (Module.bhFrameTimes || []).length > 2)", 90)
        if not started:
            self.fail(f"the page {query or '/'} did not start the game's frames in 90 s")
        return started

    def changed(self, before, look, timeout=10):
        """What `look` sees once it differs from `before` (or after `timeout` seconds, unchanged)."""
        deadline = time.monotonic() + timeout
        while True:
            self.browser.pump(0.3)
            now = look()
            if now != before or time.monotonic() > deadline:
                return now

    def frames(self):
        return self.browser.evaluate("(Module.bhFrameTimes || []).length")

    def game_seconds(self):
        return self.browser.evaluate("(Module.bhFrameTimes || []).reduce((s, f) => s + f[0], 0) / 1000")

    def check_errors(self, where):
        if self.errors:
            self.fail(f"console errors in {where}: " + " | ".join(self.errors[:5]))
            self.errors = []

    def page_frame_times(self, count):
        return self.browser.evaluate(f"""new Promise((done) => {{
            const times = []; let last = performance.now();
            function tick(now) {{ times.push(now - last); last = now;
                                 if (times.length < {count}) requestAnimationFrame(tick); else done(times); }}
            requestAnimationFrame(tick); }})""", timeout=120)

    # The first scene: start, canvas, frame time, a tap, the stored setting across a reload.
    def front(self):
        b = self.browser
        if not self.open():
            return
        t = sorted(self.page_frame_times(60))
        self.say(f"front end: page frame median {t[len(t) // 2]:.1f} ms, 90th {t[int(len(t) * 0.9)]:.1f} ms"
                 f" over {len(t)} frames")
        size = b.evaluate("[Module.canvas.width, Module.canvas.height]")
        if size != [1920, 1080]:
            self.fail(f"the canvas is {size[0]}x{size[1]}, not the 960x540 screen at pixel ratio 2")
        before = b.screenshot()
        b.tap(480, 270)
        after = self.changed(before, b.screenshot)
        with open(os.path.join(self.out_dir, "screenshot.png"), "wb") as f:
            f.write(after)
        if before == after:
            self.fail("the picture did not change in 10 s after a tap")
        if not b.wait_for("(Module.bhPrefsSynced || 0) > 0", 10):
            self.fail("the game stored no setting after a tap")
        else:
            read = "(() => { try { return Array.from(FS.readFile('/prefs/prefs.sqlite')).join(','); }" \
                   " catch (e) { return ''; } })()"
            stored = b.evaluate(read)
            if self.open():
                reloaded = b.evaluate(read)
                if not reloaded:
                    self.fail("the stored settings are gone after a reload")
                elif reloaded != stored:
                    self.say("the store changed on the way back (the game wrote again at start)")
                else:
                    self.say("the stored settings survived a reload")
        self.check_errors("the front end")

    # The overlays' "Next" (top-right corner) turns the sky from day to dusk.
    def overlays(self):
        b = self.browser
        if not self.open("?scene=Overlays"):
            return
        b.pump(1)
        sky = {"x": 480, "y": 40, "width": 1, "height": 1}
        before = first_pixel(b.screenshot(sky))
        b.tap(945, 10)
        after = self.changed(before, lambda: first_pixel(b.screenshot(sky)))
        if before == after:
            self.fail(f'the sky stayed {before} for 10 s after "Next"')
        else:
            self.say(f'"Next" turned the sky from {before} to {after}')
        with open(os.path.join(self.out_dir, "screenshot-overlays.png"), "wb") as f:
            f.write(b.screenshot())
        self.check_errors("the overlays")

    # A page argument the command line refuses is one error line, on the page and the console.
    def refusal(self):
        b = self.browser
        self.errors = []
        b.call("Page.navigate", url=self.url + "?dt=99")
        expected = "bridgehead play: --dt needs a number above 0 and at most 10, not 99 (see bridgehead play --help)"
        shown = b.wait_for("(document.getElementById('stopped') || {}).textContent === " + json.dumps(expected), 60)
        if not shown or self.errors != [expected]:
            text = b.evaluate("(document.getElementById('stopped') || {}).textContent")
            self.fail(f"?dt=99 showed {text!r} on the page, console errors {self.errors}")
        self.errors = []

    # ?frames=N ends the game after N frames with the line `bridgehead play --frames N
    # --frame-times` prints, on the console: the page's figures compare with the native window's.
    def frame_count(self):
        b = self.browser
        self.errors, self.lines = [], []
        b.call("Page.navigate", url=self.url + "?scene=Overlays&dt=0.05&frames=12")
        prefix = "frame times: 12 frames, logic median "
        deadline = time.monotonic() + 90
        while time.monotonic() < deadline and not any(l.startswith(prefix) for l in self.lines):
            b.pump(0.5)
        line = next((l for l in self.lines if l.startswith(prefix)), None)
        if not line or b.evaluate("(Module.bhFrameTimes || []).length") != 12:
            self.fail(f"?frames=12 did not end the game after 12 frames with its times: {self.lines[-3:]}")
        else:
            self.say("?frames=12: " + line)
        self.check_errors("?frames=12")

    # The player on foot plays the proving ground's input script through the game's own script
    # player (?script=): walks forward over the pickup, fires at the dummy ahead. The game steps
    # a fixed 50 ms a frame (?dt=), as `bridgehead run --dt 0.05` does, so the software-drawn
    # frames' length changes nothing and the logic's time compares with the native build's.
    def proving_ground(self):
        b = self.browser
        query = {"scene": "Proving Ground", "script": "proving_ground", "dt": "0.05"}
        if not self.open("?" + urllib.parse.urlencode(query, quote_via=urllib.parse.quote)):
            return
        snapshot = "(() => { const s = bhSnapshot(); if (!s) return null; const o = s.objects;" \
                   " const player = o.find((g) => g.components.some((c) => c.type === 'PlayerController'));" \
                   " const dummy = o.find((g) => g.name === 'Enemy Dummy');" \
                   " const entity = dummy && dummy.components.find((c) => c.type === 'Entity');" \
                   " const pc = player && player.components.find((c) => c.type === 'PlayerController');" \
                   " const gun = pc && pc.fields.currentGun && o.find((g) => g.id === pc.fields.currentGun.ref);" \
                   " return { realTime: s.realTime, frames: s.frames, z: player ? player.world.position[2] : null," \
                   "   health: entity ? entity.fields.health : null, gun: gun ? gun.name : null," \
                   "   errors: s.log.filter((l) => l.level === 'error').map((l) => l.text) }; })()"
        start = b.evaluate(snapshot)
        if not start or start["z"] is None or start["health"] is None:
            self.fail(f"the proving ground's snapshot has no player or no dummy: {start}")
            return
        # The script's last touches end at about 11 s of the game's real time.
        if not b.wait_for("(Module.bhFrameTimes || []).reduce((s, f) => s + f[0], 0) > 12000", 240, poll=1):
            self.fail(f"the proving ground ran only {self.game_seconds():.1f} s of game time in 240 s")
        end = b.evaluate(snapshot)
        with open(os.path.join(self.out_dir, "screenshot-proving-ground.png"), "wb") as f:
            f.write(b.screenshot())
        self.say(f"proving ground: after {end['realTime']:.1f} s of game time ({end['frames']} frames) the player"
                 f" went from z {start['z']:.2f} to {end['z']:.2f}, the dummy's health from {start['health']:g}"
                 f" to {end['health']:g}; the gun in hand is {end['gun']}")
        if not end["z"] > start["z"] + 1:
            self.fail(f"the script did not walk the player forward (z {start['z']:.2f} -> {end['z']:.2f})")
        if not end["health"] < start["health"]:
            self.fail(f"the script's shots did not hit the dummy (health {end['health']:g})")
        if end["errors"]:
            self.fail("the game logged errors: " + " | ".join(end["errors"][:5]))
        stats = b.evaluate("bhStats(600)")
        page = sorted(self.page_frame_times(30))
        self.say(f"proving ground frame times over {stats['frames']} frames: logic median"
                 f" {stats['logic']['median']:.3f} ms (mean {stats['logic']['mean']:.3f}, 90th"
                 f" {stats['logic']['p90']:.3f}), drawing median"
                 f" {stats['draw']['median']:.1f} ms (90th {stats['draw']['p90']:.1f}), step median"
                 f" {stats['step']['median']:.1f} ms; logic {stats['logicPerGameSecond']:.1f} ms per second of"
                 f" game time; page frame median {page[len(page) // 2]:.1f} ms")
        self.check_errors("the proving ground")

    # The skirmish's troops walk on Recast/Detour's mesh (or the straight-line stand-in, where
    # the web cache has no Recast): the mesh is made and the agents move.
    def troops(self):
        b = self.browser
        self.screen(480, 270, 1)
        if not self.open("?scene=Skirmish&dt=0.05"):
            self.screen(960, 540, 2)
            return
        agents = "(() => { const s = bhSnapshot(); const at = {};" \
                 " s.objects.filter((g) => g.components.some((c) => c.type === 'NavAgent'))" \
                 "   .forEach((g) => { at[g.id] = g.world.position; });" \
                 " return { at: at, navigation: s.navigation, time: s.realTime }; })()"
        start = b.evaluate(agents)
        b.wait_for("(Module.bhFrameTimes || []).reduce((s, f) => s + f[0], 0) > 6000", 120, poll=0.5)
        end = b.evaluate(agents)
        moved = sum(sum((a - z) ** 2 for a, z in zip(end["at"][k], start["at"][k])) ** 0.5
                    for k in start["at"] if k in end["at"])
        nav = end["navigation"]
        self.say(f"skirmish: {nav.get('agents')} agents on a mesh of {nav.get('polygons')} polygons in"
                 f" {nav.get('tiles')} tiles walked {moved:.1f} m in all from {start['time']:.1f} to {end['time']:.1f} s")
        if not nav.get("agents") or not start["at"]:
            self.fail(f"the skirmish has no navigation agents: {nav}")
        elif moved < 5:
            self.fail(f"the skirmish's troops walked only {moved:.1f} m in all")
        self.check_errors("the skirmish")
        self.screen(960, 540, 2)

    # Every registered scene loads and runs in the page (a small screen: SwiftShader draws slowly).
    def every_scene(self, content):
        with open(os.path.join(content, "scenes", "registry.json")) as f:
            names = list(json.load(f)["scenes"])
        self.screen(480, 270, 1)
        began = time.monotonic()
        for name in names:
            if not self.open("?" + urllib.parse.urlencode({"scene": name}, quote_via=urllib.parse.quote)):
                self.check_errors(f'"{name}"')
                continue
            count = self.frames()
            if not self.browser.wait_for(f"(Module.bhFrameTimes || []).length >= {count + 20}", 60):
                self.fail(f'"{name}" stopped running frames')
            self.check_errors(f'"{name}"')
        self.say(f"{len(names)} registered scenes loaded and ran 20 frames each in {time.monotonic() - began:.0f} s")
        self.screen(960, 540, 2)


def main():
    args = sys.argv[1:]
    quick = "--quick" in args
    args = [a for a in args if a != "--quick"]
    content = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content")
    if "--content" in args:
        at = args.index("--content")
        content = args[at + 1]
        del args[at:at + 2]
    (out_dir,) = args
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import serve
    server = serve.make_server(out_dir, 0)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    began = time.monotonic()
    test = Test(url, out_dir)
    try:
        test.front()
        test.overlays()
        test.refusal()
        test.frame_count()
        test.proving_ground()
        test.troops()
        if not quick:
            test.every_scene(content)
    except (BrowserGone, TimeoutError, RuntimeError) as e:
        test.fail(f"the browser test stopped: {e}")
    finally:
        test.browser.close()
        server.shutdown()
    test.say(f"{'passed' if not test.failures else str(len(test.failures)) + ' failed'}"
             f" in {time.monotonic() - began:.0f} s")
    return 1 if test.failures else 0


if __name__ == "__main__":
    sys.exit(main())
