// The viewer page's script: the drawing, its toolbar and its pointer and keys, started on the
// molecule of the page's data.
import { render } from "./drawing.js";
import "./tools.js";
import "./saving.js";
import "./input.js";

render();
