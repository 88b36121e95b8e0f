// Opening and saving the editor's content as a file: a bar of buttons over
// the editor, driven through the editor's "richtext" interface (load, save,
// isModified, update). Files are chosen with the platform's dialogs.
// Changes that are not saved are dropped only after a question box asked, as
// in the files sample: before another document is opened, and before the
// window closes or a link leaves the page.
import { mayDiscard, askBeforeClosing } from "../files/discard.js";

const win = Window.this;
const editor = document.getElementById("editor");
const rich = editor.richtext;
const filter = "HTML files (*.htm,*.html)|*.htm;*.html|All files (*.*)|*.*";
let fileUrl = null; // where Save writes; null until a file was opened or saved

const fileLabel = document.getElementById("file");

function showFile(text) {
  fileLabel.textContent = (text ?? fileUrl ?? "no file") + (rich.isModified ? " · modified" : "");
}

function open(url) {
  if (!url) return showFile("nothing opened");
  rich.load(url); // the content arrives later; the editor then starts unmodified
  fileUrl = url.startsWith("file:") ? url : null;
  showFile(url);
}

function save(choose) {
  let url = fileUrl;
  if (choose || !url) {
    url = win.selectFile({ mode: "save", filter, extension: "htm", caption: "Save the document as",
                           path: fileUrl || "untitled.htm" });
    if (!url) return showFile("nothing saved");
  }
  try {
    if (!rich.save(url)) return showFile("cannot save " + url);
    fileUrl = url;
    showFile("saved " + url);
  } catch (e) {
    showFile(e.message);
  }
}

document.getElementById("open").on("click", () => {
  if (mayDiscard(rich.isModified)) open(win.selectFile({ mode: "open", filter, caption: "Open an HTML document" }));
});
document.getElementById("letter").on("click", () => {
  if (mayDiscard(rich.isModified)) open(document.url("letter.htm"));
});
askBeforeClosing(() => rich.isModified);
document.getElementById("save").on("click", () => save(false));
document.getElementById("save-as").on("click", () => save(true));
// One undoable step made by script: the last paragraph gets a signature.
document.getElementById("sign").on("click", () => {
  rich.update((tx) => {
    const last = rich.body.lastElementChild;
    if (!last) return false;
    tx.setText(last, last.textContent + " — signed " + new Date().toISOString().slice(0, 10));
    return true;
  }, "sign");
});
editor.addEventListener("contentmodification", () => showFile());
showFile();
