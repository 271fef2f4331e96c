// The game's page: shows the canvas at a whole number of screen pixels for
// each of the game's, puts the asset pack in the program's file system,
// starts the program (tulka.js) and says what becomes of it.
'use strict';
(function () {
  // The game's window, which the canvas holds pixel for pixel.
  const WIDTH = 496;
  const HEIGHT = 540;
  const PACK = 'Tulka.dat';
  const HELP = 'Left click a marcher to destroy it. Right click: a burst, once the charge is above 10. ' +
    'Esc ends the game; then P plays again, Q quits.';

  const main = document.querySelector('main');
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  const message = document.getElementById('message');
  const ended = document.getElementById('ended');

  // The largest whole scale, in screen pixels, at which the canvas and the
  // lines below it fit the window; never less than one.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const style = getComputedStyle(main);
    const across = main.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const rest = main.getBoundingClientRect().height - canvas.getBoundingClientRect().height;
    const room = Math.min(across * ratio / WIDTH, (window.innerHeight - rest) * ratio / HEIGHT);
    const scale = Math.max(1, Math.floor(room));
    canvas.style.width = WIDTH * scale / ratio + 'px';
    canvas.style.height = HEIGHT * scale / ratio + 'px';
  }
  window.addEventListener('resize', fit);
  // The ratio changes with the zoom and from one screen to another.
  (function watchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
      fit();
      watchRatio();
    }, {once: true});
  })();
  fit();

  function say(text) {
    message.textContent = text;
    message.hidden = false;
    fit();
  }

  // The program has ended: the page says so, and offers a new run.
  function end(text) {
    canvas.hidden = true;
    status.hidden = true;
    document.getElementById('ended-text').textContent = text;
    ended.hidden = false;
    document.getElementById('again').focus();
  }
  document.getElementById('again').addEventListener('click', () => location.reload());

  // A click gives the canvas, and so the page's frame, the keyboard.
  canvas.addEventListener('mousedown', () => canvas.focus({preventScroll: true}));

  if (typeof WebAssembly !== 'object') {
    say('This browser cannot run Tulka: it has no WebAssembly.');
    end('Tulka cannot start.');
    return;
  }

  // The pack arrives while the program does. One that cannot be had is
  // left out of the file system, and the game says what is missing.
  const pack = fetch(PACK)
    .then((response) => (response.ok ? response.arrayBuffer() : Promise.reject(new Error(`HTTP ${response.status}`))))
    .catch((error) => {
      console.warn(`${PACK}: ${error.message}`);
      return null;
    });

  const Module = {
    canvas,
    // Frames shown so far, and when the first was (performance.now()).
    frames: 0,
    firstFrameAt: null,
    preRun: [() => {
      Module.addRunDependency(PACK);
      pack.then((bytes) => {
        if (bytes) {
          Module.FS_createDataFile('/', PACK, new Uint8Array(bytes), true, false, false);
        }
        Module.removeRunDependency(PACK);
      });
    }],
    // Told by the library after each copy of the screen to the canvas.
    allegroFrameShown() {
      if (Module.frames++ === 0) {
        Module.firstFrameAt = performance.now();
        status.textContent = HELP;
        fit();
      }
    },
    // The library's messages: a problem that stops the game.
    allegroMessage: say,
    // Once the program has given the browser a turn, the status it ends
    // with is not main's (Asyncify returns from main at the first turn):
    // a problem the game told is what says it stopped.
    onExit() {
      end(message.hidden ? 'You have left Tulka.' : 'Tulka has stopped.');
    },
    onAbort(what) {
      say(`Tulka has stopped on an error: ${what}`);
      end('Tulka has stopped.');
    },
  };
  window.Module = Module;

  const program = document.createElement('script');
  program.src = 'tulka.js';
  program.addEventListener('error', () => {
    say('The game\'s program, tulka.js, could not be loaded.');
    end('Tulka cannot start.');
  });
  document.body.appendChild(program);
})();
