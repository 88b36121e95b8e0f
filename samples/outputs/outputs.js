// Feeds the outputs and the progress bar new values every half second and
// points the file icons at the sample's own files.
const folder = decodeURI(document.url("index.htm").replace(/^file:\/\//, "").replace(/[^/]*$/, ""));
for (const icon of document.querySelectorAll("[data-file]"))
  icon.setAttribute("filename", folder + icon.getAttribute("data-file"));

const $ = (id) => document.querySelector("#" + id);
const kinds = ["alpha", "beta", "gamma"];
let tick = 0;

function update() {
  const n = (tick % 11) - 5;
  $("integer").value = n;
  $("number").value = n * 1.25;
  $("currency").value = 1000 + tick * 12.5;
  $("date").value = new Date(Date.UTC(2024, 2, 1 + (tick % 28)));
  $("time").value = new Date();
  $("enum").value = kinds[tick % kinds.length];
  $("text").value = "tick " + tick;
  const done = (tick * 7) % 101;
  $("bar").value = done;
  $("bar-out").innerText = done + " of 100";
  ++tick;
}

update();
setInterval(update, 500);
