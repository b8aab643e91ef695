// The web host (web/host) against the built modules and a few small hand-made ones: what a
// module may import, how a run ends (the exit asked for, a trap, a fault of the host), and the
// console as the page drives it (a terminal handing over one line per read, an interrupt, an
// answer not typed yet).
// Usage: node tests/web/host_test.cjs BUILD_DIR
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const root = path.join(__dirname, '..', '..');
/** @type {typeof import('../../web/host/host.js', { with: { 'resolution-mode': 'import' } }).MorvaHost} */
let MorvaHost;
test.before(async () => {
  ({ MorvaHost } = await import(path.join(root, 'web', 'host', 'host.js')));
});
const build = process.argv[2];
const fixtures = path.join(root, 'tests', 'e2e', 'fixtures');

const compiled = new Map();
function program(name) {
  if (!compiled.has(name)) {
    compiled.set(name, new WebAssembly.Module(fs.readFileSync(path.join(build, name + '.wasm'))));
  }
  return compiled.get(name);
}

// --- A minimal WebAssembly encoder for modules that show one behaviour each.
const leb = (n) => {
  const out = [];
  do {
    let byte = n & 0x7f;
    n >>>= 7;
    if (n) byte |= 0x80;
    out.push(byte);
  } while (n);
  return out;
};
const name = (s) => [...leb(s.length), ...Buffer.from(s)];
const vector = (items) => [...leb(items.length), ...items.flat()];
const section = (id, items) => {
  const body = vector(items);
  return [id, ...leb(body.length), ...body];
};
const I32 = 0x7f;
// imports: [module, field, params] (functions returning nothing); body: the code of _start.
function handMade(imports, body) {
  const types = [[0x60, 0, 0], ...imports.map(([, , params]) => [0x60, ...vector(params), 0])];
  const code = [0, ...body, 0x0b];
  return new WebAssembly.Module(new Uint8Array([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,
    ...section(1, types),
    ...section(2, imports.map(([m, f], i) => [...name(m), ...name(f), 0x00, ...leb(i + 1)])),
    ...section(3, [[0]]),
    ...section(5, [[0x00, 1]]),
    ...section(7, [[...name('memory'), 0x02, 0], [...name('_start'), 0x00, ...leb(imports.length)]]),
    ...section(10, [[...leb(code.length), ...code]]),
  ]));
}
const UNREACHABLE = [0x00];
const callWith = (value, index) => [0x41, ...leb(value), 0x10, ...leb(index)];

// --- Input readers as the page and the session runner make them.
function fileReader(text) {
  let rest = Buffer.from(text);
  return {
    terminal: false,
    read(max) {
      const chunk = rest.subarray(0, max);
      rest = rest.subarray(chunk.length);
      return new Uint8Array(chunk);
    },
  };
}
// Hands over one line per read, as a terminal in line mode; a line given as a marker stands for
// what the page returns at that read. Records the sizes asked for.
function terminalReader(lines) {
  const reader = {
    terminal: true,
    asked: [],
    read(max) {
      reader.asked.push(max);
      if (lines.length === 0) return new Uint8Array(0);
      const line = lines.shift();
      if (typeof line !== 'string') return line;
      return new Uint8Array(Buffer.from(line));
    },
  };
  return reader;
}

const golden = (fixture, file) => new Uint8Array(fs.readFileSync(path.join(fixtures, fixture, file)));
const text = (bytes) => Buffer.from(bytes).toString('latin1');

test('every import of the built modules is provided, and a foreign one is named', () => {
  for (const name of ['morvas', 'morva', 'morva-view']) {
    const result = MorvaHost.run(program(name), {
      args: [name], files: new MorvaHost.FileSystem(), input: fileReader(''),
    });
    assert.equal(result.trap, null, name);
  }
  const foreign = handMade([['env', 'nothing', []], ['morva', 'exit', [I32]]], UNREACHABLE);
  assert.throws(() => MorvaHost.run(foreign, {}), /does not provide: env\.nothing$/);
});

test('a fault of the host during a run reaches the caller as such, not as the program\'s end', () => {
  // The console's reader failing, as a fault of the page's own code would.
  const broken = { terminal: true, read() { throw new TypeError('the reader is broken'); } };
  assert.throws(() => MorvaHost.run(program('morvas'), {
    args: ['morvas'], files: new MorvaHost.FileSystem(), input: broken,
  }), (e) => e instanceof TypeError && e.message === 'the reader is broken');
});

