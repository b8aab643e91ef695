// The page of morva-view --html as a reader meets it: made from an ethane run of morvas,
// opened from the disk in headless Chromium, looked at, pointed at, dragged, zoomed and reset,
// measured, turned to the standard views, saved as pictures, stepped through with the keyboard,
// printed, seen in the dark scheme, and tried with planted markup that its policy must block.
// Every number the page shows is compared with one computed here from f01 and morvas.out.
//
// node page_test.cjs --morvas PATH --program PATH --chromium PATH --modules DIR --out DIR
//
// Exit status 0 when every check passed, 1 when one failed, 77 (a skip for ctest) when
// Chromium or puppeteer-core is not installed (scripts/install-view-deps installs both).
// The page and the screenshot are left in --out, which belongs to the build tree.
"use strict";

const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const zlib = require("node:zlib");

const { SKIP, options, checks, browserDriver, launchBrowser, runMain } = require("../../support/browser_harness.cjs");

function decodePng(bytes) {
  let at = 8, width = 0, height = 0, channels = 0;
  const compressed = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, "bit depth");
      assert.equal(body[12], 0, "interlacing");
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels, "colour type " + body[9]);
    } else if (type === "IDAT") {
      compressed.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(compressed));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const corner = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      pixels[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  return {
    width,
    height,
    at(x, y) {
      const i = Math.round(y) * stride + Math.round(x) * channels;
      return [pixels[i], pixels[i + 1], pixels[i + 2]];
    },
  };
}

const hexRgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));

// The colour the ball's radial gradient (centre and radius 0.5, focus fx fy, in the ball's
// bounding box) gives at (u, v) of that box, from its stops.
function gradientColour(stops, focus, u, v) {
  const d = [u - focus[0], v - focus[1]];
  const f = [focus[0] - 0.5, focus[1] - 0.5];
  // |f + s d| = 0.5: the ray from the focus through the point meets the circle at s.
  const a = d[0] * d[0] + d[1] * d[1];
  const b = 2 * (f[0] * d[0] + f[1] * d[1]);
  const c = f[0] * f[0] + f[1] * f[1] - 0.25;
  const s = (-b + Math.sqrt(b * b - 4 * a * c)) / (2 * a);
  const t = 1 / s;
  for (let k = 1; k < stops.length; ++k) {
    if (t <= stops[k].offset) {
      const w = (t - stops[k - 1].offset) / (stops[k].offset - stops[k - 1].offset);
      return stops[k].rgb.map((value, i) => stops[k - 1].rgb[i] + (value - stops[k - 1].rgb[i]) * w);
    }
  }
  return stops[stops.length - 1].rgb;
}

// --- The checks. ---

const { check, status } = checks();

// --- Geometry of the table, computed here and not taken from the page's script. ---

