// The page of morva-view --html as a reader meets it: made from an ethane run of morvas,
// opened from the disk in headless Chromium, looked at, pointed at, dragged, zoomed and reset.
//
// node page_test.cjs --morvas PATH --program PATH --chromium PATH --modules DIR --out DIR
//
// Exit status 0 when every check passed, 1 when one failed, 77 (a skip for ctest) when
// Chromium or puppeteer-core is not installed (scripts/install-view-deps installs both).
// The page and the screenshot are left in --out, which belongs to the build tree.
"use strict";

const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const zlib = require("node:zlib");

const SKIP = 77;

function options() {
  const result = {};
  const args = process.argv.slice(2);
  for (let i = 0; i + 1 < args.length; i += 2) {
    if (!args[i].startsWith("--")) throw new Error("unexpected argument " + args[i]);
    result[args[i].slice(2)] = args[i + 1];
  }
  for (const name of ["morvas", "program", "chromium", "modules", "out"]) {
    if (!result[name]) throw new Error("--" + name + " is missing");
    result[name] = path.resolve(result[name]);
  }
  return result;
}

// --- Just enough of PNG for 8-bit RGB and RGBA images without interlacing. ---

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

let passed = 0;
let failed = 0;
async function check(name, body) {
  try {
    await body();
    ++passed;
    console.log("ok   " + name);
  } catch (error) {
    ++failed;
    console.log("FAIL " + name + "\n     " + String(error.message || error).replace(/\n/g, "\n     "));
  }
}

async function main() {
  const o = options();
  if (!fs.existsSync(o.chromium)) {
    console.log("skip: no Chromium at " + o.chromium + " (scripts/install-view-deps installs it)");
    return SKIP;
  }
  let puppeteer;
  try {
    puppeteer = require(path.join(path.resolve(o.modules), "puppeteer-core"));
  } catch (error) {
    console.log("skip: puppeteer-core is not installed in " + o.modules +
                " (scripts/install-view-deps installs it)");
    return SKIP;
  }

  // An ethane run of morvas leaves f01; morva-view makes the page from it.
  const out = path.resolve(o.out);
  const work = path.join(out, "run");
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  const run = spawnSync(o.morvas, [], { cwd: work, input: "6\n1\n1.54\n1.09\n109.47\n" });
  assert.equal(run.status, 0, "morvas: " + (run.error || run.stdout + run.stderr));
  const make = spawnSync(o.program, ["f01", "--html", "ethane.html", "--svg", "ethane.svg"], { cwd: work });
  assert.equal(make.status, 0, "morva-view: " + (make.error || make.stderr));
  assert.equal(make.stderr.length, 0, "morva-view: " + make.stderr);
  const page = path.join(work, "ethane.html");
  // The coordinates as f01 holds them, as the tooltip must show them.
  const rows = fs.readFileSync(path.join(work, "f01"), "latin1").split("\r\n").slice(1, 9)
    .map((line) => line.trim().split(/\s+/));
  assert.equal(rows.length, 8);
  console.log("page: " + fs.statSync(page).size + " bytes");
  // The SVG picture of the same table sets the colours and the relative sizes of the balls.
  const svgText = fs.readFileSync(path.join(work, "ethane.svg"), "utf8");
  const svgGradients = new Map([...svgText.matchAll(/<radialGradient id="([^"]+)".*?<\/radialGradient>/g)]
    .map((m) => [m[1], m[0]]));
  const svgRadius = new Map([...svgText.matchAll(/<circle [^>]* r="([0-9.]+)" fill="url\(#ball-(\w+)\)/g)]
    .map((m) => [m[2], Number(m[1])]));

  const shot = path.join(out, "ethane-page.png");
  const profile = fs.mkdtempSync(path.join(out, "profile-"));
  const browser = await puppeteer.launch({
    executablePath: o.chromium,
    headless: true,
    userDataDir: profile,
    timeout: 120000,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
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
      const svg = document.getElementById("view");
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
      assert.equal(await tab.$("#contact"), null);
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
          return !(top && top.closest(".atom") && Number(top.closest(".atom").dataset.index) === index);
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

    await check("nothing went to the console and nothing was fetched but the page itself", async () => {
      assert.deepEqual(problems, []);
      assert.deepEqual(requests, [url]);
    });
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`screenshot: ${shot}`);
  console.log(`${passed} passed, ${failed} failed`);
  return failed === 0 ? 0 : 1;
}

main().then((status) => process.exit(status), (error) => {
  console.log("FAIL " + (error.stack || error));
  process.exit(1);
});
