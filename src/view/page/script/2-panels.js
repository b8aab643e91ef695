  // --- The atom under the pointer: element, NEQ class and coordinates. ---

  let shown = null;
  const coordinate = (value) => value.toFixed(5);

  function showTip(index) {
    const a = atoms[index];
    tip.replaceChildren();
    const head = document.createElement("div");
    const symbol = document.createElement("strong");
    symbol.textContent = a.symbol;
    head.append(symbol, " atom " + (index + 1) + " \u00b7 NEQ " + a.neq);
    tip.append(head);
    ["x", "y", "z"].forEach((name, k) => {
      const row = document.createElement("div");
      row.className = "coordinates";
      const value = coordinate(a.at[k]);
      row.textContent = name + " " + " ".repeat(Math.max(0, 9 - value.length)) + value + " \u00c5";
      tip.append(row);
    });
    tip.hidden = false;
    shown = index;
    placeTip();
  }

  function hideTip() {
    tip.hidden = true;
    shown = null;
  }

  // Beside the ball, on whichever side has room, and inside the drawing.
  function placeTip() {
    const matrix = svg.getScreenCTM();
    if (!matrix) return;
    const circle = balls[shown].circle;
    const point = svg.createSVGPoint();
    point.x = Number(circle.getAttribute("cx"));
    point.y = Number(circle.getAttribute("cy"));
    const at = point.matrixTransform(matrix);
    const r = Number(circle.getAttribute("r")) * matrix.a;
    const box = stage.getBoundingClientRect();
    const width = tip.offsetWidth, height = tip.offsetHeight;
    let left = at.x - box.left + r + 8;
    if (left + width > box.width) left = at.x - box.left - r - 8 - width;
    const top = at.y - box.top - height / 2;
    tip.style.left = Math.max(0, left) + "px";
    tip.style.top = Math.min(Math.max(0, top), Math.max(0, box.height - height)) + "px";
  }

  function atomAt(target) {
    const group = target instanceof Element ? target.closest(".atom") : null;
    return group ? Number(group.dataset.index) : null;
  }

  // --- Measuring: two atoms give a distance, three an angle, four a dihedral. ---

  const degrees = (radians) => radians * 180 / Math.PI;
  const HINT = measure.textContent;

  // The angle at b between a and c, in degrees.
  function angle(a, b, c) {
    const u = minus(a, b), v = minus(c, b);
    if (!(length(u) > 0 && length(v) > 0)) return NaN;
    return degrees(Math.atan2(length(cross(u, v)), dot(u, v)));
  }

  // The torsion of a-b-c-d: the turn, seen along b to c, from a to d; clockwise is positive.
  function dihedral(a, b, c, d) {
    const b1 = minus(b, a), b2 = minus(c, b), b3 = minus(d, c);
    const n1 = cross(b1, b2), n2 = cross(b2, b3);
    if (!(length(n1) > 0 && length(n2) > 0)) return NaN;
    const m = cross(n1, unit(b2));
    return degrees(Math.atan2(dot(m, n2), dot(n1, n2)));
  }

  function measurement() {
    const at = selected.map((index) => atoms[index].at);
    const names = selected.map(atomName).join("\u2013");
    if (at.length === 1) return names + ": click another atom to measure.";
    if (at.length === 2) return names + " " + length(minus(at[0], at[1])).toFixed(3) + "\u00a0\u00c5";
    // Atoms on one spot or on one line leave an angle or a dihedral without a value.
    const text = (value) => (Number.isFinite(value) ? value.toFixed(2) + "\u00b0" : "undefined");
    if (at.length === 3) return names + " " + text(angle(...at));
    return names + " " + text(dihedral(...at)) + " (dihedral)";
  }

  // A fifth atom starts a new measurement; an atom clicked again leaves it.
  function pick(index) {
    if (selected.includes(index)) selected = selected.filter((other) => other !== index);
    else selected = selected.length === 4 ? [index] : [...selected, index];
    measure.textContent = selected.length ? measurement() : HINT;
    renderMarks();
  }

  function clearMeasurement() {
    selected = [];
    measure.textContent = HINT;
    renderMarks();
  }

  // --- Standard views, atom numbers, full screen. ---

  const along = {
    aa: () => minus(atoms[0].at, atoms[1].at),
    x: () => [1, 0, 0],
    y: () => [0, 1, 0],
    z: () => [0, 0, 1],
  };
  byId("along-aa").textContent = atoms[0].symbol + "\u2013" + atoms[1].symbol;
  for (const button of document.querySelectorAll("[data-along]")) {
    button.addEventListener("click", () => {
      const toward = along[button.dataset.along]();
      if (!(length(toward) > 0)) return;
      basis = basisToward(toward);
      hideTip();
      render();
    });
  }

  const numbers = byId("numbers");
  numbers.addEventListener("click", () => {
    numbered = !numbered;
    numbers.setAttribute("aria-pressed", String(numbered));
    render();
  });

  const fullscreen = byId("fullscreen");
  if (!document.fullscreenEnabled) fullscreen.hidden = true;
  fullscreen.addEventListener("click", () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(() => {});
  });
  document.addEventListener("fullscreenchange", () => {
    fullscreen.textContent = document.fullscreenElement ? "Leave full screen" : "Fullscreen";
    if (shown !== null) placeTip();
  });

  // --- Saving the view: the drawing as it stands, made into a file by the page itself. ---

  const baseName = (byId("formula").textContent || "molecule").replace(/[^A-Za-z0-9]/g, "");

  function pictureText() {
    const copy = svg.cloneNode(true);
    for (const name of ["tabindex", "aria-describedby", "id"]) copy.removeAttribute(name);
    copy.setAttribute("xmlns", SVG);
    copy.setAttribute("width", SIZE);
    copy.setAttribute("height", SIZE);
    // The backdrop takes its colour from the page's style, light or dark; the file keeps it.
    copy.querySelector("#backdrop").setAttribute("fill", getComputedStyle(byId("backdrop")).fill);
    copy.querySelector("#marks").remove();
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + new XMLSerializer().serializeToString(copy) + "\n";
  }

  function download(blob, name) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  byId("save-svg").addEventListener("click", () => {
    download(new Blob([pictureText()], { type: "image/svg+xml" }), baseName + ".svg");
  });

  byId("save-png").addEventListener("click", () => {
    const source = URL.createObjectURL(new Blob([pictureText()], { type: "image/svg+xml" }));
    const image = new Image();
    image.onload = () => {
      // Twice the drawing's size, so that the picture stays sharp on a printed page.
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 2 * SIZE;
      canvas.getContext("2d").drawImage(image, 0, 0, canvas.width, canvas.height);
      URL.revokeObjectURL(source);
      canvas.toBlob((png) => download(png, baseName + ".png"), "image/png");
    };
    image.src = source;
  });

  // --- Keyboard focus on the atoms: Tab steps through them in file order. ---

  function describe(index) {
    const a = atoms[index];
    return "Atom " + (index + 1) + ", " + a.symbol + ", NEQ " + a.neq + ": " +
      ["x", "y", "z"].map((name, k) => name + " " + coordinate(a.at[k]) + " \u00c5").join(", ");
  }

  function focusAtom(index) {
    focused = index;
    if (index === null) {
      hideTip();
      announce.textContent = "";
    } else {
      showTip(index);
      announce.textContent = describe(index);
    }
    renderMarks();
  }

  svg.addEventListener("blur", () => {
    if (focused !== null) focusAtom(null);
  });

