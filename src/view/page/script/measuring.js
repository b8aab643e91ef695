// Measuring: two atoms give a distance, three an angle, four a dihedral.
import { dot, cross, minus, length, unit } from "./vector.js";
import { atoms, atomName } from "./molecule.js";
import { measure } from "./elements.js";
import { state } from "./state.js";
import { renderMarks } from "./drawing.js";

const degrees = (radians) => radians * 180 / Math.PI;
const HINT = measure.textContent;

// The angle at b between a and c, in degrees.
function angle(a, b, c) {
  const u = minus(a, b), v = minus(c, b);
  if (!(length(u) > 0 && length(v) > 0)) return NaN;
  return degrees(Math.atan2(length(cross(u, v)), dot(u, v)));
}

// The torsion of a-b-c-d: the turn, seen along b to c, from the bond to a to the bond to d;
// clockwise is positive, as in the legend and the usual convention. The sine's sign comes from
// the turn of n1 onto n2 about b2 itself.
function dihedral(a, b, c, d) {
  const b1 = minus(b, a), b2 = minus(c, b), b3 = minus(d, c);
  const n1 = cross(b1, b2), n2 = cross(b2, b3);
  if (!(length(n1) > 0 && length(n2) > 0)) return NaN;
  const turn = degrees(Math.atan2(dot(cross(n1, n2), unit(b2)), dot(n1, n2)));
  // Opposite atoms are 180 degrees apart whichever side rounding leaves them on, as in the legend.
  return turn < -179.995 ? turn + 360 : turn === 0 ? 0 : turn;
}

function measurement() {
  const at = state.selected.map((index) => atoms[index].at);
  const names = state.selected.map(atomName).join("\u2013");
  if (at.length === 1) return names + ": click another atom to measure.";
  if (at.length === 2) return names + " " + length(minus(at[0], at[1])).toFixed(3) + "\u00a0\u00c5";
  // Atoms on one spot or on one line leave an angle or a dihedral without a value.
  const text = (value) => (Number.isFinite(value) ? value.toFixed(2) + "\u00b0" : "undefined");
  if (at.length === 3) return names + " " + text(angle(...at));
  return names + " " + text(dihedral(...at)) + " (dihedral)";
}

// A fifth atom starts a new measurement; an atom clicked again leaves it.
export function pick(index) {
  if (state.selected.includes(index)) state.selected = state.selected.filter((other) => other !== index);
  else state.selected = state.selected.length === 4 ? [index] : [...state.selected, index];
  measure.textContent = state.selected.length ? measurement() : HINT;
  renderMarks();
}

export function clearMeasurement() {
  state.selected = [];
  measure.textContent = HINT;
  renderMarks();
}
