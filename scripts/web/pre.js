// Runs before the game starts: the preferences folder in the browser's IndexedDB, the game's
// command line, and the preferences copied back to IndexedDB after each change.
Module["arguments"] = Module["arguments"] || ["play"];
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
