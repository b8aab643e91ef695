// The toolbar's standard views, atom numbers and full screen.
import { minus, length, basisToward } from "./vector.js";
import { atoms } from "./molecule.js";
import { byId, stage } from "./elements.js";
import { state } from "./state.js";
import { render } from "./drawing.js";
import { hideTip, placeTip } from "./tip.js";

const along = {
  aa: () => minus(atoms[0].at, atoms[1].at),
  x: () => [1, 0, 0],
  y: () => [0, 1, 0],
  z: () => [0, 0, 1],
};
byId("along-aa").textContent = atoms[0].symbol + "\u2013" + atoms[1].symbol;
const alongButtons = /** @type {NodeListOf<HTMLButtonElement>} */ (document.querySelectorAll("[data-along]"));
for (const button of alongButtons) {
  button.addEventListener("click", () => {
    const toward = along[button.dataset.along]();
    if (!(length(toward) > 0)) return;
    state.basis = basisToward(toward);
    hideTip();
    render();
  });
}

const numbers = byId("numbers");
numbers.addEventListener("click", () => {
  state.numbered = !state.numbered;
  numbers.setAttribute("aria-pressed", String(state.numbered));
  render();
});

const fullscreen = byId("fullscreen");
if (!document.fullscreenEnabled) fullscreen.hidden = true;
fullscreen.addEventListener("click", () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else stage.requestFullscreen().catch(() => {});
});
document.addEventListener("fullscreenchange", () => {
  fullscreen.textContent = document.fullscreenElement ? "Leave full screen" : "Fullscreen";
  if (state.shown !== null) placeTip();
});
