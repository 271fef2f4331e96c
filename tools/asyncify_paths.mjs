// The functions of a wasm program that may be on the stack when it gives
// the browser a turn, and whether Asyncify instrumented each of them.
//
// A function may give a turn when it calls an import that does (Asyncify's
// imports) or a function that may, or when it makes an indirect call of the
// type of a function of the table that reaches such an import through
// direct calls: every function of the table with that signature is taken
// as a possible target. Paths that take two calls through pointers to
// reach a turn (a font's or a timer's function that draws straight onto the
// screen) are not followed: taken by type alone, they would make most of
// the program a path, as binaryen's own analysis does. The program must
// carry the names of its functions (emcc --profiling-funcs).
//
// Usage: node tools/asyncify_paths.mjs list  PROGRAM.wasm IMPORT...
//          prints the functions that may give a turn, one per line, as
//          emcc's -sASYNCIFY_ONLY=@FILE takes them;
//        node tools/asyncify_paths.mjs check PROGRAM.wasm IMPORT...
//          fails, naming them, if any of those is not instrumented.
// Needs binaryen's wasm-dis, which emscripten brings.
import {execFileSync} from 'node:child_process';
import process from 'node:process';

// Asyncify's own functions, which the runtime calls to unwind and rewind.
const RUNTIME = /^asyncify_(start|stop)_(unwind|rewind)$|^asyncify_get_state$/;

// A name as the program holds it: wasm-dis writes some bytes as \hh.
const unescape = (name) => name.replace(/\\([0-9a-f]{2})/g, (all, hex) => String.fromCharCode(parseInt(hex, 16)));

// A name as emcc takes it from a list file: it reads ' ', '&' and ',' as
// '.', '#' and '?', so a '.' of the name itself can only be matched by '*'.
const forEmcc = (name) => name.replace(/\./g, '*').replace(/ /g, '.').replace(/&/g, '#').replace(/,/g, '?');

// The functions of the program's text: for each, its signature, what it
// calls and the types of its indirect calls; the imports; the table's
// functions; the global that holds Asyncify's state.
function parse(text) {
  const types = new Map();
  const functions = new Map();
  const imports = new Set();
  const table = new Set();
  let current = null;
  for (const line of text.split('\n')) {
    let m;
    if ((m = line.match(/^ \(type \$(\S+) \(func(.*)\)\)$/))) {
      types.set(m[1], signature(m[2]));
    } else if ((m = line.match(/^ \(import "[^"]*" "[^"]*" \(func \$([^\s)]+)/))) {
      // By the function's name: a build that minifies gives the import
      // another.
      imports.add(m[1]);
    } else if ((m = line.match(/^ \(elem \(i32\.const \d+\)(.*)\)$/))) {
      for (const name of m[1].trim().split(/\s+/)) table.add(name.replace(/^\$/, ''));
    } else if ((m = line.match(/^ \(func \$([^\s)]+)(.*)$/))) {
      current = {signature: signature(m[2]), calls: new Set(), indirect: new Set(), globals: new Set(), sets: []};
      functions.set(m[1], current);
    } else if (current) {
      if ((m = line.match(/\(call \$([^\s)]+)/))) current.calls.add(m[1]);
      if ((m = line.match(/\(call_indirect (?:\$\S+ )?\(type \$(\S+)\)/))) current.indirect.add(types.get(m[1]));
      if ((m = line.match(/\(global\.get \$(\S+)\)/))) current.globals.add(m[1]);
      if ((m = line.match(/\(global\.set \$(\S+)$/))) current.sets.push(m[1]);
    }
  }
  // The first thing asyncify_start_unwind does is to set the state.
  const state = functions.get('asyncify_start_unwind')?.sets[0] ?? null;
  return {functions, imports, table, state};
}

// "param i32 i32 => i32" from the rest of a func's first line.
function signature(rest) {
  const params = [...rest.matchAll(/\(param(?: \$\S+)?((?: [a-z0-9]+)+)\)/g)].map((m) => m[1].trim()).join(' ');
  const results = [...rest.matchAll(/\(result((?: [a-z0-9]+)+)\)/g)].map((m) => m[1].trim()).join(' ');
  return `${params} => ${results}`;
}

// The functions that may be on the stack when one of the imports gives a
// turn, with, for each, a call that takes it there. First those that reach
// an import through direct calls alone; among them, the table's functions
// (the platform's driver methods that show a frame or wait) are what a
// call through a pointer can reach a turn by, so every function with an
// indirect call of one of their signatures is added, with its callers.
function mayGiveATurn({functions, imports, table}, turnImports) {
  const turns = new Map();
  for (const name of imports) if (turnImports.includes(name)) turns.set(name, `the import ${name}`);
  const grow = (pointerTurns) => {
    for (let grown = true; grown;) {
      grown = false;
      for (const [name, f] of functions) {
        if (turns.has(name) || RUNTIME.test(name)) continue;
        const callee = [...f.calls].find((c) => turns.has(c));
        const type = [...f.indirect].find((t) => pointerTurns.has(t));
        if (callee !== undefined || type !== undefined) {
          turns.set(name, callee !== undefined ? `calls ${unescape(callee)}`
            : `an indirect call may reach ${unescape(pointerTurns.get(type))}`);
          grown = true;
        }
      }
    }
  };
  grow(new Map());
  const pointerTurns = new Map();
  for (const name of table) {
    if (turns.has(name) && functions.has(name)) pointerTurns.set(functions.get(name).signature, name);
  }
  grow(pointerTurns);
  for (const name of imports) turns.delete(name);
  return turns;
}

function main([mode, wasm, ...turnImports]) {
  if (!['list', 'check'].includes(mode) || !wasm || turnImports.length === 0) {
    console.error('usage: node tools/asyncify_paths.mjs list|check PROGRAM.wasm IMPORT...');
    return 2;
  }
  const program = parse(execFileSync('wasm-dis', [wasm], {maxBuffer: 1 << 30, encoding: 'utf8'}));
  if (program.functions.size === 0 || [...program.functions.keys()].every((n) => /^\d+$/.test(n))) {
    console.error(`${wasm}: no function names (link it with --profiling-funcs)`);
    return 2;
  }
  const turns = mayGiveATurn(program, turnImports);
  if (mode === 'list') {
    for (const name of [...turns.keys()].map(unescape).sort()) console.log(forEmcc(name));
    return 0;
  }
  if (!program.state) {
    console.error(`${wasm}: not built with Asyncify`);
    return 1;
  }
  const missing = [...turns].filter(([name]) => !program.functions.get(name).globals.has(program.state));
  for (const [name, why] of missing) console.error(`not instrumented: ${unescape(name)} (${why})`);
  console.log(`asyncify: ${turns.size - missing.length} of the ${turns.size} functions that may give the browser a turn ` +
              `are instrumented, of ${program.functions.size} functions`);
  return missing.length === 0 ? 0 : 1;
}

if (import.meta.url === `file://${process.argv[1]}`) process.exitCode = main(process.argv.slice(2));
