// Pointer, wheel and keys on the drawing: a drag turns the molecule (a trackball), the wheel and
// a pinch zoom, a tap picks an atom to measure, Tab steps through the atoms.
import { dot, cross, length, unit } from "./vector.js";
import { atoms, coordinate } from "./molecule.js";
import { svg, announce } from "./elements.js";
import { state, initialBasis } from "./state.js";
import { render, renderMarks, turn, setZoom } from "./drawing.js";
import { showTip, hideTip, placeTip, atomAt } from "./tip.js";
import { pick, clearMeasurement } from "./measuring.js";

const KEY_STEP = Math.PI / 36;  // five degrees a key press
const CLICK_SLOP = 4;         // pixels a press may wander and still count as a tap

// Keyboard focus on the atoms: Tab steps through them in file order.
function describe(index) {
  const a = atoms[index];
  return "Atom " + (index + 1) + ", " + a.symbol + ", NEQ " + a.neq + ": " +
    ["x", "y", "z"].map((name, k) => name + " " + coordinate(a.at[k]) + " \u00c5").join(", ");
}

function focusAtom(index) {
  state.focused = index;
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
  if (state.focused !== null) focusAtom(null);
});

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
// Every finger or button down on the drawing; two of them pinch.
const pointers = new Map();
let pinch = null;
const spread = () => {
  const [p, q] = [...pointers.values()];
  return Math.hypot(p.x - q.x, p.y - q.y);
};

svg.addEventListener("pointerdown", (event) => {
  if (event.button !== 0) return;
  pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
  svg.setPointerCapture(event.pointerId);
  svg.focus({ preventScroll: true });
  event.preventDefault();
  if (pointers.size === 2) {
    // A second finger turns the drag into a pinch; the first finger's tap is forgotten.
    drag = null;
    svg.classList.remove("turning");
    hideTip();
    pinch = { spread: Math.max(spread(), 1), zoom: state.zoom };
    return;
  }
  if (pointers.size > 2 || pinch || drag) return;
  drag = { id: event.pointerId, last: onSphere(event), x: event.clientX, y: event.clientY,
           moved: false, atom: atomAt(event.target) };
});

svg.addEventListener("pointermove", (event) => {
  if (pointers.has(event.pointerId)) pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
  if (pinch) {
    if (pointers.size >= 2) setZoom(pinch.zoom * spread() / pinch.spread);
    return;
  }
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
    else if (index !== state.shown) showTip(index);
  }
});

function endDrag(event) {
  pointers.delete(event.pointerId);
  if (pinch) {
    if (pointers.size === 0) pinch = null;
    return;
  }
  if (!drag || event.pointerId !== drag.id) return;
  // A press that did not move is a tap: on an atom it shows the atom and adds it to the
  // measurement, beside the atoms it hides what is shown.
  if (!drag.moved && event.type === "pointerup") {
    if (drag.atom === null) {
      hideTip();
    } else {
      showTip(drag.atom);
      pick(drag.atom);
    }
  }
  svg.classList.remove("turning");
  drag = null;
}
svg.addEventListener("pointerup", endDrag);
svg.addEventListener("pointercancel", endDrag);
svg.addEventListener("pointerleave", (event) => {
  if (!drag && event.pointerType === "mouse" && state.focused === null) hideTip();
});

svg.addEventListener("wheel", (event) => {
  event.preventDefault();
  const perUnit = event.deltaMode === WheelEvent.DOM_DELTA_LINE ? 0.05 : 0.0015;
  setZoom(state.zoom * Math.exp(-event.deltaY * perUnit));
}, { passive: false });

function reset() {
  state.basis = initialBasis();
  state.zoom = 1;
  hideTip();
  render();
}

svg.addEventListener("dblclick", (event) => {
  event.preventDefault();
  reset();
});

document.addEventListener("keydown", (event) => {
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  // Tab on the drawing visits the eight atoms before it moves on; Shift-Tab goes back.
  if (event.key === "Tab" && document.activeElement === svg) {
    const next = state.focused === null ? (event.shiftKey ? null : 0)
                                        : state.focused + (event.shiftKey ? -1 : 1);
    if (next === null || next < 0 || next >= atoms.length) {
      focusAtom(null);
      return;
    }
    focusAtom(next);
    event.preventDefault();
    return;
  }
  const turns = {
    ArrowLeft: [[0, 1, 0], -KEY_STEP],
    ArrowRight: [[0, 1, 0], KEY_STEP],
    ArrowUp: [[-1, 0, 0], KEY_STEP],
    ArrowDown: [[1, 0, 0], KEY_STEP],
  };
  if (Object.hasOwn(turns, event.key)) turn(...turns[event.key]);
  else if (event.key === "+" || event.key === "=") setZoom(state.zoom * 1.25);
  else if (event.key === "-" || event.key === "\u2212") setZoom(state.zoom / 1.25);
  else if (event.key === "0" || event.key === "Home") reset();
  else if (event.key === "Escape") {
    clearMeasurement();
    if (state.focused === null) hideTip();
  } else return;
  event.preventDefault();
});

window.addEventListener("resize", () => {
  if (state.shown !== null) placeTip();
});
