// A small text editor: files are chosen with the platform's dialogs
// (selectFile), changes are only dropped after a message box asked, and the
// text goes to the system clipboard.
import { fs } from "@sys";
import { encode, decode } from "@ostrel";
import { mayDiscard, askBeforeClosing } from "./discard.js";

const win = Window.this;
const area = document.getElementById("text");
const status = document.getElementById("status");
const filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";

let fileUrl = null; // the file shown, as a file URL; null for a new text
let changed = false;

function show(message) {
  status.textContent = message;
  status.classList.toggle("changed", changed);
  win.caption = (changed ? "* " : "") + (fileUrl ? fileUrl.replace(/^.*\//, "") : "New text") + " — Files";
}

function open() {
  if (!mayDiscard(changed)) return;
  const url = win.selectFile({ mode: "open", filter, caption: "Open a text file" });
  if (!url) return show("Nothing opened.");
  try {
    area.value = decode(fs.readFileSync(url), "utf-8");
    fileUrl = url;
    changed = false;
    show("Opened " + url);
  } catch (e) {
    win.modal({ type: "error", content: "Cannot open " + url + ":\n" + e.message });
  }
}

function save(choose) {
  let url = fileUrl;
  if (choose || !url) {
    url = win.selectFile({ mode: "save", filter, extension: "txt", caption: "Save the text as",
                           path: fileUrl || "untitled.txt" });
    if (!url) return show("Nothing saved.");
  }
  try {
    const file = fs.openSync(url, "w");
    file.writeSync(encode(area.value, "utf-8"));
    file.closeSync();
    fileUrl = url;
    changed = false;
    show("Saved " + url);
  } catch (e) {
    win.modal({ type: "error", content: "Cannot save " + url + ":\n" + e.message });
  }
}

document.getElementById("new").on("click", () => {
  if (!mayDiscard(changed)) return;
  area.value = "";
  fileUrl = null;
  changed = false;
  show("A new text.");
});
document.getElementById("open").on("click", open);
document.getElementById("save").on("click", () => save(false));
document.getElementById("save-as").on("click", () => save(true));
document.getElementById("copy").on("click", () => {
  const done = Clipboard.writeText(area.value);
  show(done ? `Copied ${area.value.length} characters to the clipboard.` : "The clipboard took nothing.");
});
document.getElementById("about").on("click", () => {
  win.modal("Files: open, edit and save text files.\nThe dialogs are the desktop's own.");
});
// Closing the window asks first, as New and Open do: a declined close keeps it.
askBeforeClosing(() => changed);
area.on("input", () => {
  if (!changed) {
    changed = true;
    show("Changed.");
  }
});
show(status.textContent);
