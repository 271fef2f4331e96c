// The game's own numbers and colours, and the flat pack's, as the screen
// probe of the native build tells them (screen_probe facts), and the points
// of the screen the tests read.

import {execFileSync} from 'node:child_process';
import path from 'node:path';

import {HOST_DIR} from './build.mjs';

const FACTS = new Map(execFileSync(path.join(HOST_DIR, 'tests', 'screen', 'screen_probe'), ['facts'],
  {encoding: 'utf8'}).split('\n').filter((line) => line.includes('='))
  .map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]));
function fact(name) {
  if (!FACTS.has(name)) throw new Error(`the screen probe tells no ${name}`);
  return FACTS.get(name);
}
const rgb = (text) => text.split(',').map(Number);
// A shell array of numbers, "(X Y ...)".
const numbers = (text) => text.replace(/^\(|\)$/g, '').split(' ').map(Number);

// The game's window, which the canvas holds pixel for pixel.
export const WIDTH = Number(fact('WINDOW_W'));
export const HEIGHT = Number(fact('WINDOW_H'));
export const FIELD_SIZE = Number(fact('FIELD_SIZE'));
export const FLAT = Object.fromEntries([...FACTS].filter(([name]) => name.startsWith('FLAT['))
  .map(([name, value]) => [name.slice('FLAT['.length, -1), rgb(value)]));
export const WHITE = rgb(fact('INK[version]'));
export const SHOT = rgb(fact('INK[shot]'));
export const CHARGED = rgb(fact('INK[full_bar]'));  // the charge bar above 10
// "Version: VERSION" on the title, and the box its text takes.
export const VERSION = fact('VERSION');
export const VERSION_BOX = numbers(fact('VERSION_BOX'));
// The middles of the game-over screen's two boxes.
export const AGAIN_BOX = numbers(fact('AGAIN_AT'));
export const QUIT_BOX = numbers(fact('QUIT_AT'));
// A tick of the game's clock, and the most a marcher moves in a millisecond.
export const TICK_MS = 1000 / Number(fact('TICKS_PER_SECOND'));
export const FASTEST_MARCHER_PX_PER_MS = Number(fact('FASTEST_MARCHER_CENTIPX_PER_TICK')) / 100 / TICK_MS;

// Where the tests look: a pixel the charge bar covers from a charge of 11
// up, and pixels only the field, the title and the game-over screen show.
export const CHARGE_PROBE = [488, 469];
export const FIELD_PROBE = [5, 470];
export const TITLE_PROBE = [24, 149];
export const GAME_OVER_PROBE = [5, 300];
// A digit's colour is read 12 pixels into its cell, on row 510.
export const SCORE_CELLS = [0, 26, 52, 78];
export const MINES_CELLS = [420];
export const DIGIT_ROW = 510;
export const DIGIT_PROBE_X = 12;
export const START_SCORE = 1;  // a new game's score
// Marchers: their bodies' colours and size.
export const BODIES = [0, 1, 2, 3].map((kind) => FLAT[`marcher_${kind}`]);
export const BODY = [26, 30];
// A new marcher's body comes down from above the field to this row before
// it can show whole.
export const SPAWN_REACH = 40;
// Where on the title a click starts a game.
export const PLAY_AT = [300, 380];
