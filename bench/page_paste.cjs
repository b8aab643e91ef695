// The cost of a long answer in morva.html's console, pasted or from an answers file: for a line
// of 1 MB and of 10 MB (blanks, then 6, the central atom's number), the time from the paste to
// the next question drawn, the time of the Enter after it (the terminal atom's answer), and the
// time from choosing an answers file holding the same line to the run's status drawn, each in
// headless Chromium from file://. Prints one line per size:
// "SIZE paste:ms enter:ms file:ms", each the median of RUNS tabs.
//
// node bench/page_paste.cjs PAGE CHROMIUM PUPPETEER_MODULES [RUNS]
"use strict";

const path = require("node:path");
const { pathToFileURL } = require("node:url");
const { launchBrowser } = require("../tests/support/browser_harness.cjs");

const SIZES = [["1MB", 1 << 20], ["10MB", 10 << 20]];

async function main() {
  const [page, chromium, modules, runsText] = process.argv.slice(2);
  const puppeteer = require(path.join(path.resolve(modules), "puppeteer-core"));
  const runs = Number(runsText || 3);
  const browser = await launchBrowser(puppeteer, chromium);
  const median = (values) => values.sort((a, b) => a - b)[(values.length - 1) >> 1];
  try {
    for (const [label, size] of SIZES) {
      const costs = { paste: [], enter: [], file: [] };
      for (let i = 0; i < runs; ++i) {
        const tab = await browser.newPage();
        await tab.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1 });
        await tab.goto(pathToFileURL(path.resolve(page)).href, { waitUntil: "load" });
        await tab.waitForFunction(() => document.getElementById("screen").textContent.endsWith("= ? "));
        const measured = await tab.evaluate(async (size) => {
          const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
          const line = " ".repeat(size - 1) + "6";
          const box = /** @type {HTMLInputElement} */ (document.getElementById("line"));
          const status = document.getElementById("status");

          // The clipboard holds the line before the paste, as the file holds it before it is chosen.
          const data = new DataTransfer();
          data.setData("text/plain", line + "\n");
          let start = performance.now();
          box.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
          await painted();
          const paste = performance.now() - start;

          box.value = "1";
          start = performance.now();
          box.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
          await painted();
          const enter = performance.now() - start;

          const answers = /** @type {HTMLInputElement} */ (document.getElementById("answers"));
          const chosen = new DataTransfer();
          chosen.items.add(new File([line + "\n"], "answers.txt", { type: "text/plain" }));
          status.textContent = "";
          start = performance.now();
          answers.files = chosen.files;
          answers.dispatchEvent(new Event("change", { bubbles: true }));
          while (status.textContent === "") await new Promise((resolve) => requestAnimationFrame(resolve));
          await painted();
          const file = performance.now() - start;
          return { paste, enter, file };
        }, size);
        for (const key of Object.keys(costs)) costs[key].push(measured[key]);
        await tab.close();
      }
      console.log(`${label} ` + Object.keys(costs).map((key) => `${key}:${median(costs[key]).toFixed(0)}`).join(" "));
    }
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