test('how a run ends: the status asked for, or 255 and the engine\'s text for a trap', () => {
  const cases = [
    { imports: [], body: UNREACHABLE, status: 255, trap: /unreachable/ },
    { imports: [['morva', 'exit', [I32]]], body: [...callWith(3, 0), ...UNREACHABLE], status: 3 },
    { imports: [['wasi_snapshot_preview1', 'proc_exit', [I32]]], body: callWith(7, 0), status: 7 },
    { imports: [['morva', 'exit', [I32]]], body: [...callWith(0x7fffffff, 0), ...UNREACHABLE],
      status: 255 },
  ];
  for (const c of cases) {
    const result = MorvaHost.run(handMade(c.imports, c.body), {});
    assert.equal(result.status, c.status);
    if (c.trap) assert.match(result.trap, c.trap);
    else assert.equal(result.trap, null);
  }
});

test('a typed session: one line per read, the bytes of the native run', () => {
  const files = new MorvaHost.FileSystem({ cwd: '/work' });
  const input = terminalReader(['6\n', '1\n', '1.54\n', '1.09\n', '109.47\n']);
  const shown = [];
  const result = MorvaHost.run(program('morvas'), {
    args: ['morvas'], files, input, outputTerminal: true,
    onOutput: (handle, bytes) => shown.push([handle, text(bytes)]),
  });
  assert.equal(result.status, 0);
  assert.equal(result.waiting, false);
  assert.equal(text(result.output), text(golden('ethane-spin', 'stdout')));
  assert.equal(shown.map(([, t]) => t).join(''), text(result.output));
  assert.ok(shown.every(([handle]) => handle === 1));
  assert.deepEqual(files.list(), ['f01', 'morvas.out']);
  assert.deepEqual(files.readFile('f01'), golden('ethane-spin', 'after/f01'));
  assert.deepEqual(files.readFile('/work/morvas.out'), golden('ethane-spin', 'after/morvas.out'));
});

test('an interrupt at a read ends the run with KO-05, an unanswered read with nothing more', () => {
  const session = text(golden('ethane-spin', 'stdout'));
  const through = (question) => session.slice(0, session.indexOf(question) + question.length);

  const left = new MorvaHost.FileSystem();
  const interrupted = MorvaHost.run(program('morvas'), {
    args: ['morvas'], files: left, input: terminalReader(['6\n', MorvaHost.INTERRUPTED]),
    outputTerminal: true,
  });
  assert.equal(interrupted.status, 1);
  assert.equal(text(interrupted.output),
               through('Terminal Atom B, Z = ? ') + '*ERR* KO-05 keyboard interrupt\r\n');
  assert.deepEqual(left.list(), ['f01', 'morvas.out']);
  assert.equal(left.readFile('f01').length + left.readFile('morvas.out').length, 0);

  // The page's case: the third answer is not typed yet. The run shows the three questions and
  // nothing of what the program did after the read (no diagnostic, the old file untouched).
  const files = new MorvaHost.FileSystem();
  files.writeFile('f01', new TextEncoder().encode('old\r\n'));
  const waiting = MorvaHost.run(program('morvas'), {
    args: ['morvas'], files, input: terminalReader(['6\n', '1\n', MorvaHost.WAITING]),
    outputTerminal: true,
  });
  assert.equal(waiting.waiting, true);
  assert.equal(text(waiting.output), through('A - A = ? '));
  assert.equal(waiting.error.length, 0);
  assert.equal(text(files.readFile('f01')), 'old\r\n');
});

test('files the program may not have: the reason the native programs give', () => {
  const cases = [
    ['sub/f01', 'Permission denied'],          // a folder in which nothing may be made
    ['nowhere/f01', 'No such file or directory'],
    ['/dev/full', 'No space left on device'],
    ['morvas.out', 'Permission denied'],       // the other file, held open for writing
  ];
  for (const [name, reason] of cases) {
    const files = new MorvaHost.FileSystem({ cwd: '/run' });
    files.mkdir('sub', { readOnly: true });
    files.addDevice('/dev/full', 'full');
    const result = MorvaHost.run(program('morvas'), {
      args: ['morvas'], files, environment: [['HOME', '/'], ['f01', name], ['F01', 'ignored']],
      input: fileReader(fs.readFileSync(path.join(fixtures, 'ethane-spin', 'input'))),
    });
    assert.equal(result.status, 1, name);
    assert.ok(text(result.output).endsWith('*ERR* IO-09 I/O failure: ' + reason + '\r\n'), name);
  }
});

