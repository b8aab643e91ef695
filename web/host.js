// The host of the web build's programs: it runs one WebAssembly module (morvas.wasm, morva.wasm or
// morva-view.wasm) to its end, synchronously, and serves what the module imports: the console,
// files kept in memory, the environment and the command line handed in by the caller, and the
// program's end. One plain script with no dependencies: require()d in node, and inlined in the
// page as a classic script, where it defines the global MorvaHost.
(function (root, factory) {
  'use strict';
  const host = factory();
  if (typeof module === 'object' && module.exports) module.exports = host;
  else /** @type {any} */ (root).MorvaHost = host;
})(typeof globalThis !== 'undefined' ? globalThis : this, function () {
  'use strict';

  // The error codes of the import module "morva", negated in results (src/platform/web_private.h).
  const E = {
    NOENT: 2, INTR: 4, IO: 5, BADF: 9, ACCES: 13, ISDIR: 21, INVAL: 22, MFILE: 24, FBIG: 27,
    NOSPC: 28, PIPE: 32,
  };
  // The bits describing a handle or a name.
  const K = { EXISTS: 1, DEVICE: 2, FOLDER: 4, WRITABLE: 8, TERMINAL: 16 };
  const MODE_READ_WRITE = 1;
  // As many handles as a process commonly may hold; the next open is "Too many open files".
  const HANDLE_LIMIT = 1024;

  // Markers an input reader returns instead of bytes.
  const INTERRUPTED = Object.freeze({ marker: 'interrupted' });
  const WAITING = Object.freeze({ marker: 'waiting' });

  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // Splits a name into the parts of its absolute form: '.' dropped, '..' taking one back.
  function pathParts(cwd, name) {
    const parts = [];
    const whole = name.startsWith('/') ? name : cwd + '/' + name;
    for (const part of whole.split('/')) {
      if (part === '' || part === '.') continue;
      if (part === '..') parts.pop();
      else parts.push(part);
    }
    return parts;
  }

  // The limits of a Linux file system: a name over 255 bytes, or a path of 4096 bytes with its
  // terminating null, names nothing.
  const NAME_MAX = 255;
  const PATH_MAX = 4096;
  function nameTooLong(name) {
    const bytes = encoder.encode(name);
    if (bytes.length >= PATH_MAX) return true;
    let start = 0;
    for (let i = 0; i <= bytes.length; ++i) {
      if (i === bytes.length || bytes[i] === 0x2f) {
        if (i - start > NAME_MAX) return true;
        start = i + 1;
      }
    }
    return false;
  }

  // The files a run sees, in memory. A caller may give a source that names what a path not yet
  // known denotes ({ type: 'folder', readOnly } or { type: 'file', size, readOnly, load }), so
  // that a file is looked at only when the program names it and read only when the program
  // reads or writes it; load() returns the bytes or throws an error whose hostError is the code
  // to report, and a file marked unreadable cannot be opened.
  class FileSystem {
    constructor(options) {
      const cwd = (options && options.cwd) || '/';
      this.source = (options && options.source) || null;
      this.nodes = new Map();
      this.nodes.set('/', { type: 'folder' });
      this.cwd = '/' + pathParts('/', cwd).join('/');
      this.mkdir(this.cwd);
    }

    // The absolute, normalized form of a name.
    resolve(name) {
      return '/' + pathParts(this.cwd, name).join('/');
    }

    parentOf(path) {
      return path === '/' ? '/' : path.slice(0, path.lastIndexOf('/')) || '/';
    }

    addDevice(name, kind) {
      if (kind !== 'null' && kind !== 'full') throw new Error('unknown device kind: ' + kind);
      const path = this.resolve(name);
      this.mkdir(this.parentOf(path));
      this.nodes.set(path, { type: 'device', device: kind });
    }

    writeFile(name, bytes, options) {
      const path = this.resolve(name);
      this.mkdir(this.parentOf(path));
      const data = new Uint8Array(bytes);
      this.nodes.set(path, {
        type: 'file', data, size: data.length, readOnly: !!(options && options.readOnly),
      });
    }

    // A read-only folder is one in which nothing can be created.
    mkdir(name, options) {
      const parts = pathParts(this.cwd || '/', name);
      let path = '';
      let node = this.nodes.get('/');
      for (const part of parts) {
        path += '/' + part;
        node = this.nodes.get(path);
        if (node && node.type !== 'folder') throw new Error('not a folder: ' + path);
        if (!node) {
          node = { type: 'folder' };
          this.nodes.set(path, node);
        }
      }
      if (options && options.readOnly) node.readOnly = true;
    }

    readFile(name) {
      const node = this.node(this.resolve(name));
      return node && node.type === 'file' ? this.contents(node).slice(0, node.size) : undefined;
    }

    // The node at an absolute path, asked of the source when it is not known yet.
    node(path) {
      let node = this.nodes.get(path);
      if (!node && this.source) {
        node = this.source(path);
        if (node) this.nodes.set(path, node);
      }
      return node;
    }

    // A file's bytes, read from its source the first time.
    contents(node) {
      if (node.load) {
        const data = node.load();
        node.data = data;
        node.size = data.length;
        delete node.load;
      }
      return node.data;
    }

    // The files of the current folder that a run has made or written, by name.
    changed() {
      return this.list().filter((name) => this.nodes.get(this.resolve(name)).changed);
    }

    list() {
      const prefix = this.cwd === '/' ? '/' : this.cwd + '/';
      const names = [];
      for (const [path, node] of this.nodes) {
        if (node.type !== 'file' || !path.startsWith(prefix)) continue;
        const rest = path.slice(prefix.length);
        if (rest !== '' && !rest.includes('/')) names.push(rest);
      }
      return names.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
    }

    clone() {
      const copy = new FileSystem({ cwd: this.cwd });
      for (const [path, node] of this.nodes) {
        copy.nodes.set(path, node.type === 'file' && !node.load
          ? { type: 'file', data: node.data.slice(0, node.size), size: node.size,
            readOnly: node.readOnly, changed: node.changed }
          : Object.assign({}, node));
      }
      copy.source = this.source;
      return copy;
    }

    // What a name denotes: { path, node } with node undefined when nothing is there; error set
    // when a folder on the way is missing or is no folder.
    lookup(name) {
      if (name === '' || nameTooLong(name)) return { error: E.NOENT };
      const path = this.resolve(name);
      const parent = this.node(this.parentOf(path));
      if (!parent || parent.type !== 'folder') return { path, error: E.NOENT };
      const node = this.node(path);
      // "name/" asks for a folder: a file so named is not there, and none is made so named.
      if (node && node.type !== 'folder' && name.endsWith('/')) {
        return { path, error: E.NOENT, slashAfterFile: true };
      }
      return { path, node, parent };
    }
  }

  // Once a read has found no answer typed yet (WAITING), the run is thrown away but for what it
  // had shown, and the program goes on only to its end: from then on no import of the table may
  // act. Each says here what it returns instead; an import not named here does nothing and
  // returns 0, so that one added to the table cannot act during a replay by being forgotten.
  const WHILE_WAITING = {
    read: () => 0,                           // the end of the input
    write: (handle, ptr, size) => size,      // written, to nowhere
    open: () => -E.NOENT,                    // nothing is opened or made
    exit: () => 0,
  };
  function whileWaiting(table, isWaiting) {
    /** @type {Record<string, (...args: any[]) => number>} */
    const guarded = {};
    for (const [name, act] of Object.entries(table)) {
      const inert = WHILE_WAITING[name] || (() => 0);
      guarded[name] = (...args) => (isWaiting() ? inert(...args) : act(...args));
    }
    return guarded;
  }

  // The end of the run asked for by the program (wasi proc_exit).
  class ProgramExit {
    constructor(status) {
      this.status = status;
    }
  }

  function concat(chunks) {
    let size = 0;
    for (const c of chunks) size += c.length;
    const all = new Uint8Array(size);
    let at = 0;
    for (const c of chunks) {
      all.set(c, at);
      at += c.length;
    }
    return all;
  }

  function run(module, options) {
    options = options || {};
    const files = options.files || new FileSystem();
    const args = (options.args || ['program']).map((a) => encoder.encode(a + '\0'));
    const environment = encoder.encode(
      (options.environment || []).map(([name, value]) => name + '=' + value + '\0').join(''));
    const input = options.input || null;
    const outputTerminal = !!options.outputTerminal;
    const onOutput = options.onOutput || null;

    const output = [];
    const error = [];
    let waiting = false;
    let exitAsked = null;
    let pendingInput = null;  // what the reader handed over beyond the bytes asked for
    let memory = null;

    // The open handles: 0, 1 and 2 the console, the rest files.
    const handles = new Map();
    handles.set(0, { console: 'input' });
    handles.set(1, { console: 'output' });
    handles.set(2, { console: 'error' });
    const heldForWriting = new Set();  // the regular files open read-write

    // Addresses and sizes arrive as signed 32-bit numbers; memory beyond 2 GiB is no less memory.
    const bytes = (ptr, len) => new Uint8Array(memory.buffer, ptr >>> 0, len >>> 0);
    const text = (ptr, len) => decoder.decode(bytes(ptr, len));
    const view = () => new DataView(memory.buffer);

    function copyOut(source, ptr, size) {
      const count = Math.min(source.length, size);
      bytes(ptr, count).set(source.subarray(0, count));
      return source.length;
    }

    // A file's bytes read from its source, if they were not yet: 0, or the error to return.
    function load(node) {
      try {
        files.contents(node);
        return 0;
      } catch (e) {
        return -((e && e.hostError) || E.IO);
      }
    }

    function readConsole(ptr, size) {
      if (!pendingInput) {
        if (!input) return 0;
        const got = input.read(size);
        if (got === INTERRUPTED) return -E.INTR;
        if (got === WAITING) {
          waiting = true;
          return 0;
        }
        pendingInput = new Uint8Array(got);
      }
      const count = Math.min(pendingInput.length, size);
      bytes(ptr, count).set(pendingInput.subarray(0, count));
      pendingInput = count < pendingInput.length ? pendingInput.slice(count) : null;
      return count;
    }

    const morva = {
      read(handle, ptr, size) {
        const h = handles.get(handle);
        if (!h) return -E.BADF;
        if (h.console) return h.console === 'input' ? readConsole(ptr, size) : -E.BADF;
        if (h.node.type === 'device') {
          // The full device reads as zeros, as on Linux; the null device as end of data.
          if (h.node.device === 'null') return 0;
          bytes(ptr, size).fill(0);
          return size;
        }
        const node = h.node;
        const failed = load(node);
        if (failed) return failed;
        if (h.position >= node.size) return 0;
        const count = Math.min(size, node.size - h.position);
        bytes(ptr, count).set(node.data.subarray(h.position, h.position + count));
        h.position += count;
        return count;
      },

      write(handle, ptr, size) {
        const h = handles.get(handle);
        if (!h) return -E.BADF;
        if (h.console) {
          if (h.console === 'input') return -E.BADF;
          const chunk = bytes(ptr, size).slice();
          if (onOutput) {
            // The caller's output may fail as a real one does (node-run.cjs writing to a pipe
            // whose reader has gone, or to a full disk); the program then reports it.
            try {
              onOutput(h.console === 'output' ? 1 : 2, chunk);
            } catch (e) {
              return -(e && e.code === 'EPIPE' ? E.PIPE : e && e.code === 'ENOSPC' ? E.NOSPC : E.IO);
            }
          }
          (h.console === 'output' ? output : error).push(chunk);
          return size;
        }
        if (!h.writable) return -E.BADF;
        const node = h.node;
        if (node.type === 'device') return node.device === 'null' ? size : -E.NOSPC;
        const failed = load(node);
        if (failed) return failed;
        node.changed = true;
        const end = h.position + size;
        if (end > node.data.length) {
          const grown = new Uint8Array(Math.max(end, node.data.length * 2, 256));
          grown.set(node.data.subarray(0, node.size));
          node.data = grown;
        }
        if (h.position > node.size) node.data.fill(0, node.size, h.position);
        node.data.set(bytes(ptr, size), h.position);
        h.position = end;
        node.size = Math.max(node.size, end);
        return size;
      },

      open(ptr, length, mode) {
        const name = text(ptr, length);
        const found = files.lookup(name);
        const readWrite = mode === MODE_READ_WRITE;
        if (found.error) return -(found.slashAfterFile && readWrite ? E.ACCES : found.error);
        let node = found.node;
        if (!node) {
          if (!readWrite) return -E.NOENT;
          // "name/" names a folder, which is not made as a file.
          if (found.parent.readOnly || name.endsWith('/')) return -E.ACCES;
          node = { type: 'file', data: new Uint8Array(0), size: 0, readOnly: false, changed: true };
        }
        if (node.type === 'folder') return -E.ACCES;
        if (node.type === 'file' && readWrite) {
          if (node.readOnly) return -E.ACCES;
          // The sharing rule: one read-write connection to a regular file at a time.
          if (heldForWriting.has(found.path)) return -E.ACCES;
        }
        if (node.type === 'file' && node.unreadable) return -E.ACCES;
        let handle = 3;
        while (handles.has(handle)) handle++;
        if (handle >= HANDLE_LIMIT) return -E.MFILE;
        if (!found.node) files.nodes.set(found.path, node);
        if (node.type === 'file' && readWrite) heldForWriting.add(found.path);
        handles.set(handle, { node, path: found.path, position: 0, writable: readWrite });
        return handle;
      },

      close(handle) {
        const h = handles.get(handle);
        if (!h) return -E.BADF;
        handles.delete(handle);
        if (!h.console && h.writable && h.node.type === 'file') heldForWriting.delete(h.path);
        return 0;
      },

      truncate(handle, offset) {
        const h = handles.get(handle);
        if (!h) return -E.BADF;
        if (h.console || !h.writable || h.node.type !== 'file') return -E.INVAL;
        if (offset < 0) return -E.INVAL;
        const node = h.node;
        // A file cut to nothing before it is read need never be read (a reused output file).
        if (node.load && offset === 0) {
          delete node.load;
          node.data = new Uint8Array(0);
          node.size = 0;
        }
        const failed = load(node);
        if (failed) return failed;
        node.changed = true;
        if (offset > node.data.length) {
          const grown = new Uint8Array(offset);
          grown.set(node.data.subarray(0, node.size));
          node.data = grown;
        } else if (offset > node.size) {
          node.data.fill(0, node.size, offset);
        }
        node.size = offset;
        h.position = offset;
        return 0;
      },

      // The regular file `from` takes the name `to`, in place of a file there: a handle open on
      // the replaced file keeps what it holds.
      rename(fromPtr, fromLength, toPtr, toLength) {
        const from = files.lookup(text(fromPtr, fromLength));
        const to = files.lookup(text(toPtr, toLength));
        if (from.error) return -from.error;
        if (to.error) return -to.error;
        if (!from.node || from.node.type !== 'file') return -E.NOENT;
        if (to.node && to.node.type !== 'file') return -E.ACCES;
        if (from.parent.readOnly || to.parent.readOnly) return -E.ACCES;
        if (waiting) return 0;
        files.nodes.set(to.path, from.node);
        files.nodes.delete(from.path);
        return 0;
      },

      remove(ptr, length) {
        const found = files.lookup(text(ptr, length));
        if (found.error) return -found.error;
        if (!found.node || found.node.type !== 'file') return -E.NOENT;
        if (found.parent.readOnly) return -E.ACCES;
        if (waiting) return 0;
        files.nodes.delete(found.path);
        return 0;
      },

      handle_kind(handle) {
        const h = handles.get(handle);
        if (!h) return 0;
        if (h.console) {
          const terminal = h.console === 'input' ? !!(input && input.terminal) : outputTerminal;
          return K.EXISTS | (terminal ? K.DEVICE | K.TERMINAL : 0);
        }
        return K.EXISTS | (h.node.type === 'device' ? K.DEVICE : 0);
      },

      path_kind(ptr, length) {
        const found = files.lookup(text(ptr, length));
        const node = found.node;
        if (found.error || !node) return 0;
        if (node.type === 'folder') return K.EXISTS | K.FOLDER | (node.readOnly ? 0 : K.WRITABLE);
        if (node.type === 'device') return K.EXISTS | K.DEVICE | K.WRITABLE;
        return K.EXISTS | (node.readOnly ? 0 : K.WRITABLE);
      },

      cwd(ptr, size) {
        return copyOut(encoder.encode(files.cwd), ptr, size);
      },

      environment(ptr, size) {
        return copyOut(environment, ptr, size);
      },

      exit(status) {
        exitAsked = status;
      },
    };

    const wasi = {
      args_sizes_get(countPtr, sizePtr) {
        const v = view();
        v.setUint32(countPtr >>> 0, args.length, true);
        v.setUint32(sizePtr >>> 0, args.reduce((n, a) => n + a.length, 0), true);
        return 0;
      },
      args_get(argvPtr, bufferPtr) {
        const v = view();
        let at = bufferPtr >>> 0;
        args.forEach((a, i) => {
          v.setUint32((argvPtr >>> 0) + 4 * i, at, true);
          bytes(at, a.length).set(a);
          at += a.length;
        });
        return 0;
      },
      proc_exit(status) {
        throw new ProgramExit(status);
      },
    };

    const provided = {
      morva: whileWaiting(morva, () => waiting),
      wasi_snapshot_preview1: wasi,
      env: { emscripten_notify_memory_growth() {} },
    };
    const missing = WebAssembly.Module.imports(module)
      .filter((i) => !(provided[i.module] && typeof provided[i.module][i.name] === 'function'))
      .map((i) => i.module + '.' + i.name);
    if (missing.length) {
      throw new Error('the module imports what this host does not provide: ' + missing.join(', '));
    }

    const instance = new WebAssembly.Instance(module, provided);
    memory = /** @type {WebAssembly.Memory} */ (instance.exports.memory);
    let status = 0;
    let trap = null;
    try {
      /** @type {() => void} */ (instance.exports._start)();
    } catch (e) {
      if (e instanceof ProgramExit) {
        status = e.status;
      } else if (exitAsked !== null) {
        status = exitAsked;  // the trap that follows the exit the program asked for
      } else if (e instanceof WebAssembly.RuntimeError || e instanceof RangeError) {
        status = 255;  // a trap, or the engine's stack exhausted: the web build's processor fault
        trap = e.message;
      } else {
        throw e;
      }
    }
    return {
      status: status & 255,
      output: concat(output),
      error: concat(error),
      waiting,
      trap,
    };
  }

  return { FileSystem, INTERRUPTED, WAITING, E, concat, whileWaiting, run };
});
