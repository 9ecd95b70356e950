// The 3D pages of mp1-info and mod-info in a real browser: headless Chromium with
// software WebGL opens each page, waits for its ready flag and takes a screenshot.
//   - the demo map, baked, seen from its start: every sampled pixel has the colour
//     that the page texels under it give, computed here by casting the pixel's ray
//     through the page's own faces and filtering the lumels bilinearly;
//   - the walker model: its silhouette lies where its frame's vertices project, and
//     a later frame shows another;
//   - no console error, no exception, no request beyond the page's own file.
//
//   node browser_test.mjs BIN_DIR OUT_DIR
// BIN_DIR holds the built programs; the screenshots go to OUT_DIR.
import { spawnSync } from "node:child_process";
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

import { Browser, findChromium } from "./chromium.mjs";
import { decodePng } from "./png.mjs";
import { readMapPage, readModelFile } from "./page_data.mjs";

const kWidth = 960;
const kHeight = 600;
const kTolerance = 4;  // per channel, for the GPU's filtering
const kOpenTimeoutMs = 30000;

const [binDir, outDir] = process.argv.slice(2);
if (!binDir || !outDir) {
  console.error("usage: node browser_test.mjs BIN_DIR OUT_DIR");
  process.exit(2);
}

let failures = 0;
function check(condition, message) {
  if (!condition) {
    ++failures;
    console.error("FAILED: " + message);
  }
  return condition;
}

function run(program, args, options = {}) {
  const file = program.includes("/") ? program : join(binDir, program);
  const result = spawnSync(file, args, { encoding: "utf8", ...options });
  if (result.status !== 0) {
    throw new Error(`${program} ${args.join(" ")} gave ${result.status}: ${result.stderr}${result.error ?? ""}`);
  }
  return result.stdout;
}

// --- The map --------------------------------------------------------------------

function sub(a, b) { return [a[0] - b[0], a[1] - b[1], a[2] - b[2]]; }
function dot(a, b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
function cross(a, b) { return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]; }
function normalise(a) { const l = Math.hypot(...a); return a.map((v) => v / l); }

// The ray through the centre of pixel (x, y) of the camera the page reports.
function pixelRay(camera, x, y) {
  const f = camera.forward;
  const right = normalise(cross(f, [0, 1, 0]));
  const up = cross(right, f);
  const t = Math.tan(camera.fovY / 2);
  const nx = ((2 * (x + 0.5)) / camera.width - 1) * t * (camera.width / camera.height);
  const ny = (1 - (2 * (y + 0.5)) / camera.height) * t;
  return normalise([0, 1, 2].map((i) => f[i] + right[i] * nx + up[i] * ny));
}

// The nearest face whose front the ray meets: face, distance, and the lightmap
// coordinates there.
function castRay(map, origin, direction) {
  const p = map.positions;
  let best = null;
  for (let f = 0; f < map.faceCount; ++f) {
    const first = map.faceFirst[f];
    for (let t = 1; t + 1 < map.faceCorners[f]; ++t) {
      const ia = first;
      const ib = first + t;
      const ic = first + t + 1;
      const a = [p[3 * ia], p[3 * ia + 1], p[3 * ia + 2]];
      const e1 = sub([p[3 * ib], p[3 * ib + 1], p[3 * ib + 2]], a);
      const e2 = sub([p[3 * ic], p[3 * ic + 1], p[3 * ic + 2]], a);
      const normal = cross(e1, e2);
      if (dot(normal, direction) >= 0) continue;  // seen from behind: culled
      const q = cross(direction, e2);
      const det = dot(e1, q);
      const s = sub(origin, a);
      const u = dot(s, q) / det;
      if (u < 0 || u > 1) continue;
      const r = cross(s, e1);
      const v = dot(direction, r) / det;
      if (v < 0 || u + v > 1) continue;
      const distance = dot(e2, r) / det;
      if (distance <= 0 || (best && distance >= best.distance)) continue;
      const lm = map.lightmapCoords;
      const w = 1 - u - v;
      best = {
        face: f, distance, normal: normalise(normal),
        u: w * lm[2 * ia] + u * lm[2 * ib] + v * lm[2 * ic],
        v: w * lm[2 * ia + 1] + u * lm[2 * ib + 1] + v * lm[2 * ic + 1],
      };
    }
  }
  return best;
}

