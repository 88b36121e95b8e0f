// Numeric loops over arrays: a sieve, a matrix product on plain arrays, a
// running filter over a typed array and an in-place sort of numbers.
"use strict";
function sieve(n) {
    const composite = new Array(n + 1).fill(false);
    let primes = 0;
    for (let i = 2; i <= n; i++) {
        if (composite[i]) continue;
        primes++;
        for (let j = i * i; j <= n; j += i) composite[j] = true;
    }
    return primes;
}
function matmul(n) {
    const a = [], b = [], c = [];
    for (let i = 0; i < n; i++) {
        a.push([]); b.push([]); c.push(new Array(n).fill(0));
        for (let j = 0; j < n; j++) { a[i].push((i + j) % 7); b[i].push((i * j) % 5); }
    }
    for (let i = 0; i < n; i++)
        for (let k = 0; k < n; k++) {
            const x = a[i][k], bk = b[k], ci = c[i];
            for (let j = 0; j < n; j++) ci[j] += x * bk[j];
        }
    let t = 0;
    for (let i = 0; i < n; i++) t += c[i][i];
    return t;
}
function filter(n) {
    const x = new Float64Array(n);
    for (let i = 0; i < n; i++) x[i] = Math.sin(i * 0.01);
    let y = 0, energy = 0;
    for (let i = 0; i < n; i++) { y = 0.9 * y + 0.1 * x[i]; energy += y * y; }
    return Math.round(energy);
}
function sortNumbers(n) {
    const a = [];
    let s = 12345;
    for (let i = 0; i < n; i++) { s = (s * 16807) % 2147483647; a.push(s % 100000); }
    a.sort((p, q) => p - q);
    return a[n >> 1];
}
let total = 0;
for (let round = 0; round < 12; round++)
    total += sieve(300000) + matmul(70) + filter(200000) + sortNumbers(30000);
const result = String(total);
if (result !== "2382336")
    throw new Error("arrays: wrong result " + result);
