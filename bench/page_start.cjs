// The time from navigation to the first question of morva.html in headless Chromium from
// file://: the page decodes and compiles its modules and runs morvas until it waits for its
// first answer. Prints one line: the median, the minimum and the maximum in milliseconds.
//
// node bench/page_start.cjs PAGE CHROMIUM PUPPETEER_MODULES [RUNS]
"use strict";

const path = require("node:path");
const { pathToFileURL } = require("node:url");
const { launchBrowser } = require("../tests/support/browser_harness.cjs");

async function main() {
  const [page, chromium, modules, runsText] = process.argv.slice(2);
  const puppeteer = require(path.join(path.resolve(modules), "puppeteer-core"));
  const runs = Number(runsText || 9);
  const browser = await launchBrowser(puppeteer, chromium);
  const times = [];
  try {
    for (let i = 0; i < runs; ++i) {
      const tab = await browser.newPage();
      // The moment the question's last characters reach the panel, on the page's own clock,
      // which starts at navigation.
      await tab.evaluateOnNewDocument(() => {
        new MutationObserver((changes, observer) => {
          const screen = document.getElementById("screen");
          if (screen && screen.textContent.endsWith("= ? ")) {
            window.firstQuestion = performance.now();
            observer.disconnect();
          }
        }).observe(document, { childList: true, subtree: true, characterData: true });
      });
      await tab.goto(pathToFileURL(path.resolve(page)).href, { waitUntil: "load" });
      await tab.waitForFunction(() => window.firstQuestion !== undefined, { timeout: 30000 });
      times.push(await tab.evaluate(() => window.firstQuestion));
      await tab.close();
    }
  } finally {
    await browser.close();
  }
  times.sort((a, b) => a - b);
  const ms = (value) => value.toFixed(0);
  console.log(`${ms(times[(times.length - 1) >> 1])} ${ms(times[0])} ${ms(times[times.length - 1])}`);
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
