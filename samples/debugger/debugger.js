// Stops at the debugger statement of price() and, when stepping, at every
// line after it, printing the stop, the call stack and the stopped frame's
// variables.
import { setBreakpointHandler, frameVariables } from "@debug";

function price(items) {
  let total = 0;
  debugger;
  for (const item of items) total += item;
  return total * 1.2;
}
function order() {
  const sum = price([1, 2, 3]);
  return "total " + sum;
}

document.$("#code").textContent = `${price}\n${order}`;
const log = document.$("#log");
let stepping = false, steps = 0, runs = 0;

// A sublimated value as text: plain values as they are, objects by caption.
const show = v => (v !== null && typeof v === "object") ? `${v.type}(${v.caption ?? v.length})` : String(v);

setBreakpointHandler((file, line, backtrace) => {
  // Level 0 is this handler; level 1 the stopped function.
  const vars = frameVariables(1).local.properties ?? {};
  const names = Object.keys(vars).map(k => `${k}=${show(vars[k])}`).join(" ");
  const stack = backtrace.map(f => `${f.name}:${f.lineno}`).join(" < ");
  log.textContent += `${file.split("/").pop()}:${line}  [${stack}]  ${names}\n`;
  return stepping && ++steps < 30 ? 1 : 0; // 1: step into, 0: run on
});

function go(step) {
  stepping = step;
  steps = 0;
  log.textContent = `${step ? "step" : "run"} ${++runs}\n`;
  const result = order();
  log.textContent += `-> ${result}\n`;
}
document.$("#run").addEventListener("click", () => go(false));
document.$("#step").addEventListener("click", () => go(true));
