// Shows a number, a date in three styles and a sorted list in the language
// of the page; the buttons switch the page between English and German.
const words = ["Zebra", "Äpfel", "apple", "Öl", "Orange", "zoo", "Ähre", "Ufer", "über"];
const when = new Date(Date.UTC(2024, 2, 4, 15, 30));

function show() {
  const lang = document.getAttribute("lang");
  document.querySelector("#current").innerText = "lang=\"" + lang + "\"";
  document.querySelector("#number").innerText =
    (1234.5).toLocaleString(undefined, { maximumFractionDigits: 2 });
  // No language named: the methods take the page's.
  document.querySelector("#short").innerText = when.toLocaleDateString({ dateStyle: "short", timeZone: "UTC" });
  document.querySelector("#long").innerText = when.toLocaleDateString({ timeZone: "UTC" });
  document.querySelector("#both").innerText = when.toLocaleString({ timeZone: "UTC" });
  const collator = new Intl.Collator(lang, { sensitivity: "base" });
  const list = document.querySelector("#words");
  list.innerHTML = "";
  for (const w of words.slice().sort((a, b) => collator.compare(a, b))) {
    const item = document.createElement("li");
    item.innerText = w;
    list.appendChild(item);
  }
}

for (const lang of ["en", "de"])
  document.querySelector("#" + lang).on("click", () => {
    document.setAttribute("lang", lang);
    show();
  });
show();
