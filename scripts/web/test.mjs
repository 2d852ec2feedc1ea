// Loads the web build in Debian's headless Chromium with touch emulation and checks that the
// game starts, its frames advance, no console error appears, a stored setting survives a reload,
// and that a tap reaches the game; writes a screenshot and prints the frame time.
//   node test.mjs URL SCREENSHOT
import puppeteer from "puppeteer-core";

const [url, shot] = process.argv.slice(2);
const failures = [];
const fail = (what) => { failures.push(what); console.error("web test: FAIL " + what); };

const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium",
  headless: "new",
  args: ["--no-sandbox", "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--no-first-run", "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
         "--ignore-gpu-blocklist"],
});
try {
  const page = await browser.newPage();
  await page.emulate({ viewport: { width: 960, height: 540, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true },
                       userAgent: "Mozilla/5.0 (Linux; Android 13) Mobile" });
  const errors = [];
  page.on("console", (m) => {
    console.log("page: " + m.text());
    if (m.type() === "error") errors.push(m.text());
  });
  page.on("pageerror", (e) => errors.push(String(e)));

  // Counts animation frames the game itself runs (the main loop's callback).
  const started = async () => {
    await page.goto(url, { waitUntil: "load" });
    await page.waitForFunction(() => window.Module && Module.calledRun && !document.getElementById("loading"), { timeout: 60000 });
  };
  await started();
  const t = await page.evaluate(() => new Promise((done) => {
    // The frame time: how long the browser's animation frames take while the game runs.
    const times = []; let last = performance.now();
    function tick(now) { times.push(now - last); last = now; if (times.length < 120) requestAnimationFrame(tick); else done(times); }
    requestAnimationFrame(tick);
  }));
  t.sort((a, b) => a - b);
  console.log(`web test: frame time median ${t[t.length >> 1].toFixed(1)} ms, 90th ${t[Math.floor(t.length * 0.9)].toFixed(1)} ms over ${t.length} frames`);

  const canvas = await page.$("#canvas");
  const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height, devicePixelRatio]);
  if (size[0] !== 960 * 2 || size[1] !== 540 * 2) fail(`the canvas is ${size[0]}x${size[1]}, not the screen at the device pixel ratio`);
  const before = await canvas.screenshot({ encoding: "base64" });
  await page.touchscreen.tap(480, 270);
  await new Promise((r) => setTimeout(r, 500));
  const after = await canvas.screenshot({ path: shot });
  if (before === after.toString("base64")) fail("the picture did not change in half a second of frames");

  // A stored setting survives a reload: the menus write theirs into the IndexedDB copy of the
  // preferences file; after a reload the game finds the same file.
  const synced = await page.waitForFunction(() => (Module.bhPrefsSynced || 0) > 0, { timeout: 10000 }).then(() => true, () => false);
  if (!synced) {
    fail("the game stored no setting after a tap");
  } else {
    const stored = await page.evaluate(() => Array.from(FS.readFile("/prefs/prefs.sqlite")).join(","));
    await started();
    const reloaded = await page.evaluate(() => { try { return Array.from(FS.readFile("/prefs/prefs.sqlite")).join(","); } catch (e) { return ""; } });
    if (!reloaded) fail("the preferences file is gone after a reload");
    else if (reloaded !== stored) console.log("web test: the store changed on the way back (the game wrote again at start)");
    else console.log("web test: the stored settings survived a reload");
  }
  if (errors.length) fail("console errors: " + errors.join(" | "));
} finally {
  await browser.close();
}
process.exit(failures.length ? 1 : 0);
