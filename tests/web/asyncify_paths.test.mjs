// tools/asyncify_paths.mjs on a small program whose only way to its sleep
// goes through the function table, instrumented by binaryen's own Asyncify
// pass in the ways a build may get it wrong.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const tool = new URL('../../tools/asyncify_paths.mjs', import.meta.url).pathname;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tulka-asyncify.'));
test.after(() => fs.rmSync(dir, {recursive: true, force: true}));

// main -> frame -(table)-> sleeper -> emscripten_sleep; `unrelated` calls
// only quiet, the table's other function of the same type; `text` is two
// calls through the table away from the sleep, which is not followed.
const PROGRAM = `(module
 (import "env" "emscripten_sleep" (func $emscripten_sleep (param i32)))
 (import "env" "log" (func $log (param i32)))
 (type $one (func (param i32)))
 (type $render (func (param i32 i32)))
 (table 3 3 funcref)
 (elem (i32.const 0) $sleeper $quiet $render)
 (func $render (param $0 i32) (param $1 i32) (call $frame (local.get $0)))
 (func $text (export "text") (call_indirect (type $render) (i32.const 0) (i32.const 0) (i32.const 2)))
 (func $sleeper (param $0 i32) (call $emscripten_sleep (local.get $0)))
 (func $quiet (param $0 i32) (call $log (local.get $0)))
 (func $frame (param $0 i32) (call_indirect (type $one) (local.get $0) (local.get $0)))
 (func $main (export "main") (call $frame (i32.const 0)))
 (func $unrelated (export "unrelated") (call $quiet (i32.const 1)))
)`;
const source = path.join(dir, 'program.wasm');
fs.writeFileSync(path.join(dir, 'program.wat'), PROGRAM);
execFileSync('wasm-as', ['-g', path.join(dir, 'program.wat'), '-o', source]);

function instrumented(name, ...passArgs) {
  const out = path.join(dir, `${name}.wasm`);
  execFileSync('wasm-opt', ['-g', source, '--asyncify', '--pass-arg=asyncify-imports@env.emscripten_sleep',
                            ...passArgs.map((arg) => `--pass-arg=${arg}`), '-o', out]);
  return out;
}

function run(...args) {
  const {status, stdout, stderr} = spawnSync('node', [tool, ...args], {encoding: 'utf8'});
  return {status, lines: (stderr + stdout).trim().split('\n')};
}

test('the functions that may give a turn: through one call through the table too, and nothing else', () => {
  const {status, lines} = run('list', source, 'emscripten_sleep');
  assert.equal(status, 0);
  assert.deepEqual(lines, ['frame', 'main', 'render', 'sleeper']);
});

const CHECKS = [
  {name: 'everything Asyncify finds', passArgs: [], missing: []},
  {name: 'the list of those four', passArgs: ['asyncify-onlylist@main,frame,render,sleeper'], missing: []},
  {name: 'indirect calls ignored', passArgs: ['asyncify-ignore-indirect'], missing: ['frame', 'main', 'render']},
  {name: 'a list that leaves out the indirect caller', passArgs: ['asyncify-onlylist@main,render,sleeper'],
   missing: ['frame']},
];
for (const {name, passArgs, missing} of CHECKS) {
  test(`check: ${name}`, () => {
    const {status, lines} = run('check', instrumented(name.replace(/\W+/g, '-'), ...passArgs), 'emscripten_sleep');
    const named = lines.filter((l) => l.startsWith('not instrumented: ')).map((l) => l.split(' ')[2]).sort();
    assert.deepEqual(named, missing);
    assert.equal(status, missing.length === 0 ? 0 : 1);
    assert.match(lines.at(-1), new RegExp(`^asyncify: ${4 - missing.length} of the 4 functions`));
  });
}

test('a program without names is refused, not passed', () => {
  const bare = path.join(dir, 'bare.wasm');
  execFileSync('wasm-opt', [source, '--strip-debug', '-o', bare]);
  assert.equal(run('check', bare, 'emscripten_sleep').status, 2);
});
