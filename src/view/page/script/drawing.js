// Draws the molecule of the page's data as balls and sticks, orthographically and back to
// front, and turns and zooms it. Every drawing property is set as an attribute, never by style
// markup, so that the page's policy can forbid inline style and a saved picture looks as the
// page does.
import { dot, cross, plus, minus, scaled, length, unit } from "./vector.js";
import { data, atoms } from "./molecule.js";
import { scene, marks, triad } from "./elements.js";
import { state } from "./state.js";

export const SVG = "http://www.w3.org/2000/svg";
export const SIZE = 480;      // the drawing's own units, as in the SVG picture
const MARGIN = 24;
const MIN_ZOOM = 0.25;
const MAX_ZOOM = 8;
const TRIAD = { x: 40, y: SIZE - 40, length: 26 };
const AXES = [
  { name: "x", along: [1, 0, 0], colour: "#d03030" },
  { name: "y", along: [0, 1, 0], colour: "#20a040" },
  { name: "z", along: [0, 0, 1], colour: "#3060e0" },
];
const MARK = "#f0a000";       // selected atoms and the path measured between them

// The molecule turns about its centre and always fits, whichever way it is turned.
const centre = scaled(atoms.reduce((sum, a) => plus(sum, a.at), [0, 0, 0]), 1 / atoms.length);
const reach = Math.max(...atoms.map((a) => length(minus(a.at, centre)) + a.radius));
const fitScale = (SIZE / 2 - MARGIN) / reach;

function element(name, attributes, parent) {
  const node = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  if (parent) parent.appendChild(node);
  return node;
}

// One group per ball, and one per half stick: each half takes the colour of its own atom.
export const balls = atoms.map((a, index) => {
  const group = element("g", { class: "atom", "data-index": index });
  const circle = element("circle", { fill: a.fill, stroke: a.outline, "stroke-width": 1 }, group);
  const label = element("text", { fill: a.label, "text-anchor": "middle", "dominant-baseline": "central",
                                  "font-family": "DejaVu Sans, Arial, Helvetica, sans-serif" }, group);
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
// Every pair of B atoms closer than their covalent radii allow.
const contacts = data.contacts.map(([i, j]) => ({
  i, j, line: element("line", { class: "contact", "data-atoms": i + " " + j, stroke: "#d01010",
                                "stroke-width": 2, "stroke-dasharray": "6 4" }) }));
// Those among them on one point, where a line has no length to see: a dashed ring shows them.
const coinciding = data.coinciding.map(([i, j]) => ({
  i, j, ring: element("circle", { class: "coinciding", "data-atoms": i + " " + j, fill: "none",
                                  stroke: "#d01010", "stroke-width": 2, "stroke-dasharray": "6 4" }) }));
const axes = AXES.map((axis) => {
  const group = element("g", { class: "axis", "data-axis": axis.name }, triad);
  const line = element("line", { x1: TRIAD.x, y1: TRIAD.y, stroke: axis.colour, "stroke-width": 2,
                                 "stroke-linecap": "round" }, group);
  const label = element("text", { fill: axis.colour, "font-size": 12, "font-weight": "bold",
                                  "text-anchor": "middle", "dominant-baseline": "central",
                                  "font-family": "DejaVu Sans, Arial, Helvetica, sans-serif" }, group);
  label.textContent = axis.name;
  return { ...axis, group, line, label };
});

function view(point) {
  const relative = minus(point, centre);
  const scale = fitScale * state.zoom;
  return {
    x: SIZE / 2 + dot(relative, state.basis.right) * scale,
    y: SIZE / 2 - dot(relative, state.basis.up) * scale,
    depth: dot(relative, state.basis.toward),
  };
}

const fixed = (value) => value.toFixed(2);

function setLine(line, p, q) {
  line.setAttribute("x1", fixed(p.x));
  line.setAttribute("y1", fixed(p.y));
  line.setAttribute("x2", fixed(q.x));
  line.setAttribute("y2", fixed(q.y));
}

// What else follows the drawing when it changes (a tip beside its atom).
export const afterRender = [];

export function render() {
  const scale = fitScale * state.zoom;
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
    label.textContent = state.numbered ? String(index + 1) : a.symbol;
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
      setLine(line, start, end);
      line.setAttribute("stroke-width", fixed(width));
    }
    painted.push({ depth: view(plus(scaled(a, 0.75), scaled(atoms[half.far].at, 0.25))).depth,
                   node: half.group });
  }
  painted.sort((p, q) => p.depth - q.depth);  // a stable sort: ties keep their order
  for (const item of painted) scene.appendChild(item.node);
  for (const contact of contacts) {
    setLine(contact.line, view(atoms[contact.i].at), view(atoms[contact.j].at));
    scene.appendChild(contact.line);
  }
  for (const pair of coinciding) {
    const p = view(atoms[pair.i].at), q = view(atoms[pair.j].at);
    pair.ring.setAttribute("cx", fixed((p.x + q.x) / 2));
    pair.ring.setAttribute("cy", fixed((p.y + q.y) / 2));
    pair.ring.setAttribute("r", fixed(Math.max(atoms[pair.i].radius, atoms[pair.j].radius) * scale + 6));
    scene.appendChild(pair.ring);
  }
  renderMarks();
  renderTriad();
  for (const callback of afterRender) callback();
}