// The colour the page should show for a hit: the four lumels around the point,
// weighted by where it lies between them (lumel (i, j) at (i, j) / 128), or the
// grey of a face without a page.
function expectedColour(map, hit, direction) {
  const page = map.facePages[hit.face];
  if (page === 0xffff) {
    const grey = 70 + 70 * Math.min(Math.abs(dot(hit.normal, direction)), 1);
    return [grey, grey, grey];
  }
  const side = map.pageSide;
  const x = hit.u * side;
  const y = hit.v * side;
  const x0 = Math.floor(x);
  const y0 = Math.floor(y);
  const texel = (i, j) => {
    const cx = Math.max(0, Math.min(side - 1, i));
    const cy = Math.max(0, Math.min(side - 1, j));
    const at = ((page * side + cy) * side + cx) * 3;
    return [map.texels[at], map.texels[at + 1], map.texels[at + 2]];
  };
  const fx = x - x0;
  const fy = y - y0;
  const weights = [[x0, y0, (1 - fx) * (1 - fy)], [x0 + 1, y0, fx * (1 - fy)],
    [x0, y0 + 1, (1 - fx) * fy], [x0 + 1, y0 + 1, fx * fy]];
  const colour = [0, 0, 0];
  for (const [i, j, w] of weights) {
    const t = texel(i, j);
    for (let k = 0; k < 3; ++k) colour[k] += w * t[k];
  }
  return colour;
}

function project(matrix, p, width, height) {
  const c = [0, 1, 2, 3].map((r) => matrix[r] * p[0] + matrix[4 + r] * p[1] + matrix[8 + r] * p[2] + matrix[12 + r]);
  if (c[3] <= 0) return null;
  return [((c[0] / c[3] + 1) / 2) * width, ((1 - c[1] / c[3]) / 2) * height];
}

async function overlays(page) {
  return page.evaluate(`[...document.querySelectorAll(".corner, .bottom")]
    .filter((e) => getComputedStyle(e).display !== "none")
    .map((e) => { const r = e.getBoundingClientRect(); return [r.left - 2, r.top - 2, r.right + 2, r.bottom + 2]; })`);
}

function covered(rects, x, y) {
  return rects.some(([l, t, r, b]) => x >= l && x <= r && y >= t && y <= b);
}

