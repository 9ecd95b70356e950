// What the map page and the model page share: their data read from the page,
// 4 x 4 matrices (column-major, as WebGL takes them), shader programs, and the
// flags a test waits for.
const KsPage = (() => {
  // The page's binary data: base64 text in the "page-data" block.
  function decodeBase64(text) {
    if (typeof Uint8Array.fromBase64 === "function") return Uint8Array.fromBase64(text);
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // Reads the data in order: every array starts on a multiple of 4 bytes, as the
  // program that wrote the page laid them out (little-endian).
  class DataReader {
    constructor(bytes) {
      this.buffer = bytes.buffer;
      this.base = bytes.byteOffset;
      this.view = new DataView(this.buffer, this.base, bytes.byteLength);
      this.at = 0;
    }
    u32() {
      const value = this.view.getUint32(this.at, true);
      this.at += 4;
      return value;
    }
    f32() {
      const value = this.view.getFloat32(this.at, true);
      this.at += 4;
      return value;
    }
    array(Type, count) {
      const start = this.at;
      const size = count * Type.BYTES_PER_ELEMENT;
      if (start + size > this.view.byteLength) throw new Error("the page's data is cut short");
      this.at += Math.ceil(size / 4) * 4;
      return new Type(this.buffer, this.base + start, count);
    }
    f32s(count) { return this.array(Float32Array, count); }
    u32s(count) { return this.array(Uint32Array, count); }
    u16s(count) { return this.array(Uint16Array, count); }
    u8s(count) { return this.array(Uint8Array, count); }
  }

  function read() {
    const info = JSON.parse(document.getElementById("page-info").textContent);
    const data = new DataReader(decodeBase64(document.getElementById("page-data").textContent));
    return { info, data };
  }

  // --- 4 x 4 matrices, column-major --------------------------------------------
  function multiply(a, b) {
    const m = new Float32Array(16);
    for (let c = 0; c < 4; ++c) {
      for (let r = 0; r < 4; ++r) {
        let sum = 0;
        for (let k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
        m[c * 4 + r] = sum;
      }
    }
    return m;
  }

  function perspective(fovY, aspect, near, far) {
    const f = 1 / Math.tan(fovY / 2);
    const m = new Float32Array(16);
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (far + near) / (near - far);
    m[11] = -1;
    m[14] = (2 * far * near) / (near - far);
    return m;
  }

  function normalise(v) {
    const length = Math.hypot(v[0], v[1], v[2]);
    return length > 0 ? [v[0] / length, v[1] / length, v[2] / length] : [0, 0, 0];
  }
  function cross(a, b) {
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
  }
  function dot(a, b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  }

  // A view from eye looking along forward, with +y up.
  function lookAlong(eye, forward) {
    const f = normalise(forward);
    let s = normalise(cross(f, [0, 1, 0]));
    if (dot(s, s) === 0) s = [1, 0, 0];
    const u = cross(s, f);
    return new Float32Array([
      s[0], u[0], -f[0], 0,
      s[1], u[1], -f[1], 0,
      s[2], u[2], -f[2], 0,
      -dot(s, eye), -dot(u, eye), dot(f, eye), 1,
    ]);
  }

  function rotationY(angle) {
    const c = Math.cos(angle);
    const s = Math.sin(angle);
    return new Float32Array([c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1]);
  }

  // --- WebGL 2 -----------------------------------------------------------------
  function context(canvas) {
    const gl = canvas.getContext("webgl2", { antialias: false, preserveDrawingBuffer: true });
    if (!gl) throw new Error("this browser has no WebGL 2");
    return gl;
  }

  function shader(gl, type, source) {
    const s = gl.createShader(type);
    gl.shaderSource(s, source);
    gl.compileShader(s);
    if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) {
      throw new Error("shader: " + gl.getShaderInfoLog(s));
    }
    return s;
  }

  // A program with its uniforms' locations by name.
  function program(gl, vertexSource, fragmentSource) {
    const p = gl.createProgram();
    gl.attachShader(p, shader(gl, gl.VERTEX_SHADER, vertexSource));
    gl.attachShader(p, shader(gl, gl.FRAGMENT_SHADER, fragmentSource));
    gl.linkProgram(p);
    if (!gl.getProgramParameter(p, gl.LINK_STATUS)) {
      throw new Error("program: " + gl.getProgramInfoLog(p));
    }
    const uniforms = {};
    const count = gl.getProgramParameter(p, gl.ACTIVE_UNIFORMS);
    for (let i = 0; i < count; ++i) {
      const name = gl.getActiveUniform(p, i).name.replace(/\[0\]$/, "");
      uniforms[name] = gl.getUniformLocation(p, name);
    }
    return { program: p, uniforms };
  }

  // A buffer of the array bound to attribute location at, size numbers a vertex.
  function attribute(gl, at, array, size, integer) {
    const b = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, b);
    gl.bufferData(gl.ARRAY_BUFFER, array, gl.STATIC_DRAW);
    gl.enableVertexAttribArray(at);
    const type = array instanceof Float32Array ? gl.FLOAT
      : array instanceof Uint16Array ? gl.UNSIGNED_SHORT : gl.UNSIGNED_INT;
    if (integer) {
      gl.vertexAttribIPointer(at, size, type, 0, 0);
    } else {
      gl.vertexAttribPointer(at, size, type, false, 0, 0);
    }
    return b;
  }

  // Keeps the canvas's drawing buffer at its shown size in device pixels; true
  // when it changed.
  function fitCanvas(canvas) {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width === width && canvas.height === height) return false;
    canvas.width = width;
    canvas.height = height;
    return true;
  }

  // --- The page's state for whoever looks: a person or a test --------------------
  function ready() {
    window.ksPageReady = true;
    document.body.dataset.ready = "1";
  }

  function fail(error) {
    const corner = document.getElementById("corner");
    corner.textContent = "This page cannot be shown: " + error.message;
    corner.classList.add("failure");
    document.body.dataset.failed = error.message;
    console.error(error);
  }

  return {
    read, multiply, perspective, lookAlong, rotationY, normalise, cross, dot,
    context, program, attribute, fitCanvas, ready, fail,
  };
})();
