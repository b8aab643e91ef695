// What the page's scripts share through the window: the host, defined by web/host.js as a
// classic script of the page.
declare const MorvaHost: typeof import("../../web/host.js");
interface Window { MorvaHost: typeof import("../../web/host.js"); }
// The moment bench/page_start.cjs sees the first question, on the page's own clock.
interface Window { firstQuestion?: number; }
