// The library's own work in the page's WebAssembly, in Chromium, side by
// side with the same calls built natively (web/timing/library_timing.cpp):
// reading and listing a full database, converting a full image. The native
// calls run twice: on files in the temporary directory, where the native
// benchmarks keep theirs, and on a memory file system (/dev/shm), which is
// what the module's files are. Prints the times and ratios, and exits 1
// when WebAssembly takes more than twice the native time in the temporary
// directory. Like bench/run.sh it is a measurement, not a test: on a busy
// machine the ratios move by a tenth or more between runs.
//
// node test/timing.mjs [ROUNDS]
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { dirname, join } from "node:path";
import { launchBrowser } from "./browser.mjs";
import { nativeBuild, pagePath, temporaryDirectory } from "./fixtures.mjs";

const rounds = Number(process.argv[2] ?? 50);
const goal = 2;

function nativeTimesIn(directory) {
  const native = spawnSync(join(nativeBuild, "web/library_timing"), [directory, String(rounds)]);
  rmSync(directory, { recursive: true, force: true });
  if (native.status !== 0) {
    console.error(`library_timing failed: ${native.stderr}`);
    process.exit(1);
  }
  return JSON.parse(native.stdout);
}
const nativeTimes = nativeTimesIn(temporaryDirectory("timing"));
const memoryTimes = existsSync("/dev/shm") ? nativeTimesIn(mkdtempSync("/dev/shm/qvweb-timing-")) : null;

const chromium = await launchBrowser();
const page = await chromium.browser.newPage();
await page.goto("about:blank");
await page.addScriptTag({ content: readFileSync(join(dirname(pagePath), "qvweb_timing.js"), "utf8") });
const webJson = await page.evaluate(async (n) => {
  const timing = await createQvTiming();
  return timing.UTF8ToString(timing._qvweb_time_library(n));
}, rounds);
await chromium.close();
if (!webJson) {
  console.error("the WebAssembly timing failed");
  process.exit(1);
}
const webTimes = JSON.parse(webJson);

let missed = false;
const column = (value, width) => value.padStart(width);
console.log(`median of ${rounds} rounds, ms      native   wasm  ratio (goal ${goal})` +
  (memoryTimes ? "   native in /dev/shm  ratio" : ""));
for (const [key, label] of [["readAndListMs", "read and list a full database"],
  ["convertMs", "convert a full image"]]) {
  const ratio = webTimes[key] / nativeTimes[key];
  if (ratio > goal) missed = true;
  let line = `${label.padEnd(30)} ${column(nativeTimes[key].toFixed(3), 7)} ${column(webTimes[key].toFixed(3), 6)} ${column(ratio.toFixed(2), 6)}`;
  if (memoryTimes) {
    line += ` ${column(memoryTimes[key].toFixed(3), 20)} ${column((webTimes[key] / memoryTimes[key]).toFixed(2), 6)}`;
  }
  console.log(line);
}
process.exit(missed ? 1 : 0);
