// A bar chart drawn into a canvas with the Graphics class, and a banner whose
// background a script painter draws.
const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun"];
let rain = [60, 45, 80, 30, 95, 70];
const colours = ["#e76f51", "#2a9d8f"];

function drawChart(g) {
  const w = this.width, h = this.height;
  g.clearRect(0, 0, w, h);
  g.fillStyle = "#ffffff";
  g.fillRect(0, 0, w, h);
  // Axes.
  g.strokeStyle = "#333333";
  g.lineWidth = 2;
  g.beginPath().moveTo(50, 20).lineTo(50, h - 40).lineTo(w - 20, h - 40);
  g.stroke();
  // Bars, every other in the second colour, with their month below.
  const step = (w - 90) / months.length;
  g.textAlign = "center";
  g.textBaseline = "top";
  for (let i = 0; i < months.length; ++i) {
    const bar = (h - 80) * rain[i] / 100;
    g.fillStyle = colours[i % 2];
    g.fillRect(70 + i * step, h - 40 - bar, step - 20, bar);
    g.fillStyle = "#333333";
    g.fillText(months[i], 60 + i * step + step / 2, h - 32);
  }
  // A dashed line at the mean.
  const mean = rain.reduce((a, b) => a + b) / rain.length;
  const y = h - 40 - (h - 80) * mean / 100;
  g.setLineDash([6, 4]);
  g.strokeStyle = "#e9c46a";
  g.beginPath().moveTo(50, y).lineTo(w - 20, y);
  g.stroke();
  g.setLineDash([]);
}

document.on("ready", () => {
  const banner = document.$("#banner");
  banner.paintBackground = function (g) {
    const r = this.getBoundingClientRect();
    g.fillStyle = "#2b2d42";
    g.fillRect(0, 0, r.width, r.height);
    g.fillStyle = "#8d99ae";
    for (let x = 0; x < r.width; x += 40) g.fillRect(x, r.height - 12, 20, 12);
    return true;
  };
  banner.requestPaint();
  const chart = document.$("#chart");
  chart.canvasUpdate(drawChart);
  chart.on("click", () => {
    rain = rain.map(() => 20 + Math.round(Math.random() * 80));
    chart.canvasUpdate(drawChart);
  });
});
