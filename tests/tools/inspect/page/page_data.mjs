// What the tests read themselves: a map page's embedded data (its layout is
// described at the top of tools/inspect/page/map_page.js) and a model file.

function block(html, id) {
  const open = `id="${id}">`;
  const start = html.indexOf(open);
  if (start < 0) throw new Error(`the page has no ${id} block`);
  return html.slice(start + open.length, html.indexOf("</script>", start));
}

class Reader {
  constructor(bytes) {
    // A copy starting at offset 0, so that every typed array lies aligned.
    this.bytes = new Uint8Array(bytes);
    this.view = new DataView(this.bytes.buffer);
    this.at = 0;
  }
  u32() { const v = this.view.getUint32(this.at, true); this.at += 4; return v; }
  array(Type, count) {
    const a = new Type(this.bytes.buffer, this.at, count);
    this.at += Math.ceil((count * Type.BYTES_PER_ELEMENT) / 4) * 4;
    return a;
  }
}

export function readMapPage(html) {
  const info = JSON.parse(block(html, "page-info"));
  const r = new Reader(Buffer.from(block(html, "page-data"), "base64"));
  const map = { info, pageSide: info.pageSide };
  map.pageCount = r.u32();
  map.setCount = r.u32();
  map.faceCount = r.u32();
  map.cornerCount = r.u32();
  const lightCount = r.u32();
  const box = Array.from(r.array(Float32Array, 12));
  map.eye = box.slice(6, 9);
  map.faceCorners = r.array(Uint8Array, map.faceCount);
  map.faceSets = r.array(Uint32Array, map.faceCount);
  map.faceNumbers = r.array(Uint32Array, map.faceCount);
  map.facePages = r.array(Uint16Array, map.faceCount);
  map.positions = r.array(Float32Array, map.cornerCount * 3);
  map.lightmapCoords = r.array(Float32Array, map.cornerCount * 2);
  map.lights = [];
  for (let i = 0; i < lightCount; ++i) {
    const position = Array.from(r.array(Float32Array, 3));
    r.array(Float32Array, 3);
    r.u32();
    map.lights.push({ position });
  }
  map.texels = r.array(Uint8Array, map.pageCount * map.pageSide * map.pageSide * 3);
  if (r.at !== r.bytes.length) throw new Error("the map page's data has bytes left over");
  map.faceFirst = new Uint32Array(map.faceCount + 1);
  for (let f = 0; f < map.faceCount; ++f) map.faceFirst[f + 1] = map.faceFirst[f] + map.faceCorners[f];
  return map;
}

// A model file: the 456-byte header (the frame count at 448), then per frame its
// face and vertex counts, 52-byte faces and 40-byte vertices. Gives each frame's
// vertex positions.
export function readModelFile(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const frameCount = view.getUint32(448, true);
  let at = 456;
  const frames = [];
  for (let f = 0; f < frameCount; ++f) {
    const faces = view.getUint32(at, true);
    const vertices = view.getUint32(at + 4, true);
    at += 8 + faces * 52;
    const positions = [];
    for (let v = 0; v < vertices; ++v, at += 40) {
      positions.push([0, 4, 8].map((o) => view.getFloat32(at + o, true)));
    }
    frames.push(positions);
  }
  return { frames };
}
