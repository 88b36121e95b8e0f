// Signals and patching: a timer sets a signal holding the time, and an
// effect patches the clock face whenever the signal changes. The fruit list
// turns every two seconds; each turn patches the list under a visual
// effect, moving the keyed rows rather than making them anew.
const pad = n => String(n).padStart(2, "0");
const now = Reactor.signal(new Date());
const face = document.querySelector("#live-clock");
Reactor.effect(() => {
  const t = now.value;
  face.patch(<div id="live-clock" class="clock-face">
    {"Now "}<b>{pad(t.getHours())}:{pad(t.getMinutes())}:{pad(t.getSeconds())}</b>
  </div>);
});
setInterval(() => { now.value = new Date(); }, 1000);

const names = ["Apples", "Bananas", "Cherries", "Dates", "Figs"];
const turn = Reactor.signal(0);
const order = document.querySelector("#order");
const rows = n => names.map((_, i) => names[(i + n) % names.length])
  .map((name, i) => <li key={name} class={i == 0 ? "first" : ""}>{name}</li>);
order.content(rows(0));
Reactor.effect(() => {
  const n = turn.value;
  if (n) order.replaceContent(<ul id="order">{rows(n)}</ul>, { effect: "slide-left", duration: 400 });
});
setInterval(() => { turn.value = turn.peek() + 1; }, 2000);
