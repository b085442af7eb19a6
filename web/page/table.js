// A table of many rows that stays quick: only the rows in view are in the
// document, drawn again as the box scrolls, so a database of 4096
// subscribers costs no more to show than a screenful. Sortable by any
// column (a button in its heading), filtered by a search field. Cells are
// set as text, never as markup.
"use strict";

window.QvTable = (() => {
  const overscan = 10;  // rows drawn beyond each edge of the view

  function element(tag, text, className) {
    const node = document.createElement(tag);
    if (text !== undefined) node.textContent = text;
    if (className) node.className = className;
    return node;
  }

  // columns: [{ label, numeric, sortKey }]; rows: arrays of cell values
  // (numbers or text) in column order. sortKey, when given, maps a cell to
  // what it sorts by. Returns the table's root element; call its draw()
  // once it is in the document.
  function create({ id, title, columns, rows }) {
    const root = element("section", undefined, "data-table");
    root.id = id;
    const headingId = `${id}-heading`;
    const heading = element("h3", title);
    heading.id = headingId;
    root.setAttribute("aria-labelledby", headingId);

    const filterId = `${id}-filter`;
    const filterLabel = element("label", `Filter ${title.toLowerCase()}`);
    filterLabel.htmlFor = filterId;
    const filter = element("input");
    filter.type = "search";
    filter.id = filterId;
    filter.autocomplete = "off";
    const count = element("p", undefined, "hint");
    count.setAttribute("role", "status");

    const box = element("div", undefined, "table-box");
    box.tabIndex = 0;
    box.setAttribute("role", "region");
    box.setAttribute("aria-labelledby", headingId);
    const table = element("table");
    table.setAttribute("aria-labelledby", headingId);
    const head = element("thead");
    const headRow = element("tr");
    const body = element("tbody");
    // Rows out of view are stood for by two empty rows of their height.
    const spacer = () => {
      const tr = element("tr", undefined, "spacer");
      tr.setAttribute("aria-hidden", "true");
      const td = element("td");
      td.colSpan = columns.length;
      tr.append(td);
      return tr;
    };
    const before = spacer();
    const after = spacer();
    table.append(head, body);
    head.append(headRow);
    box.append(table);
    root.append(heading, filterLabel, filter, count, box);

    let shown = rows.map((_, index) => index);  // row indices, filtered and sorted
    let sortColumn = -1;
    let ascending = true;
    let rowHeight = 0;

    const headers = columns.map((column, index) => {
      const th = element("th");
      th.scope = "col";
      if (column.numeric) th.className = "numeric";
      const button = element("button", column.label);
      button.type = "button";
      button.addEventListener("click", () => sortBy(index));
      th.append(button);
      headRow.append(th);
      return th;
    });

    const keyOf = (row, column) => {
      const cell = rows[row][column];
      return columns[column].sortKey ? columns[column].sortKey(cell) : cell;
    };

    function compare(a, b) {
      const x = keyOf(a, sortColumn);
      const y = keyOf(b, sortColumn);
      const order = x < y ? -1 : x > y ? 1 : a - b;  // stable: table order last
      return ascending ? order : -order;
    }

    function sortBy(index) {
      ascending = sortColumn === index ? !ascending : true;
      sortColumn = index;
      headers.forEach((th, i) => {
        if (i === index) th.setAttribute("aria-sort", ascending ? "ascending" : "descending");
        else th.removeAttribute("aria-sort");
      });
      shown.sort(compare);
      draw();
    }

    function applyFilter() {
      const query = filter.value.trim().toLowerCase();
      shown = rows.map((_, index) => index).filter((index) =>
        query === "" || rows[index].some((cell) => String(cell).toLowerCase().includes(query)));
      if (sortColumn >= 0) shown.sort(compare);
      box.scrollTop = 0;
      draw();
    }

    function rowOf(index) {
      const tr = element("tr");
      tr.setAttribute("aria-rowindex", String(index + 2));  // the heading is row 1
      rows[shown[index]].forEach((cell, i) => {
        tr.append(element("td", String(cell), columns[i].numeric ? "numeric" : undefined));
      });
      return tr;
    }

    function draw() {
      table.setAttribute("aria-rowcount", String(shown.length + 1));
      count.textContent = shown.length === rows.length
        ? `${rows.length} rows` : `${shown.length} of ${rows.length} rows`;
      if (rowHeight === 0 && shown.length > 0) {
        body.replaceChildren(rowOf(0));
        rowHeight = body.firstChild.getBoundingClientRect().height || 24;
      }
      const inView = Math.ceil(box.clientHeight / (rowHeight || 24)) + 1;
      const first = Math.max(0, Math.floor(box.scrollTop / (rowHeight || 24)) - overscan);
      const last = Math.min(shown.length, first + inView + 2 * overscan);
      before.firstChild.style.height = `${first * rowHeight}px`;
      after.firstChild.style.height = `${(shown.length - last) * rowHeight}px`;
      const drawn = [before];
      for (let i = first; i < last; ++i) drawn.push(rowOf(i));
      drawn.push(after);
      body.replaceChildren(...drawn);
    }

    let pending = false;
    box.addEventListener("scroll", () => {
      if (pending) return;
      pending = true;
      requestAnimationFrame(() => { pending = false; draw(); });
    });
    filter.addEventListener("input", applyFilter);
    root.draw = draw;  // once the table is in the document and has a size
    return root;
  }

  return { create };
})();