async function checkMapPage(browser, html) {
  const page = await browser.newPage(kWidth, kHeight);
  const openMs = await page.open(pathToFileURL(html).href, kOpenTimeoutMs);
  const camera = await page.evaluate("ksPage.camera()");
  const file = await page.screenshot();
  writeFileSync(join(outDir, "map01.png"), file);
  const shot = decodePng(file);
  check(shot.width === kWidth && shot.height === kHeight, `map screenshot is ${shot.width} x ${shot.height}`);
  check(camera.width === kWidth && camera.height === kHeight, "the map's canvas fills the window");
  const hidden = await overlays(page);
  const map = readMapPage(readFileSync(html, "latin1"));

  // Pixels near a light's marker show the marker.
  const markers = map.lights.map((l) => project(camera.viewProjection, l.position, kWidth, kHeight)).filter(Boolean);
  let checked = 0;
  let lit = 0;
  let grey = 0;
  let wrong = 0;
  let sample = null;  // a checked pixel, to click on
  for (let y = 12; y < kHeight; y += 30) {
    for (let x = 12; x < kWidth; x += 30) {
      if (covered(hidden, x, y) || markers.some(([mx, my]) => Math.hypot(mx - x, my - y) < 18)) continue;
      const direction = pixelRay(camera, x, y);
      const hit = castRay(map, camera.eye, direction);
      if (hit === null || hit.distance < 2 * camera.near) continue;
      // Away from the face's edges: the pixels around meet the same face.
      const around = [[-2, 0], [2, 0], [0, -2], [0, 2]].every(([dx, dy]) => {
        const other = castRay(map, camera.eye, pixelRay(camera, x + dx, y + dy));
        return other !== null && other.face === hit.face;
      });
      if (!around) continue;
      const expected = expectedColour(map, hit, direction);
      const actual = shot.at(x, y);
      ++checked;
      if (sample === null && y > kHeight / 2 && map.facePages[hit.face] !== 0xffff) sample = { x, y, face: hit.face };
      if (map.facePages[hit.face] === 0xffff) ++grey;
      else if (expected[0] + expected[1] + expected[2] > 3 * 150) ++lit;
      if (expected.some((e, k) => Math.abs(e - actual[k]) > kTolerance)) {
        if (++wrong <= 10) {
          console.error(`pixel (${x}, ${y}) of face ${hit.face} is ${actual}, the lightmap says ${expected.map((e) => e.toFixed(1))}`);
        }
      }
    }
  }
  console.log(`map page: open in ${openMs} ms; ${checked} pixels checked (${lit} brightly lit, ${grey} grey), ${wrong} wrong`);
  check(checked >= 100, `only ${checked} pixels of the map could be checked`);
  check(lit >= 10, `only ${lit} of the checked pixels are brightly lit`);
  check(wrong === 0, `${wrong} pixels of the map differ from its lightmaps`);
  const corner = await page.evaluate("document.getElementById('corner').textContent");
  check(corner.startsWith(`map01.mp1: ${map.faceCount.toLocaleString("en-US")} faces, ${map.pageCount} lightmap pages`),
    `the corner line says ${JSON.stringify(corner)}`);

  // A click on a face names its set, its number in the set and its page.
  if (check(sample !== null, "no pixel to click on")) {
    for (const type of ["mousePressed", "mouseReleased"]) {
      await page.send("Input.dispatchMouseEvent", { type, x: sample.x, y: sample.y, button: "left", clickCount: 1 });
    }
    const said = await page.evaluate("document.getElementById('bottom').textContent");
    const f = sample.face;
    const expected = `${map.info.sets[map.faceSets[f]][0]}, face ${map.faceNumbers[f]}\npage ${map.facePages[f]}, `;
    check(said.startsWith(expected), `a click on face ${f} says ${JSON.stringify(said)}, not ${JSON.stringify(expected)}`);
  }

  // The other views draw too (key L), each without an error.
  for (const mode of await page.evaluate("ksPage.modes")) {
    await page.evaluate(`ksPage.setMode(${JSON.stringify(mode)})`);
  }
  return page;
}

// --- The model --------------------------------------------------------------------

// Pixels of the model's surface: its warm grey, whatever the light (the floor grid
// and the background are blue-grey, the box orange).
function modelMask(shot, hidden) {
  const mask = new Uint8Array(shot.width * shot.height);
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      const [r, g, b] = shot.at(x, y);
      if (!covered(hidden, x, y) && r >= b + 3 && r - g < 20 && r > 40) mask[y * shot.width + x] = 1;
    }
  }
  return mask;
}

function maskBounds(mask, width) {
  let box = null;
  mask.forEach((m, i) => {
    if (!m) return;
    const x = i % width;
    const y = Math.floor(i / width);
    box = box ? [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x), Math.max(box[3], y)] : [x, y, x, y];
  });
  return box;
}

