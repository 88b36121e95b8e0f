// Components bound to signals. A component host that reads a signal while it
// renders is rendered again by itself when the signal changes (changes made
// in one turn give one render). A checkbox whose value is a signal shows the
// signal, and clicking it sets the signal. The timer below changes both
// signals; several changes in one turn would still give one render.
const ticks = Reactor.signal(0);
const loud = Reactor.signal(true);

function Uptime() {
  const n = ticks.value;
  return <div class="uptime">Running for <b>{n}</b> second{n == 1 ? "" : "s"}</div>;
}

class Greeting extends Element {
  render() {
    const hello = loud.value ? "HELLO, WORLD!" : "hello, world.";
    return <p class="greeting">The greeting: <b>{hello}</b></p>;
  }
}

document.querySelector("#bound").content([
  <Uptime />,
  <label><input type="checkbox" id="loud" value={loud} /> Loud greeting</label>,
  <Greeting />,
]);
setInterval(() => {
  ticks.value = ticks.peek() + 1;
  // Every third second the greeting changes its tone; the checkbox follows.
  if (ticks.peek() % 3 == 0) loud.value = !loud.peek();
}, 1000);
