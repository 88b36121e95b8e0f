// The pages that show one side of the editor: typed changes are not lost
// without a question when the window closes or a link leaves the page, as
// on the main page.
import { askBeforeClosing } from "../files/discard.js";

const rich = document.getElementById("editor").richtext;
askBeforeClosing(() => rich.isModified);
