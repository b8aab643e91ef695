#!/usr/bin/env node
// Runs one module of the web build as a native program runs: node web/node-run.cjs PROGRAM.wasm
// [ARGS...]. The current folder's regular files (read-only where this process may not write
// them) and its folders are what the program sees, with /dev/null and /dev/full as devices; the
// environment is this process's; standard input is read as it comes (a line per read from a
// terminal); the output goes to the real standard output and error as it is written. Afterwards
// every file the run created or changed is written back to the folder, and the exit status is
// the program's. The wasm build tree's emulator, so the session runner puts it in front of each
// program as it puts Wine or qemu.
'use strict';

const fs = require('fs');
const path = require('path');
const tty = require('tty');
const MorvaHost = require('./host.js');

function main(argv) {
  if (argv.length < 1) {
    process.stderr.write('usage: node web/node-run.cjs PROGRAM.wasm [ARGS...]\n');
    return 2;
  }
  const program = argv[0];
  const module = new WebAssembly.Module(fs.readFileSync(program));

  const cwd = process.cwd();
  const files = new MorvaHost.FileSystem({ cwd });
  const before = new Map();
  for (const entry of fs.readdirSync(cwd, { withFileTypes: true })) {
    const full = path.join(cwd, entry.name);
    let stat;
    try {
      stat = fs.statSync(full);
    } catch (e) {
      continue;  // a dangling link
    }
    if (stat.isDirectory()) {
      files.mkdir(entry.name);
    } else if (stat.isFile()) {
      let readOnly = false;
      try {
        fs.accessSync(full, fs.constants.W_OK);
      } catch (e) {
        readOnly = true;
      }
      let data;
      try {
        data = fs.readFileSync(full);
      } catch (e) {
        continue;  // unreadable: as good as absent for a program that may only read or write it
      }
      files.writeFile(entry.name, data, { readOnly });
      before.set(entry.name, data);
    }
  }
  files.addDevice('/dev/null', 'null');
  files.addDevice('/dev/full', 'full');

  const buffer = Buffer.alloc(65536);
  const input = {
    terminal: tty.isatty(0),
    read(maxBytes) {
      for (;;) {
        try {
          const count = fs.readSync(0, buffer, 0, Math.min(maxBytes, buffer.length), null);
          return new Uint8Array(buffer.subarray(0, count));
        } catch (e) {
          if (e.code === 'EAGAIN') continue;
          if (e.code === 'EOF') return new Uint8Array(0);
          throw e;
        }
      }
    },
  };

  const writeAll = (fd, chunk) => {
    let at = 0;
    while (at < chunk.length) {
      try {
        at += fs.writeSync(fd, chunk, at, chunk.length - at);
      } catch (e) {
        if (e.code !== 'EAGAIN') throw e;
      }
    }
  };

  const result = MorvaHost.run(module, {
    args: [path.basename(program, '.wasm'), ...argv.slice(1)],
    environment: Object.entries(process.env),
    files,
    input,
    outputTerminal: tty.isatty(1),
    onOutput: (handle, bytes) => writeAll(handle, bytes),
  });

  for (const name of files.list()) {
    const data = files.readFile(name);
    const old = before.get(name);
    if (old && Buffer.compare(old, data) === 0) continue;
    fs.writeFileSync(path.join(cwd, name), data);
  }
  if (result.trap !== null) process.stderr.write('trap: ' + result.trap + '\n');
  return result.status;
}

process.exitCode = main(process.argv.slice(2));
