// The page around the programs: the console panel that talks to morvas or morva as a terminal
// would, the files they leave, and the molecule drawn from f01 by the viewer's own page.
//
// The programs read their answers synchronously, and a page cannot block on a key. Two ways
// were weighed. ASYNCIFY rewrites each module so that a read can wait for the page: it adds
// 23-29 KB of wasm to every program and, with binaryen 108, works only with JavaScript
// exceptions, since wasm exceptions and ASYNCIFY together crash its optimizer. The way taken
// here costs no bytes: every Enter starts a fresh instance of the already compiled module on a
// copy of the files, with all the answers so far, and a run whose reader has nothing more to
// give (WAITING) is thrown away except for its output. The programs are deterministic, so each
// restart's output begins with the last one's, and the panel shows only what it has not shown
// yet. A restart costs 3-15 ms, well below what a typist notices.
"use strict";
(function () {
  /** @type {(id: string) => any} */
  const byId = (id) => document.getElementById(id);
  const host = window.MorvaHost;
  /** @type {HTMLPreElement} */
  const panel = byId("console");
  /** @type {HTMLDivElement} */
  const screen = byId("screen");
  /** @type {HTMLSpanElement} */
  const question = byId("question");
  /** @type {HTMLInputElement} */
  const lineInput = byId("line");
  /** @type {HTMLParagraphElement} */
  const statusLine = byId("status");
  /** @type {HTMLButtonElement} */
  const stopButton = byId("stop");
  /** @type {HTMLUListElement} */
  const fileList = byId("files");
  /** @type {HTMLElement} */
  const results = byId("results");
  /** @type {HTMLIFrameElement} */
  const frame = byId("molecule");
  /** @type {HTMLParagraphElement} */
  const viewNote = byId("view-note");
  /** @type {HTMLFormElement} */
  const setup = byId("setup");
  /** @type {HTMLButtonElement} */
  const newRunButton = byId("new-run");
  /** @type {HTMLInputElement} */
  const f01Field = byId("env-f01");
  /** @type {HTMLInputElement} */
  const coordinatesField = byId("env-coordinates");
  /** @type {HTMLInputElement} */
  const answersField = byId("answers");
  const encoder = new TextEncoder();

  // --- The modules, compiled once from the bytes this page carries. ---

  // They come gzip-compressed and interleaved block by block (web/interleave.cjs); the data
  // block names each module and its size, in the order of the interleaving.
  async function unpack() {
    const node = byId("modules");
    const text = atob(node.textContent.trim());
    const compressed = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) compressed[i] = text.charCodeAt(i);
    const stream = new Blob([compressed]).stream().pipeThrough(new DecompressionStream("gzip"));
    const packed = new Uint8Array(await new Response(stream).arrayBuffer());
    const block = Number(node.dataset.block);
    const list = node.dataset.modules.split(" ").map((entry) => {
      const [name, size] = entry.split(":");
      return { name, bytes: new Uint8Array(Number(size)) };
    });
    let at = 0;
    for (let start = 0; list.some((m) => start < m.bytes.length); start += block) {
      for (const m of list) {
        if (start >= m.bytes.length) continue;
        const part = packed.subarray(at, at + Math.min(block, m.bytes.length - start));
        m.bytes.set(part, start);
        at += part.length;
      }
    }
    return Object.fromEntries(list.map((m) => [m.name, m.bytes]));
  }
  const unpacked = unpack();
  // Each module is compiled when it is first wanted: the chosen program first, so that its
  // first question is not kept waiting by the compiling of the others, which starts once it
  // has been asked.
  const compiled = new Map();
  function compiledModule(name) {
    if (!compiled.has(name)) {
      const module = unpacked.then((all) => WebAssembly.compile(all[name]));
      // A failure is reported where a module is awaited, not as an unhandled rejection.
      module.catch(() => {});
      compiled.set(name, module);
    }
    return compiled.get(name);
  }
  const modules = {
    morvas: () => compiledModule("morvas"),
    morva: () => compiledModule("morva"),
    view: () => compiledModule("morva-view"),
  };

  // The current folder of every run: a second run sees the files of the first. Its parent, the
  // root, and /dev beside it hold nothing but the null device, and nothing can be made in
  // them, so that a name outside the page's folder is refused as a native system refuses it,
  // instead of making a file no download offers.
  let disk = new host.FileSystem({ cwd: "/page" });
  disk.mkdir("/", { readOnly: true });
  disk.addDevice("/dev/null", "null");
  disk.mkdir("/dev", { readOnly: true });

  // --- The panel: the program's bytes, with the typed text echoed among them. ---

  // The finished lines go into blocks of their own, one block per append, and only the line
  // being written stays in the question's span beside the answer box: an append then lays out
  // its own block and that one line, however long the session has grown, instead of the whole
  // text of the panel.
  let heldReturn = false;  // a CR at the end of a write, which may begin a CR LF
  function appendText(text) {
    if (text === "") return;
    const all = question.textContent + text;
    const end = all.lastIndexOf("\n") + 1;
    if (end > 0) {
      const block = document.createElement("div");
      block.textContent = all.slice(0, end);
      question.before(block);
    }
    question.textContent = all.slice(end);
    panel.scrollTop = panel.scrollHeight;
  }
  function clearScreen() {
    screen.replaceChildren(question, lineInput);
    question.textContent = "";
  }
  function flushReturn() {
    if (heldReturn) appendText("\r");
    heldReturn = false;
  }
  // The bytes one for one as characters (the programs write ASCII), CR LF as a line end.
  function showBytes(bytes) {
    if (bytes.length === 0) return;
    let text = heldReturn ? "\r" : "";
    for (let i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
    heldReturn = text.endsWith("\r");
    if (heldReturn) text = text.slice(0, -1);
    appendText(text.replace(/\r\n/g, "\n"));
  }
  function echo(text) {
    flushReturn();
    appendText(text);
  }

  // --- One session: one program from its start to its exit, run again at every answer. ---

  let session = null;

  function environment(program) {
    const names = [["F01", f01Field.value],
                   [program.toUpperCase() + ".OUT", coordinatesField.value]];
    return names.filter(([, value]) => value !== "");
  }

  // What a terminal in line mode hands over: one queued entry (a line, an end of data or an
  // interrupt) per read, a long line in pieces; WAITING once the queue is empty.
  function terminalReader(queue) {
    let pending = null;
    return {
      terminal: true,
      read(maxBytes) {
        if (pending === null) {
          if (queue.length === 0) return host.WAITING;
          pending = queue.shift();
        }
        if (pending === host.INTERRUPTED) {
          pending = null;
          return host.INTERRUPTED;
        }
        const part = pending.subarray(0, maxBytes);
        pending = part.length < pending.length ? pending.subarray(part.length) : null;
        return part;
      },
    };
  }

  // A file's bytes as `< answers` gives them: no terminal, the end of data after the last.
  function fileReader(bytes) {
    let at = 0;
    return {
      terminal: false,
      read(maxBytes) {
        const part = bytes.subarray(at, at + maxBytes);
        at += part.length;
        return part;
      },
    };
  }

  function runOnce(input) {
    const files = disk.clone();
    const written = [];
    /** @type {{ status?: number, waiting: boolean, trap?: string | null, failure?: string }} */
    let result;
    try {
      result = host.run(session.module, {
        args: [session.program],
        environment: session.environment,
        files,
        input,
        outputTerminal: true,
        onOutput(handle, bytes) { written.push(bytes.slice()); },
      });
    } catch (error) {
      // Not the program's end but the page's own failure (a module the host cannot serve, a
      // fault of the host): said as such, with no exit status, and the files left as they were.
      result = { failure: String(error && error.message || error), waiting: false };
    }
    // Only what this run wrote beyond what the panel already shows is new; it is shown in one
    // append.
    let at = 0;
    const fresh = [];
    for (const bytes of written) {
      const skip = Math.max(0, Math.min(bytes.length, session.shown - at));
      if (skip < bytes.length) fresh.push(bytes.subarray(skip));
      at += bytes.length;
    }
    if (fresh.length) showBytes(fresh.length === 1 ? fresh[0] : host.concat(fresh));
    session.shown = Math.max(session.shown, at);
    if (result.waiting) return;
    if (result.failure === undefined) disk = files;
    finish(result);
  }

  function advance() {
    runOnce(terminalReader(session.answers.slice()));
  }

  function finish(result) {
    session.done = true;
    stopButton.disabled = true;
    setLine("");
    flushReturn();
    if (result.trap) {
      echo((question.textContent === "" ? "" : "\n") +
           "[the program stopped: " + result.trap + "]\n");
    }
    statusLine.textContent = result.failure !== undefined
      ? "The page could not run the program: " + result.failure
      : "Exit status " + result.status + (result.trap ? " (stopped by a trap)" : "");
    showFiles();
    drawMolecule(result.status === 0, session.f01).catch((error) => {
      viewNote.textContent = "The molecule cannot be drawn: " + (error && error.message || error);
    });
    panel.classList.add("ended");
    // The line is hidden now; the keyboard goes on from the button that starts the next run,
    // and what the run left (its status, its files) is brought into view.
    newRunButton.focus({ preventScroll: true });
    (results.hidden ? statusLine : results).scrollIntoView({ block: "nearest" });
  }

  async function start(answersFile) {
    const program = String(new FormData(setup).get("program"));
    let module;
    try {
      module = await modules[program]();
    } catch (error) {
      // A browser without DecompressionStream or WebAssembly's exceptions, for one.
      statusLine.textContent = "This browser cannot run the programs: " + (error && error.message || error);
      return;
    }
    for (const link of fileList.querySelectorAll("a")) URL.revokeObjectURL(link.href);
    fileList.textContent = "";
    results.hidden = true;
    frame.hidden = true;
    frame.removeAttribute("srcdoc");
    clearScreen();
    setLine("");
    heldReturn = false;
    statusLine.textContent = "";
    panel.classList.remove("ended");
    // The molecule is drawn from the file the run was started with, whatever the field says
    // by the time it ends.
    const settings = environment(program);
    const f01 = settings.find(([name]) => name === "F01");
    session = { program, module, environment: settings, f01: f01 ? f01[1] : "f01", answers: [],
                shown: 0, done: false };
    if (answersFile) {
      runOnce(fileReader(answersFile));
    } else {
      stopButton.disabled = false;
      advance();
    }
  }

  // --- Keys, as a terminal in line mode takes them. ---
  //
  // The line being typed is a text field at the end of the panel, so that touch screens show
  // their keyboard; only Backspace edits it, as at a terminal.

  function setLine(text) {
    lineInput.value = text;
    fitLine();
  }
  function fitLine() {
    lineInput.style.width = [...lineInput.value].length + 1 + "ch";
  }
  // A line of more than ECHO_LIMIT characters is echoed shortened, with a note of its length:
  // the program gets every byte, but the panel would spend seconds laying out a line of
  // megabytes (a pasted one), and again at every later append beside it.
  const ECHO_LIMIT = 1024;
  const ECHO_SHOWN = 256;
  function echoed(line, bytes) {
    if (line.length <= ECHO_LIMIT) return line;
    // Not cut between the two halves of a character outside the Basic Multilingual Plane.
    const cut = /[\uDC00-\uDFFF]/.test(line[ECHO_SHOWN]) ? ECHO_SHOWN - 1 : ECHO_SHOWN;
    return line.slice(0, cut) + "\u2026 [a line of " + bytes + " bytes]";
  }
  function answer(bytes) {
    session.answers.push(bytes);
    advance();
  }
  // Text typed or pasted: each line end hands the line over.
  // A line handed over never sits in the answer box: a long pasted line would cost a layout of
  // the box with all its text.
  function typeText(text) {
    const lines = text.replace(/\r\n?/g, "\n").split("\n");
    let line = lineInput.value + lines[0];
    for (const next of lines.slice(1)) {
      if (!session || session.done) return;
      setLine("");
      const bytes = encoder.encode(line + "\n");
      echo(echoed(line, bytes.length - 1) + "\n");
      answer(bytes);
      line = next;
    }
    if (session && !session.done) setLine(line);
  }
  // Ctrl-C and Stop: the terminal drops the line being typed and shows ^C; the program gets
  // the interrupt at the read it waits in.
  function interrupt() {
    if (!session || session.done) return;
    echo(echoed(lineInput.value, encoder.encode(lineInput.value).length) + "^C");
    setLine("");
    answer(host.INTERRUPTED);
  }
  // Ctrl-D: at the start of a line, the end of data; after text, that text without a line end.
  function endOfInput() {
    if (!session || session.done) return;
    const line = lineInput.value;
    const bytes = encoder.encode(line);
    echo(echoed(line, bytes.length));
    setLine("");
    answer(bytes);
  }

  lineInput.addEventListener("keydown", (event) => {
    if (!session || session.done || event.altKey || event.metaKey) return;
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    if (event.ctrlKey && key === "c" && !window.getSelection().toString()) interrupt();
    else if (event.ctrlKey && key === "d") endOfInput();
    else if (key === "Enter") typeText("\n");
    else if (["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End"].includes(key)) {
      // A terminal has no cursor to move within the line: the key does nothing.
    } else return;
    event.preventDefault();
  });
  // Typing keeps the caret at the end of the line.
  lineInput.addEventListener("input", () => {
    if (!session || session.done) return setLine("");
    fitLine();
    lineInput.setSelectionRange(lineInput.value.length, lineInput.value.length);
  });
  lineInput.addEventListener("paste", (event) => {
    event.preventDefault();
    if (session && !session.done) typeText(event.clipboardData.getData("text/plain"));
  });
  panel.addEventListener("click", () => {
    if (!window.getSelection().toString()) lineInput.focus();
  });
  stopButton.addEventListener("click", interrupt);

  // --- After the run: the files as downloads, the molecule from f01. ---

  function showFiles() {
    for (const name of disk.list()) {
      const bytes = disk.readFile(name);
      const item = document.createElement("li");
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
      link.download = name.replace(/^.*\//, "");
      link.textContent = name;
      item.append(link, " (" + bytes.length + " bytes)");
      fileList.append(item);
    }
    results.hidden = fileList.children.length === 0;
  }

  async function drawMolecule(succeeded, name) {
    viewNote.textContent = "";
    if (!succeeded) return;
    const table = disk.readFile(name);
    if (!table) {
      viewNote.textContent = "The molecule is not drawn: F01 named " + name +
        ", which is not a file of this page's folder.";
      return;
    }
    const files = new host.FileSystem({ cwd: "/" });
    files.writeFile("f01", table);
    const result = host.run(await modules.view(), {
      args: ["morva-view", "--html", "view.html", "f01"],
      environment: [],
      files,
      input: fileReader(new Uint8Array(0)),
      outputTerminal: false,
    });
    const page = files.readFile("view.html");
    if (result.status !== 0 || !page) {
      viewNote.textContent = "The molecule cannot be drawn: " +
        new TextDecoder().decode(result.error || new Uint8Array(0)).trim();
      return;
    }
    frame.srcdoc = new TextDecoder().decode(page);
    frame.hidden = false;
  }

  // --- The form. ---

  setup.addEventListener("change", (event) => {
    const field = /** @type {HTMLInputElement} */ (event.target);
    if (field.name === "program")
      byId("coordinate-name").textContent = field.value.toUpperCase() + ".OUT";
  });
  setup.addEventListener("submit", async (event) => {
    event.preventDefault();
    const file = answersField.files[0];
    const bytes = file ? new Uint8Array(await file.arrayBuffer()) : null;
    // A file answers one run; the next is typed again unless a file is chosen again.
    answersField.value = "";
    await start(bytes);
    if (!session.done) lineInput.focus();
  });
  answersField.addEventListener("change", () => setup.requestSubmit());

  start(null).then(() => {
    if (!session.done) lineInput.focus();
    for (const compile of Object.values(modules)) compile();
  });
})();
