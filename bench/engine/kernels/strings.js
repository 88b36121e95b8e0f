// String building: concatenation in loops, joins of parts, template
// literals, slicing and searching the results.
"use strict";
function row(i) {
    return `<tr class="row${i & 7}"><td>${i}</td><td>${(i * 37) % 1000}</td></tr>`;
}
let length = 0, found = 0;
for (let round = 0; round < 400; round++) {
    let html = "";
    for (let i = 0; i < 2000; i++) html += row(i);
    length += html.length;
    const parts = [];
    for (let i = 0; i < 2000; i++) parts.push("item-" + i + ":" + (i % 13));
    const joined = parts.join(",");
    length += joined.length;
    let s = "";
    for (let i = 0; i < 3000; i++) s += String.fromCharCode(97 + i % 26);
    for (let i = 0; i < 3000; i += 97) if (html.indexOf("<td>" + i + "</td>") >= 0) found++;
    length += s.lastIndexOf("xyz");
    const words = joined.split(",");
    let back = "";
    for (const w of words) back = back + w.toUpperCase().substring(0, 4);
    length += back.length + words.length;
}
const result = length + " " + found;
if (result !== "51602400 8400")
    throw new Error("strings: wrong result " + result);
