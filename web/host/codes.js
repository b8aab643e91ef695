// What the import module "morva" says in numbers (src/platform/web_private.h).

// The error codes, negated in results.
export const E = Object.freeze({
  NOENT: 2, INTR: 4, IO: 5, BADF: 9, ACCES: 13, ISDIR: 21, INVAL: 22, MFILE: 24, FBIG: 27,
  NOSPC: 28, PIPE: 32,
});

// The bits describing a handle or a name.
export const K = Object.freeze({ EXISTS: 1, DEVICE: 2, FOLDER: 4, WRITABLE: 8, TERMINAL: 16 });
