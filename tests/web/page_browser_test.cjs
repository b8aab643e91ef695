// morva.html as a user meets it: opened from the disk in headless Chromium, answered at the
// console panel key by key, and its files downloaded. The panel must show the programs' own
// screen text (tests/e2e/fixtures) with the typed answers echoed after each question, as a
// terminal shows them; the downloaded files must be the native goldens byte for byte.
//
// node page_browser_test.cjs --page PATH --fixtures DIR --chromium PATH --modules DIR --out DIR
//
// Exit status 0 when every check passed, 1 when one failed, 77 (a skip for ctest) when
// Chromium or puppeteer-core is not installed (scripts/install-view-deps installs both).
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const zlib = require("node:zlib");

const { SKIP, options, checks, browserDriver, launchBrowser, runMain } = require("../support/browser_harness.cjs");

const { check, status } = checks();

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The screen text of a fixture as the panel shows it at a terminal: each answer typed is
// echoed after the question that reads it, and CR LF is a line end.
function withEcho(stdout, answers) {
  const parts = stdout.toString("latin1").split("= ? ");
  let text = parts[0];
  for (let k = 1; k < parts.length; ++k)
    text += "= ? " + (k - 1 < answers.length ? answers[k - 1] + "\n" : "") + parts[k];
  return text.replace(/\r\n/g, "\n");
}

// A module that exports what the host needs and traps at once: what a fault of a real
// program comes to in the web build.
const TRAPPING_MODULE = Buffer.from([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,              // magic, version
  0x01, 0x04, 0x01, 0x60, 0x00, 0x00,                          // type: () -> ()
  0x03, 0x02, 0x01, 0x00,                                      // one function of that type
  0x05, 0x03, 0x01, 0x00, 0x01,                                // one page of memory
  0x07, 0x13, 0x02, 0x06, ...Buffer.from("memory"), 0x02, 0x00,  // exports: memory,
  0x06, ...Buffer.from("_start"), 0x00, 0x00,                  // _start
  0x0a, 0x05, 0x01, 0x03, 0x00, 0x00, 0x0b,                    // its body: unreachable
]);

// A module that imports a function the host does not serve: the host refuses to run it, which is
// a failure of the page, not an end of the program.
const UNSERVED_MODULE = Buffer.from([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,              // magic, version
  0x01, 0x04, 0x01, 0x60, 0x00, 0x00,                          // type: () -> ()
  0x02, 0x0e, 0x01, 0x05, ...Buffer.from("morva"), 0x04, ...Buffer.from("poke"), 0x00, 0x00,  // import
  0x03, 0x02, 0x01, 0x00,                                      // one function of that type
  0x05, 0x03, 0x01, 0x00, 0x01,                                // one page of memory
  0x07, 0x13, 0x02, 0x06, ...Buffer.from("memory"), 0x02, 0x00,  // exports: memory,
  0x06, ...Buffer.from("_start"), 0x00, 0x01,                  // _start
  0x0a, 0x05, 0x01, 0x03, 0x00, 0x00, 0x0b,                    // its body: unreachable
]);

