// The cost of one Enter in morva.html's console as a session grows: at the 5th, 45th and 205th
// answer, the time from the key to the next question drawn (the program run again with all the
// answers so far, the panel updated, and the frame after it), in headless Chromium from
// file://. The session is ethane with its angle answered out of range again and again, which
// the program asks again each time. Prints one line: "5:ms 45:ms 205:ms", each the median of
// RUNS sessions.
//
// node bench/page_enter.cjs PAGE CHROMIUM PUPPETEER_MODULES [RUNS]
"use strict";

const path = require("node:path");
const { pathToFileURL } = require("node:url");
const { launchBrowser } = require("../tests/support/browser_harness.cjs");

const AT = [5, 45, 205];

async function main() {
  const [page, chromium, modules, runsText] = process.argv.slice(2);
  const puppeteer = require(path.join(path.resolve(modules), "puppeteer-core"));
  const runs = Number(runsText || 3);
  const browser = await launchBrowser(puppeteer, chromium);
  const costs = AT.map(() => []);
  try {
    for (let i = 0; i < runs; ++i) {
      const tab = await browser.newPage();
      await tab.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1 });
      await tab.goto(pathToFileURL(path.resolve(page)).href, { waitUntil: "load" });
      await tab.waitForFunction(() => document.getElementById("screen").textContent.endsWith("= ? "));
      const measured = await tab.evaluate(async (at) => {
        const line = /** @type {HTMLInputElement} */ (document.getElementById("line"));
        const answers = ["6", "1", "1.54", "1.09"];
        const times = {};
        const last = Math.max(...at);
        for (let k = 1; k <= last; ++k) {
          line.value = k <= answers.length ? answers[k - 1] : "200";
          const start = performance.now();
          line.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
          await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
          if (at.includes(k)) times[k] = performance.now() - start;
        }
        return times;
      }, AT);
      AT.forEach((k, j) => costs[j].push(measured[k]));
      await tab.close();
    }
  } finally {
    await browser.close();
  }
  const median = (values) => values.sort((a, b) => a - b)[(values.length - 1) >> 1];
  console.log(AT.map((k, j) => `${k}:${median(costs[j]).toFixed(1)}`).join(" "));
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
