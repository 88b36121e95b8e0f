// Object dispatch: a scheduler passes packets between tasks of four kinds,
// each a class with its own run method, through linked queues.
"use strict";
class Packet {
    constructor(link, owner, kind) {
        this.link = link;
        this.owner = owner;
        this.kind = kind;
        this.count = 0;
        this.data = [0, 0, 0, 0];
    }
    append(queue) {
        this.link = null;
        if (queue === null) return this;
        let p = queue;
        while (p.link !== null) p = p.link;
        p.link = this;
        return queue;
    }
}
class Task {
    constructor(sched, id, priority, queue) {
        this.sched = sched;
        this.id = id;
        this.priority = priority;
        this.queue = queue;
        this.held = false;
        this.waiting = queue === null;
        this.next = sched.list;
        sched.list = this;
    }
    runnable() { return !this.held && (!this.waiting || this.queue !== null); }
    take() {
        const p = this.queue;
        if (p === null) return null;
        this.queue = p.link;
        return p;
    }
}
class IdleTask extends Task {
    constructor(sched, id, seed, budget) { super(sched, id, 0, null); this.seed = seed; this.budget = budget; this.waiting = false; }
    run() {
        if (--this.budget === 0) return this.sched.holdSelf();
        if ((this.seed & 1) === 0) { this.seed >>= 1; return this.sched.release(5); }
        this.seed = (this.seed >> 1) ^ 0xd008;
        return this.sched.release(6);
    }
}
class WorkerTask extends Task {
    constructor(sched, id, queue) { super(sched, id, 1000, queue); this.dest = 3; this.letter = 0; }
    run() {
        const p = this.take();
        if (p === null) return this.sched.wait();
        this.dest = this.dest === 3 ? 4 : 3;
        p.owner = this.dest;
        p.count = 0;
        for (let i = 0; i < 4; i++) {
            if (++this.letter > 26) this.letter = 1;
            p.data[i] = this.letter;
        }
        return this.sched.queue(p);
    }
}
class HandlerTask extends Task {
    constructor(sched, id, queue) { super(sched, id, 2000, queue); this.work = null; this.devices = null; }
    run() {
        const p = this.take();
        if (p !== null) {
            if (p.kind === 1) this.work = p.append(this.work);
            else this.devices = p.append(this.devices);
        }
        if (this.work !== null) {
            const w = this.work;
            if (w.count < 4) {
                if (this.devices !== null) {
                    const d = this.devices;
                    this.devices = d.link;
                    d.count = w.data[w.count++];
                    return this.sched.queue(d);
                }
            } else {
                this.work = w.link;
                return this.sched.queue(w);
            }
        }
        return this.sched.wait();
    }
}
class DeviceTask extends Task {
    constructor(sched, id) { super(sched, id, 4000, null); this.pending = null; }
    run() {
        const p = this.take();
        if (p === null) {
            if (this.pending === null) return this.sched.wait();
            const v = this.pending;
            this.pending = null;
            return this.sched.queue(v);
        }
        this.pending = p;
        this.sched.output += p.count;
        return this.sched.holdSelf();
    }
}
class Scheduler {
    constructor() { this.list = null; this.tasks = []; this.current = null; this.queued = 0; this.holds = 0; this.output = 0; }
    add(task) { this.tasks[task.id] = task; }
    release(id) {
        const t = this.tasks[id];
        t.held = false;
        return t.priority > this.current.priority ? t : this.current;
    }
    holdSelf() { this.holds++; this.current.held = true; return this.current.next; }
    wait() { this.current.waiting = true; return this.current; }
    queue(p) {
        const t = this.tasks[p.owner];
        this.queued++;
        p.link = null;
        p.owner = this.current.id;
        t.queue = p.append(t.queue);
        if (t.priority > this.current.priority) return t;
        return this.current;
    }
    schedule() {
        this.current = this.list;
        while (this.current !== null) {
            if (this.current.runnable()) {
                this.current.waiting = false;
                this.current = this.current.run();
            } else {
                this.current = this.current.next;
            }
        }
    }
}
function round(budget) {
    const s = new Scheduler();
    s.add(new IdleTask(s, 1, 1, budget));
    let q = new Packet(null, 2, 1);
    q = new Packet(q, 2, 1);
    s.add(new WorkerTask(s, 2, q));
    for (const [id, dev] of [[3, 5], [4, 6]]) {
        let h = new Packet(null, dev, 0);
        h = new Packet(h, dev, 0);
        h = new Packet(h, dev, 0);
        s.add(new HandlerTask(s, id, h));
    }
    s.add(new DeviceTask(s, 5));
    s.add(new DeviceTask(s, 6));
    s.schedule();
    return [s.queued, s.holds, s.output];
}
let total = [0, 0, 0];
for (let i = 0; i < 25; i++) {
    const r = round(10000);
    for (let k = 0; k < 3; k++) total[k] += r[k];
}
const result = total.join(" ");
if (result !== "564000 225675 3045175")
    throw new Error("richards: wrong result " + result);
