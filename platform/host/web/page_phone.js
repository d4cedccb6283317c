// What a phone adds to the page: the safe-area insets the game keeps clear of, a real
// input element over the game's text field while it is edited (so the on-screen keyboard
// opens and an input method composes in place), vibration, the screen kept awake while a
// game runs, and full screen in portrait after the first tap where the browser allows.
// The game's side is platform/host/web/web_host.cpp, which calls these through
// Module.phone and takes what was typed at the start of each frame.
'use strict';
window.sugarfallPhone = (function () {
  // env(safe-area-inset-*) can only be read through a style: a hidden element padded by it.
  const probe = document.createElement('div');
  probe.setAttribute('aria-hidden', 'true');
  probe.style.cssText = 'position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;' +
    'pointer-events:none;padding:env(safe-area-inset-top) env(safe-area-inset-right) ' +
    'env(safe-area-inset-bottom) env(safe-area-inset-left)';
  document.documentElement.appendChild(probe);
  let insets = [0, 0, 0, 0];
  function readInsets() {
    const s = getComputedStyle(probe);
    insets = [s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft]
      .map((v) => Math.max(0, parseFloat(v) || 0));
  }
  readInsets();

  // --- typing ------------------------------------------------------------------------
  // What was typed since the game last looked, and the input method's text in progress;
  // the game takes both at the start of each frame.
  let field = null;
  let typed = '';
  let composition = '';
  let compositionSeen = true;
  function text(value, composing) {
    if (composing) {
      composition = value;
      compositionSeen = false;
    } else {
      typed += value;
    }
  }
  function takeTyped() {
    const t = typed;
    typed = '';
    return t;
  }
  function takeComposition() {
    if (compositionSeen) return null;
    compositionSeen = true;
    return composition;
  }
  // A key press or release handed to the game's canvas, as SDL reads keys there; `from`
  // is the element's own event, whose modifiers and repeat it keeps.
  function pressOnCanvas(type, key, code, keyCode, from) {
    const canvas = document.getElementById('canvas');
    if (!canvas) return null;
    const copy = new KeyboardEvent(type, {
      key, code, location: from ? from.location : 0, repeat: from ? from.repeat : false,
      ctrlKey: !!(from && from.ctrlKey), shiftKey: !!(from && from.shiftKey),
      altKey: !!(from && from.altKey), metaKey: !!(from && from.metaKey),
      bubbles: true, cancelable: true,
    });
    // SDL reads the older keyCode and which, which a made event cannot be given.
    Object.defineProperty(copy, 'keyCode', { get: () => keyCode });
    Object.defineProperty(copy, 'which', { get: () => keyCode });
    canvas.dispatchEvent(copy);
    return copy;
  }
  function makeField() {
    const input = document.createElement('input');
    input.id = 'typing';
    input.type = 'text';
    input.autocomplete = 'off';
    input.spellcheck = false;
    input.setAttribute('autocapitalize', 'words');
    input.setAttribute('enterkeyhint', 'done');
    input.setAttribute('aria-label', document.title);
    // Invisible over the game's own field, which draws the text and the caret.
    input.style.cssText = 'position:fixed;z-index:2;margin:0;padding:0;border:0;outline:0;' +
      'background:transparent;color:transparent;caret-color:transparent;font-size:16px;' +
      'opacity:0.01;display:none';
    let composing = false;
    // Whatever lands in the element goes to the game as typed text and the element is
    // emptied again, so it never holds more than what is being composed.
    const flush = () => {
      const value = input.value;
      input.value = '';
      text(value, false);
    };
    input.addEventListener('compositionstart', () => { composing = true; });
    input.addEventListener('compositionupdate', (e) => text(e.data || '', true));
    input.addEventListener('compositionend', () => {
      composing = false;
      text('', true);
      flush();
    });
    input.addEventListener('input', (e) => {
      if (!composing && !e.isComposing) flush();
    });
    // The element is kept empty, so an on-screen keyboard's Backspace has nothing in it to
    // delete. Android's keyboards send such a key as keyCode 229 ("Unidentified") and say
    // what it does only in beforeinput, as deleteContentBackward: the game gets that as
    // the key it means. A real Backspace or Delete key was already handed on as itself.
    let lastKey = 0;  // the keyCode of the key down now, 0 when none is
    const meant = { deleteContentBackward: ['Backspace', 8], deleteContentForward: ['Delete', 46] };
    input.addEventListener('beforeinput', (e) => {
      const key = meant[e.inputType];
      if (!key || composing || e.isComposing || input.value !== '') return;
      if (lastKey === key[1]) return;
      e.preventDefault();
      for (const type of ['keydown', 'keyup']) pressOnCanvas(type, key[0], key[0], key[1]);
    });
    // A key that types a character types it here, like every other way text arrives, so
    // the game gets all of it in the order it was typed. SDL's own listener on the window
    // would take it as text beside this element (and out of order with it); the key's
    // press and release still reach the game.
    input.addEventListener('keypress', (e) => e.stopPropagation());
    // The game hears keys on its canvas alone (the page's own controls keep theirs), so the
    // element hands each press and release on to the canvas: Backspace, the arrows, Home,
    // End and Enter edit the field as they would from the canvas.
    for (const type of ['keydown', 'keyup']) {
      input.addEventListener(type, (e) => {
        lastKey = type === 'keydown' ? e.keyCode : 0;
        // An input method's key (229) says nothing of what it does; its text or its
        // beforeinput will.
        if (e.keyCode === 229) return;
        const copy = pressOnCanvas(type, e.key, e.code, e.keyCode, e);
        // A key that types a character must still reach the element as text.
        if (copy && copy.defaultPrevented && e.key.length !== 1) e.preventDefault();
      });
    }
    document.body.appendChild(input);
    return input;
  }
  function textInput(on, x, y, w, h) {
    if (!field) field = makeField();
    const inMirror = () => {
      const active = document.activeElement;
      return !!(active && active !== field && active.closest && active.closest('#controls'));
    };
    if (!on) {
      field.style.display = 'none';
      field.value = '';
      if (inMirror()) return;  // the focus stays where the mirror has it (page_access.js)
      field.blur();
      const canvas = document.getElementById('canvas');
      if (canvas) canvas.focus({ preventScroll: true });
      return;
    }
    // Reached from the page's mirror of the controls (a screen reader, Tab, the keys), the
    // mirror's named text box takes the typing itself.
    if (inMirror()) return;
    Object.assign(field.style, {
      display: 'block', left: x + 'px', top: y + 'px',
      width: Math.max(w, 1) + 'px', height: Math.max(h, 1) + 'px',
    });
    field.focus({ preventScroll: true });
  }

  // --- vibration, wake lock -------------------------------------------------------------
  function vibrate(ms) {
    if (typeof navigator.vibrate !== 'function') return false;
    // Browsers refuse (and complain) until the player has touched the page once.
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return true;
    try {
      return navigator.vibrate(ms) !== false;
    } catch {
      return false;
    }
  }

  let wantAwake = false;
  let lock = null;
  async function holdWakeLock() {
    if (!wantAwake || lock || !navigator.wakeLock || document.visibilityState !== 'visible') return;
    try {
      lock = await navigator.wakeLock.request('screen');
      lock.addEventListener('release', () => { lock = null; });
      if (!wantAwake) release();
    } catch {
      lock = null;  // refused (battery saver, a hidden page): the screen may dim
    }
  }
  function release() {
    if (lock) lock.release().catch(() => {});
    lock = null;
  }
  function keepAwake(on) {
    wantAwake = on;
    if (on) holdWakeLock();
    else release();
  }
  // The browser drops the lock when the page is hidden; it comes back with the page.
  document.addEventListener('visibilitychange', holdWakeLock);

  // --- full screen ----------------------------------------------------------------------
  // A phone's first tap on the game takes the page to full screen and holds it upright,
  // where the browser allows both; an installed app is already there.
  let triedFullScreen = false;
  function onFirstTouch(e) {
    if (triedFullScreen || e.pointerType !== 'touch') return;
    triedFullScreen = true;
    removeEventListener('pointerup', onFirstTouch, true);
    if (!matchMedia('(display-mode: browser)').matches) return;
    const root = document.documentElement;
    if (!root.requestFullscreen || document.fullscreenElement) return;
    root.requestFullscreen({ navigationUI: 'hide' })
      .then(() => screen.orientation && screen.orientation.lock
        ? screen.orientation.lock('portrait').catch(() => {}) : undefined)
      .catch(() => {});
  }
  addEventListener('pointerup', onFirstTouch, true);

  return {
    // The game asks once a frame, top first. A turn moves the notch, and a browser may
    // report the new insets after its resize event, so each frame reads them afresh (the
    // probe's style is only worked out again when something changed).
    inset: (i) => {
      if (i === 0) readInsets();
      return insets[i] || 0;
    },
    textInput, takeTyped, takeComposition, vibrate, keepAwake,
    get awake() { return lock !== null; },
  };
})();
