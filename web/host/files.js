// The in-memory file system: folders, regular files and devices by absolute path, the names a
// program gives resolved as a Linux system resolves them.
import { E, K } from "./codes.js";

const encoder = new TextEncoder();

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
export class FileSystem {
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

  // What a name denotes, in the bits of K: 0 when nothing is there.
  kind(name) {
    const found = this.lookup(name);
    const node = found.node;
    if (found.error || !node) return 0;
    if (node.type === 'folder') return K.EXISTS | K.FOLDER | (node.readOnly ? 0 : K.WRITABLE);
    if (node.type === 'device') return K.EXISTS | K.DEVICE | K.WRITABLE;
    return K.EXISTS | (node.readOnly ? 0 : K.WRITABLE);
  }

  // A file made by a run, at a path lookup() found free.
  add(path, node) {
    this.nodes.set(path, node);
  }

  // The regular file `from` takes the name `to`, in place of a file there (a handle open on the
  // replaced file keeps what it holds): 0, or the error number.
  rename(fromName, toName) {
    const from = this.lookup(fromName);
    const to = this.lookup(toName);
    if (from.error) return from.error;
    if (to.error) return to.error;
    if (!from.node || from.node.type !== 'file') return E.NOENT;
    if (to.node && to.node.type !== 'file') return E.ACCES;
    if (from.parent.readOnly || to.parent.readOnly) return E.ACCES;
    this.nodes.set(to.path, from.node);
    this.nodes.delete(from.path);
    return 0;
  }

  // A regular file removed: 0, or the error number.
  remove(name) {
    const found = this.lookup(name);
    if (found.error) return found.error;
    if (!found.node || found.node.type !== 'file') return E.NOENT;
    if (found.parent.readOnly) return E.ACCES;
    this.nodes.delete(found.path);
    return 0;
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
