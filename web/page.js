// The page around the game: the canvas's pointer and key input, the page's visibility, and a small
// interface for tests (window.panipuri). panipuri.js reads the Module object set up here.
'use strict';

(function () {
  const canvas = document.getElementById('game');
  const note = document.getElementById('note');
  const say = (text) => { note.textContent = text; note.style.display = text ? 'block' : 'none'; };

  var ready = false;
  window.Module = {
    canvas: canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized: () => { ready = true; say(''); },
    onGameEnded: () => say('Thank you for playing. Reload the page to play again.'),
    onAbort: (what) => say('The game stopped: ' + what),
  };

  // The point of the frame under a pointer: the canvas's pixels, stretched over its box on the page.
  const framePoint = (event) => {
    const box = canvas.getBoundingClientRect();
    const x = (event.clientX - box.left) * canvas.width / box.width;
    const y = (event.clientY - box.top) * canvas.height / box.height;
    return [Math.min(Math.max(x, 0), canvas.width - 1), Math.min(Math.max(y, 0), canvas.height - 1)];
  };
  const DOWN = 0, MOVE = 1, UP = 2, CANCEL = 3;
  // One finger at a time: the game is played with one.
  let finger = null;
  const send = (phase, event) => {
    const [x, y] = framePoint(event);
    Module._panipuri_web_pointer(phase, x, y);
  };
  canvas.addEventListener('pointerdown', (event) => {
    if (!ready) return;
    if (Module.panipuriUnlockAudio) Module.panipuriUnlockAudio();
    if (finger !== null || (event.pointerType === 'mouse' && event.button !== 0)) return;
    finger = event.pointerId;
    try { canvas.setPointerCapture(event.pointerId); } catch (e) {}
    canvas.focus();
    event.preventDefault();
    send(DOWN, event);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (!ready || event.pointerId !== finger) return;
    event.preventDefault();
    // A fast finger: every position the browser gathered since the last event, in order.
    const points = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
    if (points.length) for (const p of points) send(MOVE, p); else send(MOVE, event);
  });
  const lift = (phase) => (event) => {
    if (!ready || event.pointerId !== finger) return;
    finger = null;
    event.preventDefault();
    send(phase, event);
  };
  canvas.addEventListener('pointerup', lift(UP));
  canvas.addEventListener('pointercancel', lift(CANCEL));
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  // Escape is the phone's back key.
  window.addEventListener('keyup', (event) => {
    if (!ready || event.key !== 'Escape') return;
    event.preventDefault();
    Module._panipuri_web_key(6);
  });
  document.addEventListener('visibilitychange', () => {
    if (ready) Module._panipuri_web_visibility(document.visibilityState === 'visible' ? 1 : 0);
  });

  // For tests: what the game shows and does, and the manual clock (?clock=manual).
  window.panipuri = {
    ready: () => ready,
    scene: () => UTF8ToString(Module._panipuri_web_scene()),
    time: () => Module._panipuri_web_time(),
    frames: () => Module._panipuri_web_frames(),
    ended: () => Module._panipuri_web_ended() !== 0,
    summary: () => JSON.parse(UTF8ToString(Module._panipuri_web_store())),
    advance: (seconds) => Module._panipuri_web_advance(seconds),
  };
  const UTF8ToString = (p) => Module.UTF8ToString(p);
})();
