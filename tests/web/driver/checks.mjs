// Checks and waits. A verdict comes from what the page shows, never from how
// busy the machine is: a wait on the game counts the game's own frames
// (Game.until), and a wait on the page alone ends only a page that has
// stopped (STOPPED_MS).

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export class Failure extends Error {}

export function check(ok, what) {
  if (!ok) throw new Failure(what);
}

export const same = (a, b) => a && b && a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

// What no page takes this long to do unless it has stopped: a first frame
// comes in under 2 s on a busy machine, a service worker takes its files in
// a few.
export const STOPPED_MS = 60000;

// Polls `test` until it resolves to something other than a falsy value or
// {ok: false, why}, and resolves to that.
export async function waitFor(what, test, ms = STOPPED_MS, every = 20) {
  const end = Date.now() + ms;
  let seen;
  while (Date.now() < end) {
    seen = await test();
    if (seen && seen.ok !== false) return seen;
    await sleep(every);
  }
  throw new Failure(`${what}: not within ${ms} ms${seen?.why ? ` (${seen.why})` : ''}`);
}
