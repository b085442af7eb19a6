// The page against the Linux programs: for each file the same runs, the same
// messages and exit statuses, the same downloads byte for byte, the listing
// on screen as the .TXT holds it and the check report as qvdb check writes
// it.
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { launchBrowser } from "./browser.mjs";
import { makeInputs, runNative, temporaryDirectory } from "./fixtures.mjs";
import {
  chooseFile, downloadAll, openPage, shownCheckReport, shownListing, shownRuns,
} from "./page_driver.mjs";

// database: the file qvdb checks and exports after the other runs; stored:
// the name the input is kept under, when not its own.
const cases = [
  { file: "SAMPLE.410", databaseName: "sample", database: "SAMPLE.QV2",
    commands: [["upconv", "SAMPLE.410", "sample"], ["dblist", "SAMPLE.QV2"]] },
  // An empty name field: the image's file name gives the database name.
  { file: "FULL.410", database: "FULL.QV2",
    commands: [["upconv", "FULL.410", "FULL"], ["dblist", "FULL.QV2"]] },
  { file: "SHORT.410", commands: [["upconv", "SHORT.410", "SHORT"]] },
  { file: "FULL.410", databaseName: "9site", commands: [["upconv", "FULL.410", "9site"]] },
  { file: "SMALL.QV2", database: "SMALL.QV2", commands: [["dblist", "SMALL.QV2"]] },
  { file: "OLDSMALL.QV2", database: "OLDSMALL.QV2", commands: [["dblist", "OLDSMALL.QV2"]] },
  { file: "FULL.QV2", database: "FULL.QV2", commands: [["dblist", "FULL.QV2"]] },
  { file: "DAMAGED.QV2", database: "DAMAGED.QV2", commands: [["dblist", "DAMAGED.QV2"]] },
  { file: "CUT.QV2", database: "CUT.QV2", commands: [["dblist", "CUT.QV2"]] },
  { file: "EMPTY.QV2", database: "EMPTY.QV2", commands: [["dblist", "EMPTY.QV2"]] },
  // A name that begins with a dash is a file to every program.
  { file: "-x.QV2", database: "-X.QV2", commands: [["dblist", "-x.QV2"]] },
  { file: "--version.QV2", stored: "--VERSIO.QV2", database: "--VERSIO.QV2",
    commands: [["dblist", "--version.QV2"]] },
  // An image named like the listing that its database gets.
  { file: "SITE.TXT", database: "SITE.QV2",
    commands: [["upconv", "SITE.TXT", "SITE"], ["dblist", "SITE.QV2"]] },
  { file: "site.txt", database: "SITE.QV2",
    commands: [["upconv", "site.txt", "site"], ["dblist", "SITE.QV2"]] },
];

let inputs;
let chromium;
let session;

before(async () => {
  inputs = makeInputs();
  chromium = await launchBrowser();
  session = await openPage(chromium.browser);
});

after(async () => {
  await chromium?.close();
  if (inputs) rmSync(inputs, { recursive: true, force: true });
});

for (const c of cases) {
  const label = `${c.commands.map((command) => command.join(" ")).join(", then ")}`;
  test(label, async () => {
    const { page } = session;
    const expected = runNative(join(inputs, c.file), c.commands, c.database, c.stored);
    await chooseFile(page, join(inputs, c.file),
      { databaseName: c.databaseName ?? "", second: expected.second });

    assert.deepEqual(await shownRuns(page), expected.runs);

    const downloads = temporaryDirectory("downloads");
    try {
      const files = await downloadAll(page, downloads);
      assert.deepEqual(Object.keys(files), Object.keys(expected.outputs));
      for (const [name, bytes] of Object.entries(expected.outputs)) {
        assert.ok(files[name].equals(bytes), `${name} differs from the program's`);
      }
    } finally {
      rmSync(downloads, { recursive: true, force: true });
    }

    const listingName = Object.keys(expected.outputs).find((name) => name.endsWith(".TXT"));
    assert.equal(await shownListing(page),
      listingName ? expected.outputs[listingName].toString("latin1").replace(/\r\n/g, "\n") : null);

    assert.equal(await shownCheckReport(page), expected.checkReport || null);

    // A failed run's reason stands out, word for word the program's last line.
    const failed = expected.runs.find((run) => !run.command.startsWith("qvdb") && run.status !== 0);
    const alert = await page.$eval("#failure", (box) => (box.hidden ? null : box.textContent));
    assert.equal(alert, failed ? failed.messages.trimEnd().split("\n").pop() : null);
  });
}

test("the page made no request but for itself and its embedded module", () => {
  const foreign = session.requests.filter((url) =>
    !url.startsWith("file://") && !url.startsWith("data:application/octet-stream;base64,")
    && !url.startsWith("blob:"));
  assert.deepEqual(foreign, []);
  assert.deepEqual(session.problems, []);
});
