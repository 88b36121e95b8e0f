export const greeting = "imported a greeting from greeting.js";
