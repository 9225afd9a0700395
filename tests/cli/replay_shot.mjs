// Opens an address in headless Chromium and saves screenshots of it as it
// loads, over the DevTools protocol (node --experimental-websocket).
//
//   node --experimental-websocket replay_shot.mjs CHROMIUM URL OUT.png SECONDS
//
// A screenshot every two seconds goes to OUT.png (the last one stays), so
// that a caller may stop waiting once it shows what it looks for; the file
// OUT.png.done appears when SECONDS have passed. For a look at what went
// wrong: QZ_SHOT_LOG=1 prints the pages' console and log lines on standard
// error, QZ_SHOT_EVAL=EXPRESSION its value in each frame at the end.
// SIGTERM ends it early, and Chromium and its profile with it.
import { spawn } from "node:child_process";
import { mkdtempSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const [chromium, url, out, seconds] = process.argv.slice(2);
const profile = mkdtempSync(join(tmpdir(), "qz-chromium-"));
const browser = spawn(chromium, [
  "--headless=new", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--no-first-run",
  "--disable-crash-reporter", "--disable-breakpad",
  "--window-size=900,700", "--autoplay-policy=no-user-gesture-required", `--user-data-dir=${profile}`, "--remote-debugging-port=0", "about:blank",
], { stdio: ["ignore", "ignore", "pipe"] });
const ended = new Promise((r) => browser.on("exit", r));
async function finish(status) {
  browser.kill();
  await ended;
  // The browser's helpers may still be closing files in the profile.
  rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  process.exit(status);
}
process.on("SIGTERM", () => finish(0));

const wsAddress = await new Promise((resolve, reject) => {
  let text = "";
  browser.stderr.on("data", (d) => {
    text += d;
    const m = text.match(/DevTools listening on (ws:\/\/\S+)/);
    if (m) resolve(m[1]);
  });
  browser.on("exit", () => reject(new Error("chromium ended: " + text.slice(-500))));
});
const port = new URL(wsAddress).port;
const pages = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
const page = pages.find((p) => p.type === "page");
const ws = new WebSocket(page.webSocketDebuggerUrl);
await new Promise((resolve) => ws.addEventListener("open", resolve));
let next = 1;
const waiting = new Map();
const contexts = [];
ws.addEventListener("message", (e) => {
  const m = JSON.parse(e.data);
  if (m.method === "Runtime.executionContextCreated") contexts.push(m.params.context);
  if (process.env.QZ_SHOT_LOG && (m.method === "Runtime.consoleAPICalled" || m.method === "Runtime.exceptionThrown" || m.method === "Log.entryAdded"))
    console.error(m.method, JSON.stringify(m.params).slice(0, 400));
  if (m.id && waiting.has(m.id)) {
    waiting.get(m.id)(m);
    waiting.delete(m.id);
  }
});
const call = (method, params = {}) =>
  new Promise((resolve) => {
    const id = next++;
    waiting.set(id, resolve);
    ws.send(JSON.stringify({ id, method, params }));
  });

await call("Page.enable");
await call("Runtime.enable");
await call("Log.enable");
await call("Page.navigate", { url });
const end = Date.now() + Number(seconds) * 1000;
while (Date.now() < end) {
  await new Promise((r) => setTimeout(r, 2000));
  const shot = await call("Page.captureScreenshot", { format: "png" });
  if (shot.result) {
    writeFileSync(out + ".part", Buffer.from(shot.result.data, "base64"));
    renameSync(out + ".part", out);
  }
}
if (process.env.QZ_SHOT_EVAL)
  for (const c of contexts) {
    const r = await call("Runtime.evaluate", { expression: process.env.QZ_SHOT_EVAL, contextId: c.id });
    console.error("context", c.origin, c.name, JSON.stringify(r.result?.result?.value ?? r.result?.exceptionDetails?.text ?? r.error).slice(0, 1500));
  }
writeFileSync(out + ".done", "");
ws.close();
await finish(0);