// A copy of the page whose morvas is replaced by `module`: the modules' data block taken apart
// and put together again as the page's build does (interleaved, gzip, base64). The block is
// data, not script, so the page's policy still holds.
function pageWithMorvas(page, module, output) {
  const html = fs.readFileSync(page, "latin1");
  const pattern = /(<script type="application\/octet-stream" id="modules" data-block=")(\d+)(" data-modules=")([^"]*)(">)([^<]*)(<\/script>)/;
  const m = html.match(pattern);
  assert.ok(m, "no modules block in the page");
  const block = Number(m[2]);
  const list = m[4].split(" ").map((entry) => ({ name: entry.split(":")[0], size: Number(entry.split(":")[1]) }));
  const packed = zlib.gunzipSync(Buffer.from(m[6], "base64"));
  const parts = list.map(() => []);
  let at = 0;
  for (let start = 0; list.some((item) => start < item.size); start += block) {
    list.forEach((item, k) => {
      const n = Math.max(0, Math.min(block, item.size - start));
      parts[k].push(packed.subarray(at, at + n));
      at += n;
    });
  }
  assert.equal(at, packed.length);
  const modules = parts.map((chunks) => Buffer.concat(chunks));
  modules[list.findIndex((item) => item.name === "morvas")] = module;
  const longest = Math.max(...modules.map((bytes) => bytes.length));
  const again = [];
  for (let start = 0; start < longest; start += block)
    for (const bytes of modules) again.push(bytes.subarray(start, start + block));
  const layout = list.map((item, k) => item.name + ":" + modules[k].length).join(" ");
  const encoded = zlib.gzipSync(Buffer.concat(again)).toString("base64");
  fs.writeFileSync(output, html.replace(pattern, (...g) => g[1] + g[2] + g[3] + layout + g[5] + encoded + g[7]), "latin1");
}

