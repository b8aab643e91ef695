// What the page's scripts share through the window: the host, defined by the bundle of
// web/host's modules, a classic script of the page.
declare const MorvaHost: typeof import("../../web/host/host.js").MorvaHost;
interface Window { MorvaHost: typeof import("../../web/host/host.js").MorvaHost; }
// The moment bench/page_start.cjs sees the first question, on the page's own clock.
interface Window { firstQuestion?: number; }
// What the console's reader handed the program in the latest run, as the page's browser test
// records it.
interface Window { handedOver?: Uint8Array[]; }