async function checkModelPage(browser, html, modelFile) {
  const model = readModelFile(readFileSync(modelFile));
  const page = await browser.newPage(kWidth, kHeight);
  const openMs = await page.open(pathToFileURL(html).href, kOpenTimeoutMs);
  const hidden = await overlays(page);
  const later = Math.floor(model.frames.length / 2);
  const masks = [];
  for (const frame of [0, later]) {
    await page.evaluate(`ksPage.pose(${frame}, 0.6)`);
    const camera = await page.evaluate("ksPage.camera()");
    const file = await page.screenshot();
    if (frame === 0) writeFileSync(join(outDir, "walker.png"), file);
    const shot = decodePng(file);
    const mask = modelMask(shot, hidden);
    masks.push(mask);
    const matrix = [0, 1, 2, 3].flatMap((c) => [0, 1, 2, 3].map((r) =>
      [0, 1, 2, 3].reduce((s, k) => s + camera.viewProjection[k * 4 + r] * camera.turn[c * 4 + k], 0)));
    const points = model.frames[frame].map((p) => project(matrix, p, kWidth, kHeight));
    const expected = [Math.min(...points.map((p) => p[0])), Math.min(...points.map((p) => p[1])),
      Math.max(...points.map((p) => p[0])), Math.max(...points.map((p) => p[1]))];
    const seen = maskBounds(mask, shot.width);
    const label = await page.evaluate("document.getElementById('bottom').textContent");
    console.log(`model page, frame ${frame}: silhouette ${JSON.stringify(seen)}, vertices project to ${JSON.stringify(expected.map(Math.round))}`);
    check(seen !== null, `frame ${frame} of the model shows no surface`);
    if (seen) {
      check(seen.every((v, i) => Math.abs(v - expected[i]) <= 2.5),
        `frame ${frame}'s silhouette ${seen} is not where its vertices project, ${expected}`);
    }
    check(label.includes(`frame ${frame} of ${model.frames.length - 1}`), `the frame label says ${label}`);
  }
  let differ = 0;
  let area = 0;
  for (let i = 0; i < masks[0].length; ++i) {
    differ += masks[0][i] !== masks[1][i] ? 1 : 0;
    area += masks[0][i];
  }
  console.log(`model page: open in ${openMs} ms; frame ${later} differs from frame 0 in ${differ} of ${area} pixels`);
  check(differ > area / 20, `frame ${later} looks like frame 0`);
  return page;
}

// --- The run ----------------------------------------------------------------------

const chromium = findChromium();
if (!chromium) {
  console.error("browser_test: no chromium on PATH (bash tools/install-deps.sh installs it)");
  process.exit(1);
}
mkdirSync(outDir, { recursive: true });
const work = mkdtempSync(join(tmpdir(), "ks-pages-"));
let browser = null;
try {
  // The demo tree, its map baked by solvane beside its config.cfg, and the walker.
  const tree = join(work, "tree");
  run("mp1-gen", [tree]);
  const solvane = join(tree, "solvane");
  copyFileSync(join(binDir, "solvane"), solvane);
  chmodSync(solvane, 0o755);
  run(solvane, [], { cwd: tree });
  const mapPage = join(work, "map01.html");
  run("mp1-info", [join(tree, "Maps", "map01.mp1"), "--html", mapPage]);
  run("3ds-gen", [join(work, "samples")]);
  // karvex-convert --html writes the page of the model it saved, as mod-info does.
  const modelPage = join(work, "walker.html");
  const converted = run("karvex-convert", ["--config", join(tree, "config.cfg"), "--html", modelPage,
    "3", join(work, "samples", "walker.3ds")]);
  const modelFile = converted.trim().split("\n").pop();
  const inspected = join(work, "walker-mod-info.html");
  run("mod-info", [modelFile, "--html", inspected]);
  check(readFileSync(inspected).equals(readFileSync(modelPage)), "karvex-convert and mod-info write different pages");

  browser = await Browser.start(chromium);
  const pages = [await checkMapPage(browser, mapPage), await checkModelPage(browser, modelPage, modelFile)];
  await new Promise((r) => setTimeout(r, 200));  // a late error still counts
  for (const page of pages) {
    check(page.errors.length === 0, "the browser's console: " + page.errors.join("; "));
    const elsewhere = page.requests.filter((url) => !url.startsWith("file:") && !url.startsWith("data:"));
    check(elsewhere.length === 0, "the page asked for " + elsewhere.join(", "));
  }
} catch (error) {
  check(false, error.stack ?? String(error));
  if (browser?.stderr) console.error(browser.stderr.split("\n").slice(-20).join("\n"));
} finally {
  if (browser) await browser.close();
  rmSync(work, { recursive: true, force: true });
}
console.log(failures === 0 ? "browser_test: passed" : `browser_test: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
