// A window-less application: it imports a module of its own folder and the
// built-in "@ostrel", prints the MD5 of a greeting, then runs the
// application loop until a promise asks it to quit with code 3.
//   zelto samples/cli/main.js; echo $?
import { greeting, later } from "./lib.js";
import { md5, encode } from "@ostrel";

console.log(greeting);
console.log("md5: " + md5(encode(greeting)));

later(3).then(code => application.quit(code));
const code = application.run();
console.log("exit code " + code);
