// The molecule the page was written with: its atoms, bonds, contacts and first view, read from
// the page's own data.

export const data = JSON.parse(document.getElementById("molecule").textContent);
export const atoms = data.atoms.map((a) => ({ ...a, at: [a.x, a.y, a.z] }));

export const atomName = (index) => atoms[index].symbol + (index + 1);
export const coordinate = (value) => value.toFixed(5);
