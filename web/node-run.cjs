#!/usr/bin/env node
// Runs one module of the web build as a native program runs: node web/node-run.cjs PROGRAM.wasm
// [ARGS...]. The current folder's regular files (read-only where this process may not write
// them) are what the program sees, each looked at when the program names it and read when it
// opens it, beside folders in which it can make nothing (the ones in the current folder and
// those above it), and /dev/null and /dev/full as devices; the environment is this process's;
// standard input is read as it comes (a line per read from a terminal); the output goes to the
// real standard output and error as it is written. Afterwards every file the run made or wrote
// to is written back to the folder, and the exit status is the program's. A failure of node-run
// itself (the module, a file it cannot write back) is said in one line and ends it with status
// 2. The wasm build tree's emulator, so the session runner puts it in front of each program as
// it puts Wine or qemu.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const tty = require('tty');
// The host's units are modules (web/host), loaded before main() runs.
/** @type {typeof import('./host/host.js', { with: { 'resolution-mode': 'import' } }).MorvaHost} */
let MorvaHost;

// Reads standard input as it comes: a file or a pipe in pieces of the size asked for.
function streamInput() {
  const buffer = Buffer.alloc(65536);
  return {
    terminal: false,
    read(maxBytes) {
      const count = readInto(buffer, Math.min(maxBytes, buffer.length));
      return new Uint8Array(buffer.subarray(0, count));
    },
    restore() {},
  };
}

function readInto(buffer, size) {
  for (;;) {
    try {
      return fs.readSync(0, buffer, 0, size, null);
    } catch (e) {
      if (e.code === 'EAGAIN') continue;
      if (e.code === 'EOF') return 0;
      throw e;
    }
  }
}

// A terminal, edited a line at a time as in the terminal's own line mode (the typed characters
// echoed, Backspace and Ctrl-U taking back, Enter handing the line over, Ctrl-D at the start of a
// line ending the input), but with Ctrl-C and Ctrl-\ read as characters rather than signals, so
// that they reach the program as the interrupt of the read it waits in (KO-05), as on a native
// terminal, instead of ending node. Ctrl-Z still suspends. The terminal's own settings are put
// back after every read.
function terminalInput() {
  const stty = (...args) => childProcess.execFileSync('stty', args, {
    stdio: ['inherit', 'pipe', 'ignore'],
  }).toString().trim();
  let saved;
  try {
    saved = stty('-g');
  } catch (e) {
    return Object.assign(streamInput(), { terminal: true, restore() {} });
  }
  stty('-icanon', '-echo', 'intr', 'undef', 'quit', 'undef', 'min', '1', 'time', '0');
  let restored = false;
  const restore = () => {
    if (!restored) stty(saved);
    restored = true;
  };
  process.on('exit', restore);
  const byte = Buffer.alloc(1);
  // The echo goes where a terminal's goes: to the terminal, wherever the output is sent.
  let echoTo = 0;
  try {
    echoTo = fs.openSync('/dev/tty', 'w');
  } catch (e) {
    // standard input is the terminal, and is open for writing as a terminal always is
  }
  const echo = (text) => fs.writeSync(echoTo, text);
  return {
    terminal: true,
    restore,
    read() {
      const line = [];
      for (;;) {
        if (readInto(byte, 1) === 0) return new Uint8Array(line);
        const c = byte[0];
        if (c === 0x03 || c === 0x1c) {
          echo(c === 0x03 ? '^C' : '^\\');
          return MorvaHost.INTERRUPTED;
        }
        // Hands over what is typed; at the start of a line that is nothing: end of the input.
        if (c === 0x04) return new Uint8Array(line);
        if (c === 0x0d || c === 0x0a) {
          echo('\n');
          line.push(0x0a);
          return new Uint8Array(line);
        }
        if (c === 0x7f || c === 0x08) {
          // One character back, the continuation bytes of its UTF-8 form with it.
          while (line.length && (line[line.length - 1] & 0xc0) === 0x80) line.pop();
          if (line.length) {
            line.pop();
            echo('\b \b');
          }
          continue;
        }
        if (c === 0x15) {
          echo('\b \b'.repeat(new TextDecoder().decode(new Uint8Array(line)).length));
          line.length = 0;
          continue;
        }
        line.push(c);
        echo(byte);
      }
    },
  };
}

