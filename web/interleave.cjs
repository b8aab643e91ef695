// Interleaves files block by block: the first block of each, in the order given, then the
// second of each, and so on, a file that has ended giving nothing. morvas and morva are near
// copies of each other, but 84 KB apart in a plain concatenation, beyond the 32 KB that gzip
// looks back; side by side, a block of one is found again in the other. The page takes them
// apart again (web/page.js).
//
// node interleave.cjs OUTPUT BLOCK_SIZE FILE [FILE ...]
"use strict";
const fs = require("node:fs");

const [output, blockText, ...inputs] = process.argv.slice(2);
const block = Number(blockText);
const files = inputs.map((name) => fs.readFileSync(name));
const longest = Math.max(...files.map((bytes) => bytes.length));
const parts = [];
for (let start = 0; start < longest; start += block)
  for (const bytes of files) parts.push(bytes.subarray(start, start + block));
const joined = Buffer.concat(parts);
// Written only when changed, so that what depends on it is not made again.
if (!fs.existsSync(output) || !fs.readFileSync(output).equals(joined)) fs.writeFileSync(output, joined);
