// Runs inside the game's module, before main: the saved data lives in the browser's
// IndexedDB. The data folder (SDL's preference folder, under /libsdl) is read back from
// IndexedDB before the game starts and written out after every save: the preference
// store ends each save by renaming its fresh file over the old one.
//
// One tab writes the saves. Every tab of the game on one origin shares that IndexedDB, and
// writing out a data folder puts back all of its files as that tab has them, so a second
// tab would put back the first one's older best over a newer one. The first page holds the
// browser's lock on the saves (the Web Locks API) for as long as it lives; a later one finds
// it taken, reads the saves, plays with its changes in memory and never writes them out
// (Module.savesLock tells the game, which says so on screen). The pages also talk over a
// BroadcastChannel: the writer answers a newcomer at once. Where the browser has no Web
// Locks, that answer and a mark the writer keeps in localStorage are the rule.
Module['preRun'] = Module['preRun'] || [];
// A browser may refuse the site any storage (a private window that keeps none, storage
// blocked in its settings): the game then plays with its saves in memory and says so
// (Module.savesRefused, read by web_host.cpp's PageRefusesSaves).
Module['preRun'].push(function () {
  var root = '/libsdl';
  FS.mkdir(root);
  if (typeof indexedDB === 'undefined' || !indexedDB) {
    Module['savesRefused'] = 'this browser has no IndexedDB';
    console.warn('sugarfall: the saves stay in memory: ' + Module['savesRefused']);
    return;
  }
  FS.mount(IDBFS, {}, root);
  addRunDependency('sugarfall-saves');
  FS.syncfs(true, function (err) {
    if (err) {
      Module['savesRefused'] = String(err && err.message || err);
      console.warn('sugarfall: the saves stay in memory: the browser refused its storage: ' +
                   Module['savesRefused']);
    }
    removeRunDependency('sugarfall-saves');
  });

  // Until the lock is settled the game waits; a page that cannot tell writes, as it did
  // before there were locks.
  var lockName = 'sugarfall-saves';
  var channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(lockName) : null;
  var lock = { held: true, via: 'none' };
  Module['savesLock'] = lock;
  addRunDependency('sugarfall-saves-lock');
  function settle(held, via) {
    lock.held = held;
    lock.via = via;
    if (channel) {
      channel.onmessage = function (e) {
        if (held && e.data === 'who-writes') channel.postMessage('writing');
      };
    }
    removeRunDependency('sugarfall-saves-lock');
  }
  // A page going away (a reload, the next address in this tab) stops answering, so the page
  // that follows it is not turned away by its last moments.
  addEventListener('pagehide', function () {
    if (channel) channel.onmessage = null;
  });
  // Asks whether another page writes; `answered` runs if one says so.
  function ask(answered) {
    if (!channel) return;
    channel.onmessage = function (e) {
      if (e.data === 'writing') answered();
    };
    channel.postMessage('who-writes');
  }
  var HOLD = function () { return new Promise(function () {}); };  // held while the page lives
  if (navigator.locks && typeof navigator.locks.request === 'function') {
    navigator.locks.request(lockName, { ifAvailable: true }, function (got) {
      if (got) {
        settle(true, 'webLocks');
        return HOLD();
      }
      // Taken. The page this one replaces in the tab lets go a moment after it is gone, so
      // wait for the lock a little, unless a living writer answers first.
      var done = false;
      var stop = new AbortController();
      function refused() {
        if (done) return;
        done = true;
        stop.abort();
        settle(false, 'webLocks');
      }
      var timer = setTimeout(refused, 3000);
      ask(refused);
      navigator.locks.request(lockName, { signal: stop.signal }, function () {
        if (done) return undefined;  // too late: let it go at once
        done = true;
        clearTimeout(timer);
        settle(true, 'webLocks');
        return HOLD();
      }).catch(function () {});
      return undefined;
    }).catch(function (err) {
      console.warn('sugarfall: the saves lock could not be asked for: ' + err);
      settle(true, 'none');
    });
  } else {
    // No Web Locks (an old browser, a page not served securely): the pages' own word. The
    // writer keeps a mark in localStorage, renewed every two seconds and taken away when its
    // page goes; a fresh mark turns a newcomer away at once. Without one the newcomer asks
    // over the channel and waits three seconds for an answer, which a writer that is busy,
    // or hidden with its timers slowed, still gives.
    var store = null;
    try { store = window.localStorage; } catch (e) {}
    var MARK = 'sugarfall-saves-writer';
    var me = String(Math.random()).slice(2);
    var readMark = function () {
      try { return JSON.parse(store.getItem(MARK)); } catch (e) { return null; }
    };
    var mark = store ? readMark() : null;
    var age = mark ? Date.now() - mark.at : -1;
    if (!store && !channel) {
      settle(true, 'none');
    } else if (age >= 0 && age < 10000) {
      settle(false, 'pages');
    } else {
      var answered = false;
      ask(function () { answered = true; });
      setTimeout(function () {
        settle(!answered, 'pages');
        if (answered || !store) return;
        var renew = function () {
          try { store.setItem(MARK, JSON.stringify({ id: me, at: Date.now() })); } catch (e) {}
        };
        renew();
        setInterval(renew, 2000);
        addEventListener('pagehide', function () {
          var m = readMark();
          if (m && m.id === me) store.removeItem(MARK);
        });
      }, 3000);
    }
  }

  var syncing = false, again = false;
  function persist() {
    if (Module['savesRefused']) return;
    if (!lock.held) return;  // another tab writes the saves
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
