// The game's page: fits the canvas to the screen, fetches the program and
// the asset pack, puts the pack in the program's file system, starts the
// program, offers the controls a touch screen lacks, says what becomes of
// the program, and keeps the game for playing offline (sw.js).
'use strict';
(function () {
  const PACK = 'Tulka.dat';
  const WASM = 'tulka.wasm';
  const SCRIPT = 'tulka.js';
  // The build's values (page-values.js, loaded before this, as the site was
  // staged): the game's window and the bytes of the files the first frame
  // waits for.
  const VALUES = self.TULKA_PAGE_VALUES;
  const HELP = {
    mouse: 'Left click a marcher to destroy it. Right click: a burst, once the charge is above 10. ' +
      'Esc ends the game; then P plays again, Q quits.',
    touch: 'Tap a marcher to destroy it. Tap with a second finger while the first is down: a burst there, ' +
      'once the charge is above 10. End game ends the game; then tap a box to play again or quit.',
  };
  // Said on the game-over screen of a page that has stayed open while a new
  // version came (below).
  const NEW_VERSION = 'A new version of Tulka is ready: quit, then Play again, to play it.';
  // The canvas is shown at a whole number of device pixels for each of the
  // game's wherever that fills at least this share of the room; below it,
  // at the largest size that fits, scaled nearest-neighbour.
  const CRISP_SHARE = 0.6;

  const root = document.documentElement;
  const main = document.querySelector('main');
  const canvas = document.getElementById('canvas');
  // The game's window, which the canvas holds pixel for pixel.
  const WIDTH = VALUES?.window.width;
  const HEIGHT = VALUES?.window.height;
  const bar = document.getElementById('bar');
  const status = document.getElementById('status');
  const message = document.getElementById('message');
  const ended = document.getElementById('ended');
  const endGame = document.getElementById('end-game');
  const fullScreen = document.getElementById('full-screen');
  const progress = document.getElementById('progress');
  const againButton = document.getElementById('again');
  // What the button of the ended page does: 'run' starts a new run of the
  // program kept, 'retry' fetches the files anew and starts, 'reload' loads
  // the page again.
  let againDoes = 'run';
  // A fault of the page's own script, told from now on as below (index.html
  // tells one that comes before). Once the page has said how the program
  // ended (an abort throws after it is told), what follows adds nothing.
  window.tulkaFault = (text) => {
    if (!ended.hidden) return;
    say(text);
    if (!started) end('Tulka cannot start.', 'Try again', 'reload');
  };
  if (!VALUES) {
    say('The page\'s values, page-values.js, could not be loaded.');
    end('Tulka cannot start.', 'Try again', 'reload');
    return;
  }
  canvas.width = WIDTH;
  canvas.height = HEIGHT;

  // ---- The canvas's size and place.

  // The size at which the canvas fits a room of w x h CSS pixels: in CSS
  // pixels a game pixel, and whether that is whole device pixels.
  function scaleFor(w, h, ratio) {
    const fits = Math.max(0, Math.min(w / WIDTH, h / HEIGHT));
    const whole = Math.floor(fits * ratio + 1e-9);
    if (whole >= 1 && whole / ratio >= CRISP_SHARE * fits) return {scale: whole / ratio, crisp: true};
    return {scale: Math.floor(fits * WIDTH * ratio) / ratio / WIDTH, crisp: false};
  }

  // The room the canvas has with the lines below it or beside it.
  function roomFor(beside) {
    main.classList.toggle('beside', beside);
    const view = window.visualViewport;
    const viewW = view ? view.width : window.innerWidth;
    const viewH = view ? view.height : window.innerHeight;
    const style = getComputedStyle(main);
    const gap = parseFloat(style.columnGap) || 0;
    const w = viewW - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const h = viewH - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
    const lines = bar.getBoundingClientRect();
    return beside ? [w - lines.width - gap, h] : [w, h - lines.height - gap];
  }

  // Sizes the canvas to the largest that fits the visible part of the page,
  // the lines below it or, where that leaves it more room, beside it; then
  // moves it onto whole device pixels.
  function fit() {
    if (canvas.hidden) return;
    const ratio = window.devicePixelRatio || 1;
    const below = scaleFor(...roomFor(false), ratio);
    const beside = scaleFor(...roomFor(true), ratio);
    const best = beside.scale > below.scale + 1e-9 ? beside : below;
    main.classList.toggle('beside', best === beside);
    canvas.style.width = WIDTH * best.scale + 'px';
    canvas.style.height = HEIGHT * best.scale + 'px';
    canvas.style.left = canvas.style.top = '0px';
    const box = canvas.getBoundingClientRect();
    const snap = (at) => (Math.round(at * ratio) - at * ratio) / ratio;
    canvas.style.left = snap(box.left) + 'px';
    canvas.style.top = snap(box.top) + 'px';
    canvas.dataset.scale = `${Math.round(best.scale * ratio * 1000) / 1000}${best.crisp ? '' : ' smooth'}`;
  }
  window.addEventListener('resize', fit);
  window.visualViewport?.addEventListener('resize', fit);
  // The ratio changes with the zoom and from one screen to another.
  (function watchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
      fit();
      watchRatio();
    }, {once: true});
  })();

  // ---- The controls a touch screen lacks.

  let touch = matchMedia('(pointer: coarse)').matches;
  let screen = null;
  let started = false;
  function showControls() {
    endGame.classList.toggle('absent', !(touch && screen === 'play'));
    if (started) {
      status.textContent = newVersion && screen === 'game_over' ? NEW_VERSION : touch ? HELP.touch : HELP.mouse;
    }
  }
  window.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'touch' && !touch) {
      touch = true;
      showControls();
      fit();
    }
  }, {capture: true, passive: true});
  // The game takes keys only while its canvas has the focus (a host's own
  // fields keep theirs): the page gives it the focus where nothing else
  // has it, and gives it back after a press of the page's own buttons.
  function focusGame(always = false) {
    const held = document.activeElement;
    if (always || !held || held === document.body || held.closest('#ended')) canvas.focus({preventScroll: true});
  }
  // Esc, through the library's keyboard: whatever has the focus.
  endGame.addEventListener('click', () => {
    window.Module?.allegroTapKey?.('Escape');
    focusGame(true);
  });
  if (root.requestFullscreen && document.fullscreenEnabled) {
    fullScreen.hidden = false;
    fullScreen.addEventListener('click', () => {
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else {
        root.requestFullscreen().catch(() => {});
      }
      focusGame(true);
    });
    document.addEventListener('fullscreenchange', () => {
      fullScreen.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    });
  }
  root.classList.add('playing');
  fit();

  function say(text) {
    message.textContent = text;
    message.hidden = false;
    fit();
  }

  // The program has ended, or could not start: the page says so, and offers
  // a new run, or to try again.
  function end(text, button, does) {
    progress.hidden = true;
    againButton.textContent = button;
    againDoes = does;
    canvas.hidden = true;
    bar.hidden = true;
    root.classList.remove('playing');
    main.classList.remove('beside');
    main.appendChild(message);
    document.getElementById('ended-text').textContent = text;
    ended.hidden = false;
    againButton.focus();
  }
  if (typeof WebAssembly !== 'object') {
    say('This browser cannot run Tulka: it has no WebAssembly.');
    end('Tulka cannot start.', 'Try again', 'reload');
    return;
  }

  // ---- The files: the program (tulka.js, tulka.wasm) and the pack, side by
  // side. Every run takes them from here.

  // A request that fails on the way, that the host answers with one of
  // these or a 5xx, or whose file comes with another size than this
  // build's is tried again after each of these pauses, then given up.
  const TRY_AGAIN_STATUSES = [408, 429];
  const TRY_AGAIN_AFTER_MS = [250, 1000];
  class Refused extends Error {
    constructor(status) {
      super(`HTTP ${status}`);
      this.status = status;
    }
  }
  // Some browsers end a body cut short by the connection as if it were
  // whole. `result`: what the page took of it.
  class Unlike extends Error {
    constructor(file, bytes, result) {
      super(`it came with ${bytes} bytes, not the ${BYTES[file]} of this version`);
      this.result = result;
    }
  }
  // A network error is a TypeError; a program the browser cannot compile
  // is not, and is not fetched again.
  const passing = (error) => error instanceof TypeError || error instanceof Unlike ||
    (error instanceof Refused && (error.status >= 500 || TRY_AGAIN_STATUSES.includes(error.status)));

  // How much of the files has come, while they come: the share of each
  // file's bytes, weighed by what the host sends of it (compressed, it says
  // so in Content-Length). A file tried again counts from 0 again, and the
  // bar waits until it passes what was shown.
  const BYTES = VALUES.bytes;
  let received = {};
  let weights = {};
  let shown = 0;
  function showProgress() {
    const whole = Object.values(weights).reduce((sum, bytes) => sum + bytes, 0);
    const come = Object.entries(received)
      .reduce((sum, [name, bytes]) => sum + weights[name] * Math.min(1, bytes / BYTES[name]), 0);
    if (whole === 0 || progress.hidden) return;
    shown = Math.max(shown, come / whole);
    progress.value = shown;
    status.textContent = `Loading Tulka… ${Math.floor(100 * shown)} %`;
  }
  // A response whose body is counted as it arrives.
  function counted(name, response) {
    if (!response.body || !(name in BYTES)) return response;
    received[name] = 0;
    weights[name] = Number(response.headers.get('Content-Length')) || BYTES[name];
    const reader = response.body.getReader();
    const body = new ReadableStream({
      async pull(controller) {
        const {done, value} = await reader.read();
        if (done) {
          controller.close();
          return;
        }
        received[name] += value.length;
        showProgress();
        controller.enqueue(value);
      },
      cancel: (why) => reader.cancel(why),
    });
    return new Response(body, {status: response.status, statusText: response.statusText, headers: response.headers});
  }

  // A file, whole: `use(response)` resolves to what the page takes of it
  // once all of it has come. Tried again as above.
  async function download(file, use, init) {
    for (let tries = 0; ; ++tries) {
      let error;
      try {
        const response = await fetch(file, init);
        if (!response.ok) throw new Refused(response.status);
        delete received[file];
        const result = await use(counted(file, response));
        if (received[file] === BYTES[file]) return result;
        error = new Unlike(file, received[file], result);
      } catch (failure) {
        // A program cut short does not compile: the cut is what went wrong.
        const cut = received[file] < BYTES[file] && !passing(failure);
        error = cut ? new Unlike(file, received[file]) : failure;
      }
      if (tries === TRY_AGAIN_AFTER_MS.length || !passing(error)) throw error;
      await new Promise((resolve) => setTimeout(resolve, TRY_AGAIN_AFTER_MS[tries]));
    }
  }

  // The program compiled as it arrives, where the host serves it as
  // WebAssembly; else once it is whole.
  function compile(response) {
    if (WebAssembly.compileStreaming && response.headers.get('Content-Type')?.startsWith('application/wasm')) {
      return WebAssembly.compileStreaming(response);
    }
    return response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
  }

  // The game's factory, Tulka, from tulka.js's text, run as the page's own
  // script.
  function define(text) {
    const script = document.createElement('script');
    script.textContent = `${text}\n//# sourceURL=${new URL(SCRIPT, location.href)}`;
    document.head.appendChild(script);
    script.remove();
    if (typeof Tulka !== 'function') throw new Error('it does not define the game');
  }

  // One load of the files: the pack's bytes (null where the host has none,
  // and the game says what is missing); the program, compiled; and the
  // factory, once tulka.js has run. A file that cannot be had is told, and
  // the game cannot start. `init`: the requests' options.
  let loads = 0;
  function load(init = {}) {
    const which = ++loads;
    received = {};
    weights = {...BYTES};
    shown = 0;
    progress.value = 0;
    progress.hidden = false;
    const cannotStart = (file, error) => {
      if (which !== loads || !ended.hidden) return;
      say(`The game's ${file === PACK ? 'pictures' : 'program'}, ${file}, could not be loaded: ${error.message}.`);
      end('Tulka cannot start.', 'Try again', 'retry');
    };
    // A pack the host does not have, or has with another size, is the
    // game's to tell of.
    const pack = download(PACK, (response) => response.arrayBuffer(), init).catch((error) => {
      if (error instanceof Unlike && error.result) return error.result;
      if (error instanceof Refused && !passing(error)) {
        console.warn(`${PACK}: ${error.message}`);
        return null;
      }
      cannotStart(PACK, error);
      throw error;
    });
    const factory = download(SCRIPT, (response) => response.text(), init).then(define);
    const compiled = download(WASM, compile, init);
    factory.catch((error) => cannotStart(SCRIPT, error));
    compiled.catch((error) => cannotStart(WASM, error));
    return {pack, factory, compiled};
  }
  let files = load();

  // One run of the program: a fresh instance of the compiled program, with
  // a fresh state, as a new process has on the desktop. It is made ready up
  // to main (instantiated, its files in place), and main is called by run():
  // after a quit the next one is made ready meanwhile, so that Play again
  // starts it at once.
  function prepare({pack, compiled}) {
    let ready;
    // Whether the game told of a problem that stops it.
    let told = false;
    const Module = {
      canvas,
      noInitialRun: true,
      onRuntimeInitialized: () => ready(Module),
      // Frames shown so far, and when the first was (performance.now()).
      frames: 0,
      firstFrameAt: null,
      // A program that could not be had is told of once, in load().
      instantiateWasm(imports, receive) {
        compiled.then((program) => WebAssembly.instantiate(program, imports)
          .then((instance) => receive(instance, program), (error) => Module.onAbort(error.message)), () => {});
        return {};
      },
      preRun: [() => {
        Module.addRunDependency(PACK);
        pack.then((bytes) => {
          if (bytes) {
            Module.FS_createDataFile('/', PACK, new Uint8Array(bytes), true, false, false);
          }
          Module.removeRunDependency(PACK);
        }, () => {});
      }],
      // Told by the library after each copy of the screen to the canvas.
      allegroFrameShown() {
        if (Module.frames++ === 0) {
          Module.firstFrameAt = performance.now();
          progress.hidden = true;
          started = true;
          showControls();
          fit();
          focusGame();
          // Not before: its downloads would hold up the first frame.
          keepForOffline();
        }
      },
      // Told by the game when its screen changes: title, play, game_over.
      gameScreen(name) {
        screen = name;
        showControls();
        if (name === 'game_over') lookForNewVersion();
      },
      // The library's messages: a problem that stops the game.
      allegroMessage(text) {
        told = true;
        say(text);
      },
      // Once the program has given the browser a turn, the status it ends
      // with is not main's (Asyncify returns from main at the first turn):
      // a problem the game told is what says it stopped. One told before
      // the first frame is in the files (a missing or damaged pack): they
      // are fetched anew to try again.
      onExit() {
        if (!told) {
          quit();
        } else if (Module.frames === 0) {
          end('Tulka cannot start.', 'Try again', 'retry');
        } else {
          end('Tulka has stopped.', 'Play again', 'reload');
        }
      },
      onAbort(what) {
        say(`Tulka has stopped on an error: ${what}`);
        if (Module.frames === 0) {
          end('Tulka cannot start.', 'Try again', 'retry');
        } else {
          end('Tulka has stopped.', 'Play again', 'reload');
        }
      },
    };
    // What goes wrong is told through onAbort.
    Tulka(Module).catch(() => {});
    return new Promise((resolve) => {
      ready = resolve;
    });
  }
  let next = null;
  function run() {
    const these = files;
    const ready = next ?? these.factory.then(() => prepare(these));
    next = null;
    ready.then((Module) => {
      window.Module = Module;
      Module.callMain([]);
    }, () => {});
  }

  // The player quit: a new run is made ready, unless a new version has come
  // meanwhile, which Play again loads.
  function quit() {
    end('You have left Tulka.', 'Play again', 'run');
    showNewVersion();
    if (againDoes === 'run') next = prepare(files);
    lookForNewVersion();
  }

  againButton.onclick = () => {
    if (againDoes === 'reload') {
      location.reload();
      return;
    }
    // Past every cache of the browser's, so that a host's files mended
    // since are seen; the offline worker answers from what it has checked.
    if (againDoes === 'retry') files = load({cache: 'reload'});
    ended.hidden = true;
    message.hidden = true;
    canvas.hidden = false;
    bar.hidden = false;
    bar.appendChild(message);
    root.classList.add('playing');
    started = false;
    screen = null;
    status.textContent = 'Loading Tulka…';
    showControls();
    fit();
    run();
  };
  files.factory.then(run, () => {});

  // ---- Offline, and a new version.

  // The service worker (sw.js) keeps the site for playing offline. Where it
  // cannot be had (no https, a sandboxed frame, storage refused) the page
  // works as it is, and says nothing. The worker and the script it imports
  // are asked of the host itself each time, not of the browser's cache.
  const worker = 'serviceWorker' in navigator && window.isSecureContext;
  function keepForOffline() {
    if (!worker) return;
    try {
      navigator.serviceWorker.register('sw.js', {updateViaCache: 'none'}).catch(() => {});
    } catch {
      // refused at once
    }
  }

  // A page that stays open (an installed app, a pinned tab) asks the host
  // for a new version now and then, on its game-over and ended screens;
  // once the new version's worker has its files whole, it says so here.
  const LOOK_FOR_NEW_VERSION_MS = 60 * 1000;
  let lookedAt = -Infinity;
  let newVersion = false;
  function lookForNewVersion() {
    if (!worker || performance.now() - lookedAt < LOOK_FOR_NEW_VERSION_MS) return;
    lookedAt = performance.now();
    navigator.serviceWorker.getRegistration().then((registration) => registration?.update()).catch(() => {});
  }
  function showNewVersion() {
    if (!newVersion) return;
    showControls();
    if (!ended.hidden && againDoes === 'run') {
      document.getElementById('ended-text').textContent = 'You have left Tulka. A new version is ready: Play again ' +
        'plays it.';
      againDoes = 'reload';
      next = null;
    }
  }
  if (worker) {
    // The worker learns which build this page is: as it starts, and when a
    // worker takes it over.
    const tellBuild = () => navigator.serviceWorker.controller?.postMessage({pageBuild: VALUES.build});
    tellBuild();
    navigator.serviceWorker.addEventListener('controllerchange', tellBuild);
    navigator.serviceWorker.addEventListener('message', (event) => {
      if (event.data?.newVersion) {
        newVersion = true;
        showNewVersion();
      }
    });
    navigator.serviceWorker.startMessages();
  }
})();
