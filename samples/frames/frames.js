// The ball follows the animation clock; the chime plays through Audio.
let running = true, pending = 0n, startedAt = -1;

function frame(t) {
  if (startedAt < 0) startedAt = t;
  // Back and forth across the track, once every two seconds.
  const phase = ((t - startedAt) % 2000) / 2000;
  const x = 6 + (phase < 0.5 ? phase * 2 : 2 - phase * 2) * (480 - 60);
  document.$("#ball").style.left = x + "px";
  if (running) pending = requestAnimationFrame(frame);
}

let chime = null;

async function playChime() {
  const status = document.$("#status");
  try {
    if (!chime) chime = await Audio.load(document.url("chime.wav"));
    status.textContent = "playing";
    await chime.play();
    status.textContent = "played";
  } catch (code) {
    status.textContent = "cannot play (" + code + ")";
  }
}

document.on("ready", () => {
  pending = requestAnimationFrame(frame);
  document.$("#run").on("click", e => {
    running = !running;
    if (running) pending = requestAnimationFrame(frame);
    else cancelAnimationFrame(pending);
    e.target.textContent = running ? "Stop" : "Start";
  });
  document.$("#chime").on("click", playChime);
});