async function main() {
  const o = options(["page", "fixtures", "chromium", "modules", "out"]);
  const puppeteer = browserDriver(o);
  if (!puppeteer) return SKIP;
  const fixture = (name, file) => fs.readFileSync(path.join(o.fixtures, name, file));
  const answersOf = (name) => fixture(name, "input").toString("latin1").split("\n").slice(0, -1);

  fs.mkdirSync(o.out, { recursive: true });
  const profile = fs.mkdtempSync(path.join(o.out, "profile-"));
  const browser = await launchBrowser(puppeteer, o.chromium, profile);
  const url = pathToFileURL(o.page).href;
  const problems = [];
  const requests = [];
  let downloadCount = 0;
  try {
    const client = await browser.target().createCDPSession();

    // A fresh tab on the page, its first question shown; downloads go to a folder of its own.
    async function open(width = 900, address = url, asks = true) {
      const tab = await browser.newPage();
      await tab.setViewport({ width, height: 800, deviceScaleFactor: 1 });
      tab.on("console", (message) => problems.push(message.type() + ": " + message.text()));
      tab.on("pageerror", (error) => problems.push("page error: " + error.message));
      tab.on("request", (request) => requests.push(request.url()));
      tab.downloads = path.join(o.out, "downloads-" + ++downloadCount);
      fs.rmSync(tab.downloads, { recursive: true, force: true });
      fs.mkdirSync(tab.downloads);
      await tab.goto(address, { waitUntil: "load" });
      if (asks) await tab.waitForFunction(() => document.getElementById("screen").textContent.endsWith("= ? "));
      return tab;
    }
    const panel = (tab) => tab.$eval("#screen", (node) => node.textContent);
    const status = (tab) => tab.$eval("#status", (node) => node.textContent);
    const ended = (tab) => tab.waitForFunction(() => document.getElementById("status").textContent !== "");
    // Each answer typed at the console, then Enter.
    async function answer(tab, lines) {
      await tab.focus("#line");
      for (const line of lines) {
        await tab.keyboard.type(line);
        await tab.keyboard.press("Enter");
      }
    }
    const ctrl = async (tab, key) => {
      await tab.keyboard.down("Control");
      await tab.keyboard.press(key);
      await tab.keyboard.up("Control");
    };
    // The files the page offers, each downloaded by its link; name -> bytes.
    async function downloads(tab) {
      await client.send("Browser.setDownloadBehavior",
                        { behavior: "allow", downloadPath: tab.downloads, eventsEnabled: true });
      const names = await tab.$$eval("#files a", (links) => links.map((a) => a.download));
      const files = {};
      for (const name of names) {
        const file = path.join(tab.downloads, name);
        fs.rmSync(file, { force: true });
        const done = new Promise((resolve) => {
          const listener = (event) => {
            if (event.state === "inProgress") return;
            client.off("Browser.downloadProgress", listener);
            resolve(event.state);
          };
          client.on("Browser.downloadProgress", listener);
        });
        await tab.click(`#files a[download="${name}"]`);
        assert.equal(await Promise.race([done, sleep(15000).then(() => "timed out")]), "completed",
                     "the download of " + name);
        files[name] = fs.readFileSync(file);
      }
      return files;
    }
    async function sameFiles(tab, name) {
      const got = await downloads(tab);
      const after = path.join(o.fixtures, name, "after");
      assert.deepEqual(Object.keys(got).sort(), fs.readdirSync(after).sort());
      for (const file of fs.readdirSync(after))
        assert.ok(got[file].equals(fs.readFileSync(path.join(after, file))), file + " differs from " + name);
    }

    await check("ethane typed at morvas, one answer corrected with Backspace: the screen text, " +
                "both files and the molecule", async () => {
      const tab = await open();
      await tab.focus("#line");
      await tab.keyboard.type("7");
      await tab.keyboard.press("Backspace");
      await answer(tab, answersOf("ethane-spin"));
      await ended(tab);
      assert.equal(await panel(tab), withEcho(fixture("ethane-spin", "stdout"), answersOf("ethane-spin")));
      assert.equal(await status(tab), "Exit status 0");
      await sameFiles(tab, "ethane-spin");
      const frame = await (await tab.waitForSelector("#molecule:not([hidden])")).contentFrame();
      await frame.waitForSelector("#scene .atom");
      assert.equal((await frame.$$("#scene .atom")).length, 8);
      assert.match(await frame.$eval("#legend", (node) => node.textContent), /C2H6/);

      // A second run sees the files of the first: ended at its first question, it leaves
      // both as they were.
      await tab.click("#new-run");
      await tab.waitForFunction(() => document.getElementById("screen").textContent.endsWith("= ? "));
      await ctrl(tab, "d");
      await ended(tab);
      assert.match(await panel(tab), /Z = \? \*ERR\* IO-09 [^\n]*end of file\n$/);
      assert.equal(await status(tab), "Exit status 1");
      await sameFiles(tab, "ethane-spin");
      assert.equal(await tab.$eval("#molecule", (node) => node.hidden), true);
      await tab.close();
    });

    await check("ethane typed at morva (the non-spin build) on a narrow screen", async () => {
      const tab = await open(360);
      await tab.click("input[value=morva]");
      await tab.click("#new-run");
      await tab.waitForFunction(() => document.getElementById("screen").textContent.includes("= ? "));
      await answer(tab, answersOf("ethane-nonspin"));
      await ended(tab);
      assert.equal(await panel(tab), withEcho(fixture("ethane-nonspin", "stdout"), answersOf("ethane-nonspin")));
      await sameFiles(tab, "ethane-nonspin");
      // Nothing is wider than the screen.
      assert.ok(await tab.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
      await tab.close();
    });

    await check("rejected answers are asked again, as in the native session", async () => {
      const tab = await open();
      await answer(tab, answersOf("rejections-spin"));
      await ended(tab);
      assert.equal(await panel(tab), withEcho(fixture("rejections-spin", "stdout"), answersOf("rejections-spin")));
      assert.equal(await status(tab), "Exit status 0");
      await sameFiles(tab, "rejections-spin");
      await tab.close();
    });

    await check("lines pasted at a question answer one question each, as typed", async () => {
      const tab = await open();
      const answers = answersOf("ethane-spin");
      await tab.$eval("#line", (input, text) => {
        const data = new DataTransfer();
        data.setData("text/plain", text);
        input.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
      }, answers.slice(0, 3).join("\r\n") + "\r\n" + answers[3]);
      await tab.keyboard.press("Enter");
      await answer(tab, answers.slice(4));
      await ended(tab);
      assert.equal(await panel(tab), withEcho(fixture("ethane-spin", "stdout"), answers));
      await tab.close();
    });

    await check("a pasted line of 1 MB reaches the program whole, echoed shortened", async () => {
      const tab = await open();
      // What the console's reader hands the program, run by run.
      await tab.evaluate(() => {
        const host = window.MorvaHost;
        const run = host.run;
        host.run = (module, options) => {
          const reader = options.input;
          const handed = [];
          window.handedOver = handed;
          return run(module, Object.assign({}, options, {
            input: {
              terminal: reader.terminal,
              read(maxBytes) {
                const got = reader.read(maxBytes);
                if (got instanceof Uint8Array) handed.push(got.slice());
                return got;
              },
            },
          }));
        };
      });
      const size = 1 << 20;
      await tab.$eval("#line", (input, size) => {
        const data = new DataTransfer();
        data.setData("text/plain", " ".repeat(size - 1) + "6\r\n");
        input.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
      }, size);
      await tab.waitForFunction(() => document.getElementById("screen").textContent.includes("Terminal Atom B"));
      const handed = await tab.evaluate(() => {
        const bytes = window.MorvaHost.concat(window.handedOver);
        return { length: bytes.length, blanks: bytes.subarray(0, -2).every((b) => b === 0x20),
                 end: String.fromCharCode(...bytes.subarray(-2)) };
      });
      assert.deepEqual(handed, { length: size + 1, blanks: true, end: "6\n" });
      const answers = answersOf("ethane-spin");
      assert.equal(answers[0], "6");
      await answer(tab, answers.slice(1));
      await ended(tab);
      const shown = " ".repeat(256) + "\u2026 [a line of " + size + " bytes]";
      assert.equal(await panel(tab), withEcho(fixture("ethane-spin", "stdout"), [shown, ...answers.slice(1)]));
      await sameFiles(tab, "ethane-spin");
      await tab.close();
    });

    // Runs that end before the last question: what is typed, the line the panel ends with.
    const early = [
      { name: "a word for Z", keys: ["carbon"], last: /Z = \? carbon\n\*ERR\* IO-07 syntax error in free-form input\n$/ },
      { name: "Ctrl-C at the second question", keys: ["6", "^C"], last: /Z = \? 6\n[^]*Z = \? \^C\*ERR\* KO-05 keyboard interrupt\n$/ },
      { name: "Stop with an answer half typed", keys: ["6", "1.5", "stop"], last: /Z = \? 1\.5\^C\*ERR\* KO-05 keyboard interrupt\n$/ },
      { name: "Ctrl-D at the second question", keys: ["6", "^D"], last: /Z = \? 6\n[^]*Z = \? \*ERR\* IO-09 [^\n]*end of file\n$/ },
    ];
    for (const c of early) {
      await check(c.name + " ends the run with status 1", async () => {
        const tab = await open();
        await tab.focus("#line");
        for (const key of c.keys) {
          if (key === "^C" || key === "^D") await ctrl(tab, key[1].toLowerCase());
          else if (key === "stop") await tab.click("#stop");
          else await tab.keyboard.type(key + (key === "1.5" ? "" : "\n"));
        }
        await ended(tab);
        assert.match(await panel(tab), c.last);
        assert.equal(await status(tab), "Exit status 1");
        assert.equal(await tab.$eval("#stop", (button) => button.disabled), true);
        await tab.close();
      });
    }

    await check("the native run of end of input at the terminal atom, typed", async () => {
      const tab = await open();
      await answer(tab, answersOf("end-of-input-at-terminal-atom-spin"));
      await ctrl(tab, "d");
      await ended(tab);
      const before = withEcho(fixture("end-of-input-at-terminal-atom-spin", "stdout"),
                              answersOf("end-of-input-at-terminal-atom-spin"));
      const text = await panel(tab);
      assert.equal(text.slice(0, before.length), before);
      assert.match(text.slice(before.length), /^\*ERR\* IO-09 [^\n]*end of file\n$/);
      await tab.close();
    });

    await check("answers from a text file: the screen text without echo, as with < answers", async () => {
      const tab = await open();
      const answers = path.join(o.out, "answers.txt");
      fs.writeFileSync(answers, fixture("ethane-spin", "input"));
      await (await tab.$("#answers")).uploadFile(answers);
      await tab.waitForFunction(() => document.getElementById("status").textContent !== "");
      assert.equal(await panel(tab), fixture("ethane-spin", "stdout").toString("latin1").replace(/\r\n/g, "\n"));
      assert.equal(await status(tab), "Exit status 0");
      await sameFiles(tab, "ethane-spin");
      await tab.close();
    });

    await check("one file named twice (F01 set to morvas.out) is refused: Permission denied", async () => {
      const tab = await open();
      await tab.type("#env-f01", "morvas.out");
      await tab.click("#new-run");
      await tab.waitForFunction(() => document.getElementById("status").textContent !== "" ||
                                      document.getElementById("screen").textContent.endsWith("= ? "));
      if ((await status(tab)) === "") await answer(tab, answersOf("both-names-one-file-spin"));
      await ended(tab);
      assert.match(await panel(tab), /\*ERR\* IO-09 [^\n]*Permission denied\n$/);
      assert.equal(await status(tab), "Exit status 1");
      await tab.close();
    });

    // The file-name contract (tests/e2e/file_names.txt), its page column: each case a run with
    // the answers from a file, one after another in one tab as a user would make them.
    await check("the file-name contract in the page", async () => {
      const table = fs.readFileSync(path.join(o.fixtures, "..", "file_names.txt"), "utf8");
      const expand = (value) => value.replace("{name-300}", "n".repeat(300))
        .replace("{path-5000}", Array(25).fill("d".repeat(200)).concat("f01").join("/"));
      const answers = path.join(o.out, "contract-answers.txt");
      fs.writeFileSync(answers, "14\n17\n2.32\n2.02\n109.5\n");
      const tab = await open();
      const wrong = [];
      for (const line of table.split("\n")) {
        if (line.trim() === "" || line.startsWith("#")) continue;
        const [name, settings, , , , , page] = line.split("|").map((field) => field.trim());
        if (page === "-") continue;
        const fields = { "F01": "", "MORVAS.OUT": "" };
        for (const setting of settings.split(";")) {
          const at = setting.indexOf("=");
          fields[setting.slice(0, at)] = expand(setting.slice(at + 1));
        }
        await tab.evaluate((f01, coordinates) => {
          /** @type {HTMLInputElement} */ (document.getElementById("env-f01")).value = f01;
          /** @type {HTMLInputElement} */ (document.getElementById("env-coordinates")).value = coordinates;
          document.getElementById("status").textContent = "";
        }, fields["F01"], fields["MORVAS.OUT"]);
        await (await tab.$("#answers")).uploadFile(answers);
        await ended(tab);
        const failure = (await panel(tab)).match(/\*ERR\* (\S+) ([^\n]*)\n$/);
        const got = (await status(tab)) === "Exit status 0" ? "ok"
          : !failure ? "status: " + await status(tab)
          : failure[1] === "IO-09" ? failure[2].replace(/^I\/O failure: /, "") : failure[1] + " " + failure[2];
        if (got !== page) wrong.push(`${name}: ${got} (expected ${page})`);
      }
      // Nothing was made outside the page's folder, and every file made is offered (same as
      // the refused run left it: made, and empty, as natively).
      assert.deepEqual(wrong, []);
      assert.deepEqual(await tab.$$eval("#files a", (links) => links.map((a) => a.download)),
                       ["f01", "morvas.out", "same"]);
      await tab.close();
    });

    await check("the molecule is drawn from the file the run was started with", async () => {
      const tab = await open();
      const setF01 = (value) => tab.$eval("#env-f01", (input, text) => { input.value = text; }, value);
      // Ethane into a; then Si2Cl6 into f01, with a typed into the field during the run.
      await setF01("a");
      await tab.click("#new-run");
      await tab.waitForFunction(() => document.getElementById("screen").textContent.endsWith("= ? "));
      await answer(tab, answersOf("ethane-spin"));
      await ended(tab);
      await setF01("");
      await tab.click("#new-run");
      await tab.waitForFunction(() => document.getElementById("screen").textContent.endsWith("= ? "));
      await answer(tab, ["14", "17", "2.32", "2.02"]);
      await setF01("a");
      await answer(tab, ["109.5"]);
      await ended(tab);
      assert.equal(await status(tab), "Exit status 0");
      const frame = await (await tab.waitForSelector("#molecule:not([hidden])")).contentFrame();
      await frame.waitForSelector("#scene .atom");
      assert.match(await frame.$eval("#legend", (node) => node.textContent), /Cl6Si2/);

      // A run whose F01 is no file of the page draws nothing and says why.
      await setF01("/dev/null");
      await tab.click("#new-run");
      await tab.waitForFunction(() => document.getElementById("screen").textContent.endsWith("= ? "));
      await answer(tab, answersOf("ethane-spin"));
      await ended(tab);
      assert.equal(await status(tab), "Exit status 0");
      assert.equal(await tab.$eval("#molecule", (node) => node.hidden), true);
      assert.match(await tab.$eval("#view-note", (node) => node.textContent), /F01 named \/dev\/null/);
      await tab.close();
    });

    // The contrast ratio of every text on the page (text nodes, text fields, buttons that can
    // be used) against the background it is drawn on, in the scheme the tab is emulating.
    const lowContrast = (tab) => tab.evaluate(() => {
      const rgba = (text) => {
        const m = text.match(/rgba?\(([\d.]+), ([\d.]+), ([\d.]+)(?:, ([\d.]+))?\)/);
        return m ? [Number(m[1]), Number(m[2]), Number(m[3]), m[4] === undefined ? 1 : Number(m[4])] : null;
      };
      const luminance = (/** @type {number[]} */ [r, g, b]) => {
        const channel = (c) => (c / 255 <= 0.03928 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
        return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
      };
      const background = (element) => {
        for (let e = element; e; e = e.parentElement) {
          const colour = rgba(getComputedStyle(e).backgroundColor);
          if (colour && colour[3] > 0) return colour;
        }
        return rgba(getComputedStyle(document.documentElement).backgroundColor) || [255, 255, 255, 1];
      };
      const texts = new Set();
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode())
        if (node.textContent.trim() !== "" && node.parentElement) texts.add(node.parentElement);
      for (const field of document.querySelectorAll("input[type=text], button")) texts.add(field);
      const low = [];
      for (const element of texts) {
        const style = getComputedStyle(element);
        if (element.closest("[hidden], script, noscript") || style.visibility === "hidden" ||
            element.matches(":disabled") || element.closest("button:disabled")) continue;
        const [fg, bg] = [luminance(rgba(style.color)), luminance(background(element))];
        const ratio = (Math.max(fg, bg) + 0.05) / (Math.min(fg, bg) + 0.05);
        if (ratio < 4.5) low.push(`${element.tagName.toLowerCase()}#${element.id}.${element.className}: ${ratio.toFixed(2)}`);
      }
      return low;
    });

    await check("focus, labels, contrast and the result in view", async () => {
      const tab = await open(1280);
      // The answer box is named by the question it answers.
      const nameOfLine = async () => (await tab.accessibility.snapshot({ root: await tab.$("#line") })).name.trim();
      assert.equal(await nameOfLine(), "Input Atomic Number(Z) (1 < Z < 94) of Central Atom A, Z = ?");
      await answer(tab, answersOf("ethane-spin").slice(0, 1));
      assert.equal(await nameOfLine(), "Input Atomic Number(Z) (1 < Z < 94) of Terminal Atom B, Z = ?");
      for (const scheme of ["light", "dark"]) {
        await tab.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
        assert.deepEqual(await lowContrast(tab), [], "texts under 4.5:1 in the " + scheme + " scheme");
      }
      await tab.emulateMediaFeatures([]);
      // Stop: the keyboard goes to New run, and the run's status is in view.
      await tab.click("#stop");
      await ended(tab);
      assert.equal(await tab.evaluate(() => document.activeElement.id), "new-run");
      const inView = (selector) => tab.$eval(selector, (node) => {
        const box = node.getBoundingClientRect();
        return box.top >= 0 && box.top < window.innerHeight;
      });
      assert.ok(await inView("#status"), "the status of a stopped run is in view");
      // A whole run from a file: New run has the keyboard, and the files are in view.
      const answers = path.join(o.out, "focus-answers.txt");
      fs.writeFileSync(answers, fixture("ethane-spin", "input"));
      await tab.evaluate(() => { document.getElementById("status").textContent = ""; });
      await (await tab.$("#answers")).uploadFile(answers);
      await ended(tab);
      assert.equal(await tab.evaluate(() => document.activeElement.id), "new-run");
      assert.ok(await inView("#results"), "the files of a run are in view");
      await tab.close();
    });

    await check("a trap ends the run with status 255, the engine's message in the console", async () => {
      const trapping = path.join(o.out, "trapping.html");
      pageWithMorvas(o.page, TRAPPING_MODULE, trapping);
      const tab = await open(900, pathToFileURL(trapping).href, false);
      await ended(tab);
      assert.match(await panel(tab), /^\[the program stopped: [^\n]*unreachable[^\n]*\]\n$/);
      assert.equal(await status(tab), "Exit status 255 (stopped by a trap)");
      assert.equal(await tab.$eval("#molecule", (node) => node.hidden), true);
      await tab.close();
    });

    await check("a failure of the page's host is shown as the page's, not as the program's end", async () => {
      const failing = path.join(o.out, "failing-host.html");
      pageWithMorvas(o.page, UNSERVED_MODULE, failing);
      const tab = await open(900, pathToFileURL(failing).href, false);
      await ended(tab);
      assert.equal(await status(tab), "The page could not run the program: the module imports " +
                   "what this host does not provide: morva.poke");
      assert.equal(await panel(tab), "");
      assert.equal(await tab.evaluate(() => document.activeElement.id), "new-run");
      await tab.close();
    });

    await check("over http the page works as from the disk and asks for nothing else", async () => {
      const server = http.createServer((request, response) => {
        served.push(request.url);
        if (request.url !== "/morva.html") {
          response.writeHead(404);
          response.end();
          return;
        }
        response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
        response.end(fs.readFileSync(o.page));
      });
      const served = [];
      await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(undefined)));
      try {
        const { port } = /** @type {import("node:net").AddressInfo} */ (server.address());
        const address = `http://127.0.0.1:${port}/morva.html`;
        const tab = await open(900, address);
        await answer(tab, answersOf("ethane-spin"));
        await ended(tab);
        assert.equal(await panel(tab), withEcho(fixture("ethane-spin", "stdout"), answersOf("ethane-spin")));
        await sameFiles(tab, "ethane-spin");
        const frame = await (await tab.waitForSelector("#molecule:not([hidden])")).contentFrame();
        await frame.waitForSelector("#scene .atom");
        await tab.close();
        // A browser may ask for the site's icon on its own; the page asks for nothing.
        assert.deepEqual(served.filter((url) => url !== "/favicon.ico"), ["/morva.html"]);
      } finally {
        server.close();
      }
    });

    await check("nothing went to the console and nothing was fetched but the page itself", async () => {
      assert.deepEqual(problems, []);
      // The downloads are made in the page, as blob: addresses of its own.
      const addresses = new Set(requests.filter((request) => !request.startsWith("blob:")));
      assert.deepEqual([...addresses].filter((address) => !address.startsWith("http:")),
                       [url, pathToFileURL(path.join(o.out, "trapping.html")).href,
                        pathToFileURL(path.join(o.out, "failing-host.html")).href]);
    });
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  return status();
}

runMain(main);
