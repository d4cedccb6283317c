// What assistive technology finds on the page: a mirror of the game's controls as real
// page elements over the canvas (buttons, switches, sliders, the name field), named in
// the game's language and kept in step with it, and a live region that says the score,
// the target, the outcome and dialogs. Tab leaves the canvas for the mirror; a focused
// element shows its outline and moves the game's own focus ring there, and the ring moved
// in the game (its arrow keys) moves the page's focus to the matching element; Enter,
// Space or a screen reader's click presses the control in the game. The name field is a
// real text box: what is typed there is the game's text, Enter confirms it.
'use strict';
(function () {
  const canvas = document.getElementById('canvas');
  const mirror = document.createElement('div');
  mirror.id = 'controls';
  mirror.setAttribute('role', 'group');
  mirror.setAttribute('aria-label', 'Sugarfall');
  canvas.insertAdjacentElement('afterend', mirror);
  const live = document.createElement('div');
  live.id = 'announce';
  live.setAttribute('aria-live', 'polite');
  live.setAttribute('role', 'status');
  mirror.insertAdjacentElement('afterend', live);

  const style = document.createElement('style');
  style.textContent = `
    #controls { position: fixed; inset: 0; pointer-events: none; }
    #controls > * { position: absolute; margin: 0; padding: 0; border: 0; border-radius: 18px;
                    background: transparent; color: transparent; font-size: 1px;
                    pointer-events: none; -webkit-appearance: none; appearance: none; }
    #controls > *:focus { outline: none; }
    #controls > *:focus-visible { outline: 4px solid #1a3fd0; outline-offset: 3px;
                                  box-shadow: 0 0 0 9px rgba(255, 255, 255, .85); }
    #announce { position: fixed; width: 1px; height: 1px; overflow: hidden;
                clip-path: inset(50%); white-space: nowrap; }`;
  document.head.appendChild(style);

  let controls = [];
  // True while the page itself moves the focus to follow the game's ring, so that focus
  // is not handed back to the game (which already has it there).
  let following = false;
  let fallback = 0;

  function call(name, ...args) {
    const f = window.Module && window.Module['_' + name];
    return f ? f(...args) : 0;
  }

  // A key the mirror does not take itself goes on to the canvas, where the game hears it
  // (its arrows move the ring, Escape goes back), as the phone's typing element does.
  function passToGame(e) {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const copy = new KeyboardEvent(e.type, {
      key: e.key, code: e.code, location: e.location, repeat: e.repeat,
      shiftKey: e.shiftKey, bubbles: true, cancelable: true,
    });
    // SDL reads the older keyCode and which, which a made event cannot be given.
    Object.defineProperty(copy, 'keyCode', { get: () => e.keyCode });
    Object.defineProperty(copy, 'which', { get: () => e.which });
    canvas.dispatchEvent(copy);
    if (copy.defaultPrevented) e.preventDefault();
  }
  function passKeys(element, keeps) {
    for (const type of ['keydown', 'keyup'])
      element.addEventListener(type, (e) => { if (!keeps(e)) passToGame(e); });
  }

  // The UTF-8 length of a text: the game counts the caret in bytes.
  const encoder = new TextEncoder();
  function byteOffset(text, at) {
    return encoder.encode(text.slice(0, at)).length;
  }

  function place(element, rect) {
    const box = canvas.getBoundingClientRect();
    element.style.left = box.left + rect[0] * box.width + 'px';
    element.style.top = box.top + rect[1] * box.height + 'px';
    element.style.width = rect[2] * box.width + 'px';
    element.style.height = rect[3] * box.height + 'px';
  }

  function make(control, index) {
    let element;
    if (control.role === 'slider') {
      element = document.createElement('div');
      element.setAttribute('role', 'slider');
      element.setAttribute('aria-valuemin', '0');
      element.setAttribute('aria-valuemax', '100');
      element.tabIndex = 0;
      const steps = { ArrowLeft: -1, ArrowDown: -1, ArrowRight: 1, ArrowUp: 1 };
      element.addEventListener('keydown', (e) => {
        const step = steps[e.key];
        if (!step) return;
        e.preventDefault();
        call('SugarfallMirrorStep', Number(element.dataset.index), step);
      });
      passKeys(element, (e) => e.key in steps || e.key === 'Tab');
    } else if (control.role === 'textbox') {
      // A real text box: each edit hands its whole text (and the caret) to the game's
      // field, whose rules apply; Enter is the field's own confirm.
      element = document.createElement('input');
      element.type = 'text';
      element.autocomplete = 'off';
      element.spellcheck = false;
      element.setAttribute('enterkeyhint', 'done');
      const edited = () => {
        window.Module.mirrorText = element.value;
        call('SugarfallMirrorText', Number(element.dataset.index),
          byteOffset(element.value, element.selectionStart ?? element.value.length));
      };
      let composing = false;
      element.addEventListener('compositionstart', () => { composing = true; });
      element.addEventListener('compositionend', () => { composing = false; edited(); });
      element.addEventListener('input', (e) => { if (!composing && !e.isComposing) edited(); });
      element.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter' || composing || e.isComposing) return;
        e.preventDefault();
        edited();
        call('SugarfallMirrorSubmit', Number(element.dataset.index));
      });
      // Typed characters stay in the box; Up, Down and Escape move on or back as in the game.
      element.addEventListener('keypress', (e) => e.stopPropagation());
      passKeys(element, (e) => !['ArrowUp', 'ArrowDown', 'Escape'].includes(e.key));
    } else {
      element = document.createElement('button');
      element.type = 'button';
      if (control.role === 'switch') element.setAttribute('role', 'switch');
      element.addEventListener('click', () => call('SugarfallMirrorPress', Number(element.dataset.index)));
      // Enter and Space press the element itself (its click), Tab moves through the page.
      passKeys(element, (e) => e.key === 'Enter' || e.key === ' ' || e.key === 'Tab');
    }
    element.addEventListener('focus', () => {
      const index = Number(element.dataset.index);
      if (following || (controls[index] && controls[index].focused)) return;
      call('SugarfallMirrorFocus', index);
    });
    return element;
  }

  function update(control, element, index) {
    element.dataset.index = String(index);
    element.setAttribute('aria-label', control.name);
    if (control.role === 'slider') {
      element.setAttribute('aria-valuenow', control.value);
      element.setAttribute('aria-valuetext', control.value + '%');
    } else if (control.role === 'textbox') {
      // The game's text wins where it differs (cut at its limit, a name it proposed); the
      // box keeps its caret otherwise.
      if (element.value !== control.value) element.value = control.value;
    } else if (control.role === 'switch') {
      element.setAttribute('aria-checked', control.checked ? 'true' : 'false');
    } else if (control.value) {
      element.setAttribute('aria-description', control.value);
    }
    place(element, control.rect);
  }

  // Where the game's ring is, as one string (none: ''), to see it move.
  function ringOf(list) {
    const i = list.findIndex((c) => c.focused);
    return i < 0 ? '' : `${i}/${list[i].role}/${list[i].name}`;
  }

  // The page's focus may follow the game's when it is on the game or its mirror, never
  // when the player has taken it elsewhere (the phone's typing element, the browser).
  function focusIsOurs() {
    const a = document.activeElement;
    return !a || a === document.body || a === canvas || mirror.contains(a);
  }

  function follow(element) {
    if (!element || element === document.activeElement) return;
    following = true;
    try {
      element.focus({ preventScroll: true });
    } finally {
      following = false;
    }
  }

  // The game's list, whenever it changes. An element is kept while its control keeps its
  // place in the list with the same role and name, so focus stays on it.
  window.Module = window.Module || {};
  window.Module.onControls = (json) => {
    let next;
    try {
      next = JSON.parse(json);
    } catch (e) {
      return;
    }
    const focusedIndex = mirror.contains(document.activeElement)
      ? Number(document.activeElement.dataset.index) : -1;
    const old = Array.from(mirror.children);
    next.forEach((control, index) => {
      const prior = controls[index];
      let element = old[index];
      if (!element || !prior || prior.role !== control.role || prior.name !== control.name) {
        const made = make(control, index);
        if (element) mirror.replaceChild(made, element); else mirror.appendChild(made);
        element = made;
      }
      update(control, element, index);
    });
    while (mirror.children.length > next.length) mirror.lastChild.remove();
    const ringBefore = ringOf(controls);
    controls = next;
    const ring = next.findIndex((c) => c.focused);
    const lost = focusedIndex >= 0 && !mirror.contains(document.activeElement);
    if (ring >= 0 && (lost || ringOf(next) !== ringBefore) && focusIsOurs()) {
      // The game's ring moved (its keys, a panel that opened or closed): the page's focus
      // goes with it, without asking the game to move it again.
      follow(mirror.children[ring]);
    } else if (lost) {
      // The focus lost with its control while the game shows no ring: a panel on its way
      // in gets it once it stands (above); else (a game took the keys) it goes back to
      // the game itself, where the keys are its own, and Tab comes back here.
      clearTimeout(fallback);
      fallback = setTimeout(() => {
        const a = document.activeElement;
        if (!a || a === document.body) canvas.focus({ preventScroll: true });
      }, 800);
    }
  };

  window.Module.onAnnounce = (text) => {
    // A new node each time, so the same words said twice are heard twice.
    live.textContent = '';
    const line = document.createElement('p');
    line.textContent = text;
    live.appendChild(line);
  };

  window.addEventListener('resize', () => {
    Array.from(mirror.children).forEach((element, index) => {
      if (controls[index]) place(element, controls[index].rect);
    });
  });

  // Tab leaves the canvas for the controls: the game never sees it (it would keep it).
  window.addEventListener('keydown', (e) => {
    if (e.key === 'Tab' && document.activeElement === canvas) e.stopImmediatePropagation();
  }, true);
})();
