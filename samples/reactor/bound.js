// Components bound to signals. A component host that reads a signal while it
// renders is rendered again by itself when the signal changes (changes made
// in one turn give one render). An input whose value is a signal shows the
// signal, and what is typed into it goes back into the signal.
const ticks = Reactor.signal(0);
const name = Reactor.signal("world");

function Uptime() {
  const n = ticks.value;
  return <div class="uptime">Running for <b>{n}</b> second{n == 1 ? "" : "s"}</div>;
}

class Greeting extends Element {
  render() {
    const who = String(name.value);
    return <p class="greeting">Hello, <b>{who || "nobody"}</b>! ({who.length} letters)</p>;
  }
}

document.querySelector("#bound").content([
  <Uptime />,
  <label>Your name: <input type="text" id="name" value={name} /></label>,
  <Greeting />,
]);
setInterval(() => { ticks.value = ticks.peek() + 1; }, 1000);
