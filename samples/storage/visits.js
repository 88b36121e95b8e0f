// A window-less application that remembers its runs: the count and the
// dates of the last five runs live in "visits.db" beside this file.
//   zelto samples/storage/visits.js   (run it twice)
import { open } from "@storage";

const store = open(__DIR__ + "visits.db");
if (!store.root) store.root = { count: 0, dates: [] };
const visits = store.root;

const previous = visits.dates.slice();
visits.count += 1;
visits.dates.push(new Date());
while (visits.dates.length > 5) visits.dates.shift();
store.close();

console.log("run " + visits.count);
for (const d of previous) console.log("earlier run: " + d.toISOString());
