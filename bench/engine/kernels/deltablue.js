// Constraint objects: chains and a projection of variables kept equal or
// scaled by constraints of different strengths; edits propagate through
// plans that are rebuilt after each change of the constraint set.
"use strict";
const REQUIRED = 0, STRONG = 1, NORMAL = 2, WEAK = 3;
class Variable {
    constructor(name, value) {
        this.name = name;
        this.value = value;
        this.constraints = [];
        this.determinedBy = null;
        this.walkStrength = WEAK;
        this.stay = true;
        this.mark = 0;
    }
}
class Constraint {
    constructor(strength) { this.strength = strength; }
    satisfied() { return false; }
}
class UnaryConstraint extends Constraint {
    constructor(v, strength) { super(strength); this.output = v; this.on = false; v.constraints.push(this); }
    satisfied() { return this.on; }
    choose(mark) { this.on = this.output.mark !== mark && this.strength < this.output.walkStrength; }
    outputVar() { return this.output; }
    recalculate() { this.output.walkStrength = this.strength; this.output.stay = !this.isInput(); if (this.output.stay) this.execute(); }
    inputsKnown() { return true; }
    isInput() { return false; }
    execute() {}
}
class StayConstraint extends UnaryConstraint {}
class EditConstraint extends UnaryConstraint {
    isInput() { return true; }
}
class BinaryConstraint extends Constraint {
    constructor(a, b, strength) {
        super(strength);
        this.a = a; this.b = b; this.forward = 0;
        a.constraints.push(this); b.constraints.push(this);
    }
    satisfied() { return this.forward !== 0; }
    choose(mark) {
        if (this.a.mark === mark) {
            this.forward = this.b.mark !== mark && this.strength < this.b.walkStrength ? 1 : 0;
        } else if (this.b.mark === mark) {
            this.forward = this.a.mark !== mark && this.strength < this.a.walkStrength ? -1 : 0;
        } else {
            this.forward = this.a.walkStrength > this.b.walkStrength ?
                (this.strength < this.a.walkStrength ? -1 : 0) :
                (this.strength < this.b.walkStrength ? 1 : 0);
        }
    }
    input() { return this.forward === 1 ? this.a : this.b; }
    outputVar() { return this.forward === 1 ? this.b : this.a; }
    recalculate() {
        const i = this.input(), o = this.outputVar();
        o.walkStrength = Math.max(this.strength, i.walkStrength);
        o.stay = i.stay;
        if (o.stay) this.execute();
    }
    inputsKnown(mark) { const i = this.input(); return i.mark === mark || i.stay || i.determinedBy === null; }
    isInput() { return false; }
}
class EqualityConstraint extends BinaryConstraint {
    execute() { this.outputVar().value = this.input().value; }
}
class ScaleConstraint extends BinaryConstraint {
    constructor(a, b, scale, offset, strength) { super(a, b, strength); this.scale = scale; this.offset = offset; }
    execute() {
        if (this.forward === 1) this.b.value = this.a.value * this.scale + this.offset;
        else this.a.value = ((this.b.value - this.offset) / this.scale) | 0;
    }
}
class Planner {
    constructor() { this.mark = 0; this.all = []; }
    add(c) { this.all.push(c); }
    // Satisfies every constraint from the strongest down, then orders the
    // satisfied ones so that each runs after the ones that feed it.
    plan() {
        const mark = ++this.mark;
        const sorted = this.all.slice().sort((x, y) => x.strength - y.strength);
        const vars = new Set();
        for (const c of sorted) {
            c.choose(mark);
            if (c.satisfied()) {
                const o = c.outputVar();
                o.mark = mark;
                o.determinedBy = c;
                vars.add(o);
            }
        }
        const order = [];
        const seen = ++this.mark;
        const visit = c => {
            if (c.done === seen) return;
            c.done = seen;
            if (c instanceof BinaryConstraint) {
                const d = c.input().determinedBy;
                if (d !== null && d !== c && d.satisfied()) visit(d);
            }
            order.push(c);
        };
        for (const c of sorted) if (c.satisfied()) visit(c);
        for (const c of order) c.recalculate();
        return order;
    }
}
function chain(n) {
    const p = new Planner();
    const vars = [];
    for (let i = 0; i <= n; i++) vars.push(new Variable("v" + i, 0));
    for (let i = 0; i < n; i++) p.add(new EqualityConstraint(vars[i], vars[i + 1], REQUIRED));
    p.add(new StayConstraint(vars[n], STRONG));
    const edit = new EditConstraint(vars[0], NORMAL);
    p.add(edit);
    let check = 0;
    for (let round = 0; round < 4; round++) {
        const order = p.plan();
        for (let v = 0; v < 20; v++) {
            vars[0].value = v;
            for (const c of order) if (c !== edit) c.execute();
            check += vars[n].value;
        }
    }
    return check;
}
function projection(n) {
    const p = new Planner();
    const scale = new Variable("scale", 10), offset = new Variable("offset", 1000);
    const dests = [];
    let check = 0;
    for (let i = 0; i < n; i++) {
        const src = new Variable("src" + i, i), dst = new Variable("dst" + i, i);
        dests.push(dst);
        p.add(new StayConstraint(src, NORMAL));
        p.add(new ScaleConstraint(src, dst, 10, 1000, REQUIRED));
    }
    const order = p.plan();
    for (const c of order) if (c instanceof ScaleConstraint) c.execute();
    for (const d of dests) check += d.value;
    return check + scale.value + offset.value;
}
let total = 0;
for (let i = 0; i < 100; i++) total += chain(300) + projection(300);
if (chain(10) !== 760) throw new Error("deltablue: the chain does not propagate");
const result = String(total);
if (result !== "75027000")
    throw new Error("deltablue: wrong result " + result);
