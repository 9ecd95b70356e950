// How fast a map page opens and draws in headless Chromium with software WebGL:
// the time from navigation to the page's ready flag (its data decoded, its first
// view drawn), and the time per frame while the view turns, paced by the
// browser's frame clock.
//
//   node measure_page.mjs MAP.html [WIDTH HEIGHT]
import { pathToFileURL } from "node:url";

import { Browser, findChromium } from "./chromium.mjs";

const [page, width = "1280", height = "720"] = process.argv.slice(2);
if (!page) {
  console.error("usage: node measure_page.mjs MAP.html [WIDTH HEIGHT]");
  process.exit(2);
}
const browser = await Browser.start(findChromium());
try {
  const opens = [];
  const frames = [];
  for (let run = 0; run < 3; ++run) {
    const tab = await browser.newPage(Number(width), Number(height));
    opens.push(await tab.open(pathToFileURL(page).href, 60000));
    frames.push(await tab.evaluate("ksPage.measure(120)"));
    if (tab.errors.length > 0) throw new Error(tab.errors.join("; "));
    await tab.send("Page.close");
  }
  const best = (values) => Math.min(...values);
  console.log(`${width} x ${height}: open ${opens.join(", ")} ms (best ${best(opens)}); ` +
    `${frames.map((f) => f.toFixed(1)).join(", ")} ms a frame (best ${best(frames).toFixed(1)}, ` +
    `${(1000 / best(frames)).toFixed(0)} frames a second)`);
} finally {
  await browser.close();
}
