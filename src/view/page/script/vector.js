// Three-vectors as arrays [x, y, z], and the view's basis built from them.

export const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
export const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
export const plus = (a, b) => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
export const minus = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
export const scaled = (a, f) => [a[0] * f, a[1] * f, a[2] * f];
export const length = (a) => Math.sqrt(dot(a, a));
export const unit = (a) => scaled(a, 1 / length(a));

// Looking along `toward` (which points at the reader), with the z axis upright unless it is
// the one looked along.
export function basisToward(toward) {
  toward = unit(toward);
  let reference = [0, 0, 1];
  if (Math.abs(dot(reference, toward)) > 0.999) reference = [0, 1, 0];
  const right = unit(cross(reference, toward));
  return { right, up: cross(toward, right), toward };
}
