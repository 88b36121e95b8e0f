// A notes folder: lists what it holds, appends a line to notes.txt and
// watches the folder until that change is seen. The work runs in an async
// function while the application loop turns; it quits when it is done.
//   zelto samples/sys/notes.js
// The folder is $NOTES_DIR, else "ostrel-notes" in the temporary folder.
import * as env from "@env";
import { fs } from "@sys";

const folder = env.variable("NOTES_DIR") || (env.variable("TMPDIR") || "/tmp") + "/ostrel-notes";
if (!fs.statSync(folder)) fs.mkdirSync(folder, 0o755);

const entries = fs.readdirSync(folder).map(e => e.name).sort();
console.log(`${folder} holds ${entries.length} entries: ${entries.join(", ")}`);

// The watch reports the change the append below makes. It lives as long as
// something holds it: here the module's own variable.
let changed;
const seen = new Promise(resolve => (changed = resolve));
const watch = fs.watch(folder, (name, events) => {
    if (name !== "notes.txt") return;
    console.log(`changed: ${name} (events ${events})`);
    changed(name);
});

async function note() {
    const file = await fs.open(folder + "/notes.txt", "a");
    const written = await file.write(`note taken at ${new Date().toISOString()}\n`);
    await file.close();
    console.log(`appended ${written} bytes to notes.txt`);

    await seen;
    watch.close();
    const size = fs.statSync(folder + "/notes.txt").st_size;
    console.log(`notes.txt now holds ${size} bytes`);
}

note().then(() => application.quit(0), e => { console.log(`failed: ${e}`); application.quit(1); });
application.run();