function allowed(name, mode) {
  try {
    fs.accessSync(name, mode);
    return true;
  } catch (e) {
    return false;
  }
}
const writable = (name) => allowed(name, fs.constants.W_OK);
const readable = (name) => allowed(name, fs.constants.R_OK);

// What a name directly in the current folder denotes, looked at when the program first names
// it: a folder (in which nothing can be made), or a regular file, read when the program first
// reads or writes it. A file the host cannot hold in its memory is refused then as too large; one
// that cannot be read cannot be opened.
function currentFolder(cwd) {
  const prefix = cwd === '/' ? '/' : cwd + '/';
  return (hostPath) => {
    if (!hostPath.startsWith(prefix) || hostPath.slice(prefix.length).includes('/')) return undefined;
    let stat;
    try {
      stat = fs.statSync(hostPath);
    } catch (e) {
      return undefined;  // nothing there, or a dangling link
    }
    if (stat.isDirectory()) return { type: 'folder', readOnly: true };
    if (!stat.isFile()) return undefined;
    return {
      type: 'file',
      size: stat.size,
      readOnly: !writable(hostPath),
      unreadable: !readable(hostPath),
      load() {
        if (stat.size > MAX_FILE) throw hostError(MorvaHost.E.FBIG);
        try {
          return new Uint8Array(fs.readFileSync(hostPath));
        } catch (e) {
          throw hostError(e.code === 'EACCES' || e.code === 'EPERM' ? MorvaHost.E.ACCES
            : e.code === 'ERR_FS_FILE_TOO_LARGE' ? MorvaHost.E.FBIG : MorvaHost.E.IO);
        }
      },
    };
  };
}

// The largest file the host keeps in memory: what one typed array may hold.
const MAX_FILE = 2 ** 31 - 1;

function hostError(code) {
  return Object.assign(new Error('host error ' + code), { hostError: code });
}

// A failure of node-run's own, said in one line.
class HostFailure extends Error {}

function main(argv) {
  if (argv.length < 1) {
    process.stderr.write('usage: node web/node-run.cjs PROGRAM.wasm [ARGS...]\n');
    return 2;
  }
  const program = argv[0];
  let module;
  try {
    module = new WebAssembly.Module(fs.readFileSync(program));
  } catch (e) {
    // A module that is missing or is no module: said in one line, as a program that cannot be
    // started is, and nothing of the current folder touched.
    throw new HostFailure(`cannot load "${program}": ${e.message}`);
  }

  // The current folder is the program's. The folders around it and in it are there, but no file
  // can be made in them, nor are their files seen: only the current folder's are, and only they
  // are written back.
  const cwd = process.cwd();
  const files = new MorvaHost.FileSystem({ cwd, source: currentFolder(cwd) });
  for (let up = path.dirname(cwd); ; up = path.dirname(up)) {
    files.mkdir(up, { readOnly: true });
    if (up === path.dirname(up)) break;
  }
  if (!writable(cwd)) files.mkdir(cwd, { readOnly: true });
  files.addDevice('/dev/null', 'null');
  files.addDevice('/dev/full', 'full');
  files.mkdir('/dev', { readOnly: true });

  const input = tty.isatty(0) ? terminalInput() : streamInput();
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

  let result;
  try {
    result = MorvaHost.run(module, {
      args: [path.basename(program, '.wasm'), ...argv.slice(1)],
      environment: Object.entries(process.env),
      files,
      input,
      outputTerminal: tty.isatty(1),
      onOutput: (handle, bytes) => writeAll(handle, bytes),
    });
  } finally {
    input.restore();
  }

  // Every file the run wrote goes back, even when another cannot.
  let failed = 0;
  for (const name of files.changed()) {
    try {
      fs.writeFileSync(path.join(cwd, name), files.readFile(name));
    } catch (e) {
      process.stderr.write(`node-run: cannot write "${name}" back: ${e.message}\n`);
      failed++;
    }
  }
  if (result.trap !== null) process.stderr.write('trap: ' + result.trap + '\n');
  return failed ? 2 : result.status;
}

import('./host/host.js').then((loaded) => {
  MorvaHost = loaded.MorvaHost;
  process.exitCode = main(process.argv.slice(2));
}).catch((e) => {
  // Whatever fails on the host's side ends the run in one line, never with a stack trace.
  process.stderr.write('node-run: ' + (e instanceof HostFailure ? e.message
    : (e && e.message) || String(e)) + '\n');
  process.exitCode = 2;
});
