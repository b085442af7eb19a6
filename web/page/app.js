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
  let qv = null;            // the module, once it has started
  let lastFile = null;      // { name, bytes }: converted again on a new name

  // The listing and the other texts are plain ASCII; a byte above 127 shows
  // as its Latin-1 character rather than being dropped.
  const textOf = (bytes) => new TextDecoder("iso-8859-1").decode(bytes);

  function element(tag, text, className) {
    const node = document.createElement(tag);
    if (text !== undefined) node.textContent = text;
    if (className) node.className = className;
    return node;
  }

  // One session in the module; everything is copied out before the next.
  function runSession(name, bytes, databaseName) {
    const address = qv._malloc(Math.max(bytes.length, 1));
    qv.HEAPU8.set(bytes, address);
    const kind = qv.ccall("qvweb_open", "number",
      ["string", "number", "number", "string"],
      [name, address, bytes.length, databaseName]);
    qv._free(address);

    const runs = [];
    for (let i = 0; i < qv._qvweb_run_count(); ++i) {
      runs.push({
        command: qv.UTF8ToString(qv._qvweb_run_command(i)),
        messages: qv.UTF8ToString(qv._qvweb_run_messages(i)),
        status: qv._qvweb_run_status(i) & 0xff,  // as the system reports it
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
    return { kind: kind === 0 ? "image" : "database", runs, outputs };
  }

  function showTranscripts(runs) {
    const box = $("transcripts");
    box.replaceChildren();
    for (const run of runs) {
      const pre = element("pre", undefined, "transcript");
      pre.append(element("span", `> ${run.command}\n`, "command"));
      pre.append(run.messages);
      pre.append(element("span", `Exit status ${run.status}`, "exit"));
      box.append(pre);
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
    /\.TXT$/i.test(name) ? "text listing, CR LF line ends" : "file";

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
    const failed = result.runs.find((run) => run.status !== 0);
    const failure = $("failure");
    failure.hidden = !failed;
    failure.textContent = failed
      ? failed.messages.trimEnd().split("\n").pop() : "";

    showTranscripts(result.runs);
    showDownloads(result.outputs);

    const listing = result.outputs.find((o) => /\.TXT$/i.test(o.name));
    $("listing-section").hidden = !listing;
    listingView.setText(listing ? textOf(listing.bytes).replace(/\r\n/g, "\n") : "");
  }

  // focus: after a file chosen or dropped, the results take the focus, so
  // that a screen reader reads them next; a new name typed does not move it.
  function open(name, bytes, focus = true) {
    lastFile = { name, bytes };
    const started = performance.now();
    let result;
    try {
      result = runSession(name, bytes, nameInput.value);
    } catch (error) {
      // The module stopped (it never should): say so rather than show the
      // results of the file before.
      $("results").hidden = true;
      status.textContent = `The converter stopped on ${name}: ${error.message}. Reload the page to go on.`;
      return;
    }
    show(name, result);
    const took = Math.round(performance.now() - started);
    status.textContent = `Opened ${name} (${bytes.length} bytes) in ${took} ms.`;
    if (focus) $("results-heading").focus();
    document.body.dataset.session = String(Number(document.body.dataset.session || 0) + 1);
  }

  async function openFile(file) {
    try {
      open(file.name, new Uint8Array(await file.arrayBuffer()));
    } catch (error) {
      status.textContent = `${file.name} could not be read: ${error.message}`;
    }
  }

  fileInput.addEventListener("change", () => {
    if (fileInput.files.length > 0) openFile(fileInput.files[0]);
  });
  // A new database name converts the last image again under that name.
  nameInput.addEventListener("change", () => {
    if (qv && lastFile) open(lastFile.name, lastFile.bytes, false);
  });
  sampleButton.addEventListener("click", () => {
    const address = qv._qvweb_sample_image();
    open("SAMPLE.410",
      qv.HEAPU8.slice(address, address + qv._qvweb_sample_image_size()));
  });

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

  createQvModule().then((module) => {
    qv = module;
    fileInput.disabled = false;
    sampleButton.disabled = false;
    status.textContent = "Ready. Choose a file.";
    document.body.dataset.ready = "true";
  }, (error) => {
    status.textContent = `The converter did not start: ${error}`;
  });
})();
