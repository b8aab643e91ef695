// Saving the view: the drawing as it stands, made into a file by the page itself.
import { byId, svg } from "./elements.js";
import { SVG, SIZE } from "./drawing.js";

const baseName = (byId("formula").textContent || "molecule").replace(/[^A-Za-z0-9]/g, "");

function pictureText() {
  const copy = /** @type {SVGSVGElement} */ (svg.cloneNode(true));
  for (const name of ["tabindex", "aria-describedby", "id"]) copy.removeAttribute(name);
  copy.setAttribute("xmlns", SVG);
  copy.setAttribute("width", String(SIZE));
  copy.setAttribute("height", String(SIZE));
  // The backdrop takes its colour from the page's style, light or dark; the file keeps it.
  copy.querySelector("#backdrop").setAttribute("fill", getComputedStyle(byId("backdrop")).fill);
  copy.querySelector("#marks").remove();
  return '<?xml version="1.0" encoding="UTF-8"?>\n' + new XMLSerializer().serializeToString(copy) + "\n";
}

function download(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

byId("save-svg").addEventListener("click", () => {
  download(new Blob([pictureText()], { type: "image/svg+xml" }), baseName + ".svg");
});

byId("save-png").addEventListener("click", () => {
  const source = URL.createObjectURL(new Blob([pictureText()], { type: "image/svg+xml" }));
  const image = new Image();
  image.onload = () => {
    // Twice the drawing's size, so that the picture stays sharp on a printed page.
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 2 * SIZE;
    canvas.getContext("2d").drawImage(image, 0, 0, canvas.width, canvas.height);
    URL.revokeObjectURL(source);
    canvas.toBlob((png) => download(png, baseName + ".png"), "image/png");
  };
  image.src = source;
});
