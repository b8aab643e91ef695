// The page's elements that the script works on.

export const byId = (id) => document.getElementById(id);
export const svg = byId("view");
export const scene = byId("scene");
export const marks = byId("marks");
export const triad = byId("triad");
export const stage = byId("stage");
export const tip = byId("tip");
export const announce = byId("announce");
export const measure = byId("measure");
