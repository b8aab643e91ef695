// The imports table: what a module of the web build may import, the import module "morva"
// (src/platform/web_imports.js) and the few of wasi_snapshot_preview1 and env the C library
// asks for, served from one run's handles, files, command line and environment.
import { E } from "./codes.js";

// The mode of open() that asks for reading and writing, the file made when missing.
const MODE_READ_WRITE = 1;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The end of the run asked for by the program (wasi proc_exit).
export class ProgramExit {
  constructor(status) {
    this.status = status;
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
export function whileWaiting(table, isWaiting) {
  /** @type {Record<string, (...args: any[]) => number>} */
  const guarded = {};
  for (const [name, act] of Object.entries(table)) {
    const inert = WHILE_WAITING[name] || (() => 0);
    guarded[name] = (...args) => (isWaiting() ? inert(...args) : act(...args));
  }
  return guarded;
}

// The imports of one run. `context` gives { handles, files, input, args, environment, memory(),
// exit(status) }: the handle table, the file system, the console's input (whose `waiting`
// holds the waiting rule), the command line and environment as their bytes, the module's
// memory once it exists, and where the exit the program asks for goes.
export function importsTable(context) {
  // Addresses and sizes arrive as signed 32-bit numbers; memory beyond 2 GiB is no less memory.
  const bytes = (ptr, len) => new Uint8Array(context.memory().buffer, ptr >>> 0, len >>> 0);
  const text = (ptr, len) => decoder.decode(bytes(ptr, len));
  const view = () => new DataView(context.memory().buffer);

  function copyOut(source, ptr, size) {
    const count = Math.min(source.length, size);
    bytes(ptr, count).set(source.subarray(0, count));
    return source.length;
  }

  const morva = {
    read(number, ptr, size) {
      const handle = context.handles.get(number);
      if (!handle) return -E.BADF;
      const got = handle.read(size >>> 0);
      if (typeof got === 'number') return got;
      bytes(ptr, got.length).set(got);
      return got.length;
    },

    write(number, ptr, size) {
      const handle = context.handles.get(number);
      if (!handle) return -E.BADF;
      return handle.write(bytes(ptr, size));
    },

    open(ptr, length, mode) {
      return context.handles.open(text(ptr, length), mode === MODE_READ_WRITE);
    },

    close(number) {
      return context.handles.close(number);
    },

    truncate(number, offset) {
      const handle = context.handles.get(number);
      if (!handle) return -E.BADF;
      return handle.truncate(offset);
    },

    rename(fromPtr, fromLength, toPtr, toLength) {
      return -context.files.rename(text(fromPtr, fromLength), text(toPtr, toLength));
    },

    remove(ptr, length) {
      return -context.files.remove(text(ptr, length));
    },

    handle_kind(number) {
      const handle = context.handles.get(number);
      return handle ? handle.kind() : 0;
    },

    path_kind(ptr, length) {
      return context.files.kind(text(ptr, length));
    },

    cwd(ptr, size) {
      return copyOut(encoder.encode(context.files.cwd), ptr, size);
    },

    environment(ptr, size) {
      return copyOut(context.environment, ptr, size);
    },

    exit(status) {
      context.exit(status);
    },
  };

  const wasi = {
    args_sizes_get(countPtr, sizePtr) {
      const v = view();
      v.setUint32(countPtr >>> 0, context.args.length, true);
      v.setUint32(sizePtr >>> 0, context.args.reduce((n, a) => n + a.length, 0), true);
      return 0;
    },
    args_get(argvPtr, bufferPtr) {
      const v = view();
      let at = bufferPtr >>> 0;
      context.args.forEach((a, i) => {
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

  return {
    morva: whileWaiting(morva, () => context.input.waiting),
    wasi_snapshot_preview1: wasi,
    env: { emscripten_notify_memory_growth() {} },
  };
}
