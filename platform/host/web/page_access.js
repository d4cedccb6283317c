// What assistive technology finds on the page: a mirror of the game's controls as real
// page elements over the canvas (buttons, switches, sliders, the name field), named in
// the game's language and kept in step with it, and a live region that says the score,
// the target, the outcome and dialogs. Tab leaves the canvas for the mirror; a focused
// element shows its outline and moves the game's own focus ring there; Enter, Space or
// a screen reader's click presses the control in the game.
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

  function call(name, ...args) {
    const f = window.Module && window.Module['_' + name];
    return f ? f(...args) : 0;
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
      element.addEventListener('keydown', (e) => {
        const step = { ArrowLeft: -1, ArrowDown: -1, ArrowRight: 1, ArrowUp: 1 }[e.key];
        if (!step) return;
        e.preventDefault();
        call('SugarfallMirrorStep', Number(element.dataset.index), step);
      });
    } else if (control.role === 'textbox') {
      element = document.createElement('input');
      element.type = 'text';
      element.readOnly = true;  // the game's own field takes the typing once pressed
      element.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter' && e.key !== ' ') return;
        e.preventDefault();
        call('SugarfallMirrorPress', Number(element.dataset.index));
        canvas.focus();
      });
    } else {
      element = document.createElement('button');
      element.type = 'button';
      if (control.role === 'switch') element.setAttribute('role', 'switch');
      element.addEventListener('click', () => call('SugarfallMirrorPress', Number(element.dataset.index)));
    }
    element.addEventListener('focus', () => call('SugarfallMirrorFocus', Number(element.dataset.index)));
    return element;
  }

  function update(control, element, index) {
    element.dataset.index = String(index);
    element.setAttribute('aria-label', control.name);
    if (control.role === 'slider') {
      element.setAttribute('aria-valuenow', control.value);
      element.setAttribute('aria-valuetext', control.value + '%');
    } else if (control.role === 'textbox') {
      element.value = control.value;
    } else if (control.role === 'switch') {
      element.setAttribute('aria-checked', control.checked ? 'true' : 'false');
    } else if (control.value) {
      element.setAttribute('aria-description', control.value);
    }
    place(element, control.rect);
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
    controls = next;
    // The focus lost with its control (a panel closed) goes to the first control.
    if (focusedIndex >= 0 && !mirror.contains(document.activeElement) && mirror.firstChild)
      mirror.firstChild.focus();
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
