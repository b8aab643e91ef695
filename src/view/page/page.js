// Draws the molecule of the page's data as balls and sticks, orthographically and back to
// front, and turns it under the pointer (a trackball), the wheel and the arrow keys.
(function () {
  "use strict";

  const SVG = "http://www.w3.org/2000/svg";
  const SIZE = 480;             // the drawing's own units, as in the SVG picture
  const MARGIN = 24;
  const KEY_STEP = Math.PI / 36;  // five degrees a key press
  const MIN_ZOOM = 0.25;
  const MAX_ZOOM = 8;
  const CLICK_SLOP = 4;         // pixels a press may wander and still count as a tap

  const data = JSON.parse(document.getElementById("molecule").textContent);
  const atoms = data.atoms.map((a) => ({ ...a, at: [a.x, a.y, a.z] }));
  const svg = document.getElementById("view");
  const scene = document.getElementById("scene");
  const stage = document.getElementById("stage");
  const tip = document.getElementById("tip");

  const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
  const plus = (a, b) => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
  const minus = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
  const scaled = (a, f) => [a[0] * f, a[1] * f, a[2] * f];
  const length = (a) => Math.sqrt(dot(a, a));
  const unit = (a) => scaled(a, 1 / length(a));

  // The first view is the SVG picture's: the molecule's axis upright unless looked along.
  function initialBasis() {
    const toward = unit(data.view);
    let reference = [0, 0, 1];
    if (Math.abs(dot(reference, toward)) > 0.999) reference = [0, 1, 0];
    const right = unit(cross(reference, toward));
    return { right, up: cross(toward, right), toward };
  }

  // The molecule turns about its centre and always fits, whichever way it is turned.
  const centre = scaled(atoms.reduce((sum, a) => plus(sum, a.at), [0, 0, 0]), 1 / atoms.length);
  const reach = Math.max(...atoms.map((a) => length(minus(a.at, centre)) + a.radius));
  const fitScale = (SIZE / 2 - MARGIN) / reach;

  let basis = initialBasis();
  let zoom = 1;

  function element(name, attributes, parent) {
    const node = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
    if (parent) parent.appendChild(node);
    return node;
  }

  // One group per ball, and one per half stick: each half takes the colour of its own atom.
  const balls = atoms.map((a, index) => {
    const group = element("g", { class: "atom", "data-index": index });
    const circle = element("circle", { fill: a.fill, stroke: a.outline, "stroke-width": 1 }, group);
    const label = element("text", { fill: a.label }, group);
    label.textContent = a.symbol;
    return { group, circle, label };
  });
  const halves = [];
  data.bonds.forEach(([from, to], bond) => {
    for (const [near, far] of [[from, to], [to, from]]) {
      const group = element("g", { class: "stick", "data-bond": bond, "data-atom": near });
      const edge = element("line", { stroke: atoms[near].outline }, group);
      const core = element("line", { stroke: atoms[near].colour }, group);
      halves.push({ group, edge, core, near, far });
    }
  });
  const contact = data.contact ? element("line", { id: "contact" }) : null;

  function view(point) {
    const relative = minus(point, centre);
    const scale = fitScale * zoom;
    return {
      x: SIZE / 2 + dot(relative, basis.right) * scale,
      y: SIZE / 2 - dot(relative, basis.up) * scale,
      depth: dot(relative, basis.toward),
    };
  }

  const fixed = (value) => value.toFixed(2);

  function render() {
    const scale = fitScale * zoom;
    const painted = [];
    atoms.forEach((a, index) => {
      const p = view(a.at);
      const r = a.radius * scale;
      const { group, circle, label } = balls[index];
      circle.setAttribute("cx", fixed(p.x));
      circle.setAttribute("cy", fixed(p.y));
      circle.setAttribute("r", fixed(r));
      label.setAttribute("x", fixed(p.x));
      label.setAttribute("y", fixed(p.y));
      label.setAttribute("font-size", fixed(Math.max(9, 0.8 * r)));
      painted.push({ depth: p.depth, node: group });
    });
    const stick = Math.min(Math.max(2 * data.stickRadius * scale, 2), 14);
    for (const half of halves) {
      const a = atoms[half.near].at;
      const along = minus(atoms[half.far].at, a);
      const r = atoms[half.near].radius;
      // The stick leaves the ball at its surface and meets its twin halfway; when the balls
      // overlap there is nothing of it to see.
      if (length(along) / 2 <= r) {
        half.group.remove();
        continue;
      }
      const start = view(plus(a, scaled(unit(along), r)));
      const end = view(plus(a, scaled(along, 0.5)));
      for (const [line, width] of [[half.edge, stick + 2], [half.core, stick]]) {
        line.setAttribute("x1", fixed(start.x));
        line.setAttribute("y1", fixed(start.y));
        line.setAttribute("x2", fixed(end.x));
        line.setAttribute("y2", fixed(end.y));
        line.setAttribute("stroke-width", fixed(width));
      }
      painted.push({ depth: view(plus(scaled(a, 0.75), scaled(atoms[half.far].at, 0.25))).depth,
                     node: half.group });
    }
    painted.sort((p, q) => p.depth - q.depth);  // a stable sort: ties keep their order
    for (const item of painted) scene.appendChild(item.node);
    if (contact) {
      const [i, j] = data.contact;
      const p = view(atoms[i].at), q = view(atoms[j].at);
      contact.setAttribute("x1", fixed(p.x));
      contact.setAttribute("y1", fixed(p.y));
      contact.setAttribute("x2", fixed(q.x));
      contact.setAttribute("y2", fixed(q.y));
      scene.appendChild(contact);
    }
    if (shown !== null) placeTip();
  }

  // Turns the molecule by `angle` about `axis`, given in view space (x to the right, y up,
  // z towards the reader). Turning the molecule one way is turning the eye the other.
  function turn(axis, angle) {
    if (!(length(axis) > 1e-12) || angle === 0) return;
    const a = unit(plus(plus(scaled(basis.right, axis[0]), scaled(basis.up, axis[1])),
                        scaled(basis.toward, axis[2])));
    const c = Math.cos(-angle), s = Math.sin(-angle);
    const rotate = (v) => plus(plus(scaled(v, c), scaled(cross(a, v), s)), scaled(a, dot(a, v) * (1 - c)));
    // Small errors would pile up over many turns; the basis is made orthonormal again each time.
    const right = unit(rotate(basis.right));
    const up = unit(minus(rotate(basis.up), scaled(right, dot(rotate(basis.up), right))));
    basis = { right, up, toward: cross(right, up) };
    render();
  }

  function setZoom(value) {
    zoom = Math.min(Math.max(value, MIN_ZOOM), MAX_ZOOM);
    render();
  }

  function reset() {
    basis = initialBasis();
    zoom = 1;
    hideTip();
    render();
  }

  // --- The atom under the pointer: element, NEQ class and coordinates. ---

  let shown = null;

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
      const value = a.at[k].toFixed(5);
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

  // --- Pointer, wheel and keys. ---

  // The pointer's place on a sphere over the drawing that blends into a hyperbolic sheet
  // towards the edges, so that a drag outside the ball still turns smoothly.
  function onSphere(event) {
    const box = svg.getBoundingClientRect();
    const half = Math.min(box.width, box.height) / 2;
    const x = (event.clientX - (box.left + box.width / 2)) / half;
    const y = -(event.clientY - (box.top + box.height / 2)) / half;
    const d2 = x * x + y * y;
    return unit([x, y, d2 <= 0.5 ? Math.sqrt(1 - d2) : 0.5 / Math.sqrt(d2)]);
  }

  let drag = null;

  svg.addEventListener("pointerdown", (event) => {
    if (event.button !== 0 || drag) return;
    drag = { id: event.pointerId, last: onSphere(event), x: event.clientX, y: event.clientY,
             moved: false, atom: atomAt(event.target) };
    svg.setPointerCapture(event.pointerId);
    svg.focus({ preventScroll: true });
    event.preventDefault();
  });

  svg.addEventListener("pointermove", (event) => {
    if (drag && event.pointerId === drag.id) {
      if (!drag.moved && Math.hypot(event.clientX - drag.x, event.clientY - drag.y) < CLICK_SLOP) return;
      if (!drag.moved) {
        drag.moved = true;
        svg.classList.add("turning");
        hideTip();
      }
      const next = onSphere(event);
      turn(cross(drag.last, next), Math.atan2(length(cross(drag.last, next)), dot(drag.last, next)));
      drag.last = next;
      return;
    }
    if (!drag && event.pointerType === "mouse") {
      const index = atomAt(event.target);
      if (index === null) hideTip();
      else if (index !== shown) showTip(index);
    }
  });

  function endDrag(event) {
    if (!drag || event.pointerId !== drag.id) return;
    // A press that did not move is a tap: it shows the atom under it, or hides what is shown.
    if (!drag.moved && event.type === "pointerup") {
      if (drag.atom === null) hideTip();
      else showTip(drag.atom);
    }
    svg.classList.remove("turning");
    drag = null;
  }
  svg.addEventListener("pointerup", endDrag);
  svg.addEventListener("pointercancel", endDrag);
  svg.addEventListener("pointerleave", (event) => {
    if (!drag && event.pointerType === "mouse") hideTip();
  });

  svg.addEventListener("wheel", (event) => {
    event.preventDefault();
    const perUnit = event.deltaMode === WheelEvent.DOM_DELTA_LINE ? 0.05 : 0.0015;
    setZoom(zoom * Math.exp(-event.deltaY * perUnit));
  }, { passive: false });

  svg.addEventListener("dblclick", (event) => {
    event.preventDefault();
    reset();
  });

  document.addEventListener("keydown", (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    const turns = {
      ArrowLeft: [[0, 1, 0], -KEY_STEP],
      ArrowRight: [[0, 1, 0], KEY_STEP],
      ArrowUp: [[-1, 0, 0], KEY_STEP],
      ArrowDown: [[1, 0, 0], KEY_STEP],
    };
    if (Object.hasOwn(turns, event.key)) turn(...turns[event.key]);
    else if (event.key === "+" || event.key === "=") setZoom(zoom * 1.25);
    else if (event.key === "-") setZoom(zoom / 1.25);
    else if (event.key === "0" || event.key === "Home") reset();
    else return;
    event.preventDefault();
  });

  window.addEventListener("resize", () => {
    if (shown !== null) placeTip();
  });

  render();
})();
