// A small helper module for main.js.
export const greeting = "hello from a window-less application";

export function later(value) {
    return new Promise(resolve => resolve(value));
}
