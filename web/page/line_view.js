// A long text shown in a scroll box with only the lines in view in the
// document: the listing of a full database has some 5500 lines, and laying
// them all out at once stalls the page for longer than a person notices.
// The text is set as text, never as markup.
"use strict";

window.QvLineView = (() => {
  const overscan = 40;  // lines drawn beyond each edge of the view

  // box: the focusable scroll box; it gets a spacer of the text's height
  // and a <pre> that holds the lines in view, moved to where they belong.
  function create(box) {
    const spacer = document.createElement("div");
    spacer.className = "line-spacer";
    const pre = document.createElement("pre");
    pre.className = "lines";
    box.replaceChildren(spacer, pre);
    let lines = [];
    let lineHeight = 0;

    function draw() {
      if (lineHeight === 0 && lines.length > 0) {
        pre.textContent = "X";
        lineHeight = pre.getBoundingClientRect().height || 20;
      }
      const height = lineHeight || 20;
      spacer.style.height = `${lines.length * height}px`;
      const first = Math.max(0, Math.floor(box.scrollTop / height) - overscan);
      const last = Math.min(lines.length,
        first + Math.ceil(box.clientHeight / height) + 2 * overscan);
      pre.style.transform = `translateY(${first * height}px)`;
      pre.dataset.firstLine = String(first);
      pre.textContent = lines.slice(first, last).join("\n");
    }

    let pending = false;
    box.addEventListener("scroll", () => {
      if (pending) return;
      pending = true;
      requestAnimationFrame(() => { pending = false; draw(); });
    });

    return {
      // Shows text from its first line, the box scrolled to the top.
      setText(text) {
        lines = text.endsWith("\n") ? text.slice(0, -1).split("\n") : text.split("\n");
        box.scrollTop = 0;
        draw();
      },
      draw,
    };
  }

  return { create };
})();
