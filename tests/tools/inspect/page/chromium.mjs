// Headless Chromium driven over the DevTools protocol on a pipe (file descriptors
// 3 and 4 of the browser): no network port, no package beyond Node itself.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

// The Chromium on PATH (Debian's package installs "chromium").
export function findChromium() {
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  return null;
}

export class Browser {
  // Starts the browser with a fresh profile; size is the page's viewport.
  static async start(executable) {
    const profile = mkdtempSync(join(tmpdir(), "ks-chromium-"));
    const flags = [
      "--headless", "--disable-gpu", "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
      "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--disable-extensions",
      "--disable-default-apps", "--mute-audio", "--hide-scrollbars",
      `--user-data-dir=${profile}`, "--remote-debugging-pipe",
    ];
    // The sandbox needs a user that is not root.
    if (process.getuid?.() === 0) flags.push("--no-sandbox");
    const child = spawn(executable, [...flags, "about:blank"], {
      stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"],
    });
    const browser = new Browser(child, profile);
    child.stderr.on("data", (chunk) => { browser.stderr += chunk; });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.stderr = "";
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    let pending = Buffer.alloc(0);
    child.stdio[4].on("data", (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      let end;
      while ((end = pending.indexOf(0)) >= 0) {
        const message = JSON.parse(pending.subarray(0, end).toString("utf8"));
        pending = pending.subarray(end + 1);
        this.receive(message);
      }
    });
    this.exited = new Promise((resolve) => child.on("exit", resolve));
  }

  receive(message) {
    if (message.id !== undefined) {
      const waiter = this.waiting.get(message.id);
      this.waiting.delete(message.id);
      if (message.error) {
        waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
      } else {
        waiter.resolve(message.result);
      }
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.child.stdio[3].write(JSON.stringify(message) + "\0");
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject, method }));
  }

  on(listener) {
    this.listeners.push(listener);
  }

  // A new tab of width x height CSS pixels at one device pixel each, with every
  // console error, page exception and request outside the file collected.
  async newPage(width, height) {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, sessionId);
    this.on((message) => { if (message.sessionId === sessionId) page.event(message); });
    for (const domain of ["Page", "Runtime", "Log", "Network"]) await page.send(`${domain}.enable`);
    await page.send("Emulation.setDeviceMetricsOverride", {
      width, height, deviceScaleFactor: 1, mobile: false,
    });
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send("Browser.close"), new Promise((r) => setTimeout(r, 3000))]);
    } catch {
      // already gone
    }
    await Promise.race([this.exited, new Promise((r) => setTimeout(r, 5000))]);
    if (this.child.exitCode === null) this.child.kill("SIGKILL");
    rmSync(this.profile, { recursive: true, force: true });
  }
}

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.errors = [];
    this.requests = [];
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  event({ method, params }) {
    if (method === "Runtime.consoleAPICalled" && (params.type === "error" || params.type === "assert")) {
      this.errors.push("console: " + params.args.map((a) => a.value ?? a.description).join(" "));
    } else if (method === "Runtime.exceptionThrown") {
      const details = params.exceptionDetails;
      this.errors.push("exception: " + (details.exception?.description ?? details.text));
    } else if (method === "Log.entryAdded" && params.entry.level === "error") {
      this.errors.push("log: " + params.entry.text);
    } else if (method === "Network.requestWillBeSent") {
      this.requests.push(params.request.url);
    }
  }

  // The value of a JavaScript expression, promises awaited.
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send("Runtime.evaluate", {
      expression, returnByValue: true, awaitPromise: true,
    });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }

  // Opens url and waits until the page says it is ready or that it failed.
  async open(url, timeoutMs) {
    const started = Date.now();
    await this.send("Page.navigate", { url });
    for (;;) {
      const state = await this.evaluate(
        "document.body ? { ready: window.ksPageReady === true, failed: document.body.dataset.failed ?? null } : {}");
      if (state.failed) throw new Error(`the page failed: ${state.failed}`);
      if (state.ready) return Date.now() - started;
      if (Date.now() - started > timeoutMs) throw new Error(`the page was not ready after ${timeoutMs} ms`);
      await new Promise((r) => setTimeout(r, 20));
    }
  }

  async screenshot() {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    return Buffer.from(data, "base64");
  }
}
