// What the reader has made of the view so far. The modules that change it share this one
// object, so that none of them needs another's variables.
import { basisToward } from "./vector.js";
import { data } from "./molecule.js";

// The first view is the SVG picture's.
export const initialBasis = () => basisToward(data.view);

export const state = {
  basis: initialBasis(),
  zoom: 1,
  numbered: false,
  selected: [],   // atoms clicked for measuring, in click order
  focused: null,  // the atom Tab has stepped to
  shown: null,    // the atom whose tip is shown
};
