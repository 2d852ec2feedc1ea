// Runs before the game starts: the preferences folder in the browser's IndexedDB, the game's
// command line, and the preferences copied back to IndexedDB after each change.
// "?scene=NAME" opens that scene (a registered name: letters, digits, spaces, _ and - only);
// "?script=NAME" plays content/input/NAME.json over the touches (NAME: letters, digits, _ and -).
// "?dt=SECONDS" steps the game by that much each frame whatever the real time (a script played
// as the headless runner plays it). "?frames=N" ends the game after N frames and prints the
// frames' times to the console as `bridgehead play --frame-times` does (the line the native
// build's `run --frame-times` and `play --frame-times` print). Anything else in them is ignored
// with a warning, so an address can name no other file.
(function () {
  var query = new URLSearchParams(location.search);
  var scene = query.get("scene"), script = query.get("script"), dt = query.get("dt");
  var frames = query.get("frames");
  var args = ["play"];
  if (scene !== null) {
    if (/^[A-Za-z0-9 _-]{1,64}$/.test(scene)) args.push(scene);
    else console.warn("bridgehead: no such scene name: " + scene);
  }
  if (script !== null) {
    if (/^[A-Za-z0-9_-]{1,64}$/.test(script)) args.push("--input", "/content/input/" + script + ".json");
    else console.warn("bridgehead: no such input script name: " + script);
  }
  if (dt !== null) {
    if (/^[0-9]{1,2}(\.[0-9]{1,12})?$/.test(dt)) args.push("--dt", dt);
    else console.warn("bridgehead: the step needs a number of seconds, not " + dt);
  }
  if (frames !== null) {
    if (/^[1-9][0-9]{0,7}$/.test(frames)) args.push("--frames", frames, "--frame-times");
    else console.warn("bridgehead: the frame count needs a whole number, not " + frames);
  }
  Module["arguments"] = Module["arguments"] || args;
})();
// For a test or a curious player at the console: bhStats() sums up the latest frames' times
// (milliseconds: the real time each stepped, its logic, its drawing; medians, means and 90th
// percentiles, picked as the game's --frame-times line picks them); bhSnapshot() returns every
// object of the running scene with its components, as the headless runner's --snapshot writes
// them.
(function () {
  function summary(values) {
    var v = values.slice().sort(function (a, b) { return a - b; });
    var at = function (q) { return v.length ? v[Math.min(v.length - 1, Math.floor(v.length * q))] : 0; };
    var mean = v.length ? v.reduce(function (s, x) { return s + x; }, 0) / v.length : 0;
    return { median: at(0.5), mean: mean, p90: at(0.9) };
  }
  window["bhStats"] = function (last) {
    var f = (Module["bhFrameTimes"] || []).slice(-(last || 600));
    var pick = function (i) { return f.map(function (x) { return x[i]; }); };
    var stepped = 0, logic = 0;
    f.forEach(function (x) { stepped += x[0]; logic += x[1]; });
    return { frames: f.length, step: summary(pick(0)), logic: summary(pick(1)), draw: summary(pick(2)),
             logicPerGameSecond: stepped > 0 ? 1000 * logic / stepped : 0 };
  };
  window["bhSnapshot"] = function () {
    var path = "/tmp/bh-snapshot.json";
    if (!Module["ccall"]("bh_write_snapshot", "number", ["string"], [path])) return null;
    var text = FS.readFile(path, { encoding: "utf8" });
    FS.unlink(path);
    return JSON.parse(text);
  };
})();
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  ENV["BRIDGEHEAD_PREFS"] = "/prefs/prefs.sqlite";
  FS.mkdir("/prefs");
  FS.mount(IDBFS, {}, "/prefs");
  addRunDependency("bh-prefs");
  FS.syncfs(true, function (err) {
    if (err) console.warn("bridgehead: stored settings could not be read: " + err);
    removeRunDependency("bh-prefs");
  });
});
// One copy at a time; a change made while a copy runs starts one more when it ends.
(function () {
  var running = false, again = false;
  function sync() {
    if (running) { again = true; return; }
    running = true;
    FS.syncfs(false, function (err) {
      running = false;
      if (err) console.warn("bridgehead: settings not stored: " + err);
      Module["bhPrefsSynced"] = (Module["bhPrefsSynced"] || 0) + 1;
      if (again) { again = false; sync(); }
    });
  }
  Module["bhSyncPrefs"] = sync;
})();
