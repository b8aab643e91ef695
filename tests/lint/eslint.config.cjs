// The linter's rules for the project's JavaScript: the recommended set, plus == refused for ===,
// let and const only, and no global made by accident. Run by tests/lint/check-javascript from
// the top of the tree, with the modules of .cache/js-lint (scripts/install-view-deps) on
// NODE_PATH.
"use strict";

const js = require("@eslint/js");
const globals = require("globals");

const strictness = {
  "eqeqeq": ["error", "always"],
  "no-var": "error",
  "prefer-const": "error",
  "no-unused-vars": ["error", { args: "none", caughtErrors: "none" }],
  "no-implicit-globals": "error",
};

module.exports = [
  { ignores: ["build/**", ".cache/**", "**/node_modules/**"] },
  js.configs.recommended,
  {
    // Modules: the viewer page's script, bundled into one inline script of its page, and the
    // host's units, loaded by node as they are and bundled into the web page.
    files: ["src/view/page/script/*.js", "web/host/*.js"],
    languageOptions: { sourceType: "module", ecmaVersion: 2022, globals: globals.browser },
    rules: strictness,
  },
  {
    // The web page's own script, a classic script of the page.
    files: ["web/page.js"],
    languageOptions: {
      sourceType: "script", ecmaVersion: 2022,
      globals: { ...globals.browser, MorvaHost: "readonly" },
    },
    rules: strictness,
  },
  {
    // The emscripten library that names the host's functions to the linker.
    files: ["src/platform/web_imports.js"],
    languageOptions: {
      sourceType: "script", ecmaVersion: 2022,
      globals: { mergeInto: "readonly", LibraryManager: "readonly" },
    },
    rules: strictness,
  },
  {
    // node programs and tests.
    files: ["**/*.cjs"],
    languageOptions: { sourceType: "commonjs", ecmaVersion: 2022, globals: globals.node },
    rules: strictness,
  },
  {
    // The browser tests and the page's benchmark hand functions to the browser to run there.
    files: ["tests/web/page_browser_test.cjs", "tests/view/browser/*.cjs", "bench/page_*.cjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
