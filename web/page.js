// The page around the game: the canvas's pointer and key input, the page's visibility, the loading bar,
// the exit dialog and the end card in the game's language, the full-screen button, the screen kept awake,
// the one tab that keeps the progress, the offline worker, the links that save the trace and the
// recording, and a small interface for tests (window.panipuri). The program (panipuri.js, loaded last)
// reads the Module object set up here.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('game');
  const params = new URLSearchParams(window.location.search);
  const autoplay = params.has('autoplay');
  // A recording, as the autoplay, starts from a first launch and keeps no progress.
  const keepsNothing = autoplay || params.has('record');
  const files = window.panipuriFiles || {};
  const words = window.panipuriWords;
  const codes = window.panipuriLanguages;
  if (params.has('keep-aspect')) document.documentElement.classList.add('keep-aspect');

  // --- the page's words, in the game's language -----------------------------------------------------------
  let language = null;
  let holdsStore = true;
  let ended = false;
  let stopped = false;
  const setLanguage = (code) => {
    if (!words[code]) code = 'en';
    if (code === language) return;
    language = code;
    const w = words[code];
    document.documentElement.lang = code;
    document.documentElement.dir = code === 'ar' ? 'rtl' : 'ltr';
    $('loading-words').textContent = w.loading;
    $('exit-question').textContent = w.quit;
    $('exit-yes').textContent = w.yes;
    $('exit-no').textContent = w.no;
    $('end-words').textContent = stopped ? w.stopped : w.thanks;
    $('again').textContent = w.again;
    $('note').textContent = w.secondTab;
    canvas.setAttribute('aria-label', w.game);
    $('full-screen').setAttribute('aria-label', w.fullScreen);
    $('full-screen').title = w.fullScreen;
  };
  // Before the game tells its own: the language chosen in the game (as the kept store has it), else the
  // address's, else the browser's.
  const firstLanguage = () => {
    let kept = '';
    try { kept = window.localStorage.getItem('panipuri.store') || ''; } catch (e) { /* no storage */ }
    const chosen = /(?:^|\n)set_language=(\d+)\n/.exec(kept);
    if (!autoplay && chosen && +chosen[1] >= 1 && +chosen[1] <= codes.length) return codes[+chosen[1] - 1];
    const asked = (params.get('lang') || (navigator.languages && navigator.languages[0]) || navigator.language || '');
    return asked.slice(0, 2).toLowerCase();
  };
  setLanguage(firstLanguage());

  // --- loading ---------------------------------------------------------------------------------------------
  const bar = document.querySelector('#loading .bar');
  const showProgress = (share) => {
    const percent = Math.round(Math.min(1, Math.max(0, share)) * 100);
    bar.firstElementChild.style.width = percent + '%';
    bar.setAttribute('aria-valuenow', String(percent));
  };

  let ready = false;
  const wakeLock = { held: null, wanted: false };
  const keepAwake = () => {
    if (!wakeLock.wanted || wakeLock.held || !navigator.wakeLock || document.visibilityState !== 'visible') return;
    navigator.wakeLock.request('screen').then((lock) => {
      wakeLock.held = lock;
      lock.addEventListener('release', () => { wakeLock.held = null; });
    }).catch(() => { /* not allowed here (a low battery, a headless browser): the screen may sleep */ });
  };
  const letSleep = () => {
    wakeLock.wanted = false;
    if (wakeLock.held) wakeLock.held.release().catch(() => {});
  };

  const showEnd = (why) => {
    ended = true;
    stopped = why === 'stopped';
    letSleep();
    $('exit').hidden = true;
    $('end-words').textContent = stopped ? words[language].stopped : words[language].thanks;
    $('loading').hidden = true;
    $('end').hidden = false;
    $('again').focus();
  };

  window.Module = {
    canvas: canvas,
    locateFile: (name) => files[name] || name,
    print: (text) => console.log(text),
    // The game's warnings and errors only (its other lines go to the trace).
    printErr: (text) => console.warn(text),
    setStatus: (text) => {
      const parts = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (parts && +parts[2] > 0) showProgress(parts[1] / parts[2]);
    },
    onRuntimeInitialized: () => {
      ready = true;
      showProgress(0);
      $('loading').hidden = true;
      wakeLock.wanted = true;
      keepAwake();
      loadRestOfPack();
    },
    // The game waits for the rest of the asset pack (a slow network): the loading bar again, over it.
    panipuriWaiting: (waiting) => { if (!ended) $('loading').hidden = !waiting; },
    onGameEnded: () => showEnd('thanks'),
    onAbort: (what) => { console.error('the game stopped: ' + what); showEnd('stopped'); },
    panipuriLanguage: setLanguage,
    panipuriAskQuit: () => {
      if (ended) return;
      $('exit').hidden = false;
      $('exit-yes').focus();
    },
  };

  // --- the asset pack --------------------------------------------------------------------------------------
  // Its first part (what the Loading screen shows) loads before the program starts; the rest is fetched
  // once the game runs, and the game is told when it is in the file system (its package's loader then lets
  // go of the run dependency named after it). The offline worker is registered after that, so that its
  // copy of the files does not slow the first load.
  let packIn = false;
  const loadRestOfPack = () => {
    const letGo = Module.removeRunDependency;
    Module.removeRunDependency = (what) => {
      letGo(what);
      if (String(what).startsWith('datafile_') && String(what).includes('panipuri-game') && !packIn) {
        packIn = true;
        Module._panipuri_web_pack_in();
        registerWorker();
      }
    };
    const rest = document.createElement('script');
    rest.src = files['panipuri-game.js'] || 'panipuri-game.js';
    rest.onerror = () => showEnd('stopped');
    document.body.appendChild(rest);
  };

  // --- the exit dialog and the end card ----------------------------------------------------------------------
  const closeExit = () => {
    $('exit').hidden = true;
    canvas.focus();
  };
  $('exit-yes').addEventListener('click', () => {
    $('exit').hidden = true;
    Module._panipuri_web_quit();
  });
  $('exit-no').addEventListener('click', closeExit);
  $('again').addEventListener('click', () => window.location.reload());

  // --- input ---------------------------------------------------------------------------------------------------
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
    keepAwake();
    if (finger !== null || (event.pointerType === 'mouse' && event.button !== 0)) return;
    finger = event.pointerId;
    try { canvas.setPointerCapture(event.pointerId); } catch (e) { /* the pointer is already gone */ }
    canvas.focus({ preventScroll: true });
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
  // Escape is the phone's back key; while the exit dialog is open it is the dialog's "no" (and its release
  // is not a second back key), and Enter its focused button.
  let escapeTaken = false;
  window.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && !$('exit').hidden) {
      event.preventDefault();
      escapeTaken = true;
      closeExit();
    }
  });
  window.addEventListener('keyup', (event) => {
    if (event.key !== 'Escape') return;
    if (escapeTaken) {
      escapeTaken = false;
      return;
    }
    if (!ready || ended || !$('exit').hidden) return;
    event.preventDefault();
    Module._panipuri_web_key(6);
  });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') keepAwake();
    if (ready && !ended) Module._panipuri_web_visibility(document.visibilityState === 'visible' ? 1 : 0);
  });

  // A GPU that drops the canvas's context (a tablet short of memory, a driver reset): the browser gives it
  // back when it can, with every picture gone; the page then starts again, from the progress kept.
  canvas.addEventListener('webglcontextlost', (event) => event.preventDefault());
  canvas.addEventListener('webglcontextrestored', () => window.location.reload());

  // --- full screen -------------------------------------------------------------------------------------------
  const fullScreen = $('full-screen');
  if (document.fullscreenEnabled && document.documentElement.requestFullscreen) {
    fullScreen.hidden = false;
    fullScreen.addEventListener('click', () => {
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(() => {});
        return;
      }
      document.documentElement.requestFullscreen({ navigationUI: 'hide' }).then(() => {
        // A phone turns the game on its side where it can.
        if (screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(() => {});
      }).catch(() => {});
      canvas.focus({ preventScroll: true });
    });
  }

  // --- offline -----------------------------------------------------------------------------------------------
  const registerWorker = () => {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').catch((e) => console.debug('no offline copy: ' + e));
  };

  // --- the trace and the recording ------------------------------------------------------------------------
  const offerSaving = (id, wanted, text, type) => {
    if (!wanted) return;
    const link = $(id);
    link.hidden = false;
    link.addEventListener('click', () => {
      if (!ready) return;
      if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(new Blob([text()], { type }));
    });
  };
  offerSaving('save-trace', params.has('trace') || autoplay, () => window.panipuri.trace(), 'application/x-ndjson');
  offerSaving('save-script', params.has('record'), () => window.panipuri.script(), 'text/plain');

  // For tests: what the game shows and does, and the manual clock (?clock=manual).
  const text = (p) => Module.UTF8ToString(p);
  window.panipuri = {
    ready: () => ready && packIn,
    scene: () => text(Module._panipuri_web_scene()),
    time: () => Module._panipuri_web_time(),
    frames: () => Module._panipuri_web_frames(),
    ended: () => Module._panipuri_web_ended() !== 0,
    summary: () => JSON.parse(text(Module._panipuri_web_store())),
    advance: (seconds) => Module._panipuri_web_advance(seconds),
    trace: () => text(Module._panipuri_web_trace()),
    script: () => text(Module._panipuri_web_script()),
    renderer: () => text(Module._panipuri_web_renderer()),
    frameCost: () => Module._panipuri_web_frame_cost(),
    holdsStore: () => holdsStore,
    language: () => language,
  };

  // --- one tab keeps the progress ----------------------------------------------------------------------------
  // The first tab of the game takes the browser's lock on the store and keeps it while it is open; a tab
  // opened while it is held plays from the progress kept so far, keeps none of its own, and says so. The
  // autoplay keeps nothing and takes no lock.
  const start = (holds) => {
    holdsStore = holds;
    Module.panipuriHoldsStore = holds;
    $('note').hidden = holds;
    // The Loading screen's pictures first (their loader holds the program's start until they are in).
    for (const name of ['panipuri-loading.js', 'panipuri.js']) {
      const script = document.createElement('script');
      script.src = files[name] || name;
      script.async = false;
      script.onerror = () => showEnd('stopped');
      document.body.appendChild(script);
    }
  };
  if (keepsNothing || !navigator.locks) {
    start(true);
  } else {
    navigator.locks.request('panipuri.store', { ifAvailable: true }, (lock) => {
      start(lock !== null);
      // Held until the page goes.
      if (lock) return new Promise(() => {});
      return undefined;
    }).catch(() => start(true));
  }
})();
