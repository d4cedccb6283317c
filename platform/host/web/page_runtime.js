// Runs inside the game's module, before main: the saved data lives in the browser's
// IndexedDB. The data folder (SDL's preference folder, under /libsdl) is read back from
// IndexedDB before the game starts and written out after every save: the preference
// store ends each save by renaming its fresh file over the old one.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var root = '/libsdl';
  FS.mkdir(root);
  FS.mount(IDBFS, {}, root);
  addRunDependency('sugarfall-saves');
  FS.syncfs(true, function (err) {
    if (err) console.warn('sugarfall: the saved data could not be read: ' + err);
    removeRunDependency('sugarfall-saves');
  });

  var syncing = false, again = false;
  function persist() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('sugarfall: the saved data could not be written: ' + err);
      if (runtimeInitialized) _SugarfallSavesSynced(err ? 0 : 1);
      if (again) { again = false; persist(); }
    });
  }
  var rename = FS.rename;
  FS.rename = function (from, to) {
    rename(from, to);
    if (to.indexOf(root + '/') === 0) persist();
  };
  // A tab closed right after a save still gets it out.
  addEventListener('pagehide', persist);
});