const sub = (a, b) => a.map((value, i) => value - b[i]);
const dotOf = (a, b) => a.reduce((sum, value, i) => sum + value * b[i], 0);
const crossOf = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const norm = (a) => Math.sqrt(dotOf(a, a));
const toDegrees = (radians) => (radians * 180) / Math.PI;
const distanceOf = (p, q) => norm(sub(p, q));
const angleOf = (p, q, r) => toDegrees(Math.acos(dotOf(sub(p, q), sub(r, q)) / (distanceOf(p, q) * distanceOf(r, q))));
// The torsion angle p-q-r-s: positive when, seen along q to r, the bond to p turns clockwise
// onto the bond to s.
function dihedralOf(p, q, r, s) {
  const b1 = sub(q, p), b2 = sub(r, q), b3 = sub(s, r);
  return toDegrees(Math.atan2(norm(b2) * dotOf(b1, crossOf(b2, b3)),
                              dotOf(crossOf(b1, b2), crossOf(b2, b3))));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function waitFor(file) {
  for (let i = 0; i < 300 && !fs.existsSync(file); ++i) await sleep(100);
  assert.ok(fs.existsSync(file), "no file " + file);
  // A download is written under another name and renamed when complete.
  return fs.readFileSync(file);
}

async function pageChecks({ tab, browser, page, url, rows, coordinates, bohr, atoms, downloads, pageShot, work, o }) {
  const key = async (name, shift) => {
    if (shift) await tab.keyboard.down("Shift");
    await tab.keyboard.press(name);
    if (shift) await tab.keyboard.up("Shift");
  };
  const home = async () => {
    await tab.$eval("#view", (node) => node.focus());
    await key("Home");
    await key("Escape");
  };
  // A point of the screen where the atom is the topmost thing, near its centre.
  const pointOn = (index) => tab.evaluate((index) => {
    const svg = /** @type {SVGSVGElement} */ (document.querySelector("#view"));
    const matrix = svg.getScreenCTM();
    const circle = document.querySelector(`#scene .atom[data-index="${index}"] circle`);
    const cx = Number(circle.getAttribute("cx")), cy = Number(circle.getAttribute("cy"));
    const r = Number(circle.getAttribute("r"));
    for (let ring = 0; ring < 0.95; ring += 0.1) {
      for (let k = 0; k < 24; ++k) {
        const point = svg.createSVGPoint();
        point.x = cx + ring * r * Math.cos((k * Math.PI) / 12);
        point.y = cy + ring * r * Math.sin((k * Math.PI) / 12);
        const at = point.matrixTransform(matrix);
        const top = document.elementFromPoint(at.x, at.y);
        const group = top && /** @type {SVGGElement | null} */ (top.closest(".atom"));
        if (group && Number(group.dataset.index) === index) return { x: at.x, y: at.y };
      }
    }
    return null;
  }, index);
  const measureText = () => tab.$eval("#measure", (node) => node.textContent);
  const name = (index) => (index < 2 ? "C" : "H") + (index + 1);
  const triad = () => tab.$$eval("#triad .axis", (groups) => Object.fromEntries(groups.map((g) => {
    const line = g.querySelector("line");
    const value = (attribute) => Number(line.getAttribute(attribute));
    return [g.dataset.axis, { dx: value("x2") - value("x1"), dy: value("y2") - value("y1") }];
  })));

  await check("the atom table lists the eight atoms of f01 in file order, in angstrom and in bohr", async () => {
    const table = await tab.$$eval("#atoms tbody tr", (trs) => trs.map((tr) =>
      [...tr.children].map((cell) => cell.textContent)));
    assert.equal(table.length, 8);
    table.forEach((cells, i) => {
      const [atomicNumber, neq, x, y, z] = rows[i];
      assert.deepEqual(cells.slice(0, 6), [String(i + 1), atomicNumber === "6" ? "C" : "H", neq, x, y, z]);
      // Bohr with five decimals, within the last of them of the programs' own file.
      cells.slice(6).forEach((text, k) => {
        assert.match(text, /^-?\d+\.\d{5}$/);
        assert.ok(Math.abs(Number(text) - bohr[i][k]) <= 1e-5 + 1e-12,
                  `atom ${i + 1} bohr ${"xyz"[k]}: ${text} on the page, ${bohr[i][k]} in morvas.out`);
      });
    });
    const heads = await tab.$$eval("#atoms thead th", (ths) => ths.map((th) => th.textContent));
    for (const text of ["Atom", "Element", "NEQ", "Ångstrom", "Bohr", "x", "y", "z"])
      assert.ok(heads.includes(text), "no column head " + text + ": " + heads);
  });

  await check("printed, the page keeps the picture, the legend and the table and drops the buttons", async () => {
    await tab.emulateMediaType("print");
    const shown = await tab.evaluate(() => Object.fromEntries(["tools", "view", "legend", "atoms", "keys"]
      .map((id) => [id, getComputedStyle(document.getElementById(id)).display !== "none"])));
    await tab.emulateMediaType(null);
    assert.deepEqual(shown, { tools: false, view: true, legend: true, atoms: true, keys: false });
    const pdf = await tab.pdf({ format: "A4" });
    assert.ok(pdf.length > 1000 && Buffer.from(pdf).subarray(0, 5).toString() === "%PDF-");
  });

  await check("the Numbers button puts the atom numbers on the balls and takes them off again", async () => {
    await home();
    const labels = () => tab.$$eval("#scene .atom", (groups) => groups
      .sort((a, b) => a.dataset.index - b.dataset.index).map((g) => g.querySelector("text").textContent));
    assert.deepEqual(await labels(), ["C", "C", "H", "H", "H", "H", "H", "H"]);
    await tab.click("#numbers");
    assert.deepEqual(await labels(), ["1", "2", "3", "4", "5", "6", "7", "8"]);
    assert.equal(await tab.$eval("#numbers", (b) => b.getAttribute("aria-pressed")), "true");
    await tab.$eval("#view", (node) => node.focus());
    await key("ArrowRight");  // turning keeps them
    assert.deepEqual(await labels(), ["1", "2", "3", "4", "5", "6", "7", "8"]);
    await tab.click("#numbers");
    assert.deepEqual(await labels(), ["C", "C", "H", "H", "H", "H", "H", "H"]);
    assert.equal(await tab.$eval("#numbers", (b) => b.getAttribute("aria-pressed")), "false");
  });

  await check("each atom's number stands on the centre of its ball, before and after a drag", async () => {
    await home();
    await tab.click("#numbers");
    // The label's own place and the middle of the text as drawn, against the ball's centre.
    const places = () => tab.$$eval("#scene .atom", (groups) => groups.map((g) => {
      const circle = g.querySelector("circle"), label = g.querySelector("text");
      const box = label.getBBox();
      return { index: Number(g.dataset.index), text: label.textContent,
               ball: [Number(circle.getAttribute("cx")), Number(circle.getAttribute("cy"))],
               label: [Number(label.getAttribute("x")), Number(label.getAttribute("y"))],
               middle: [box.x + box.width / 2, box.y + box.height / 2] };
    }).sort((a, b) => a.index - b.index));
    const before = await places();
    const box = await tab.$eval("#view", (node) => {
      const r = node.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await tab.mouse.move(box.x + 80, box.y - 90);
    await tab.mouse.down();
    await tab.mouse.move(box.x - 30, box.y + 40, { steps: 8 });
    await tab.mouse.up();
    const after = await places();
    await tab.click("#numbers");
    assert.ok(after.some((p, i) => Math.hypot(p.ball[0] - before[i].ball[0], p.ball[1] - before[i].ball[1]) > 20),
              "the drag did not turn the molecule");
    for (const [when, list] of [["before", before], ["after", after]]) {
      for (const p of list) {
        assert.equal(p.text, String(p.index + 1));
        assert.deepEqual(p.label, p.ball, `${when} the drag, label ${p.text} is placed at ${p.label}, its ball at ${p.ball}`);
        assert.ok(Math.hypot(p.middle[0] - p.ball[0], p.middle[1] - p.ball[1]) < 0.5,
                  `${when} the drag, label ${p.text} is drawn about ${p.middle}, its ball at ${p.ball}`);
      }
    }
  });

  await check("clicked atoms are measured: two a distance, three an angle, four a dihedral; Escape clears", async () => {
    await home();
    const hint = await measureText();
    // H3, C1, C2 and a hydrogen of the second carbon that is in sight.
    let fourth = null;
    for (const index of [5, 6, 7]) if (fourth === null && (await pointOn(index))) fourth = index;
    assert.ok(fourth !== null, "no hydrogen of the second carbon can be clicked");
    const order = [2, 0, 1, fourth];
    const [p, q, r, t] = order.map((index) => coordinates[index]);
    const expected = [
      null,
      `${name(2)}–${name(0)} ${distanceOf(p, q).toFixed(3)}\u00a0Å`,
      `${name(2)}–${name(0)}–${name(1)} ${angleOf(p, q, r).toFixed(2)}°`,
      `${name(2)}–${name(0)}–${name(1)}–${name(fourth)} ${dihedralOf(p, q, r, t).toFixed(2)}°`,
    ];
    assert.equal(expected[1], "H3–C1 1.090\u00a0Å");
    assert.equal(expected[2], "H3–C1–C2 109.47°");
    // The two groups of three are staggered: each H of one is 60 or 180 degrees from each of the other.
    assert.ok([60, 180].some((value) => Math.abs(Math.abs(dihedralOf(p, q, r, t)) - value) < 0.01));
    for (let k = 0; k < order.length; ++k) {
      const at = await pointOn(order[k]);
      assert.ok(at, "atom " + (order[k] + 1) + " cannot be clicked");
      await tab.mouse.click(at.x, at.y);
      const text = await measureText();
      if (expected[k]) assert.ok(text.startsWith(expected[k]), `"${text}" is not "${expected[k]}"`);
      else assert.ok(text.startsWith(name(order[k])), text);
      const rings = await tab.$$eval("#marks .selected", (nodes) => nodes.map((n) => Number(n.dataset.index)));
      assert.deepEqual(rings, order.slice(0, k + 1));
    }
    // The measurement stands beside the picture, not over it.
    const [picture, box] = await Promise.all(["#view", "#measure"].map((selector) =>
      tab.$eval(selector, (node) => { const r = node.getBoundingClientRect(); return { left: r.left, right: r.right, top: r.top, bottom: r.bottom }; })));
    assert.ok(box.left >= picture.right && box.top < picture.bottom - 100, JSON.stringify({ picture, box }));
    assert.equal(await tab.$eval("#measure", (node) => node.getAttribute("aria-live")), "polite");
    await key("Escape");
    assert.equal(await measureText(), hint);
    assert.equal(await tab.$("#marks .selected"), null);
  });

  await check("a press released 4 px from where it began turns the molecule and picks nothing; 3 px is a tap", async () => {
    await home();
    const on = (await atoms()).find((a) => a.onTop);
    // Whole pixels, so that the distance the pointer moves is the one asked for.
    const x = Math.round(on.x), y = Math.round(on.y);
    const selected = () => tab.$$eval("#marks .selected", (nodes) => nodes.map((n) => Number(n.dataset.index)));
    const centres = async () => (await atoms()).map((a) => [a.cx, a.cy]);
    const turnedBy = (p, q) => Math.max(...p.map((a, i) => Math.hypot(a[0] - q[i][0], a[1] - q[i][1])));
    const presses = [{ dx: 4, dy: 0, tap: false }, { dx: 0, dy: -4, tap: false },
                     { dx: 3, dy: 0, tap: true }, { dx: 0, dy: 3, tap: true }];
    for (const { dx, dy, tap } of presses) {
      await home();
      const before = await centres();
      await tab.mouse.move(x, y);
      await tab.mouse.down();
      await tab.mouse.move(x + dx, y + dy);
      await tab.mouse.up();
      const turned = turnedBy(before, await centres());
      const what = `released (${dx}, ${dy}) px from atom ${on.index + 1}`;
      if (tap) {
        assert.deepEqual(await selected(), [on.index], what + ": no tap");
        assert.equal(turned, 0, what + ": the molecule turned");
      } else {
        assert.deepEqual(await selected(), [], what + ": a tap picked the atom");
        assert.ok(turned > 0.5, what + ": the molecule did not turn");
      }
    }
    await key("Escape");
  });

  await check("the dihedral has the legend's sign: H4–C1–C2–H7 +60°, H4–C1–C2–H6 −60°", async () => {
    // Seen along C1 to C2, the bond to H7 lies 60 degrees clockwise of the bond to H4. Found
    // here by another formula: the two bonds projected on the plane across the axis, and the
    // turn from one to the other about the axis.
    const turnAbout = (p, q, r, s) => {
      const axis = sub(r, q), along = axis.map((v) => v / norm(axis));
      const flat = (v) => sub(v, along.map((a) => a * dotOf(v, along)));
      const u = flat(sub(p, q)), w = flat(sub(s, r));
      return toDegrees(Math.atan2(dotOf(along, crossOf(u, w)), dotOf(u, w)));
    };
    for (const [fourth, expected] of [[6, 60], [5, -60]]) {
      const order = [3, 0, 1, fourth];
      const value = turnAbout(...order.map((index) => coordinates[index]));
      assert.ok(Math.abs(value - expected) < 0.01, "computed " + value);
      assert.ok(Math.abs(dihedralOf(...order.map((index) => coordinates[index])) - value) < 1e-9);
      // Each atom is clicked where it can be: in the first view, or along x, y or z.
      let measured = null;
      for (const along of [null, "x", "y", "z"]) {
        await home();
        if (along) await tab.click(`[data-along=${along}]`);
        const points = [];
        for (const index of order) points.push(await pointOn(index));
        if (points.some((point) => !point)) continue;
        for (const point of points) await tab.mouse.click(point.x, point.y);
        measured = await measureText();
        break;
      }
      assert.ok(measured, "no view shows atoms " + order.map((i) => i + 1).join(", ") + " to click");
      assert.equal(measured, `${order.map(name).join("–")} ${value.toFixed(2)}° (dihedral)`);
    }
    await key("Escape");
  });

  await check("the view buttons look along C–C, x, y and z, and the axes in the corner follow", async () => {
    await home();
    // Projected positions relative to their mean, against the coordinates relative to theirs.
    const mean = (list) => [0, 1, 2].map((k) => list.reduce((sum, p) => sum + p[k], 0) / list.length);
    const centre = mean(coordinates);
    const cases = [
      { button: "[data-along=z]", right: [1, 0, 0], up: [0, 1, 0], flat: "z", toRight: "x", toTop: "y" },
      { button: "[data-along=x]", right: [0, 1, 0], up: [0, 0, 1], flat: "x", toRight: "y", toTop: "z" },
      { button: "[data-along=y]", right: [-1, 0, 0], up: [0, 0, 1], flat: "y", toRight: null, toTop: "z" },
      { button: "#along-aa", right: [1, 0, 0], up: [0, 1, 0], flat: "z", toRight: "x", toTop: "y" },
    ];
    assert.equal(await tab.$eval("#along-aa", (b) => b.textContent), "C–C");
    for (const c of cases) {
      await tab.click(c.button);
      const drawn = await atoms();
      const drawnCentre = [drawn.reduce((s, a) => s + a.cx, 0) / 8, drawn.reduce((s, a) => s + a.cy, 0) / 8];
      const far = drawn.reduce((best, a) => (Math.abs(dotOf(sub(coordinates[a.index], centre), c.right)) >
        Math.abs(dotOf(sub(coordinates[best.index], centre), c.right)) ? a : best));
      const scale = (far.cx - drawnCentre[0]) / dotOf(sub(coordinates[far.index], centre), c.right);
      assert.ok(scale > 10, c.button + " scale " + scale);
      for (const a of drawn) {
        const relative = sub(coordinates[a.index], centre);
        assert.ok(Math.abs(a.cx - drawnCentre[0] - scale * dotOf(relative, c.right)) < 0.05 &&
                  Math.abs(a.cy - drawnCentre[1] + scale * dotOf(relative, c.up)) < 0.05,
                  `${c.button}: atom ${a.index + 1} drawn at ${a.cx},${a.cy}`);
      }
      const axes = await triad();
      assert.ok(Math.hypot(axes[c.flat].dx, axes[c.flat].dy) < 0.5, c.button + " " + JSON.stringify(axes));
      if (c.toRight) assert.ok(axes[c.toRight].dx > 20 && Math.abs(axes[c.toRight].dy) < 0.5, JSON.stringify(axes));
      assert.ok(axes[c.toTop].dy < -20 && Math.abs(axes[c.toTop].dx) < 0.5, JSON.stringify(axes));
    }
    // Along C–C the first carbon hides the second.
    const drawn = await atoms();
    assert.ok(Math.hypot(drawn[0].cx - drawn[1].cx, drawn[0].cy - drawn[1].cy) < 0.01);
    assert.ok(drawn[0].onTop && !drawn[1].onTop);
  });

  await check("the picture grows with the window, stays square, and fills the screen when asked", async () => {
    await home();
    const size = () => tab.$eval("#view", (node) => { const r = node.getBoundingClientRect(); return [r.width, r.height]; });
    await tab.setViewport({ width: 1920, height: 1080, deviceScaleFactor: 1, hasTouch: true });
    const [wide, high] = await size();
    assert.ok(wide > 900 && Math.abs(wide - high) < 1, "at 1920 × 1080 the picture is " + wide + " × " + high);
    // On a phone the picture takes the width and the page does not scroll sideways.
    await tab.setViewport({ width: 390, height: 800, deviceScaleFactor: 1, hasTouch: true });
    const [phone] = await size();
    const pageWidth = await tab.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(phone > 300 && pageWidth <= 390, "at 390 px the picture is " + phone + " and the page " + pageWidth);
    await tab.setViewport({ width: 800, height: 540, deviceScaleFactor: 1, hasTouch: true });
    const [narrow] = await size();
    assert.ok(narrow < wide && narrow >= 320, "at 800 × 540 the picture is " + narrow);
    // The balls stay in the picture whatever its size.
    for (const a of await atoms()) assert.ok(a.cx - a.r >= 0 && a.cx + a.r <= 480);
    await tab.click("#fullscreen");
    await tab.waitForFunction(() => document.fullscreenElement !== null, { timeout: 10000 });
    assert.equal(await tab.evaluate(() => document.fullscreenElement.id), "stage");
    const [full] = await size();
    assert.ok(full > narrow, "full screen " + full + ", window " + narrow);
    await tab.click("#fullscreen");
    await tab.waitForFunction(() => document.fullscreenElement === null, { timeout: 10000 });
  });

  await check("the view is saved as SVG and PNG by the page itself, as it stands", async () => {
    await home();
    await tab.click("[data-along=x]");
    const client = await tab.createCDPSession();
    await client.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
    const drawn = await atoms();
    await tab.click("#save-svg");
    const svgText = (await waitFor(path.join(downloads, "C2H6.svg"))).toString("utf8");
    assert.ok(svgText.startsWith('<?xml version="1.0" encoding="UTF-8"?>\n<svg '), svgText.slice(0, 80));
    const lint = spawnSync("xmllint", ["--noout", "-"], { input: svgText });
    if (!lint.error) assert.equal(lint.status, 0, "xmllint: " + lint.stderr);
    const saved = [...svgText.matchAll(/<g class="atom" data-index="(\d)"><circle fill="url\(#ball-(\w+)\)"[^>]* cx="([\d.]+)" cy="([\d.]+)"/g)]
      .map((m) => ({ index: Number(m[1]), symbol: m[2], cx: Number(m[3]), cy: Number(m[4]) }))
      .sort((a, b) => a.index - b.index);
    // The page's positions pass through an SVG point, which holds single precision.
    assert.equal(saved.length, 8);
    for (const a of saved)
      assert.ok(Math.hypot(a.cx - drawn[a.index].cx, a.cy - drawn[a.index].cy) < 0.005, "atom " + (a.index + 1));
    assert.deepEqual(saved.map((a) => a.symbol), ["C", "C", "H", "H", "H", "H", "H", "H"]);
    assert.ok(svgText.includes('<radialGradient id="ball-C"') && svgText.includes('<radialGradient id="ball-H"'));
    assert.ok(/<rect id="backdrop" [^>]*fill="rgb\(255, 255, 255\)"/.test(svgText), "a white backdrop");
    assert.ok(!svgText.includes("<script"));
    // The legend goes with the picture: formula, file name, the lengths and angles, the closest
    // pair, each under the drawing.
    const rows = [...svgText.matchAll(/<text x="(\d+)" y="(\d+)"[^>]*>([^<]*)<\/text>/g)]
      .filter((m) => Number(m[2]) > 480).map((m) => m[3]);
    assert.deepEqual(rows, ["C2H6", "f01", "C–C  1.540\u00a0Å", "C–H  1.090\u00a0Å", "C–C–H  109.47°",
                            "H–C–H  109.47°", "H–C–C–H  180.00°", "closest H···H  1.780\u00a0Å"]);
    const height = Number(svgText.match(/<svg [^>]*height="(\d+)"/)[1]);
    assert.equal(height, 480 + 30 + 7 * 20 + 14);

    await tab.click("#save-png");
    const image = decodePng(await waitFor(path.join(downloads, "C2H6.png")));
    assert.deepEqual([image.width, image.height], [960, 2 * height]);
    assert.deepEqual(image.at(8, 8), [255, 255, 255]);
    // At each carbon's centre, the dark grey of its ball; at each uncovered hydrogen's, a light one.
    for (const a of drawn) {
      if (!a.onTop) continue;
      const [r, g, b] = image.at(2 * a.cx, 2 * a.cy);
      const light = (r + g + b) / 3;
      if (a.index < 2) assert.ok(light < 140, "carbon " + (a.index + 1) + " is rgb(" + [r, g, b] + ")");
      else assert.ok(light > 170, "hydrogen " + (a.index + 1) + " is rgb(" + [r, g, b] + ")");
    }
    await client.detach();
  });

  await check("a pinch zooms about the picture without turning the molecule", async () => {
    await home();
    const before = await atoms();
    const box = await tab.$eval("#view", (node) => { const r = node.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; });
    const client = await tab.createCDPSession();
    const fingers = (d) => [{ x: box.x - d, y: box.y, id: 1 }, { x: box.x + d, y: box.y, id: 2 }];
    await client.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: fingers(40) });
    for (let d = 50; d <= 100; d += 10)
      await client.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: fingers(d) });
    await client.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await client.detach();
    const after = await atoms();
    const ratio = after[0].r / before[0].r;
    assert.ok(Math.abs(ratio - 2.5) < 0.1, "the balls grew by " + ratio + ", the fingers' spread by 2.5");
    // Every atom moved out from the centre by the same factor: zoomed, not turned.
    const mid = (list) => [list.reduce((s, a) => s + a.cx, 0) / 8, list.reduce((s, a) => s + a.cy, 0) / 8];
    const [p, q] = [mid(before), mid(after)];
    for (let i = 0; i < 8; ++i)
      assert.ok(Math.abs(after[i].cx - q[0] - ratio * (before[i].cx - p[0])) < 0.1 &&
                Math.abs(after[i].cy - q[1] - ratio * (before[i].cy - p[1])) < 0.1, "atom " + (i + 1) + " turned");
  });

  await check("Tab steps through the atoms in file order and announces each one's coordinates; a click elsewhere ends it", async () => {
    await home();
    const announced = () => tab.$eval("#announce", (node) => node.textContent);
    assert.equal(await tab.$eval("#announce", (node) => node.getAttribute("aria-live")), "polite");
    for (let i = 0; i < 8; ++i) {
      await key("Tab");
      const [, neq, x, y, z] = rows[i];
      assert.equal(await announced(), `Atom ${i + 1}, ${i < 2 ? "C" : "H"}, NEQ ${neq}: x ${x} Å, y ${y} Å, z ${z} Å`);
      assert.equal(await tab.evaluate(() => document.activeElement.id), "view");
      assert.deepEqual(await tab.$$eval("#marks .focused", (nodes) => nodes.map((n) => Number(n.dataset.index))), [i]);
      const tip = await tab.$eval("#tip", (node) => (node.hidden ? "" : node.innerText));
      assert.ok(tip.includes("atom " + (i + 1)), tip);
    }
    await key("Tab", true);
    assert.ok((await announced()).startsWith("Atom 7, H"));
    await key("Tab");
    await key("Tab");  // past the last atom the focus leaves the picture
    assert.notEqual(await tab.evaluate(() => document.activeElement.id), "view");
    assert.equal(await tab.$("#marks .focused"), null);
    await key("Tab", true);  // and comes back to it from behind
    assert.equal(await tab.evaluate(() => document.activeElement.id), "view");
    // A click elsewhere, on the legend, takes the focus from the drawing, and its ring and tip.
    await home();
    await key("Tab");
    assert.deepEqual(await tab.$$eval("#marks .focused", (nodes) => nodes.map((n) => Number(n.dataset.index))), [0]);
    assert.equal(await tab.$eval("#tip", (node) => node.hidden), false);
    await tab.click("#legend");
    assert.notEqual(await tab.evaluate(() => document.activeElement.id), "view");
    assert.equal(await tab.$$eval("#marks .focused", (nodes) => nodes.length), 0, "the focus ring stays");
    assert.equal(await tab.$eval("#tip", (node) => node.hidden), true, "the tooltip stays");
    assert.equal(await announced(), "");
  });

  await check("+ and = zoom in, - zooms out, and no press or key on the drawing scrolls the page", async () => {
    await home();
    const radius = async () => (await atoms())[0].r;
    const r0 = await radius();
    await key("+");
    const r1 = await radius();
    await key("=");
    const r2 = await radius();
    assert.ok(Math.abs(r1 / r0 - 1.25) < 0.01 && Math.abs(r2 / r1 - 1.25) < 0.01, [r0, r1, r2].join(" "));
    await key("-");
    assert.ok(Math.abs((await radius()) / r1 - 1) < 0.01);
    await key("0");
    assert.equal(await radius(), r0);
    // A window short enough to scroll, scrolled part way, the drawing partly in sight.
    await tab.setViewport({ width: 800, height: 300, deviceScaleFactor: 1, hasTouch: true });
    await tab.evaluate(() => window.scrollTo(0, 120));
    const scrolled = await tab.evaluate(() => window.scrollY);
    assert.ok(scrolled > 100, "the page does not scroll at 300 px: " + scrolled);
    const box = await tab.$eval("#view", (node) => { const r = node.getBoundingClientRect(); return { x: r.left + 30, y: Math.max(r.top, 0) + 30 }; });
    // Not focused beforehand: taking the focus must not bring the drawing into view either.
    await tab.evaluate(() => /** @type {HTMLElement} */ (document.activeElement).blur());
    await tab.mouse.click(box.x, box.y);
    await tab.touchscreen.tap(box.x, box.y + 20);
    for (const name of ["ArrowDown", "ArrowUp", "Home", "+", "-", "Escape"]) await key(name);
    assert.equal(await tab.evaluate(() => window.scrollY), scrolled);
    await tab.evaluate(() => window.scrollTo(0, 0));
    await tab.setViewport({ width: 800, height: 540, deviceScaleFactor: 1, hasTouch: true });
  });

  await check("each half stick starts at the surface of its own atom and ends halfway to the other", async () => {
    await home();
    for (const button of ["[data-along=x]", "[data-along=z]", "#along-aa"]) {
      await tab.click(button);
      const drawn = await atoms();
      const halves = await tab.$$eval("#scene .stick", (groups) => groups.map((g) => {
        const line = g.querySelector("line");
        return { near: Number(g.dataset.atom), x1: Number(line.getAttribute("x1")), y1: Number(line.getAttribute("y1")),
                 x2: Number(line.getAttribute("x2")), y2: Number(line.getAttribute("y2")) };
      }));
      const bonds = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 5], [1, 6], [1, 7]];
      for (const half of halves) {
        const own = drawn[half.near];
        const bond = bonds.find((pair) => pair.includes(half.near) &&
          Math.abs((drawn[pair[0]].cx + drawn[pair[1]].cx) / 2 - half.x2) < 0.02 &&
          Math.abs((drawn[pair[0]].cy + drawn[pair[1]].cy) / 2 - half.y2) < 0.02);
        assert.ok(bond, `${button}: the stick of atom ${half.near + 1} ends at ${half.x2},${half.y2}, no bond's middle`);
        // Its start is on its own ball, towards the other atom: drawn from the atom it
        // belongs to, not from the far one.
        const other = drawn[bond[0] === half.near ? bond[1] : bond[0]];
        const from = Math.hypot(half.x1 - own.cx, half.y1 - own.cy);
        assert.ok(from <= own.r + 0.02, `${button}: the stick of atom ${half.near + 1} starts ${from} from its centre, outside its ball`);
        // On the line from its own centre towards the other atom.
        const along = ((half.x1 - own.cx) * (other.cx - own.cx) + (half.y1 - own.cy) * (other.cy - own.cy)) /
          Math.max(Math.hypot(other.cx - own.cx, other.cy - own.cy), 1e-9);
        assert.ok(Math.abs(along - from) < 0.05, `${button}: the stick of atom ${half.near + 1} leaves towards another atom`);
      }
    }
  });

  await check("in the dark scheme the page and the picture turn dark and the balls keep their colours", async () => {
    await home();
    const colours = () => tab.evaluate(() => ({
      page: getComputedStyle(document.documentElement).backgroundColor,
      text: getComputedStyle(document.body).color,
      backdrop: getComputedStyle(document.getElementById("backdrop")).fill,
      ball: document.querySelector("#scene .atom circle").getAttribute("fill"),
    }));
    const light = (colour) => {
      const [r, g, b] = colour.match(/\d+/g).map(Number);
      return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
    };
    const day = await colours();
    await tab.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
    const night = await colours();
    await tab.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
    assert.ok(light(day.page) > 0.9 && light(day.backdrop) > 0.9 && light(day.text) < 0.3, JSON.stringify(day));
    assert.ok(light(night.page) < 0.2 && light(night.backdrop) < 0.2 && light(night.text) > 0.7, JSON.stringify(night));
    assert.equal(night.ball, day.ball);
  });

  await check("the policy names the digests of the page's own style and script, and nothing inline", async () => {
    const html = fs.readFileSync(page, "utf8");
    const policy = html.match(/http-equiv="Content-Security-Policy" content="([^"]*)"/)[1];
    const digest = (text) => "'sha256-" + crypto.createHash("sha256").update(text, "utf8").digest("base64") + "'";
    const style = html.match(/<style>([\s\S]*?)<\/style>/)[1];
    const script = html.match(/<script>([\s\S]*?)<\/script>/)[1];
    assert.ok(policy.includes("style-src " + digest(style)), policy);
    assert.ok(policy.includes("script-src " + digest(script)), policy);
    assert.ok(!policy.includes("unsafe"), policy);
    assert.ok(policy.startsWith("default-src 'none'"), policy);
  });

  await check("a planted inline script, handler and style are blocked while the page works", async () => {
    const planted = path.join(work, "planted.html");
    const html = fs.readFileSync(page, "utf8")
      .replace("</body>", '<script>document.body.dataset.planted = "script";</script>\n' +
               '<img src="missing.png" alt="" onerror="document.body.dataset.handler = \'ran\'">\n' +
               '<svg width="1" height="1"><image href="missing.png" onerror="document.body.dataset.svg = \'ran\'"/></svg>\n' +
               '<p id="planted" style="color: rgb(1, 2, 3)">planted</p>\n' +
               "<style>#backdrop { fill: rgb(255, 0, 0); }</style>\n</body>");
    fs.writeFileSync(planted, html);
    const other = await browser.newPage();
    const violations = [];
    const fetched = [];
    other.on("console", (message) => {
      if (/Content Security Policy/.test(message.text())) violations.push(message.text());
    });
    // The planted image is asked for, and the policy refuses it before anything is read.
    const refused = [];
    other.on("requestfailed", (request) => refused.push(request.url()));
    other.on("requestfinished", (request) => fetched.push(request.url()));
    await other.goto(pathToFileURL(planted).href, { waitUntil: "load" });
    await sleep(200);  // let the image's error event and its handler have their turn
    const state = await other.evaluate(() => ({
      planted: document.body.dataset.planted || null,
      handler: document.body.dataset.handler || null,
      svg: document.body.dataset.svg || null,
      colour: getComputedStyle(document.getElementById("planted")).color,
      backdrop: getComputedStyle(document.getElementById("backdrop")).fill,
      atoms: document.querySelectorAll("#scene .atom").length,
      sticks: document.querySelectorAll("#scene .stick").length,
      tools: getComputedStyle(document.getElementById("tools")).display,
    }));
    await other.close();
    assert.deepEqual(state, { planted: null, handler: null, svg: null, colour: "rgb(32, 32, 32)",
                              backdrop: "rgb(255, 255, 255)", atoms: 8, sticks: 14, tools: "flex" });
    assert.ok(violations.length >= 4, "only " + violations.length + " violations reported:\n" + violations.join("\n"));
    const missing = pathToFileURL(path.join(work, "missing.png")).href;
    assert.deepEqual(fetched, [pathToFileURL(planted).href]);
    assert.deepEqual([...new Set(refused)], [missing]);
  });

  await check("every pair of B atoms closer than their radii allow is joined by a dashed line", async () => {
    // Six Np atoms on two uranium atoms, each three of them close together.
    const dir = path.join(work, "contacts");
    fs.rmSync(dir, { recursive: true, force: true });
    fs.mkdirSync(dir);
    const made = spawnSync(o.morvas, [], { cwd: dir, input: "92\n93\n3.0\n2.2\n100\n" });
    assert.equal(made.status, 0, String(made.stdout));
    const viewed = spawnSync(o.program, ["f01", "--html", "contacts.html"], { cwd: dir });
    assert.equal(viewed.status, 0, String(viewed.stderr));
    const at = fs.readFileSync(path.join(dir, "f01"), "latin1").split("\r\n").slice(1, 9)
      .map((line) => line.trim().split(/\s+/).slice(2).map(Number));
    const other = await browser.newPage();
    await other.setViewport({ width: 800, height: 540, deviceScaleFactor: 1 });
    await other.goto(pathToFileURL(path.join(dir, "contacts.html")).href, { waitUntil: "load" });
    const legend = await other.$eval("#closest", (node) => node.textContent);
    const pageData = JSON.parse(await other.$eval("#molecule", (node) => node.textContent));
    const drawn = await other.evaluate(() => ({
      centres: Object.fromEntries([.../** @type {NodeListOf<SVGGElement>} */ (document.querySelectorAll("#scene .atom"))].map((g) => {
        const c = g.querySelector("circle");
        return [g.dataset.index, [Number(c.getAttribute("cx")), Number(c.getAttribute("cy"))]];
      })),
      lines: [.../** @type {NodeListOf<SVGLineElement>} */ (document.querySelectorAll("#scene line.contact"))].map((l) => ({
        atoms: l.dataset.atoms.split(" ").map(Number),
        ends: ["x1", "y1", "x2", "y2"].map((name) => Number(l.getAttribute(name))),
        dashed: l.getAttribute("stroke-dasharray"),
      })),
    }));
    await other.close();
    // The threshold is the one the legend states; the pairs under it are found here from f01.
    const threshold = Number(legend.match(/(?:closer than|under the) ([\d.]+)/)[1]);
    const close = [];
    for (let i = 2; i < 8; ++i)
      for (let j = i + 1; j < 8; ++j) if (distanceOf(at[i], at[j]) < threshold) close.push(i + " " + j);
    assert.equal(close.length, 6, "the six geminal Np pairs are under " + threshold + " Å");
    const joined = drawn.lines.map((line) => line.atoms.join(" ")).sort();
    if (pageData.contacts) assert.deepEqual(joined, close.sort());
    else assert.ok(joined.length === 1 && close.includes(joined[0]), joined.join(", "));
    for (const line of drawn.lines) {
      const [i, j] = line.atoms;
      assert.ok(line.dashed, "the line of " + line.atoms + " is not dashed");
      assert.ok(Math.hypot(line.ends[0] - drawn.centres[i][0], line.ends[1] - drawn.centres[i][1]) < 0.01 &&
                Math.hypot(line.ends[2] - drawn.centres[j][0], line.ends[3] - drawn.centres[j][1]) < 0.01,
                "the line of " + line.atoms + " does not join their centres");
    }
  });

  await check("atoms that coincide are ringed; the legend and the saved pictures say so", async () => {
    // Ethane typed with an A–A–B angle of 179.9 degrees: the three H atoms of each carbon on one point.
    const dir = path.join(work, "coinciding");
    fs.rmSync(dir, { recursive: true, force: true });
    fs.mkdirSync(path.join(dir, "downloads"), { recursive: true });
    const made = spawnSync(o.morvas, [], { cwd: dir, input: "6\n1\n1.54\n1.09\n179.9\n" });
    assert.equal(made.status, 0, String(made.stdout));
    const viewed = spawnSync(o.program, ["--strict", "f01", "--html", "c.html"], { cwd: dir });
    assert.equal(viewed.status, 3, String(viewed.stderr));
    const said = String(viewed.stderr).split("\n").filter(Boolean).map((line) => line.replace("morva-view: warning: ", ""));
    assert.deepEqual(said, ["6 H...H pairs coincide, 0.003 angstrom apart",
                            "6 H-C-H angles are 0.17 degrees, under the 60 degrees below which the H atoms crowd together"]);
    const other = await browser.newPage();
    await other.setViewport({ width: 800, height: 540, deviceScaleFactor: 1 });
    await other.goto(pathToFileURL(path.join(dir, "c.html")).href, { waitUntil: "load" });
    // The same sentences on the page, with its own typography.
    const page = (text) => text.replaceAll("...", "···").replaceAll("-", "–").replaceAll(" angstrom", "\u00a0Å")
      .replaceAll(" degrees", "°");
    assert.equal(await other.$eval("#closest", (node) => node.textContent), page(said[0]));
    assert.deepEqual(await other.$$eval("#legend dd.close:not(#closest)", (nodes) => nodes.map((n) => n.textContent)),
                     [page(said[1])]);
    const rings = await other.evaluate(() => {
      const centre = (index) => {
        const c = document.querySelector(`#scene .atom[data-index="${index}"] circle`);
        return [Number(c.getAttribute("cx")), Number(c.getAttribute("cy")), Number(c.getAttribute("r"))];
      };
      return [...document.querySelectorAll("#scene circle.coinciding")].map((ring) => {
        const [i, j] = ring.getAttribute("data-atoms").split(" ").map(Number);
        return { i, j, cx: Number(ring.getAttribute("cx")), cy: Number(ring.getAttribute("cy")),
                 r: Number(ring.getAttribute("r")), first: centre(i), second: centre(j),
                 dashed: ring.getAttribute("stroke-dasharray"), last: ring.parentNode.lastElementChild === ring ||
                   ring.nextElementSibling.classList.contains("coinciding") };
      });
    });
    assert.deepEqual(rings.map((ring) => ring.i + " " + ring.j), ["2 3", "2 4", "3 4", "5 6", "5 7", "6 7"]);
    for (const ring of rings) {
      // Round both balls, and over everything but the other rings.
      assert.ok(Math.hypot(ring.cx - ring.first[0], ring.cy - ring.first[1]) < 1, JSON.stringify(ring));
      assert.ok(ring.r > Math.max(ring.first[2], ring.second[2]) + 3 && ring.dashed && ring.last, JSON.stringify(ring));
    }
    // The saved picture carries the warnings, in red, under the drawing.
    const client = await other.createCDPSession();
    await client.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: path.join(dir, "downloads") });
    await other.click("#save-svg");
    const saved = (await waitFor(path.join(dir, "downloads", "C2H6.svg"))).toString("utf8");
    const red = [...saved.matchAll(/<text [^>]*class="wrong"[^>]*>([^<]*)<\/text>/g)].map((m) => m[1]).join(" ");
    assert.equal(red, "closest H···H  " + page(said[0]) + " warning  " + page(said[1]));
    assert.equal([...saved.matchAll(/<circle [^>]*class="coinciding"/g)].length, 6);
    await client.detach();
    await other.close();
  });

  await check("atoms on one line give an angle of 180 degrees and a dihedral without a value", async () => {
    // A hand-edited table: the first hydrogen moved onto the C–C axis.
    const dir = path.join(work, "line");
    fs.rmSync(dir, { recursive: true, force: true });
    fs.mkdirSync(dir);
    const table = fs.readFileSync(path.join(work, "f01"), "latin1").split("\r\n");
    table[3] = "    1    2   0.00000   0.00000   1.86000";
    fs.writeFileSync(path.join(dir, "f01"), table.join("\r\n"), "latin1");
    const viewed = spawnSync(o.program, ["f01", "--html", "line.html"], { cwd: dir });
    assert.equal(viewed.status, 0, String(viewed.stderr));
    const other = await browser.newPage();
    await other.setViewport({ width: 800, height: 540, deviceScaleFactor: 1 });
    await other.goto(pathToFileURL(path.join(dir, "line.html")).href, { waitUntil: "load" });
    await other.click("[data-along=x]");
    const texts = [];
    for (const index of [1, 0, 2, 5]) {  // C2, C1, H3, H6
      const at = await other.evaluate((index) => {
        const svg = /** @type {SVGSVGElement} */ (document.querySelector("#view"));
        const circle = document.querySelector(`#scene .atom[data-index="${index}"] circle`);
        const point = svg.createSVGPoint();
        const r = Number(circle.getAttribute("r"));
        for (const [u, v] of [[0, 0], [0.5, 0], [-0.5, 0], [0, 0.5], [0, -0.5]]) {
          point.x = Number(circle.getAttribute("cx")) + u * r;
          point.y = Number(circle.getAttribute("cy")) + v * r;
          const p = point.matrixTransform(svg.getScreenCTM());
          const top = document.elementFromPoint(p.x, p.y);
          if (top && top.closest(".atom") && Number(/** @type {SVGGElement} */ (top.closest(".atom")).dataset.index) === index) return { x: p.x, y: p.y };
        }
        return null;
      }, index);
      assert.ok(at, "atom " + (index + 1) + " cannot be clicked");
      await other.mouse.click(at.x, at.y);
      texts.push(await other.$eval("#measure", (node) => node.textContent));
    }
    await other.close();
    assert.equal(texts[2], "C2–C1–H3 " + angleOf(coordinates[1], coordinates[0], [0, 0, 1.86]).toFixed(2) + "°");
    assert.equal(texts[2], "C2–C1–H3 180.00°");
    assert.equal(texts[3], "C2–C1–H3–H6 undefined (dihedral)");
  });

  await check("the README's screenshot: the page at 1100 × 760 with an angle measured", async () => {
    await tab.setViewport({ width: 1100, height: 760, deviceScaleFactor: 1, hasTouch: true });
    await home();
    for (const index of [2, 0, 1]) {
      const at = await pointOn(index);
      await tab.mouse.click(at.x, at.y);
    }
    await tab.mouse.move(1090, 750);
    await tab.evaluate(() => /** @type {HTMLElement} */ (document.activeElement).blur());
    assert.ok((await measureText()).startsWith("H3–C1–C2 109.47°"));
    await tab.screenshot({ path: pageShot, fullPage: true });
    await home();
    await tab.setViewport({ width: 800, height: 540, deviceScaleFactor: 1, hasTouch: true });
  });
}

