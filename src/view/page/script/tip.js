// The atom under the pointer, or reached by Tab: its element, NEQ class and coordinates in a
// tip beside its ball.
import { atoms, coordinate } from "./molecule.js";
import { svg, stage, tip } from "./elements.js";
import { state } from "./state.js";
import { balls, afterRender } from "./drawing.js";

export function showTip(index) {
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
  state.shown = index;
  placeTip();
}

export function hideTip() {
  tip.hidden = true;
  state.shown = null;
}

// Beside the ball, on whichever side has room, and inside the drawing.
export function placeTip() {
  const matrix = svg.getScreenCTM();
  if (!matrix) return;
  const circle = balls[state.shown].circle;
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

// The atom whose ball or label is `target`, or null.
export function atomAt(target) {
  if (!(target instanceof Element)) return null;
  const group = /** @type {SVGGElement | null} */ (target.closest(".atom"));
  return group ? Number(group.dataset.index) : null;
}

afterRender.push(() => {
  if (state.shown !== null) placeTip();
});
