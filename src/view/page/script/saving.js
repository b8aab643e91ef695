// Saving the view: the drawing as it stands, made into a file by the page itself.
import { byId, svg } from "./elements.js";
import { SVG, SIZE } from "./drawing.js";

const baseName = (byId("formula").textContent || "molecule").replace(/[^A-Za-z0-9]/g, "");

const LEGEND_TOP = 30;     // the formula's baseline below the drawing
const LEGEND_LINE = 20;
const LEGEND_BOTTOM = 14;  // below the last row's baseline

// The legend as rows of text: the formula, the file's name, then each term with its value, in
// red where something is wrong. A sentence too long for the width (a warning, a count of
// contacts) is broken after its first comma and the rest indented, as in morva-view's picture.
function legendRows() {
  /** @type {Array<{text: string, size?: number, bold?: boolean, muted?: boolean, wrong?: boolean, indented?: boolean}>} */
  const rows = [{ text: byId("formula").textContent, size: 22, bold: true },
                { text: byId("source").textContent, size: 11, muted: true }];
  for (const term of byId("legend").querySelectorAll("dl > dt")) {
    const value = term.nextElementSibling;
    const wrong = value.classList.contains("close");
    const sentence = term.textContent + "  " + value.textContent;
    const comma = sentence.indexOf(", ");
    if (comma < 0 || sentence.length <= 56) rows.push({ text: sentence, wrong });
    else rows.push({ text: sentence.slice(0, comma + 1), wrong }, { text: sentence.slice(comma + 2), wrong, indented: true });
  }
  return rows;
}

// The drawing as it stands with the legend below it, so that a picture passed on keeps its
// lengths, angles and warnings.
function pictureText() {
  const copy = /** @type {SVGSVGElement} */ (svg.cloneNode(true));
  for (const name of ["tabindex", "aria-describedby", "id"]) copy.removeAttribute(name);
  const rows = legendRows();
  const height = SIZE + LEGEND_TOP + (rows.length - 1) * LEGEND_LINE + LEGEND_BOTTOM;
  copy.setAttribute("xmlns", SVG);
  copy.setAttribute("width", String(SIZE));
  copy.setAttribute("height", String(height));
  copy.setAttribute("viewBox", "0 0 " + SIZE + " " + height);
  // The backdrop takes its colour from the page's style, light or dark; the file keeps it, and
  // the legend's text keeps the page's colours on it.
  const backdrop = copy.querySelector("#backdrop");
  backdrop.setAttribute("fill", getComputedStyle(byId("backdrop")).fill);
  backdrop.setAttribute("height", String(height));
  copy.querySelector("#marks").remove();
  const legend = document.createElementNS(SVG, "g");
  legend.setAttribute("class", "legend");
  legend.setAttribute("font-family", "DejaVu Sans, Arial, Helvetica, sans-serif");
  const colours = {
    text: getComputedStyle(byId("legend")).color,
    muted: getComputedStyle(byId("source")).color,
    wrong: "#d01010",
  };
  const close = byId("legend").querySelector("dd.close");
  if (close) colours.wrong = getComputedStyle(close).color;
  rows.forEach((row, k) => {
    const text = document.createElementNS(SVG, "text");
    text.setAttribute("x", String(24 + (row.indented ? 16 : 0)));
    text.setAttribute("y", String(SIZE + LEGEND_TOP + k * LEGEND_LINE));
    text.setAttribute("font-size", String(row.size || 13));
    if (row.bold) text.setAttribute("font-weight", "bold");
    text.setAttribute("fill", row.wrong ? colours.wrong : row.muted ? colours.muted : colours.text);
    if (row.wrong) text.setAttribute("class", "wrong");
    text.textContent = row.text;
    legend.append(text);
  });
  copy.append(legend);
  return { text: '<?xml version="1.0" encoding="UTF-8"?>\n' + new XMLSerializer().serializeToString(copy) + "\n", height };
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
  download(new Blob([pictureText().text], { type: "image/svg+xml" }), baseName + ".svg");
});

byId("save-png").addEventListener("click", () => {
  const picture = pictureText();
  const source = URL.createObjectURL(new Blob([picture.text], { type: "image/svg+xml" }));
  const image = new Image();
  image.onload = () => {
    // Twice the drawing's size, so that the picture stays sharp on a printed page.
    const canvas = document.createElement("canvas");
    canvas.width = 2 * SIZE;
    canvas.height = 2 * picture.height;
    canvas.getContext("2d").drawImage(image, 0, 0, canvas.width, canvas.height);
    URL.revokeObjectURL(source);
    canvas.toBlob((png) => download(png, baseName + ".png"), "image/png");
  };
  image.src = source;
});
