// Opening and saving the editor's text as a file, through the editor's
// "plaintext" interface (load, save, lines, isModified). Files are chosen
// with the platform's dialogs. Changes that are not saved are dropped only
// after a question box asked, as in the files sample.
import { mayDiscard, askBeforeClosing } from "../files/discard.js";

const win = Window.this;
const editor = document.getElementById("editor");
const plain = editor.plaintext;
const filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
let fileUrl = null; // where Save writes; null until a file was opened or saved

const fileLabel = document.getElementById("file");
const status = document.getElementById("status");

function showFile(text) {
  fileLabel.textContent = (text ?? fileUrl ?? "no file") + (plain.isModified ? " · modified" : "");
}

function showLines() {
  const [line, offset] = plain.selectionEnd;
  status.textContent = plain.lines + " lines" + (line === undefined ? "" : " · line " + (line + 1) + ", column " + (offset + 1));
}

function open(url) {
  if (!url) return showFile("nothing opened");
  plain.load(url); // the text arrives later
  fileUrl = url;
  showFile(url);
  setTimeout(showLines, 300);
}

function save(choose) {
  let url = fileUrl;
  if (choose || !url) {
    url = win.selectFile({ mode: "save", filter, extension: "txt", caption: "Save the text as",
                           path: fileUrl || "untitled.txt" });
    if (!url) return showFile("nothing saved");
  }
  try {
    if (!plain.save(url)) return showFile("cannot save " + url);
    fileUrl = url;
    showFile("saved " + url);
  } catch (e) {
    showFile(e.message);
  }
}

document.getElementById("open").on("click", () => {
  if (mayDiscard(plain.isModified)) open(win.selectFile({ mode: "open", filter, caption: "Open a text file" }));
});
askBeforeClosing(() => plain.isModified);
document.getElementById("save").on("click", () => save(false));
document.getElementById("save-as").on("click", () => save(true));
document.on("keydown", (e) => {
  if (e.ctrlKey && (e.code == "KeyS")) { save(false); return true; }
});
editor.addEventListener("input", () => { showLines(); showFile(); });
editor.addEventListener("contentmodification", () => showFile());
editor.addEventListener("selectionchange", showLines);
showFile();
showLines();
editor.focus();
