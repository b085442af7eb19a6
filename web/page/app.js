// The page: hands a chosen file to the WebAssembly module, which runs upconv
// and dblist on it as they run at a prompt, and shows what they said and
// wrote. Nothing here interprets a database: every byte and every message
// comes from the programs' own code in the module. File contents and
// messages reach the page only as text (textContent), never as markup.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const status = $("status");
  const fileInput = $("file-input");
  const nameInput = $("database-name");
  const sampleButton = $("open-sample");

  const listingView = QvLineView.create($("listing"));
  const checkView = QvLineView.create($("check-report"));
  let qv = null;            // the module, once it has started
  let lastFile = null;      // { name, bytes }: converted again on a new name

  // The listing and the other texts are plain ASCII; a byte above 127 shows
  // as its Latin-1 character rather than being dropped.
  const textOf = (bytes) => new TextDecoder("iso-8859-1").decode(bytes);

  // Why something stopped, in words. A JavaScript error has its message; a
  // value thrown from the module's code (a WebAssembly exception, a number)
  // has none, and "undefined" would tell a user nothing.
  const reasonOf = (error) =>
    error instanceof Error && error.message ? error.message : "an internal error in the converter";

  function element(tag, text, className) {
    const node = document.createElement(tag);
    if (text !== undefined) node.textContent = text;
    if (className) node.className = className;
    return node;
  }

  // Starts a session in the module: upconv and dblist on the file.
  function startSession(name, bytes, databaseName) {
    const address = qv._malloc(Math.max(bytes.length, 1));
    qv.HEAPU8.set(bytes, address);
    const kind = qv.ccall("qvweb_open", "number",
      ["string", "number", "number", "string"],
      [name, address, bytes.length, databaseName]);
    qv._free(address);
    return kind === 0 ? "image" : "database";
  }

  // The session so far, copied out of the module's memory.
  function sessionResult(kind) {
    const runs = [];
    for (let i = 0; i < qv._qvweb_run_count(); ++i) {
      runs.push({
        program: qv.UTF8ToString(qv._qvweb_run_program(i)),
        command: qv.UTF8ToString(qv._qvweb_run_command(i)),
        messages: qv.UTF8ToString(qv._qvweb_run_messages(i)),
        status: qv._qvweb_run_status(i) & 0xff,  // as the system reports it
        output: qv.UTF8ToString(qv._qvweb_run_output(i)),
      });
    }
    const outputs = [];
    for (let i = 0; i < qv._qvweb_output_count(); ++i) {
      const data = qv._qvweb_output_data(i);
      outputs.push({
        name: qv.UTF8ToString(qv._qvweb_output_name(i)),
        bytes: qv.HEAPU8.slice(data, data + qv._qvweb_output_size(i)),
      });
    }
    return { kind, runs, outputs };
  }

  function transcriptOf(run) {
    const pre = element("pre", undefined, "transcript");
    pre.append(element("span", `> ${run.command}\n`, "command"));
    pre.append(run.messages);
    pre.append(element("span", `Exit status ${run.status}`, "exit"));
    return pre;
  }

  // upconv and dblist as on a console; qvdb's runs, which say little when
  // they succeed, folded away below them.
  function showTranscripts(runs) {
    const box = $("transcripts");
    box.replaceChildren();
    const checks = runs.filter((run) => run.program === "qvdb");
    for (const run of runs.filter((r) => r.program !== "qvdb")) box.append(transcriptOf(run));
    if (checks.length > 0) {
      const details = element("details");
      details.append(element("summary", `What qvdb said (${checks.length} runs: check and exports)`));
      for (const run of checks) details.append(transcriptOf(run));
      box.append(details);
    }
  }

  function download(output) {
    const url = URL.createObjectURL(
      new Blob([output.bytes], { type: "application/octet-stream" }));
    const link = element("a");
    link.href = url;
    link.download = output.name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }

  const describe = (name) =>
    /\.QV2$/i.test(name) ? "QV-420 database file" :
    /\.TXT$/i.test(name) ? "text listing, CR LF line ends" :
    /\.json$/.test(name) ? "the whole database as JSON" :
    /-(\w+)\.csv$/.test(name) ? `the ${name.match(/-(\w+)\.csv$/)[1]} as CSV` : "file";

  function showDownloads(outputs) {
    const list = $("downloads");
    list.replaceChildren();
    if (outputs.length === 0) {
      list.append(element("li", "Nothing was written."));
      return;
    }
    for (const output of outputs) {
      const button = element("button",
        `Download ${output.name} (${describe(output.name)}, ${output.bytes.length} bytes)`);
      button.type = "button";
      button.dataset.file = output.name;
      button.addEventListener("click", () => download(output));
      const item = element("li");
      item.append(button);
      list.append(item);
    }
  }

  function show(fileName, result) {
    $("results").hidden = false;
    $("results-heading").textContent =
      `${fileName}: ${result.kind === "image" ? "QV-410 image" : "database file"}`;
    $("results-how").textContent = result.kind === "image"
      ? "Converted as upconv converts it, then listed as dblist lists it."
      : "Read as dblist reads it.";

    // A run that failed ends with the line that says why, as on a console.
    // qvdb's reasons show in its check report.
    const failed = result.runs.find((run) => run.program !== "qvdb" && run.status !== 0);
    const failure = $("failure");
    failure.hidden = !failed;
    failure.textContent = failed
      ? failed.messages.trimEnd().split("\n").pop() : "";

    showTranscripts(result.runs);
    showDownloads(result.outputs);
    showCheck(result.runs.find((run) => run.command.startsWith("qvdb check ")));

    const listing = result.outputs.find((o) => /\.TXT$/i.test(o.name));
    $("listing-section").hidden = !listing;
    listingView.setText(listing ? textOf(listing.bytes).replace(/\r\n/g, "\n") : "");
  }

  function showCheck(run) {
    const shown = $("check-section").dataset.command;
    $("check-section").hidden = !run;
    if (!run || shown === run.command) return;  // drawn already
    $("check-section").dataset.command = run.command;
    // A file that qvdb could not read at all gives no report, only its
    // message.
    $("check-outcome").textContent = run.status === 0
      ? "The file reads and qvdb check found nothing."
      : run.output === ""
        ? `qvdb check could not read the file: ${run.messages.trimEnd().split("\n").pop()}`
        : `qvdb check found problems (exit status ${run.status}):`;
    $("check-report").hidden = run.output === "";
    checkView.setText(run.output);
  }

  // The subscriber and profile tables, from the JSON that qvdb export wrote:
  // each cell is a member of the document, the raw value where a field has
  // no readable form.
  function showTables(json) {
    const tables = $("tables");
    tables.replaceChildren();
    tables.hidden = !json;
    if (!json) return;
    // JSON.parse of the library's own export: data, never code.
    const exported = JSON.parse(new TextDecoder().decode(json.bytes));
    const yesNo = (value) => (value ? "yes" : "no");
    const configuration = exported.configuration;
    const prefixes = (entries, list) => entries
      .map((entry) => `${entry} (${list[entry] ?? "raw"})`).join(", ");
    // Subscriber numbers sort as the controller orders them: shorter digit
    // texts first, then by their digits; numbers without digits last.
    const numberKey = (text) => (text.startsWith("#") ? `~${text}` : text.padStart(6, " "));

    const subscribers = QvTable.create({
      id: "subscribers",
      title: "Subscribers",
      columns: [
        { label: "Number", sortKey: numberKey },
        { label: "ID", numeric: true },
        { label: "Page", numeric: true },
        { label: "Enabled" },
        { label: "+" },
        { label: "Profile", numeric: true },
      ],
      rows: exported.subscribers.map((s) => [
        s.number ?? `#${s.numberRaw}`, s.id, s.page,
        s.enabledRaw !== undefined ? String(s.enabledRaw) : yesNo(s.enabled),
        yesNo(s.plus), s.profile,
      ]),
    });
    const profiles = QvTable.create({
      id: "profiles",
      title: "Profiles",
      columns: [
        { label: "Profile", numeric: true },
        { label: "Call type" },
        { label: "Priority", numeric: true },
        { label: "Call limit (s)", numeric: true },
        { label: "Activity timer (s)", numeric: true },
        { label: "Line 1" }, { label: "Line 2" }, { label: "M-M" },
        { label: "Secure speech", numeric: true },
        { label: "Courtesy beep" },
        { label: "Telco limit", numeric: true },
        { label: "Restricted prefixes" },
        { label: "Override prefixes" },
      ],
      rows: exported.profiles.map((p, index) => [
        index + 1, p.callType ?? String(p.callTypeRaw), p.priority, p.callLimitSeconds,
        p.activityTimerSeconds, yesNo(p.line1), yesNo(p.line2), yesNo(p.mobileToMobile),
        p.secureSpeech, yesNo(p.courtesyBeep), p.telcoLimit,
        prefixes(p.restrictedPrefixes, configuration.restrictedTelcoPrefixes),
        prefixes(p.overridePrefixes, configuration.overrideTelcoPrefixes),
      ]),
    });
    tables.append(subscribers, profiles);
    subscribers.draw();
    profiles.draw();
  }

  // qvdb's runs, each in a task of its own so that the page stays responsive
  // between them: the check, the JSON export (the tables are made from it,
  // in a task of their own too) and, when it succeeded, the three CSV
  // exports. onStep(result, run, exit) follows each run; a newer session
  // stops the runs of the one before.
  const qvdbRuns = { check: 0, json: 1, csv: [2, 3, 4] };
  let session = 0;

  function runQvdbSteps(current, kind, onStep, onDone, onError) {
    const steps = [qvdbRuns.check, qvdbRuns.json];
    const next = () => {
      if (current !== session) return;
      try {
        const run = steps.shift();
        const exit = run === undefined ? -1 : qv._qvweb_qvdb(run);
        if (exit === -1) {  // all done, or no database file to run qvdb on
          onDone();
          return;
        }
        if (run === qvdbRuns.json && exit === 0) steps.push(...qvdbRuns.csv);
        onStep(sessionResult(kind), run, exit);
      } catch (error) {
        onError(error);
        return;
      }
      setTimeout(next, 0);
    };
    setTimeout(next, 0);
  }

  // focus: after a file chosen or dropped, the results take the focus, so
  // that a screen reader reads them next; a new name typed does not move it.
  function open(name, bytes, focus = true) {
    lastFile = { name, bytes };
    const started = performance.now();
    const current = ++session;
    const stopped = (error) => {
      // The module stopped (it never should): say so rather than show the
      // results of the file before.
      $("results").hidden = true;
      status.textContent = `The converter stopped on ${name}: ${reasonOf(error)}. Reload the page to go on.`;
    };
    let kind;
    try {
      kind = startSession(name, bytes, nameInput.value);
      delete $("check-section").dataset.command;
      show(name, sessionResult(kind));
    } catch (error) {
      stopped(error);
      return;
    }
    $("tables").replaceChildren();
    $("tables").hidden = true;
    status.textContent = `Checking and exporting ${name}…`;
    runQvdbSteps(current, kind, (result, run, exit) => {
      show(name, result);
      if (run === qvdbRuns.json && exit === 0) {
        const json = result.outputs.find((o) => /\.json$/.test(o.name));
        setTimeout(() => { if (current === session) showTables(json); }, 0);
      }
    }, () => {
      const took = Math.round(performance.now() - started);
      status.textContent = `Opened ${name} (${bytes.length} bytes) in ${took} ms.`;
      if (focus) $("results-heading").focus();
      document.body.dataset.session = String(current);
    }, stopped);
  }

  const sampleImage = () => {
    const address = qv._qvweb_sample_image();
    return qv.HEAPU8.slice(address, address + qv._qvweb_sample_image_size());
  };

  // A file larger than qvdb reads is refused by its size, as qvdb refuses
  // it, before a byte of it is read: read whole, a file of gigabytes would
  // hold the page for a minute and take gigabytes of memory. No QV-410
  // image or database file comes near the bound. The results of the file
  // before go, so that they are not taken for this one's.
  function refuse(file) {
    lastFile = null;
    const current = ++session;
    $("results").hidden = true;
    status.textContent = `${file.name}: larger than any database file (${file.size} bytes).`;
    document.body.dataset.session = String(current);
  }

  async function openFile(file) {
    if (file.size > qv._qvweb_max_input_size()) {
      refuse(file);
      return;
    }
    try {
      open(file.name, new Uint8Array(await file.arrayBuffer()));
    } catch (error) {
      status.textContent = `${file.name} could not be read: ${reasonOf(error)}`;
    }
  }

  fileInput.addEventListener("change", () => {
    if (fileInput.files.length > 0) openFile(fileInput.files[0]);
  });
  // A new database name converts the last image again under that name.
  nameInput.addEventListener("change", () => {
    if (qv && lastFile) open(lastFile.name, lastFile.bytes, false);
  });
  sampleButton.addEventListener("click", () => open("SAMPLE.410", sampleImage()));

  // Drop anywhere: the page is one drop target, marked while a file is over it.
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", (event) => {
    if (event.relatedTarget === null) document.body.classList.remove("dragging");
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dragging");
    const file = event.dataTransfer.files[0];
    if (qv && file) openFile(file);
  });

  // Before the first file, the bundled sample goes once through every run,
  // unseen: the browser compiles the module's code as it is first called,
  // and a first full database would otherwise wait for all of it at once.
  function warmUp(done) {
    const current = ++session;
    const kind = startSession("SAMPLE.410", sampleImage(), "");
    runQvdbSteps(current, kind, () => {}, done, done);
  }

  createQvModule().then((module) => {
    qv = module;
    warmUp(() => {
      fileInput.disabled = false;
      sampleButton.disabled = false;
      status.textContent = "Ready. Choose a file.";
      document.body.dataset.ready = "true";
    });
  }, (error) => {
    status.textContent = `The converter did not start: ${error}`;
  });
})();
