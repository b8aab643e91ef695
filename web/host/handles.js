// The handles a program holds: the console's three and the files and devices it opens, each
// reading and writing itself, and the table that numbers them. A read returns the bytes read (a
// view the caller copies into the program's memory) or a negated error code; a write takes a
// view of the program's bytes and returns how many it took or a negated error code.
import { E, K } from "./codes.js";

// Markers an input reader returns instead of bytes.
export const INTERRUPTED = Object.freeze({ marker: 'interrupted' });
export const WAITING = Object.freeze({ marker: 'waiting' });

// As many handles as a process commonly may hold; the next open is "Too many open files".
const HANDLE_LIMIT = 1024;

const NOTHING = new Uint8Array(0);

// Standard input, read from the caller's reader ({ terminal, read(maxBytes) }), which may hand
// over more than was asked for: the rest is kept for the next read. Once the reader has found
// no answer typed yet, `waiting` is set and the run changes nothing more (imports.js).
export class ConsoleInput {
  constructor(reader) {
    this.reader = reader || null;
    this.pending = null;
    this.waiting = false;
  }

  read(size) {
    if (!this.pending) {
      if (!this.reader) return NOTHING;
      const got = this.reader.read(size);
      if (got === INTERRUPTED) return -E.INTR;
      if (got === WAITING) {
        this.waiting = true;
        return NOTHING;
      }
      this.pending = new Uint8Array(got);
    }
    const part = this.pending.subarray(0, Math.min(this.pending.length, size));
    this.pending = part.length < this.pending.length ? this.pending.slice(part.length) : null;
    return part;
  }

  write() {
    return -E.BADF;
  }

  truncate() {
    return -E.INVAL;
  }

  kind() {
    return K.EXISTS | (this.reader && this.reader.terminal ? K.DEVICE | K.TERMINAL : 0);
  }
}

// Standard output (number 1) or error (2): kept, and handed to the caller's onOutput as it is
// written.
export class ConsoleOutput {
  constructor(number, terminal, onOutput) {
    this.number = number;
    this.terminal = terminal;
    this.onOutput = onOutput || null;
    this.written = [];
  }

  read() {
    return -E.BADF;
  }

  write(bytes) {
    const chunk = bytes.slice();
    if (this.onOutput) {
      // The caller's output may fail as a real one does (node-run.cjs writing to a pipe whose
      // reader has gone, or to a full disk); the program then reports it.
      try {
        this.onOutput(this.number, chunk);
      } catch (e) {
        return -(e && e.code === 'EPIPE' ? E.PIPE : e && e.code === 'ENOSPC' ? E.NOSPC : E.IO);
      }
    }
    this.written.push(chunk);
    return bytes.length;
  }

  truncate() {
    return -E.INVAL;
  }

  kind() {
    return K.EXISTS | (this.terminal ? K.DEVICE | K.TERMINAL : 0);
  }
}

// The null device (reads as the end of data, takes every write) or the full one (reads as
// zeros and takes no write), as on Linux.
export class DeviceHandle {
  constructor(node, writable) {
    this.node = node;
    this.writable = writable;
  }

  read(size) {
    return this.node.device === 'null' ? NOTHING : new Uint8Array(size);
  }

  write(bytes) {
    if (!this.writable) return -E.BADF;
    return this.node.device === 'null' ? bytes.length : -E.NOSPC;
  }

  truncate() {
    return -E.INVAL;
  }

  kind() {
    return K.EXISTS | K.DEVICE;
  }
}

// A regular file of the file system, at a position of its own. Its bytes are read from the
// file system's source when first read or written.
export class FileHandle {
  constructor(files, node, path, writable) {
    this.files = files;
    this.node = node;
    this.path = path;
    this.writable = writable;
    this.position = 0;
  }

  // The file's bytes at hand: 0, or the error to return.
  load() {
    try {
      this.files.contents(this.node);
      return 0;
    } catch (e) {
      return -((e && e.hostError) || E.IO);
    }
  }

  read(size) {
    const node = this.node;
    const failed = this.load();
    if (failed) return failed;
    if (this.position >= node.size) return NOTHING;
    const count = Math.min(size, node.size - this.position);
    const part = node.data.subarray(this.position, this.position + count);
    this.position += count;
    return part;
  }

  write(bytes) {
    if (!this.writable) return -E.BADF;
    const node = this.node;
    const failed = this.load();
    if (failed) return failed;
    node.changed = true;
    const end = this.position + bytes.length;
    if (end > node.data.length) {
      const grown = new Uint8Array(Math.max(end, node.data.length * 2, 256));
      grown.set(node.data.subarray(0, node.size));
      node.data = grown;
    }
    if (this.position > node.size) node.data.fill(0, node.size, this.position);
    node.data.set(bytes, this.position);
    this.position = end;
    node.size = Math.max(node.size, end);
    return bytes.length;
  }

  truncate(offset) {
    if (!this.writable || offset < 0) return -E.INVAL;
    const node = this.node;
    // A file cut to nothing before it is read need never be read (a reused output file).
    if (node.load && offset === 0) {
      delete node.load;
      node.data = new Uint8Array(0);
      node.size = 0;
    }
    const failed = this.load();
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
    this.position = offset;
    return 0;
  }

  kind() {
    return K.EXISTS;
  }
}

// The open handles of one run by number: 0, 1 and 2 the console, the rest what it opens.
export class HandleTable {
  constructor(files, input, output, error) {
    this.files = files;
    this.handles = new Map([[0, input], [1, output], [2, error]]);
    this.heldForWriting = new Set();  // the paths of the regular files open read-write
  }

  get(number) {
    return this.handles.get(number);
  }

  // Opens a name for reading, or for reading and writing (made when missing): the handle's
  // number, or a negated error code.
  open(name, readWrite) {
    const found = this.files.lookup(name);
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
      if (this.heldForWriting.has(found.path)) return -E.ACCES;
    }
    if (node.type === 'file' && node.unreadable) return -E.ACCES;
    let number = 3;
    while (this.handles.has(number)) number++;
    if (number >= HANDLE_LIMIT) return -E.MFILE;
    if (!found.node) this.files.add(found.path, node);
    if (node.type === 'file' && readWrite) this.heldForWriting.add(found.path);
    this.handles.set(number, node.type === 'device' ? new DeviceHandle(node, readWrite)
      : new FileHandle(this.files, node, found.path, readWrite));
    return number;
  }

  close(number) {
    const handle = this.handles.get(number);
    if (!handle) return -E.BADF;
    this.handles.delete(number);
    if (handle instanceof FileHandle && handle.writable) this.heldForWriting.delete(handle.path);
    return 0;
  }
}