// Rings round the atoms being measured, joined in click order, and a dashed ring round the
// atom Tab has reached.
export function renderMarks() {
  marks.replaceChildren();
  const scale = fitScale * state.zoom;
  const centres = state.selected.map((index) => view(atoms[index].at));
  if (centres.length > 1)
    element("polyline", { points: centres.map((p) => fixed(p.x) + "," + fixed(p.y)).join(" "),
                          fill: "none", stroke: MARK, "stroke-width": 2 }, marks);
  state.selected.forEach((index, k) => {
    element("circle", { class: "selected", "data-index": index, cx: fixed(centres[k].x),
                        cy: fixed(centres[k].y), r: fixed(atoms[index].radius * scale + 3),
                        fill: "none", stroke: MARK, "stroke-width": 3 }, marks);
  });
  if (state.focused !== null) {
    const p = view(atoms[state.focused].at);
    element("circle", { class: "focused", "data-index": state.focused, cx: fixed(p.x),
                        cy: fixed(p.y), r: fixed(atoms[state.focused].radius * scale + 6),
                        fill: "none", stroke: "#3050f0", "stroke-width": 2, "stroke-dasharray": "4 3" },
            marks);
  }
}

// The axes of the file's coordinates as they now lie, drawn from one corner; an axis that
// points away from the reader is drawn first, so that the nearer ones cover it.
function renderTriad() {
  const order = axes.map((axis) => ({ axis, depth: dot(axis.along, state.basis.toward) }))
    .sort((p, q) => p.depth - q.depth);
  for (const { axis } of order) {
    const dx = dot(axis.along, state.basis.right) * TRIAD.length;
    const dy = -dot(axis.along, state.basis.up) * TRIAD.length;
    axis.line.setAttribute("x2", fixed(TRIAD.x + dx));
    axis.line.setAttribute("y2", fixed(TRIAD.y + dy));
    // The letter sits beyond the tip, or beside the corner when the axis points at the reader.
    const far = Math.hypot(dx, dy);
    const ux = far > 4 ? dx / far : 0.7, uy = far > 4 ? dy / far : -0.7;
    axis.label.setAttribute("x", fixed(TRIAD.x + dx + ux * 9));
    axis.label.setAttribute("y", fixed(TRIAD.y + dy + uy * 9));
    triad.appendChild(axis.group);
  }
}

// Turns the molecule by `angle` about `axis`, given in view space (x to the right, y up,
// z towards the reader). Turning the molecule one way is turning the eye the other.
export function turn(axis, angle) {
  if (!(length(axis) > 1e-12) || angle === 0) return;
  const a = unit(plus(plus(scaled(state.basis.right, axis[0]), scaled(state.basis.up, axis[1])),
                      scaled(state.basis.toward, axis[2])));
  const c = Math.cos(-angle), s = Math.sin(-angle);
  const rotate = (v) => plus(plus(scaled(v, c), scaled(cross(a, v), s)), scaled(a, dot(a, v) * (1 - c)));
  // Small errors would pile up over many turns; the basis is made orthonormal again each time.
  const right = unit(rotate(state.basis.right));
  const up = unit(minus(rotate(state.basis.up), scaled(right, dot(rotate(state.basis.up), right))));
  state.basis = { right, up, toward: cross(right, up) };
  render();
}

export function setZoom(value) {
  state.zoom = Math.min(Math.max(value, MIN_ZOOM), MAX_ZOOM);
  render();
}