test('morva-view replaces an output whole and leaves nothing beside it', () => {
  const views = path.join(root, 'tests', 'view', 'fixtures');
  const files = new MorvaHost.FileSystem({ cwd: '/run' });
  files.writeFile('ethane.f01', new Uint8Array(fs.readFileSync(path.join(views, 'ethane.f01'))));
  files.writeFile('o.svg', new TextEncoder().encode('<svg>earlier</svg>\n'));
  files.writeFile('kept.xyz', new TextEncoder().encode('earlier xyz\n'), { readOnly: true });
  const result = MorvaHost.run(program('morva-view'), {
    args: ['morva-view', '--svg', 'o.svg', '--xyz', 'kept.xyz', 'ethane.f01'], files,
  });
  assert.equal(result.status, 1);
  assert.equal(text(result.error), 'morva-view: cannot create "kept.xyz": Permission denied\n');
  assert.deepEqual(files.list(), ['ethane.f01', 'kept.xyz', 'o.svg']);
  assert.deepEqual(files.readFile('o.svg'), new Uint8Array(fs.readFileSync(path.join(views, 'ethane.svg'))));
  assert.equal(text(files.readFile('kept.xyz')), 'earlier xyz\n');
});

test('a file system and its clone are independent', () => {
  const files = new MorvaHost.FileSystem({ cwd: '/home/user' });
  files.writeFile('b', new Uint8Array([1]));
  files.writeFile('a', new Uint8Array([2]), { readOnly: true });
  files.mkdir('folder');
  files.writeFile('folder/inner', new Uint8Array([3]));
  const copy = files.clone();
  copy.writeFile('b', new Uint8Array([9]));
  assert.deepEqual(files.list(), ['a', 'b']);
  assert.deepEqual(files.readFile('/home/user/b'), new Uint8Array([1]));
  assert.deepEqual(copy.readFile('b'), new Uint8Array([9]));
  assert.equal(files.readFile('folder'), undefined);
  assert.deepEqual(files.readFile('../user/folder/./inner'), new Uint8Array([3]));
});

test('node-run refuses a module it cannot load in one line, leaving the folder alone', () => {
  const { spawnSync } = require('node:child_process');
  const os = require('node:os');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'node-run-'));
  try {
    fs.writeFileSync(path.join(work, 'f01'), 'OLD\r\n');
    fs.writeFileSync(path.join(work, 'text.wasm'), 'not a module\n');
    for (const [module, reason] of [['missing.wasm', 'no such file'], ['text.wasm', 'WebAssembly']]) {
      const run = spawnSync('node', [path.join(root, 'web', 'node-run.cjs'), module],
                            { cwd: work, input: '6\n', encoding: 'latin1' });
      assert.equal(run.status, 2, module);
      assert.equal(run.stdout, '', module);
      assert.match(run.stderr, new RegExp(`^node-run: cannot load "${module}": .*${reason}[^\\n]*\\n$`),
                   module);
    }
    assert.equal(fs.readFileSync(path.join(work, 'f01'), 'latin1'), 'OLD\r\n');
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});

test('while a run waits for an answer, no import of the table acts, one added to it included', () => {
  const acted = [];
  const table = {
    read: () => { acted.push('read'); return 5; },
    write: () => { acted.push('write'); return -1; },
    poke: () => { acted.push('poke'); return 7; },
  };
  let waiting = true;
  const guarded = MorvaHost.whileWaiting(table, () => waiting);
  assert.deepEqual([guarded.read(0, 0, 8), guarded.write(1, 0, 8), guarded.poke()], [0, 8, 0]);
  assert.deepEqual(acted, []);
  waiting = false;
  assert.deepEqual([guarded.read(0, 0, 8), guarded.write(1, 0, 8), guarded.poke()], [5, -1, 7]);
  assert.deepEqual(acted, ['read', 'write', 'poke']);
});
