// A classic script loaded by URL before the document's own scripts.
globalThis.loaded = (globalThis.loaded || 0) + 1;
console.log("external: loaded from external.js");
