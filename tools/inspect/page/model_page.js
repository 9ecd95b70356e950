// The model page: a model turning on a floor grid, its frames playing at 30 a
// second, flat shaded by one directional light, inside the header's bounding box.
// Its data, as mod-info lays it out (tools/inspect/model_page.cpp):
//   u32 frames; f32 x 3 size, bounds low, bounds high
//   per frame: u32 vertices, u32 triangle corners
//   per frame: f32 x 3 per vertex position; u32 per triangle corner vertex index
(() => {
  const kFramesPerSecond = 30;
  const kTurnPerSecond = (20 * Math.PI) / 180;
  const kFovY = (40 * Math.PI) / 180;
  const kElevation = (25 * Math.PI) / 180;
  const kCell = 10;  // the header counts cells of 10 units
  const kTurnPerPixel = 0.01;

  const surfaceVertexShader = `#version 300 es
layout(location = 0) in vec3 position;
uniform mat4 viewProjection;
uniform mat4 turn;
out vec3 worldPosition;
void main() {
  vec4 world = turn * vec4(position, 1.0);
  worldPosition = world.xyz;
  gl_Position = viewProjection * world;
}`;

  const surfaceFragmentShader = `#version 300 es
precision highp float;
uniform vec3 towardLight;
in vec3 worldPosition;
out vec4 colour;
void main() {
  // One normal per face: flat shading, each side alike.
  vec3 normal = normalize(cross(dFdx(worldPosition), dFdy(worldPosition)));
  float light = 0.3 + 0.7 * abs(dot(normal, towardLight));
  colour = vec4(vec3(205.0, 200.0, 188.0) / 255.0 * light, 1.0);
}`;

  const lineVertexShader = `#version 300 es
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 lineColour;
uniform mat4 viewProjection;
uniform mat4 turn;
out vec3 shade;
void main() {
  shade = lineColour;
  gl_Position = viewProjection * turn * vec4(position, 1.0);
}`;

  const lineFragmentShader = `#version 300 es
precision mediump float;
in vec3 shade;
out vec4 colour;
void main() { colour = vec4(shade, 1.0); }`;

  function readModel() {
    const { info, data } = KsPage.read();
    const model = { info, frames: [] };
    const frameCount = data.u32();
    model.size = Array.from(data.f32s(3));
    model.low = Array.from(data.f32s(3));
    model.high = Array.from(data.f32s(3));
    const counts = [];
    for (let f = 0; f < frameCount; ++f) counts.push({ vertices: data.u32(), corners: data.u32() });
    for (const count of counts) {
      const positions = data.f32s(count.vertices * 3);
      const indices = data.u32s(count.corners);
      for (const i of indices) {
        if (i >= count.vertices) throw new Error("a triangle's corner is not a vertex");
      }
      model.frames.push({ positions, indices });
    }
    if (frameCount === 0) throw new Error("the model has no frames");
    return model;
  }

  function lines(gl, points, colours) {
    const vao = gl.createVertexArray();
    gl.bindVertexArray(vao);
    KsPage.attribute(gl, 0, new Float32Array(points), 3, false);
    KsPage.attribute(gl, 1, new Float32Array(colours), 3, false);
    gl.bindVertexArray(null);
    return { vao, count: points.length / 3 };
  }

  // The twelve edges of the header's bounding box.
  function boxLines(gl, low, high) {
    const points = [];
    const corner = (i) => [i & 1 ? high[0] : low[0], i & 2 ? high[1] : low[1], i & 4 ? high[2] : low[2]];
    for (let i = 0; i < 8; ++i) {
      for (const bit of [1, 2, 4]) {
        if (!(i & bit)) points.push(...corner(i), ...corner(i | bit));
      }
    }
    return lines(gl, points, points.map((_, k) => [0.95, 0.62, 0.22][k % 3]));
  }

  // A grid of cells on the floor under the model, out to reach on each side, with
  // no more than 60 lines each way (wider cells for a large model).
  function floorLines(gl, y, reach) {
    let cell = kCell;
    while (reach / cell > 30) cell *= 10;
    const n = Math.ceil(reach / cell);
    const points = [];
    const colours = [];
    for (let i = -n; i <= n; ++i) {
      const c = i === 0 ? [0.42, 0.46, 0.54] : [0.27, 0.30, 0.36];
      points.push(i * cell, y, -n * cell, i * cell, y, n * cell, -n * cell, y, i * cell, n * cell, y, i * cell);
      colours.push(...c, ...c, ...c, ...c);
    }
    return { ...lines(gl, points, colours), cell };
  }

  function start() {
    const model = readModel();
    const canvas = document.getElementById("view");
    const corner = document.getElementById("corner");
    const bottom = document.getElementById("bottom");
    const gl = KsPage.context(canvas);
    const surface = KsPage.program(gl, surfaceVertexShader, surfaceFragmentShader);
    const line = KsPage.program(gl, lineVertexShader, lineFragmentShader);

    const frames = model.frames.map((frame) => {
      const vao = gl.createVertexArray();
      gl.bindVertexArray(vao);
      KsPage.attribute(gl, 0, frame.positions, 3, false);
      const ib = gl.createBuffer();
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, ib);
      gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, frame.indices, gl.STATIC_DRAW);
      gl.bindVertexArray(null);
      return { vao, count: frame.indices.length };
    });

    // The view takes in the box and every frame's vertices, turned any way.
    const centre = [0, 1, 2].map((i) => (model.low[i] + model.high[i]) / 2);
    let radius = Math.hypot(...[0, 1, 2].map((i) => (model.high[i] - model.low[i]) / 2));
    let floor = model.low[1];
    for (const frame of model.frames) {
      const p = frame.positions;
      for (let v = 0; v < p.length; v += 3) {
        radius = Math.max(radius, Math.hypot(p[v] - centre[0], p[v + 1] - centre[1], p[v + 2] - centre[2]));
        floor = Math.min(floor, p[v + 1]);
      }
    }
    if (!(radius > 0) || !Number.isFinite(radius)) radius = 1;
    if (!Number.isFinite(floor)) floor = 0;
    const box = boxLines(gl, model.low, model.high);
    const grid = floorLines(gl, floor, radius * 1.5);
    const towardLight = KsPage.normalise([0.45, 0.8, 0.4]);

    const state = { frame: 0, turn: 0, playing: true, clock: 0 };

    function viewProjection() {
      const aspect = canvas.width / canvas.height;
      const halfFov = Math.min(kFovY / 2, Math.atan(Math.tan(kFovY / 2) * aspect));
      const distance = (radius / Math.sin(halfFov)) * 1.25;
      const eye = [
        centre[0],
        centre[1] + distance * Math.sin(kElevation),
        centre[2] + distance * Math.cos(kElevation),
      ];
      const forward = [0, 1, 2].map((i) => centre[i] - eye[i]);
      return KsPage.multiply(
        KsPage.perspective(kFovY, aspect, distance / 100, distance + radius * 4),
        KsPage.lookAlong(eye, forward));
    }

    // The model turns about the vertical line through the box's centre.
    function turnMatrix() {
      const r = KsPage.rotationY(state.turn);
      r[12] = centre[0] - (r[0] * centre[0] + r[8] * centre[2]);
      r[14] = centre[2] - (r[2] * centre[0] + r[10] * centre[2]);
      return r;
    }

    function draw() {
      KsPage.fitCanvas(canvas);
      gl.viewport(0, 0, canvas.width, canvas.height);
      gl.clearColor(40 / 255, 44 / 255, 52 / 255, 1);
      gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
      gl.enable(gl.DEPTH_TEST);
      const matrix = viewProjection();
      const turn = turnMatrix();
      const still = new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]);
      gl.useProgram(line.program);
      gl.uniformMatrix4fv(line.uniforms.viewProjection, false, matrix);
      gl.uniformMatrix4fv(line.uniforms.turn, false, still);
      gl.bindVertexArray(grid.vao);
      gl.drawArrays(gl.LINES, 0, grid.count);
      gl.uniformMatrix4fv(line.uniforms.turn, false, turn);
      gl.bindVertexArray(box.vao);
      gl.drawArrays(gl.LINES, 0, box.count);
      gl.useProgram(surface.program);
      gl.uniformMatrix4fv(surface.uniforms.viewProjection, false, matrix);
      gl.uniformMatrix4fv(surface.uniforms.turn, false, turn);
      gl.uniform3fv(surface.uniforms.towardLight, towardLight);
      const frame = frames[state.frame];
      gl.bindVertexArray(frame.vao);
      gl.drawElements(gl.TRIANGLES, frame.count, gl.UNSIGNED_INT, 0);
      gl.bindVertexArray(null);
    }

    // --- What the page shows beside the view --------------------------------------
    const info = model.info;
    const size = model.size.map((s) => +s.toPrecision(6)).join(" x ");
    corner.textContent =
      info.name + ": kind " + info.kind + " (" + info.folder + "), " + model.frames.length + " frame" +
      (model.frames.length === 1 ? "" : "s") +
      "\nsize " + size + " cm, " + info.cells.join(" x ") + " cells of " + kCell +
      "\nbox: (" + model.low.map((v) => +v.toPrecision(5)).join(", ") + ") to (" +
      model.high.map((v) => +v.toPrecision(5)).join(", ") + ")" +
      (info.coverWithBoundingBox ? ", covers the model at collision detection" : "") +
      "\ngrid: cells of " + grid.cell + "; drag to turn the model";

    const button = document.createElement("button");
    const slider = document.createElement("input");
    const label = document.createElement("span");
    slider.type = "range";
    slider.min = "0";
    slider.max = String(model.frames.length - 1);
    slider.step = "1";
    slider.disabled = model.frames.length === 1;
    bottom.append(button, " ", slider, " ", label);
    const showControls = () => {
      button.textContent = state.playing ? "Pause" : "Play";
      slider.value = String(state.frame);
      label.textContent = "frame " + state.frame + " of " + (model.frames.length - 1);
    };
    button.addEventListener("click", () => {
      state.playing = !state.playing;
      showControls();
    });
    slider.addEventListener("input", () => {
      state.playing = false;
      state.frame = Number(slider.value);
      state.clock = state.frame / kFramesPerSecond;
      showControls();
      draw();
    });
    window.addEventListener("keydown", (event) => {
      if (event.code === "Space" && event.target !== button) {
        state.playing = !state.playing;
        showControls();
        event.preventDefault();
      }
    });

    let drag = null;
    canvas.addEventListener("pointerdown", (event) => {
      drag = event.clientX;
      canvas.setPointerCapture(event.pointerId);
    });
    canvas.addEventListener("pointermove", (event) => {
      if (drag === null) return;
      state.turn += (event.clientX - drag) * kTurnPerPixel;
      drag = event.clientX;
      draw();
    });
    canvas.addEventListener("pointerup", () => { drag = null; });
    window.addEventListener("resize", draw);

    let last = performance.now();
    function tick(now) {
      // The frame's time can lie before the last call's clock: never backwards.
      const seconds = Math.max(0, Math.min((now - last) / 1000, 0.1));
      last = now;
      if (state.playing) {
        state.clock += seconds;
        state.turn += seconds * kTurnPerSecond;
        const frame = Math.floor(state.clock * kFramesPerSecond) % model.frames.length;
        if (frame !== state.frame) {
          state.frame = frame;
          showControls();
        }
        draw();
      }
      requestAnimationFrame(tick);
    }

    // For tests: hold a frame at a turn, and the matrices that place the model.
    window.ksPage = {
      pose: (frame, turn) => {
        state.playing = false;
        state.frame = Math.max(0, Math.min(model.frames.length - 1, frame));
        state.turn = turn;
        showControls();
        draw();
        gl.finish();
      },
      camera: () => ({
        width: canvas.width, height: canvas.height,
        viewProjection: Array.from(viewProjection()), turn: Array.from(turnMatrix()),
      }),
    };

    showControls();
    draw();
    gl.finish();
    KsPage.ready();
    requestAnimationFrame(tick);
  }

  try {
    start();
  } catch (error) {
    KsPage.fail(error);
  }
})();
