// The map page: a first-person view of a map, lit faces textured with their own
// lightmap pages. Its data, as mp1-info lays it out (tools/inspect/map_page.cpp):
//   u32 pages, sets, faces, corners, lights
//   f32 x 3 low, high (the faces' box), eye, forward (where the view starts)
//   per face: u8 corner count; u32 set; u32 face number in its set; u16 page
//     (65535: none, drawn grey)
//   per corner: f32 x 3 position; f32 x 2 lightmap coordinates (1.0 = 128 texels)
//   per light: f32 x 3 position, f32 x 3 colour, u32 kind bits
//   per page: 128 x 128 texels of red, green, blue bytes, row 0 first
(() => {
  const kNoPage = 65535;
  const kFovY = (60 * Math.PI) / 180;
  const kModes = ["lightmaps", "plain grey", "nearest texels", "lumel grid"];
  const kLookPerPixel = 0.004;
  const kClickSlop = 4;

  const vertexShader = `#version 300 es
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 lightmap;
layout(location = 2) in uint page;
layout(location = 3) in uint face;
uniform mat4 viewProjection;
uniform float pageSide;
out vec3 worldPosition;
out vec2 lumel;
flat out uint facePage;
flat out uint faceNumber;
void main() {
  worldPosition = position;
  // Lightmap coordinates count texels from a texel's corner: lumel (i, j) of a
  // page lies at whole numbers (i, j).
  lumel = lightmap * pageSide;
  facePage = page;
  faceNumber = face;
  gl_Position = viewProjection * vec4(position, 1.0);
}`;

  const fragmentShader = `#version 300 es
precision highp float;
precision highp int;
precision highp sampler2DArray;
uniform sampler2DArray pagesLow;
uniform sampler2DArray pagesHigh;
uniform uint layersLow;
uniform float pageSide;
uniform int mode;
uniform vec3 eye;
uniform uint picked;
in vec3 worldPosition;
in vec2 lumel;
flat in uint facePage;
flat in uint faceNumber;
out vec4 colour;

// Bilinear between the four lumels around: the GPU puts texel i's value at
// (i + 0.5) / side, so the coordinates move on by half a texel.
vec3 filtered(uint page, vec2 at) {
  if (page < layersLow) return texture(pagesLow, vec3((at + 0.5) / pageSide, float(page))).rgb;
  return texture(pagesHigh, vec3((at + 0.5) / pageSide, float(page - layersLow))).rgb;
}

vec3 nearest(uint page, vec2 at) {
  ivec2 texel = clamp(ivec2(floor(at + 0.5)), ivec2(0), ivec2(int(pageSide) - 1));
  if (page < layersLow) return texelFetch(pagesLow, ivec3(texel, int(page)), 0).rgb;
  return texelFetch(pagesHigh, ivec3(texel, int(page - layersLow)), 0).rgb;
}

void main() {
  vec3 normal = normalize(cross(dFdx(worldPosition), dFdy(worldPosition)));
  float facing = min(abs(dot(normal, normalize(eye - worldPosition))), 1.0);
  vec3 result = vec3((70.0 + 70.0 * facing) / 255.0);
  if (facePage != 65535u && mode != 1) {
    if (mode == 2) {
      result = nearest(facePage, lumel);
    } else {
      result = filtered(facePage, lumel);
    }
    if (mode == 3) {
      // Lines through the lumels, a pixel wide.
      vec2 away = abs(fract(lumel + 0.5) - 0.5) / max(fwidth(lumel), vec2(1e-6));
      float line = 1.0 - clamp(min(away.x, away.y) - 0.5, 0.0, 1.0);
      result = mix(result, vec3(0.1, 0.85, 1.0), 0.75 * line);
    }
  }
  if (faceNumber == picked) result = mix(result, vec3(1.0, 0.55, 0.1), 0.45);
  colour = vec4(result, 1.0);
}`;

  const markerVertexShader = `#version 300 es
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 lightColour;
uniform mat4 viewProjection;
uniform float pixelsAtOne;
out vec3 markerColour;
void main() {
  gl_Position = viewProjection * vec4(position, 1.0);
  gl_PointSize = clamp(pixelsAtOne / max(gl_Position.w, 1.0), 5.0, 28.0);
  float brightest = max(max(lightColour.r, lightColour.g), max(lightColour.b, 1e-6));
  markerColour = lightColour / brightest;
}`;

  const markerFragmentShader = `#version 300 es
precision mediump float;
in vec3 markerColour;
out vec4 colour;
void main() {
  float r = length(gl_PointCoord - 0.5) * 2.0;
  if (r > 1.0) discard;
  colour = vec4(r > 0.65 ? vec3(0.05) : markerColour, 1.0);
}`;

  function readMap() {
    const { info, data } = KsPage.read();
    const map = { info };
    map.pageCount = data.u32();
    map.setCount = data.u32();
    map.faceCount = data.u32();
    map.cornerCount = data.u32();
    map.lightCount = data.u32();
    map.low = Array.from(data.f32s(3));
    map.high = Array.from(data.f32s(3));
    map.eye = Array.from(data.f32s(3));
    map.forward = Array.from(data.f32s(3));
    map.faceCorners = data.u8s(map.faceCount);
    map.faceSets = data.u32s(map.faceCount);
    map.faceNumbers = data.u32s(map.faceCount);
    map.facePages = data.u16s(map.faceCount);
    map.positions = data.f32s(map.cornerCount * 3);
    map.lightmapCoords = data.f32s(map.cornerCount * 2);
    map.lights = [];
    for (let i = 0; i < map.lightCount; ++i) {
      const position = Array.from(data.f32s(3));
      const colour = Array.from(data.f32s(3));
      map.lights.push({ position, colour, kind: data.u32() });
    }
    const side = info.pageSide;
    map.texels = data.u8s(map.pageCount * side * side * 3);
    map.faceFirst = new Uint32Array(map.faceCount + 1);
    for (let f = 0; f < map.faceCount; ++f) {
      map.faceFirst[f + 1] = map.faceFirst[f] + map.faceCorners[f];
    }
    if (map.faceFirst[map.faceCount] !== map.cornerCount) throw new Error("the page's faces do not add up");
    return map;
  }

  // One texture array, or two when the pages are more than a texture array holds.
  function pageTextures(gl, map) {
    const side = map.info.pageSide;
    const layersLow = Math.max(1, Math.min(map.pageCount, gl.getParameter(gl.MAX_ARRAY_TEXTURE_LAYERS)));
    const make = (first, count) => {
      const texture = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D_ARRAY, texture);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      const layers = Math.max(count, 1);
      const texels = count > 0
        ? map.texels.subarray(first * side * side * 3, (first + count) * side * side * 3)
        : new Uint8Array(side * side * 3);
      gl.texImage3D(gl.TEXTURE_2D_ARRAY, 0, gl.RGB8, side, side, layers, 0, gl.RGB, gl.UNSIGNED_BYTE, texels);
      gl.texParameteri(gl.TEXTURE_2D_ARRAY, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D_ARRAY, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D_ARRAY, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D_ARRAY, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      return texture;
    };
    const low = make(0, Math.min(map.pageCount, layersLow));
    const high = make(layersLow, Math.max(0, map.pageCount - layersLow));
    if (map.pageCount > 2 * layersLow) throw new Error("this browser cannot hold " + map.pageCount + " pages");
    return { low, high, layersLow };
  }

  // The faces as one index buffer, in pieces of one polygon set each, with a
  // sphere around each piece: the view draws the pieces it can see, nearest first,
  // so that a software renderer shades what hides the rest only once.
  function geometry(gl, map) {
    const vao = gl.createVertexArray();
    gl.bindVertexArray(vao);
    const cornerPages = new Uint16Array(map.cornerCount);
    const cornerFaces = new Uint32Array(map.cornerCount);
    let triangles = 0;
    for (let f = 0; f < map.faceCount; ++f) {
      cornerPages.fill(map.facePages[f], map.faceFirst[f], map.faceFirst[f + 1]);
      cornerFaces.fill(f, map.faceFirst[f], map.faceFirst[f + 1]);
      triangles += map.faceCorners[f] - 2;
    }
    const indices = new Uint32Array(triangles * 3);
    const pieces = [];
    const p = map.positions;
    let n = 0;
    for (let f = 0; f < map.faceCount;) {
      const set = map.faceSets[f];
      const piece = { first: n, count: 0, low: [Infinity, Infinity, Infinity], high: [-Infinity, -Infinity, -Infinity] };
      for (; f < map.faceCount && map.faceSets[f] === set; ++f) {
        const first = map.faceFirst[f];
        for (let t = 1; t + 1 < map.faceCorners[f]; ++t) {
          indices[n++] = first;
          indices[n++] = first + t;
          indices[n++] = first + t + 1;
        }
        for (let c = first; c < map.faceFirst[f + 1]; ++c) {
          for (let k = 0; k < 3; ++k) {
            piece.low[k] = Math.min(piece.low[k], p[3 * c + k]);
            piece.high[k] = Math.max(piece.high[k], p[3 * c + k]);
          }
        }
      }
      piece.count = n - piece.first;
      piece.centre = [0, 1, 2].map((k) => (piece.low[k] + piece.high[k]) / 2);
      piece.radius = Math.hypot(...[0, 1, 2].map((k) => (piece.high[k] - piece.low[k]) / 2));
      pieces.push(piece);
    }
    KsPage.attribute(gl, 0, map.positions, 3, false);
    KsPage.attribute(gl, 1, map.lightmapCoords, 2, false);
    KsPage.attribute(gl, 2, cornerPages, 1, true);
    KsPage.attribute(gl, 3, cornerFaces, 1, true);
    const ib = gl.createBuffer();
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, ib);
    gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, indices, gl.STATIC_DRAW);
    gl.bindVertexArray(null);
    return { vao, count: indices.length, pieces };
  }

  // The pieces inside the view's frustum (its six planes taken from the matrix),
  // nearest first.
  function visiblePieces(pieces, matrix, eye) {
    const row = (r) => [matrix[r], matrix[4 + r], matrix[8 + r], matrix[12 + r]];
    const w = row(3);
    const planes = [];
    for (let r = 0; r < 3; ++r) {
      const v = row(r);
      for (const sign of [1, -1]) {
        const plane = w.map((x, k) => x + sign * v[k]);
        const length = Math.hypot(plane[0], plane[1], plane[2]);
        planes.push(plane.map((x) => x / length));
      }
    }
    const seen = [];
    for (const piece of pieces) {
      const c = piece.centre;
      if (planes.every((q) => q[0] * c[0] + q[1] * c[1] + q[2] * c[2] + q[3] >= -piece.radius)) {
        piece.distance = Math.hypot(c[0] - eye[0], c[1] - eye[1], c[2] - eye[2]) - piece.radius;
        seen.push(piece);
      }
    }
    return seen.sort((a, b) => a.distance - b.distance);
  }

  function markers(gl, map) {
    const vao = gl.createVertexArray();
    gl.bindVertexArray(vao);
    const positions = new Float32Array(map.lights.flatMap((l) => l.position));
    const colours = new Float32Array(map.lights.flatMap((l) => l.colour));
    KsPage.attribute(gl, 0, positions, 3, false);
    KsPage.attribute(gl, 1, colours, 3, false);
    gl.bindVertexArray(null);
    return { vao, count: map.lights.length };
  }

  // The nearest face whose front the ray meets, or null.
  function pickFace(map, origin, direction) {
    const p = map.positions;
    let best = null;
    let nearest = Infinity;
    for (let f = 0; f < map.faceCount; ++f) {
      const first = map.faceFirst[f];
      for (let t = 1; t + 1 < map.faceCorners[f]; ++t) {
        const a = first * 3;
        const b = (first + t) * 3;
        const c = (first + t + 1) * 3;
        const e1 = [p[b] - p[a], p[b + 1] - p[a + 1], p[b + 2] - p[a + 2]];
        const e2 = [p[c] - p[a], p[c + 1] - p[a + 1], p[c + 2] - p[a + 2]];
        const n = KsPage.cross(e1, e2);
        if (KsPage.dot(n, direction) >= 0) continue;
        const q = KsPage.cross(direction, e2);
        const det = KsPage.dot(e1, q);
        if (Math.abs(det) < 1e-12) continue;
        const s = [origin[0] - p[a], origin[1] - p[a + 1], origin[2] - p[a + 2]];
        const u = KsPage.dot(s, q) / det;
        if (u < 0 || u > 1) continue;
        const r = KsPage.cross(s, e1);
        const v = KsPage.dot(direction, r) / det;
        if (v < 0 || u + v > 1) continue;
        const distance = KsPage.dot(e2, r) / det;
        if (distance > 0 && distance < nearest) {
          nearest = distance;
          best = { face: f, distance };
        }
      }
    }
    return best;
  }

  function number(value, digits) {
    return Number.isFinite(value) ? value.toFixed(digits) : String(value);
  }

  function start() {
    const map = readMap();
    const canvas = document.getElementById("view");
    const corner = document.getElementById("corner");
    const bottom = document.getElementById("bottom");
    const gl = KsPage.context(canvas);
    const faces = KsPage.program(gl, vertexShader, fragmentShader);
    const lights = KsPage.program(gl, markerVertexShader, markerFragmentShader);
    const pages = pageTextures(gl, map);
    const mesh = geometry(gl, map);
    const lightMarkers = markers(gl, map);

    const extent = Math.hypot(map.high[0] - map.low[0], map.high[1] - map.low[1], map.high[2] - map.low[2]);
    const camera = {
      eye: map.eye.slice(),
      yaw: Math.atan2(map.forward[0], -map.forward[2]),
      pitch: Math.asin(Math.max(-1, Math.min(1, map.forward[1]))),
      near: 2,
      far: Math.max(1000, extent * 2),
      speed: 250,
    };
    let mode = 0;
    let picked = 0xffffffff;
    let dirty = true;
    const held = new Set();

    const forward = () => [
      Math.sin(camera.yaw) * Math.cos(camera.pitch),
      Math.sin(camera.pitch),
      -Math.cos(camera.yaw) * Math.cos(camera.pitch),
    ];
    const viewProjection = () => KsPage.multiply(
      KsPage.perspective(kFovY, canvas.width / canvas.height, camera.near, camera.far),
      KsPage.lookAlong(camera.eye, forward()));

    const count = (n) => n.toLocaleString("en-US");
    const showCorner = () => {
      corner.textContent =
        map.info.name + ": " + count(map.info.faces) + " face" + (map.info.faces === 1 ? "" : "s") +
        ", " + count(map.pageCount) + " lightmap page" + (map.pageCount === 1 ? "" : "s") +
        (map.info.facesLeftOut > 0 ? " (" + count(map.info.facesLeftOut) + " faces left out)" : "") +
        "\nview: " + kModes[mode] + " (L changes it)" +
        "\nW A S D or the arrows move, Shift faster; drag to look; click a face";
    };

    function draw() {
      KsPage.fitCanvas(canvas);
      gl.viewport(0, 0, canvas.width, canvas.height);
      gl.clearColor(24 / 255, 26 / 255, 32 / 255, 1);
      gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
      gl.enable(gl.DEPTH_TEST);
      gl.enable(gl.CULL_FACE);
      gl.cullFace(gl.BACK);
      const matrix = viewProjection();
      gl.useProgram(faces.program);
      gl.uniformMatrix4fv(faces.uniforms.viewProjection, false, matrix);
      gl.uniform1f(faces.uniforms.pageSide, map.info.pageSide);
      gl.uniform1i(faces.uniforms.mode, mode);
      gl.uniform3fv(faces.uniforms.eye, camera.eye);
      gl.uniform1ui(faces.uniforms.picked, picked);
      gl.uniform1ui(faces.uniforms.layersLow, pages.layersLow);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D_ARRAY, pages.low);
      gl.uniform1i(faces.uniforms.pagesLow, 0);
      gl.activeTexture(gl.TEXTURE1);
      gl.bindTexture(gl.TEXTURE_2D_ARRAY, pages.high);
      gl.uniform1i(faces.uniforms.pagesHigh, 1);
      gl.bindVertexArray(mesh.vao);
      for (const piece of visiblePieces(mesh.pieces, matrix, camera.eye)) {
        gl.drawElements(gl.TRIANGLES, piece.count, gl.UNSIGNED_INT, piece.first * 4);
      }
      if (lightMarkers.count > 0) {
        gl.useProgram(lights.program);
        gl.uniformMatrix4fv(lights.uniforms.viewProjection, false, matrix);
        gl.uniform1f(lights.uniforms.pixelsAtOne, canvas.height * 6);
        gl.bindVertexArray(lightMarkers.vao);
        gl.drawArrays(gl.POINTS, 0, lightMarkers.count);
      }
      gl.bindVertexArray(null);
    }

    function showPicked(hit, origin, direction) {
      if (hit === null) {
        picked = 0xffffffff;
        bottom.textContent = "";
        return;
      }
      const f = hit.face;
      picked = f;
      const [setName] = map.info.sets[map.faceSets[f]];
      const page = map.facePages[f];
      const side = map.info.pageSide;
      const corners = [];
      for (let c = map.faceFirst[f]; c < map.faceFirst[f + 1]; ++c) {
        corners.push("(" + number(map.lightmapCoords[2 * c] * side, 2) + ", " +
                     number(map.lightmapCoords[2 * c + 1] * side, 2) + ")");
      }
      const point = origin.map((o, i) => number(o + direction[i] * hit.distance, 1));
      bottom.textContent =
        setName + ", face " + map.faceNumbers[f] +
        "\n" + (page === kNoPage ? "no lightmap page" : "page " + page +
                ", lightmap coordinates in texels: " + corners.join(" ")) +
        "\npoint (" + point.join(", ") + ")";
    }

    // The ray through a canvas pixel (CSS pixels from its top left).
    function ray(x, y) {
      const f = forward();
      const right = KsPage.normalise(KsPage.cross(f, [0, 1, 0]));
      const up = KsPage.cross(right, f);
      const t = Math.tan(kFovY / 2);
      const aspect = canvas.clientWidth / canvas.clientHeight;
      const nx = ((2 * x) / canvas.clientWidth - 1) * t * aspect;
      const ny = (1 - (2 * y) / canvas.clientHeight) * t;
      return KsPage.normalise([0, 1, 2].map((i) => f[i] + right[i] * nx + up[i] * ny));
    }

    window.addEventListener("keydown", (event) => {
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      if (event.code === "KeyL") {
        mode = (mode + 1) % kModes.length;
        showCorner();
        dirty = true;
      } else {
        held.add(event.code);
      }
      if (event.code.startsWith("Arrow")) event.preventDefault();
    });
    window.addEventListener("keyup", (event) => held.delete(event.code));
    window.addEventListener("blur", () => held.clear());

    let drag = null;
    canvas.addEventListener("pointerdown", (event) => {
      drag = { x: event.clientX, y: event.clientY, moved: false };
      canvas.setPointerCapture(event.pointerId);
      canvas.focus();
    });
    canvas.addEventListener("pointermove", (event) => {
      if (drag === null) return;
      const dx = event.clientX - drag.x;
      const dy = event.clientY - drag.y;
      if (!drag.moved && Math.hypot(dx, dy) < kClickSlop) return;
      drag.moved = true;
      camera.yaw += dx * kLookPerPixel;
      camera.pitch = Math.max(-1.55, Math.min(1.55, camera.pitch - dy * kLookPerPixel));
      drag.x = event.clientX;
      drag.y = event.clientY;
      dirty = true;
    });
    canvas.addEventListener("pointerup", (event) => {
      if (drag !== null && !drag.moved) {
        const rect = canvas.getBoundingClientRect();
        const direction = ray(event.clientX - rect.left, event.clientY - rect.top);
        showPicked(pickFace(map, camera.eye, direction), camera.eye, direction);
        dirty = true;
      }
      drag = null;
    });
    window.addEventListener("resize", () => { dirty = true; });

    function move(seconds) {
      const f = forward();
      const right = KsPage.normalise(KsPage.cross(f, [0, 1, 0]));
      let ahead = 0;
      let aside = 0;
      if (held.has("KeyW") || held.has("ArrowUp")) ahead += 1;
      if (held.has("KeyS") || held.has("ArrowDown")) ahead -= 1;
      if (held.has("KeyD") || held.has("ArrowRight")) aside += 1;
      if (held.has("KeyA") || held.has("ArrowLeft")) aside -= 1;
      if (ahead === 0 && aside === 0) return;
      const fast = held.has("ShiftLeft") || held.has("ShiftRight") ? 4 : 1;
      const step = camera.speed * fast * Math.min(seconds, 0.1);
      for (let i = 0; i < 3; ++i) camera.eye[i] += (f[i] * ahead + right[i] * aside) * step;
      dirty = true;
    }

    let last = performance.now();
    function frame(now) {
      move(Math.max(0, now - last) / 1000);
      last = now;
      if (dirty) {
        dirty = false;
        draw();
      }
      requestAnimationFrame(frame);
    }

    // For tests and measurements: the view as it is, and a way to set it.
    window.ksPage = {
      camera: () => ({
        eye: camera.eye.slice(), forward: forward(), fovY: kFovY, near: camera.near,
        far: camera.far, width: canvas.width, height: canvas.height,
        viewProjection: Array.from(viewProjection()),
      }),
      setMode: (name) => { mode = Math.max(0, kModes.indexOf(name)); showCorner(); draw(); },
      modes: kModes.slice(),
      // Draws frames frames, turning a little each, and gives the milliseconds
      // per frame from the browser's frame clock.
      measure: (frames) => new Promise((resolve) => {
        let n = 0;
        let first = 0;
        const step = (now) => {
          if (n === 0) first = now;
          if (n === frames) {
            resolve((now - first) / frames);
            return;
          }
          camera.yaw += 0.01;
          draw();
          ++n;
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }),
    };

    showCorner();
    draw();
    gl.finish();
    KsPage.ready();
    requestAnimationFrame(frame);
  }

  try {
    start();
  } catch (error) {
    KsPage.fail(error);
  }
})();
