// What the browser tests share: their options, the checks and their tally, finding Chromium and
// puppeteer-core (a skip, status 77 for ctest, when either is missing), starting the browser, and
// the ending.
"use strict";

const fs = require("node:fs");
const path = require("node:path");

const SKIP = 77;

// The --name value pairs of the command line; every name in `required` must be there. Values
// are paths, made absolute.
function options(required) {
  const result = {};
  const args = process.argv.slice(2);
  for (let i = 0; i + 1 < args.length; i += 2) {
    if (!args[i].startsWith("--")) throw new Error("unexpected argument " + args[i]);
    result[args[i].slice(2)] = path.resolve(args[i + 1]);
  }
  for (const name of required) if (!result[name]) throw new Error("--" + name + " is missing");
  return result;
}

// Named checks, each a line "ok" or "FAIL" with the reason; a failure does not stop the rest.
function checks() {
  const tally = { passed: 0, failed: 0 };
  tally.check = async (name, body) => {
    try {
      await body();
      ++tally.passed;
      console.log("ok   " + name);
    } catch (error) {
      ++tally.failed;
      console.log("FAIL " + name + "\n     " + String(error.stack || error).replace(/\n/g, "\n     "));
    }
  };
  tally.status = () => {
    console.log(`${tally.passed} passed, ${tally.failed} failed`);
    return tally.failed === 0 ? 0 : 1;
  };
  return tally;
}

// puppeteer-core from the modules folder, or null after saying why the test is skipped.
function browserDriver(o) {
  if (!fs.existsSync(o.chromium)) {
    console.log("skip: no Chromium at " + o.chromium + " (scripts/install-view-deps installs it)");
    return null;
  }
  try {
    return require(path.join(o.modules, "puppeteer-core"));
  } catch (error) {
    console.log("skip: puppeteer-core is not installed in " + o.modules +
                " (scripts/install-view-deps installs it)");
    return null;
  }
}

// Headless Chromium with a profile of the test's own, kept from reaching out on its own account
// (updates, sync, QUIC), so that every request the page makes is one the test sees.
function launchBrowser(puppeteer, chromium, profile) {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    timeout: 120000,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
}

// Runs the test's main, which returns its exit status, and ends the process with it.
function runMain(main) {
  main().then((status) => process.exit(status), (error) => {
    console.log("FAIL " + (error.stack || error));
    process.exit(1);
  });
}

module.exports = { SKIP, options, checks, browserDriver, launchBrowser, runMain };