async function main() {
  const o = options(["morvas", "program", "chromium", "modules", "out"]);
  const puppeteer = browserDriver(o);
  if (!puppeteer) return SKIP;

  // An ethane run of morvas leaves f01; morva-view makes the page from it.
  const out = path.resolve(o.out);
  const work = path.join(out, "run");
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  const run = spawnSync(o.morvas, [], { cwd: work, input: "6\n1\n1.54\n1.09\n109.47\n" });
  assert.equal(run.status, 0, "morvas: " + (run.error || run.stdout.toString() + run.stderr.toString()));
  const make = spawnSync(o.program, ["f01", "--html", "ethane.html", "--svg", "ethane.svg"], { cwd: work });
  assert.equal(make.status, 0, "morva-view: " + (make.error || make.stderr));
  assert.equal(make.stderr.length, 0, "morva-view: " + make.stderr);
  const page = path.join(work, "ethane.html");
  // The coordinates as f01 holds them, as the tooltip must show them.
  const rows = fs.readFileSync(path.join(work, "f01"), "latin1").split("\r\n").slice(1, 9)
    .map((line) => line.trim().split(/\s+/));
  assert.equal(rows.length, 8);
  const coordinates = rows.map((row) => row.slice(2).map(Number));
  // The coordinates in bohr as the programs wrote them, ten significant digits.
  const bohr = fs.readFileSync(path.join(work, "morvas.out"), "latin1").split("\r\n").slice(3, 11)
    .map((line) => line.trim().split(/\s+/).slice(0, 3).map((field) => Number(field.replace("D", "E"))));
  assert.equal(bohr.length, 8);
  console.log("page: " + fs.statSync(page).size + " bytes");
  // The SVG picture of the same table sets the colours and the relative sizes of the balls.
  const svgText = fs.readFileSync(path.join(work, "ethane.svg"), "utf8");
  const svgGradients = new Map([...svgText.matchAll(/<radialGradient id="([^"]+)".*?<\/radialGradient>/g)]
    .map((m) => [m[1], m[0]]));
  const svgRadius = new Map([...svgText.matchAll(/<circle [^>]* r="([0-9.]+)" fill="url\(#ball-(\w+)\)/g)]
    .map((m) => [m[2], Number(m[1])]));

  const shot = path.join(out, "ethane-balls.png");
  const pageShot = path.join(out, "ethane-page.png");
  const downloads = path.join(out, "downloads");
  fs.rmSync(downloads, { recursive: true, force: true });
  fs.mkdirSync(downloads, { recursive: true });
  const profile = fs.mkdtempSync(path.join(out, "profile-"));
  const browser = await launchBrowser(puppeteer, o.chromium, profile);
  try {
    const tab = await browser.newPage();
    await tab.setViewport({ width: 800, height: 540, deviceScaleFactor: 1, hasTouch: true });
    const problems = [];
    const requests = [];
    tab.on("console", (message) => {
      if (message.type() === "error" || message.type() === "warn")
        problems.push(message.type() + ": " + message.text());
    });
    tab.on("pageerror", (error) => problems.push("page error: " + error.message));
    tab.on("request", (request) => requests.push(request.url()));
    const url = pathToFileURL(page).href;
    await tab.goto(url, { waitUntil: "load" });

    // Where each atom is drawn, in the page's pixels; what covers its centre.
    const atoms = () => tab.$$eval("#scene .atom", (groups) => {
      const svg = /** @type {SVGSVGElement} */ (document.querySelector("#view"));
      const matrix = svg.getScreenCTM();
      return groups.map((group) => {
        const circle = group.querySelector("circle");
        const point = svg.createSVGPoint();
        point.x = Number(circle.getAttribute("cx"));
        point.y = Number(circle.getAttribute("cy"));
        const at = point.matrixTransform(matrix);
        const index = Number(group.dataset.index);
        const top = document.elementFromPoint(at.x, at.y);
        return { index, cx: point.x, cy: point.y, r: Number(circle.getAttribute("r")),
                 x: at.x, y: at.y, pixels: Number(circle.getAttribute("r")) * matrix.a,
                 fill: circle.getAttribute("fill"),
                 onTop: top !== null && top.closest(".atom") === group };
      }).sort((a, b) => a.index - b.index);
    });
    const data = JSON.parse(await tab.$eval("#molecule", (node) => node.textContent));
    const first = await atoms();

    await check("8 atoms are drawn, each a ball inside the picture", async () => {
      assert.equal(first.length, 8);
      assert.deepEqual(first.map((a) => a.index), [0, 1, 2, 3, 4, 5, 6, 7]);
      for (const a of first) {
        assert.ok(a.r > 5, "atom " + a.index + " radius " + a.r);
        assert.ok(a.cx - a.r >= 0 && a.cx + a.r <= 480 && a.cy - a.r >= 0 && a.cy + a.r <= 480,
                  "atom " + a.index + " at " + a.cx + "," + a.cy);
      }
      assert.deepEqual(first.map((a) => a.fill), ["C", "C", "H", "H", "H", "H", "H", "H"]
        .map((s) => "url(#ball-" + s + ")"));
      // Carbon's ball is to hydrogen's as in the SVG picture.
      const ratio = (radius) => radius.get("C") / radius.get("H");
      const pageRadius = new Map(first.map((a) => [a.fill.slice(10, -1), a.r]));
      assert.ok(Math.abs(ratio(pageRadius) / ratio(svgRadius) - 1) < 0.01,
                "C/H ball sizes " + ratio(pageRadius) + " on the page, " + ratio(svgRadius) + " in the SVG");
    });

    await check("7 bonds are drawn, each as two half sticks between its own atoms", async () => {
      const halves = await tab.$$eval("#scene .stick", (groups) => groups.map((g) => ({
        bond: Number(g.dataset.bond), atom: Number(g.dataset.atom),
        lines: [...g.querySelectorAll("line")].map((l) =>
          Math.hypot(l.getAttribute("x2") - l.getAttribute("x1"), l.getAttribute("y2") - l.getAttribute("y1"))),
      })));
      const bonds = new Map();
      for (const half of halves) {
        assert.equal(half.lines.length, 2);
        assert.ok(half.lines[0] > 1, "bond " + half.bond + " is drawn with a length");
        bonds.set(half.bond, [...(bonds.get(half.bond) || []), half.atom].sort());
      }
      assert.equal(bonds.size, 7);
      assert.deepEqual([...bonds.keys()].sort(), [0, 1, 2, 3, 4, 5, 6]);
      assert.deepEqual([...bonds.values()].map(String).sort(),
                       ["0,1", "0,2", "0,3", "0,4", "1,5", "1,6", "1,7"]);
    });

    await check("the legend gives the formula, the bond lengths, the angle and the closest B pair", async () => {
      const legend = await tab.$eval("#legend", (node) => node.innerText.replace(/\s+/g, " "));
      for (const text of ["C2H6", "C–C 1.540 Å", "C–H 1.090 Å", "C–C–H 109.47°", "closest H···H 1.780 Å"])
        assert.ok(legend.includes(text), "legend lacks \"" + text + "\": " + legend);
      // Geminal hydrogens are 1.78 Å apart, far more than two covalent radii (0.62 Å).
      assert.equal(await tab.$("#legend .close"), null);
      assert.equal(await tab.$(".contact"), null);
    });

    // A hydrogen atom that nothing covers at its centre is the one to point at: the highest
    // such, so that the tooltip beside it hides little of the screenshot.
    const target = first.filter((a) => a.onTop && a.fill.includes("ball-H"))
      .sort((a, b) => a.y - b.y)[0];
    await check("pointing at an atom shows its element, NEQ class and coordinates in angstrom", async () => {
      assert.ok(target, "no hydrogen atom is uncovered at its centre");
      assert.equal(await tab.$eval("#tip", (tip) => tip.hidden), true);
      await tab.mouse.move(target.x, target.y, { steps: 4 });
      const tip = await tab.$eval("#tip", (node) => ({ hidden: node.hidden, text: node.innerText }));
      assert.equal(tip.hidden, false);
      const [atomicNumber, neq, x, y, z] = rows[target.index];
      assert.equal(atomicNumber, "1");
      for (const text of ["H", "atom " + (target.index + 1), "NEQ " + neq, x + " Å", y + " Å", z + " Å"])
        assert.ok(tip.text.includes(text), "tooltip lacks \"" + text + "\": " + tip.text);
    });

    await check("the screenshot shows each uncovered ball in its element's colour", async () => {
      await tab.screenshot({ path: shot });
      const image = decodePng(fs.readFileSync(shot));
      assert.equal(image.width, 800);
      const tipBox = await tab.$eval("#tip", (node) => {
        const r = node.getBoundingClientRect();
        return node.hidden ? null : { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
      });
      const gradients = await tab.$$eval("#view radialGradient", (nodes) => nodes.map((g) => ({
        id: g.id, markup: g.outerHTML, focus: [Number(g.getAttribute("fx")), Number(g.getAttribute("fy"))],
        stops: [...g.querySelectorAll("stop")].map((s) => ({
          offset: Number(s.getAttribute("offset")), colour: s.getAttribute("stop-color") })),
      })));
      // The shading the page paints with is the SVG picture's, to the byte.
      assert.deepEqual(gradients.map((g) => g.id).sort(), [...svgGradients.keys()].sort());
      for (const g of gradients)
        assert.equal(g.markup.replace(/><\/stop>/g, "/>").replace(/ xmlns="[^"]*"/, ""), svgGradients.get(g.id));
      const seen = new Set();
      let sampled = 0;
      for (const a of first) {
        // Below the letter, where only the ball's shading is painted.
        const u = 0.5, v = 0.5 + 0.65 / 2;
        const px = a.x, py = a.y + 0.65 * a.pixels;
        const covered = await tab.evaluate((x, y, index) => {
          const top = document.elementFromPoint(x, y);
          return !(top && top.closest(".atom") && Number(/** @type {SVGGElement} */ (top.closest(".atom")).dataset.index) === index);
        }, px, py, a.index);
        if (covered || (tipBox && px >= tipBox.left - 2 && px <= tipBox.right + 2 &&
                        py >= tipBox.top - 2 && py <= tipBox.bottom + 2)) continue;
        const g = gradients.find((item) => "url(#" + item.id + ")" === a.fill);
        assert.ok(g, "atom " + (a.index + 1) + " is not shaded by a ball gradient: " + a.fill);
        const expected = gradientColour(g.stops.map((s) => ({ offset: s.offset, rgb: hexRgb(s.colour) })),
                                        g.focus, u, v);
        const actual = image.at(px, py);
        const off = Math.max(...actual.map((value, i) => Math.abs(value - expected[i])));
        assert.ok(off <= 16, "atom " + (a.index + 1) + " (" + data.atoms[a.index].symbol + ") at " +
                  Math.round(px) + "," + Math.round(py) + " is rgb(" + actual + "), expected about rgb(" +
                  expected.map(Math.round) + ")");
        seen.add(data.atoms[a.index].symbol);
        ++sampled;
      }
      console.log("     " + sampled + " of 8 balls uncovered below their letter and sampled");
      assert.deepEqual([...seen].sort(), ["C", "H"], "both elements must be sampled");
      const corner = await tab.$eval("#view", (node) => {
        const r = node.getBoundingClientRect();
        return { x: r.left + 6, y: r.top + 6 };
      });
      assert.deepEqual(image.at(corner.x, corner.y), [255, 255, 255], "the backdrop is white");
    });

    const positions = async () => (await atoms()).map((a) => [a.cx, a.cy]);
    const moved = (p, q) => Math.max(...p.map((a, i) => Math.hypot(a[0] - q[i][0], a[1] - q[i][1])));
    const start = first.map((a) => [a.cx, a.cy]);

    await check("a drag turns the molecule: the projected positions change and stay in the picture", async () => {
      const box = await tab.$eval("#view", (node) => {
        const r = node.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      });
      await tab.mouse.move(box.x - 60, box.y + 100);
      await tab.mouse.down();
      await tab.mouse.move(box.x + 40, box.y + 60, { steps: 12 });
      await tab.mouse.up();
      const after = await atoms();
      assert.ok(moved(start, after.map((a) => [a.cx, a.cy])) > 20, "the atoms did not move");
      for (const a of after)
        assert.ok(a.cx - a.r >= 0 && a.cx + a.r <= 480 && a.cy - a.r >= 0 && a.cy + a.r <= 480,
                  "atom " + a.index + " left the picture");
      // Turning keeps every ball's size: nothing is zoomed by a drag.
      assert.deepEqual(after.map((a) => a.r), first.map((a) => a.r));
    });

    await check("an arrow key turns the molecule and the opposite key turns it back", async () => {
      const before = await positions();
      await tab.keyboard.press("ArrowRight");
      const turned = await positions();
      assert.ok(moved(before, turned) > 3, "ArrowRight did not turn");
      await tab.keyboard.press("ArrowLeft");
      assert.ok(moved(before, await positions()) < 0.05, "ArrowLeft did not turn back");
      await tab.keyboard.press("ArrowUp");
      assert.ok(moved(before, await positions()) > 3, "ArrowUp did not turn");
    });

    await check("the wheel zooms and a double click restores the first view", async () => {
      const centre = await tab.$eval("#view", (node) => {
        const r = node.getBoundingClientRect();
        return { x: r.left + 20, y: r.top + 20 };
      });
      await tab.mouse.move(centre.x, centre.y);
      await tab.mouse.wheel({ deltaY: -200 });
      const zoomed = await atoms();
      assert.ok(zoomed[0].r > first[0].r * 1.2, "radius " + zoomed[0].r + " after zooming in");
      await tab.mouse.click(centre.x, centre.y, { count: 2 });
      const reset = await atoms();
      assert.deepEqual(reset.map((a) => [a.cx, a.cy, a.r]), first.map((a) => [a.cx, a.cy, a.r]));
    });

    await check("tapping an atom shows its coordinates, tapping beside it hides them", async () => {
      await tab.mouse.move(5, 530);  // away from the picture, so no hover is left over
      const a = (await atoms()).find((item) => item.onTop && item.index !== target.index);
      await tab.touchscreen.tap(a.x, a.y);
      const tip = await tab.$eval("#tip", (node) => ({ hidden: node.hidden, text: node.innerText }));
      assert.equal(tip.hidden, false, "no tooltip after a tap");
      assert.ok(tip.text.includes(rows[a.index][2] + " Å") && tip.text.includes("atom " + (a.index + 1)),
                tip.text);
      const corner = await tab.$eval("#view", (node) => {
        const r = node.getBoundingClientRect();
        return { x: r.left + 6, y: r.top + 6 };
      });
      await tab.touchscreen.tap(corner.x, corner.y);
      assert.equal(await tab.$eval("#tip", (node) => node.hidden), true);
    });

    await pageChecks({ tab, browser, page, url, rows, coordinates, bohr, atoms, downloads, pageShot, work, o });

    await check("nothing went to the console and nothing was fetched but the page itself", async () => {
      assert.deepEqual(problems, []);
      // The saved pictures are made in the page, as blob: addresses of its own.
      assert.deepEqual(requests.filter((request) => !request.startsWith("blob:")), [url]);
    });
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`screenshots: ${shot} ${pageShot}`);
  return status();
}

runMain(main);
