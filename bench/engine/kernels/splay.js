// A splay tree of many small records: keys are inserted and removed at
// random, so the tree keeps a steady size while most objects die young and
// the collector sees a large live set.
"use strict";
let seed = 49734321;
function random() {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed / 0x80000000;
}
class Node {
    constructor(key, value) { this.key = key; this.value = value; this.left = null; this.right = null; }
}
class SplayTree {
    constructor() { this.root = null; this.size = 0; }
    splay(key) {
        if (this.root === null) return;
        const dummy = new Node(0, null);
        let left = dummy, right = dummy, t = this.root;
        for (;;) {
            if (key < t.key) {
                if (t.left === null) break;
                if (key < t.left.key) {
                    const y = t.left; t.left = y.right; y.right = t; t = y;
                    if (t.left === null) break;
                }
                right.left = t; right = t; t = t.left;
            } else if (key > t.key) {
                if (t.right === null) break;
                if (key > t.right.key) {
                    const y = t.right; t.right = y.left; y.left = t; t = y;
                    if (t.right === null) break;
                }
                left.right = t; left = t; t = t.right;
            } else break;
        }
        left.right = t.left; right.left = t.right;
        t.left = dummy.right; t.right = dummy.left;
        this.root = t;
    }
    insert(key, value) {
        if (this.root === null) { this.root = new Node(key, value); this.size++; return; }
        this.splay(key);
        if (this.root.key === key) return;
        const n = new Node(key, value);
        if (key > this.root.key) { n.left = this.root; n.right = this.root.right; this.root.right = null; }
        else { n.right = this.root; n.left = this.root.left; this.root.left = null; }
        this.root = n;
        this.size++;
    }
    remove(key) {
        this.splay(key);
        if (this.root === null || this.root.key !== key) return null;
        const removed = this.root;
        if (this.root.left === null) this.root = this.root.right;
        else {
            const right = this.root.right;
            this.root = this.root.left;
            this.splay(key);
            this.root.right = right;
        }
        this.size--;
        return removed;
    }
    max() { let n = this.root; while (n.right !== null) n = n.right; return n.key; }
}
function payload(depth, tag) {
    if (depth === 0) return { array: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9], string: "String for key " + tag };
    return { left: payload(depth - 1, tag), right: payload(depth - 1, tag) };
}
const tree = new SplayTree();
function insertNew() {
    let key;
    do { key = random(); } while (tree.root !== null && (tree.splay(key), tree.root.key === key));
    tree.insert(key, payload(4, key));
    return key;
}
for (let i = 0; i < 8000; i++) insertNew();
let checksum = 0;
for (let i = 0; i < 20000; i++) {
    insertNew();
    tree.splay(random());
    const gone = tree.remove(tree.root.key);
    checksum += gone.value.left.left.left.left.array[i % 10];
}
if (tree.size !== 8000) throw new Error("splay: size " + tree.size);
const result = tree.size + " " + checksum;
if (result !== "8000 90000")
    throw new Error("splay: wrong result " + result);
