// What tools/web.sh built, which the tests drive: by default build-web/ of
// this tree. WEB_BUILD names another build folder, WEB_FLAT_PACK the flat
// pack, TULKA_WEB_HOST the native build whose screen probe tells the game's
// facts (the test command's build/).

import path from 'node:path';
import process from 'node:process';
import {fileURLToPath} from 'node:url';

export const ROOT = fileURLToPath(new URL('../../..', import.meta.url));
export const BUILD_DIR = path.resolve(process.env.WEB_BUILD || path.join(ROOT, 'build-web'));
export const SITE_DIR = path.join(BUILD_DIR, 'site');
// The test programs: the timer's rate and the simulation's tables.
export const PROGRAM_DIR = path.join(BUILD_DIR, 'game', 'tests', 'web');
// The flat-colour pack of the end-to-end tests (tests/e2e/make_flat_pack.sh).
export const FLAT_PACK = path.resolve(process.env.WEB_FLAT_PACK || path.join(PROGRAM_DIR, 'flat', 'Tulka.dat'));
export const HOST_DIR = path.resolve(process.env.TULKA_WEB_HOST || path.join(BUILD_DIR, 'host'));
// WEB_SHOTS=DIR: each browser leaves its screenshots there.
export const SHOTS_DIR = process.env.WEB_SHOTS ? path.resolve(process.env.WEB_SHOTS) : null;
