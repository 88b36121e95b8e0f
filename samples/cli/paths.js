// Where things are: the application's home folder, the user's documents
// folder, and the way from one to the other. The application's home folder
// is the folder of the executable that runs the script (zelto's own folder,
// or a packed program's), not the user's home folder.
//   zelto samples/cli/paths.js
import * as env from "@env";
import * as path from "@path";

const home = env.home();
const documents = env.path("documents") || env.path("home");

console.log("home:      " + home + " (the folder of the executable, where home:// URLs point)");
console.log("documents: " + documents);
console.log("from home: " + path.relative(home, documents));
