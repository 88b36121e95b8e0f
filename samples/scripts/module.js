// A module: its imports resolve against its own URL.
import { greeting } from "./greeting.js";
globalThis.loaded = (globalThis.loaded || 0) + 1;
console.log("module: " + greeting);
