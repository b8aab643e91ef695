// One run of a module of the web build (morvas.wasm, morva.wasm or morva-view.wasm) to its end,
// synchronously: its handles and imports made, the module started, and how it ended said as a
// status. What fails on the host's side (a module asking for an import there is not, a fault of
// the host) is thrown to the caller, never reported as the program's own end.
import { FileSystem } from "./files.js";
import { ConsoleInput, ConsoleOutput, HandleTable } from "./handles.js";
import { ProgramExit, importsTable } from "./imports.js";

const encoder = new TextEncoder();

export function concat(chunks) {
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

// options: { args, environment: [[name, value]...], files (a FileSystem), input (a reader:
// { terminal, read(maxBytes) } returning bytes, INTERRUPTED or WAITING), outputTerminal,
// onOutput(1 or 2, bytes) }. Returns { status, output, error, waiting, trap }: the output and
// error written, whether the run stopped at a read no answer was typed for yet, and the trap's
// message when a trap ended it.
export function run(module, options) {
  options = options || {};
  const files = options.files || new FileSystem();
  const input = new ConsoleInput(options.input);
  const output = new ConsoleOutput(1, !!options.outputTerminal, options.onOutput);
  const error = new ConsoleOutput(2, !!options.outputTerminal, options.onOutput);
  let memory = null;
  let exitAsked = null;
  const provided = importsTable({
    handles: new HandleTable(files, input, output, error),
    files,
    input,
    args: (options.args || ['program']).map((a) => encoder.encode(a + '\0')),
    environment: encoder.encode(
      (options.environment || []).map(([name, value]) => name + '=' + value + '\0').join('')),
    memory: () => memory,
    exit(status) {
      exitAsked = status;
    },
  });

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
    output: concat(output.written),
    error: concat(error.written),
    waiting: input.waiting,
    trap,
  };
}
