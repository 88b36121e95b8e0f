// Builds a table of fruit from data, then a summary read back from the table.
const fruit = [
  { name: "Apples", kind: "pome", amount: 12 },
  { name: "Bananas", kind: "berry", amount: 7 },
  { name: "Cherries", kind: "drupe", amount: 30 },
  { name: "Pears", kind: "pome", amount: 5 },
];

const table = document.createElement("table", { id: "fruit" });
table.innerHTML = "<tr><th>Fruit</th><th>Kind</th><th>Amount</th></tr>";
for (const f of fruit) {
  const row = document.createElement("tr", { class: "item " + f.kind });
  row.innerHTML = "<td></td><td></td><td class=amount></td>";
  row.childElement(0).innerText = f.name;
  row.childElement(1).innerText = f.kind;
  row.childElement(2).innerText = String(f.amount);
  table.appendChild(row);
}
const total = document.createElement("tr", { class: "total" });
total.innerHTML = "<td>Total</td><td></td><td class=amount></td>";
table.appendChild(total);
document.querySelector("#table-box").appendChild(table);

// The summary reads what the table shows.
const rows = table.querySelectorAll("tr.item");
let sum = 0;
for (const r of rows) sum += Number(r.querySelector("td.amount").innerText);
total.querySelector("td.amount").innerText = String(sum);
const pomes = table.getElementsByClassName("item pome").length;
const most = rows.reduce((a, b) =>
  Number(a.querySelector(".amount").innerText) >= Number(b.querySelector(".amount").innerText) ? a : b);
document.querySelector("#summary").innerText =
  rows.length + " kinds of fruit, " + sum + " pieces in all; " + pomes +
  " of the kinds are pomes; most: " + most.querySelector("td").innerText + ".";

// Style and state changes made by the script: the row with the largest
// amount stands out, the pome rows are marked checked (style.css tints
// tr:checked), and the summary's frame takes the colour of the top bar.
most.style.backgroundColor = "#ffd6a5";
most.style.set({ fontWeight: "bold", color: "#9c2a00" });
for (const r of table.querySelectorAll("tr.pome")) r.state.checked = true;
const note = document.querySelector("#summary");
note.style.setProperty("border-color", "#264653");
note.style.borderWidth = "2px";
