// The host of the web build's programs: it runs one WebAssembly module to its end and serves
// what the module imports (the console, files kept in memory, the environment and command line
// handed in by the caller, the program's end). Its units: files.js (the in-memory file system),
// handles.js (what a program holds open, each reading and writing itself), imports.js (the
// imports table and the rule that a run waiting for input changes nothing) and run.js (the
// run). node loads them as modules (web/node-run.cjs); the page carries them bundled into one
// classic script that defines the global MorvaHost.
import { E } from "./codes.js";
import { FileSystem } from "./files.js";
import { INTERRUPTED, WAITING } from "./handles.js";
import { whileWaiting } from "./imports.js";
import { concat, run } from "./run.js";

export const MorvaHost = { FileSystem, INTERRUPTED, WAITING, E, concat, whileWaiting, run };
