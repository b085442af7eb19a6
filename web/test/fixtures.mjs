// What the browser tests compare the page with: the Linux programs run on
// the same files, with the same command lines, in a directory of their own.
import { spawnSync } from "node:child_process";
import {
  copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const sourceDir = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const nativeBuild = resolve(process.env.QV_NATIVE_BUILD ?? join(sourceDir, "build/default"));
export const pagePath = resolve(process.env.QV_WEB_PAGE ?? join(sourceDir, "build/web/web/qv420-tools.html"));
export const artifactDir = resolve(process.env.QV_WEB_ARTIFACTS ?? join(sourceDir, "build/web-artifacts"));

const programs = {
  upconv: join(nativeBuild, "upconv/upconv"),
  dblist: join(nativeBuild, "dblist/dblist"),
};

export function temporaryDirectory(label) {
  return mkdtempSync(join(tmpdir(), `qvweb-${label}-`));
}

// The test inputs: the bundled sample and the files that the native helper
// makes with the library's writer.
export function makeInputs() {
  const directory = temporaryDirectory("inputs");
  const made = spawnSync(join(nativeBuild, "web/make_web_test_inputs"), [directory]);
  if (made.status !== 0) {
    throw new Error(`make_web_test_inputs failed (build the default preset first): ${made.stderr}`);
  }
  copyFileSync(join(sourceDir, "samples/SAMPLE.410"), join(directory, "SAMPLE.410"));
  return directory;
}

export function filesIn(directory, except = []) {
  const files = {};
  for (const name of readdirSync(directory).sort()) {
    const path = join(directory, name);
    if (!except.includes(name) && statSync(path).isFile()) files[name] = readFileSync(path);
  }
  return files;
}

const wholeSecond = () => Math.floor(Date.now() / 1000);

// Runs the commands in order in a fresh directory holding the input, and
// stops after one that fails, as the page does. upconv stamps the database
// with the current second: the runs are repeated until they fall within one
// second, which the page is then given as its clock.
export function runNative(inputPath, commands) {
  for (let attempt = 0; attempt < 5; ++attempt) {
    const directory = temporaryDirectory("native");
    copyFileSync(inputPath, join(directory, basename(inputPath)));
    const second = wholeSecond();
    const runs = [];
    for (const [program, ...args] of commands) {
      const run = spawnSync(programs[program], args, { cwd: directory });
      if (run.error) throw run.error;
      runs.push({ command: [program, ...args].join(" "), messages: run.stderr.toString("latin1"), status: run.status });
      if (run.status !== 0) break;
    }
    const outputs = filesIn(directory, [basename(inputPath)]);
    rmSync(directory, { recursive: true, force: true });
    if (wholeSecond() === second) return { runs, outputs, second };
  }
  throw new Error("the native runs never fitted into one second");
}
