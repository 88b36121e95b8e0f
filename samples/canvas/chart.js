// A bar chart drawn into a canvas with the Graphics class, and a banner whose
// background a script painter draws. The chart's corner shows a badge: an
// image a painter drew (a radial gradient disc), with a second image composed
// onto it, drawn over a blurred shadow layer.
const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun"];
let rain = [60, 45, 80, 30, 95, 70];
const colours = ["#e76f51", "#2a9d8f"];

let badge = null;

function makeBadge() {
  const disc = new Graphics.Image(80, 80, g => {
    g.fillStyle = Graphics.Brush.createRadialGradient(40, 40, 40)
      .addColorStop(0, "#ffd166").addColorStop(1, "#ef476f");
    g.beginPath().arc(40, 40, 38, 0, 2 * Math.PI);
    g.fill();
  });
  const ring = new Graphics.Image(80, 80, g => {
    g.strokeStyle = "#ffffff";
    g.lineWidth = 4;
    g.beginPath().arc(40, 40, 26, 0, 2 * Math.PI);
    g.stroke();
  });
  return disc.compose(ring, "src-over");
}

function drawChart(g) {
  const w = this.width, h = this.height;
  g.clearRect(0, 0, w, h);
  // A light vertical gradient behind everything.
  g.fillStyle = Graphics.Brush.createLinearGradient(0, 0, 0, h)
    .addColorStop(0, "#ffffff").addColorStop(1, "#e8eef4");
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
  // The badge over its soft shadow.
  badge = badge || makeBadge();
  g.pushLayer(w - 140, 0, 140, 120, "blur(4px)");
  g.fillStyle = "rgba(0, 0, 0, 0.45)";
  g.beginPath().arc(w - 60 + 5, 54 + 5, 38, 0, 2 * Math.PI);
  g.fill();
  g.popLayer();
  g.drawImage(badge, w - 100, 14);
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
