// Where things are: the application's home folder, the user's documents
// folder, and the way from one to the other.
//   zelto samples/cli/paths.js
import * as env from "@env";
import * as path from "@path";

const home = env.home();
const documents = env.path("documents") || env.path("home");

console.log("home:      " + home);
console.log("documents: " + documents);
console.log("from home: " + path.relative(home, documents));
