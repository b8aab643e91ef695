// The page's elements that the script works on.

/** @type {(id: string) => any} */
export const byId = (id) => document.getElementById(id);
/** @type {SVGSVGElement} */
export const svg = byId("view");
/** @type {SVGGElement} */
export const scene = byId("scene");
/** @type {SVGGElement} */
export const marks = byId("marks");
/** @type {SVGGElement} */
export const triad = byId("triad");
/** @type {HTMLDivElement} */
export const stage = byId("stage");
/** @type {HTMLDivElement} */
export const tip = byId("tip");
/** @type {HTMLParagraphElement} */
export const announce = byId("announce");
/** @type {HTMLParagraphElement} */
export const measure = byId("measure");
