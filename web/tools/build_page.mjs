// Makes the page one file that works opened from a disk or a share: the
// style sheet and the scripts that index.html names are put inline, and the
// page's Content-Security-Policy allows exactly those inline blocks (by
// their SHA-256 hashes), the compiling of the embedded WebAssembly, and no
// request to anywhere. The only thing that may be fetched is a data: URL:
// the module's loader reads its embedded WebAssembly that way.
//
// node build_page.mjs TEMPLATE SOURCE_DIR MODULE_JS OUTPUT
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [template, sourceDir, moduleJs, output] = process.argv.slice(2);
if (!output) {
  console.error("usage: node build_page.mjs TEMPLATE SOURCE_DIR MODULE_JS OUTPUT");
  process.exit(2);
}

const hashOf = (text) =>
  `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`;

// An inlined text must not end its own element early.
function inlinable(text, element, file) {
  if (text.toLowerCase().includes(`</${element}`)) {
    console.error(`build_page: ${file} contains </${element}`);
    process.exit(1);
  }
  return text;
}

const scriptHashes = [];
const styleHashes = [];
const fileOf = (name) => (name === "qvweb.js" ? moduleJs : join(sourceDir, name));

let page = readFileSync(template, "utf8");
page = page.replace(/<link rel="stylesheet" href="([^"]+)">/g, (_, name) => {
  const text = inlinable(readFileSync(fileOf(name), "utf8"), "style", name);
  styleHashes.push(hashOf(text));
  return `<style>${text}</style>`;
});
page = page.replace(/<script src="([^"]+)"><\/script>/g, (_, name) => {
  const text = inlinable(readFileSync(fileOf(name), "utf8"), "script", name);
  scriptHashes.push(hashOf(text));
  return `<script>${text}</script>`;
});

const policy = [
  "default-src 'none'",
  `script-src ${scriptHashes.join(" ")} 'wasm-unsafe-eval'`,
  `style-src ${styleHashes.join(" ")}`,
  "img-src 'none'",
  "connect-src data:",
  "base-uri 'none'",
  "form-action 'none'",
].join("; ");
const marker = "<!-- security policy -->";
if (!page.includes(marker)) {
  console.error("build_page: the template lacks the security policy marker");
  process.exit(1);
}
page = page.replace(marker,
  `<meta http-equiv="Content-Security-Policy" content="${policy}">`);
writeFileSync(output, page);
