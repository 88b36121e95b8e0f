// Regular expressions over generated text: tests, global matching with
// captures, replacement with a function, and splitting.
"use strict";
const words = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"];
let text = "";
for (let i = 0; i < 4000; i++)
    text += words[i % 8] + (i % 5 === 0 ? "-" + i + "@host" + (i % 7) + ".example " : " ") + (i % 11 === 0 ? "\n" : "");
const lines = text.split("\n");
const mail = /([a-z]+)-(\d+)@([a-z]+\d)\.example/g;
const vowel = /[aeiou]{2,}/;
const number = /\b\d{2,4}\b/g;
let count = 0, sum = 0;
for (let round = 0; round < 100; round++) {
    let m;
    mail.lastIndex = 0;
    while ((m = mail.exec(text)) !== null) { count++; sum += m[2].length + m[3].length; }
    for (const l of lines) if (vowel.test(l)) count++;
    const replaced = text.replace(number, d => String(d * 2));
    sum += replaced.length;
    sum += text.split(/\s+/).length;
    sum += (text.match(/\bth\w+/g) || []).length;
}
const result = count + " " + sum;
if (result !== "80000 4993100")
    throw new Error("regexp: wrong result " + result);
