// Fetches planets.json from this folder and lists it. The request reports
// its progress while data arrives (over HTTP; a local file comes at once).
const progress = document.querySelector("#progress");
const status = document.querySelector("#status");

async function load() {
  const rows = document.querySelector("#rows");
  rows.innerHTML = "";
  progress.value = 0;
  status.innerText = "loading…";
  const request = new Request("planets.json", { cache: "no-cache" });
  request.progress((received, total) => {
    if (total) progress.value = Math.round((received * 100) / total);
    status.innerText = received + " bytes";
  });
  const response = await fetch(request);
  if (!response.ok) {
    status.innerText = "failed: " + response.status;
    return;
  }
  const planets = response.json();
  for (const p of planets) {
    const row = document.createElement("tr");
    for (const text of [p.name, String(p.moons), p.au.toFixed(2)]) {
      const cell = document.createElement("td");
      cell.innerText = text;
      row.appendChild(cell);
    }
    rows.appendChild(row);
  }
  progress.value = 100;
  status.innerText = planets.length + " planets, " + response.arrayBuffer().byteLength + " bytes, " + response.mimeType;
}

document.querySelector("#reload").on("click", load);
load().catch(e => (status.innerText = String(e)));
