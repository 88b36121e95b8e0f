#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>
#include "engine/quickjs/engine_fixture.h"
#include "storage/database.h"
#include "storage/dybase.h"
#include "storage/storage_module.h"

// Each case runs scripts against a fresh storage file through the module's
// namespace, bound to the global "storage".
namespace {
class storage_module : public engine {
protected:
    void SetUp() override {
        engine::SetUp();
        ASSERT_NE(js_init_module_storage(ctx, "@storage"), nullptr);
        JSValue ns = JS_ImportModuleSync(ctx, "@storage");
        ASSERT_FALSE(JS_IsNull(ns));
        set_global("storage", ns);
        path = ::testing::TempDir() + "storage_module_" + std::to_string(getpid()) + ".db";
        unlink(path.c_str());
        set_global("path", JS_NewString(ctx, path.c_str()));
    }
    void TearDown() override {
        engine::TearDown();
        unlink(path.c_str());
    }
    std::string path;
};
} // namespace

TEST_F(storage_module, values_survive_commit_close_and_reopen) {
    EXPECT_EQ(run(R"(
        var s = storage.open(path);
        s.root = {a: 1, b: "x", c: null, d: undefined, t: new Date(0), n: 10n, f: 1.5, u: "\u0001z",
                  arr: [1, {y: 2}], neg: -3n, big: 2 ** 40, yes: true, "": 5, f1: () => 1};
        s.root[("k").repeat(2000)] = "long";
        [s.commit(), s.close(), s.root, s.close === undefined].join())"), "true,true,,false");
    EXPECT_EQ(run("s.commit()").substr(0, 11), "!TypeError:");
    EXPECT_EQ(run(R"(
        s = storage.open(path);
        var r = s.root;
        [r.a === 1, r.b === "x", r.c === null, r.d === null, r.t.getTime() === 0, r.n === 10n, r.f === 1.5,
         r.u === "\u0001z", r.arr[1].y === 2, r.arr.length, r.neg === -3n, r.big === 2 ** 40, r.yes,
         r[""] === 5, r.f1 === null, r[("k").repeat(2000)]].join())"),
        "true,true,true,true,true,true,true,true,true,2,true,true,true,true,true,long");
    EXPECT_EQ(run("s.close()"), "true");
}

// An ArrayBuffer keeps its bytes, in an object as in an array, also one a
// getter makes at the commit; an empty one comes back as null.
TEST_F(storage_module, array_buffers_keep_their_bytes) {
    EXPECT_EQ(run(R"(var s = storage.open(path);
        s.root = {buf: new Uint8Array([1, 2, 255]).buffer, empty: new ArrayBuffer(0), list: [new Uint8Array([7]).buffer],
                  get made() { return new Uint8Array(3000).fill(9).buffer; }};
        s.close(); s = storage.open(path); var r = s.root;
        var out = [r.buf instanceof ArrayBuffer, new Uint8Array(r.buf).join("/"), r.empty, new Uint8Array(r.list[0])[0],
                   r.made.byteLength, new Uint8Array(r.made)[2999]].join(); s.close(); out)"),
        "true,1/2/255,,7,3000,9");
}

TEST_F(storage_module, changes_after_the_last_commit_are_lost_when_the_storage_is_dropped) {
    run(R"(var s = storage.open(path); s.root = {n: 1, list: [1]}; s.commit();
           s.root.n = 2; s.root.list.push(2); s.root.extra = {z: 1}; s = null;)");
    JS_RunGC(rt);
    EXPECT_EQ(run(R"(s = storage.open(path); var r = s.root; [r.n, r.list.join("/"), r.extra].join())"), "1,1,");
    // Identity and changes through a loaded object.
    EXPECT_EQ(run(R"(var x = {y: 2}; s.root.x = x; s.root.list.push(3); s.commit();
                     [s.root.x === x, x.y].join())"), "true,2");
    EXPECT_EQ(run(R"(s.close(); s = storage.open(path); [s.root.x.y, s.root.list.join("/")].join())"), "2,1/3");
    EXPECT_EQ(run("s.root = 5").substr(0, 11), "!TypeError:");
    // A modified cycle of bound objects that the script drops is still written.
    run(R"(var a = {n: "a"}, b = {n: "b", a}; a.b = b; s.root.cycle = a; s.commit();
           a.n = "A"; b.n = "B"; delete s.root.x; s.root.cycle = null; a = b = x = null;)");
    JS_RunGC(rt);
    EXPECT_EQ(run("s.commit()"), "true");
    // An object of another storage is written there, then moves here.
    EXPECT_EQ(run(R"(var other = storage.open(path + ".b"); other.root = {o: {m: 1}}; other.commit();
        var moved = other.root.o; moved.m = 2; s.root.moved = moved; s.commit(); other.close();
        other = storage.open(path + ".b"); var m = [other.root.o.m, s.root.moved === moved]; other.close();
        m.join())"), "2,true");
    unlink((path + ".b").c_str());
    // Instances of a registered class come back with its prototype; without
    // the registration as plain objects.
    EXPECT_EQ(run(R"(class P { hi() { return this.n; } }
        var e = ""; try { s.registerClass(1); } catch (x) { e = x.message; }
        s.registerClass(P); s.root.p = new P(); s.root.p.n = 3; s.close();
        s = storage.open(path); var plain = s.root.p.hi; s.close();
        s = storage.open(path); s.registerClass(P);
        [e, plain, s.root.p instanceof P, s.root.p.hi()].join())"), "reference to user defined class expected,,true,3");
    run("s.close()");
}

// What a commit wrote is no longer kept in memory: objects the script does
// not hold are collected and load again from the database when touched.
TEST_F(storage_module, written_objects_are_dropped_from_memory_and_load_again) {
    run(R"(var s = storage.open(path);
           s.root = {list: Array.from({length: 50}, (_, i) => ({i, text: "t".repeat(100)}))};
           var held = s.root.list[7]; s.commit();
           var gone = new WeakRef(s.root.list[5]); held.mark = 1; s.commit();)");
    JSContext* job_ctx;
    JS_ExecutePendingJob(rt, &job_ctx); // the job is over: the WeakRef's target may go
    JS_RunGC(rt);
    EXPECT_EQ(run(R"([gone.deref(), s.root.list[7] === held, held.mark, held.i, s.root.list[5].i,
                      s.root.list.map(o => o.i).join("").length].join())"),
        ",true,1,7,5,90");
    // A stub changed before it is touched is loaded first: nothing is lost.
    // Closing writes what changed and leaves the values in the objects.
    EXPECT_EQ(run(R"(s.commit(); var list = s.root.list; s.commit(); list.push({i: 50}); s.root.list[0].i = -1;
                     var first = list[0]; s.close(); var after = [first.i, list.length].join("/");
                     s = storage.open(path); [after, s.root.list.length, s.root.list[0].i, s.root.list[50].i, s.root.list[7].mark].join())"),
        "-1/51,51,-1,50,1");
    run("s.close()");
}

// Strings built by concatenation past a few hundred characters are kept by
// the engine as ropes; they were written as null and refused as index keys.
TEST_F(storage_module, long_concatenated_strings_are_stored_whole) {
    EXPECT_EQ(run(R"(var s = storage.open(path); var long = "x".repeat(600) + "y".repeat(600);
        var byName = s.createIndex("string"); s.root = {long, list: [long], byName};
        [byName.set(long, {n: 1}), s.close()].join())"), "true,true");
    EXPECT_EQ(run(R"(s = storage.open(path); var r = s.root;
        [r.long === long, r.list[0] === long, r.byName.get(long).n, r.byName.get("x".repeat(600) + "y".repeat(600)).n].join())"),
        "true,true,1,1");
    run("s.close()");
}

// Objects of one storage written in one commit: many shapes in turn (more
// than are remembered between objects), the same names in another order, a
// getter that binds a new object while its owner is written, and one that
// tries to commit again.
TEST_F(storage_module, each_object_keeps_its_own_names_whatever_was_written_before) {
    EXPECT_EQ(run(R"(var s = storage.open(path); var list = [];
        for (var i = 0; i < 40; i++) {
            var o = {}; o["k" + (i % 12)] = i; o.v = i;
            list.push(o, {b: i, a: -i}, {a: i, b: -i});
        }
        var late = {get child() { return {made: "late"}; }, tail: 1};
        var nested = "";
        var greedy = {get x() { try { s.commit(); } catch (e) { nested = e.message; } return 2; }};
        s.root = {list, late, greedy}; [s.commit(), nested].join())"), "true,storage is being committed");
    EXPECT_EQ(run(R"(s.close(); s = storage.open(path); var l = s.root.list, bad = 0;
        for (var i = 0; i < 40; i++) {
            var o = l[3 * i], ba = l[3 * i + 1], ab = l[3 * i + 2];
            if (JSON.stringify(o) !== JSON.stringify({["k" + (i % 12)]: i, v: i})) bad++;
            if (Object.keys(ba).join() !== "b,a" || ba.a !== -i || Object.keys(ab).join() !== "a,b" || ab.b !== -i) bad++;
        }
        [bad, s.root.late.child.made, s.root.late.tail, s.root.greedy.x].join())"), "0,late,1,2");
    run("s.close()");
}

// An object whose write fails (a getter throws) stays modified and held
// among others that were written and freed, through a collection inside the
// commit and after it, until a later commit writes it.
JSValue collect(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    JS_RunGC(JS_GetRuntime(ctx));
    return JS_UNDEFINED;
}

TEST_F(storage_module, an_object_that_cannot_be_written_waits_for_the_next_commit) {
    set_global("collect", JS_NewCFunction(ctx, collect, "collect", 0));
    EXPECT_EQ(run(R"(var s = storage.open(path); var fail = true;
        var list = Array.from({length: 300}, (_, i) => ({i}));
        list[150] = {get v() { if (fail) throw new Error("not now"); return "now"; }};
        list[200] = {get g() { collect(); return 1; }};
        s.root = {list}; list = null; s.commit())"), "!Error: not now");
    JS_RunGC(rt);
    EXPECT_EQ(run("fail = false; s.root.list[7].i = 'seven'"), "seven");
    EXPECT_EQ(run(R"([s.commit(), s.close()].join())"), "true,true");
    EXPECT_EQ(run(R"(s = storage.open(path); var l = s.root.list;
        [l.length, l[150].v, l[7].i, l[299].i, l[200].g, s.close()].join())"), "300,now,seven,299,1,true");
}

// Bound objects found again by identifier while others come and go: the
// cache of script objects must keep answering the one live object of each
// record, and a new one after its object died.
TEST_F(storage_module, objects_keep_their_identity_while_others_are_dropped) {
    EXPECT_EQ(run(R"(var s = storage.open(path); var items = s.createIndex("integer"); s.root = {items};
        for (var i = 0; i < 6000; i++) items.set(i, {i});
        s.commit();
        var kept = [];
        for (var i = 0; i < 6000; i += 7) kept.push(items.get(i));
        var sum = 0; for (var o of items.select()) sum += o.i;
        sum)"), "17997000");
    JS_RunGC(rt);
    EXPECT_EQ(run(R"(var bad = 0;
        for (var k = 0; k < kept.length; k++) if (items.get(7 * k) !== kept[k] || kept[k].i !== 7 * k) bad++;
        for (var i = 1; i < 6000; i += 7) if (items.get(i).i !== i || items.get(i) !== items.get(i)) bad++;
        kept[3].i = "changed"; s.commit(); kept = null;
        [bad, items.get(21).i].join())"), "0,changed");
    JS_RunGC(rt);
    EXPECT_EQ(run("var again = items.get(21); [again.i, again === items.get(21), s.close()].join()"), "changed,true,true");
}

// Objects put into an index are not held until the commit: the many new
// objects of one transaction cost no memory meanwhile. What they hold, what
// the script sets in them after, even once others came, and what a getter
// gives at the commit still reach the file, and nothing does without a commit.
TEST_F(storage_module, objects_set_in_an_index_are_not_held_until_the_commit) {
    EXPECT_EQ(run(R"(var s = storage.open(path); var items = s.createIndex("integer"); s.root = {items};
        var first = {n: 0, inner: {deep: "d"}}; items.set(0, first);
        var gone = new WeakRef(first); first = null;
        for (var i = 1; i < 1000; i++) items.set(i, {n: i});
        var later = {n: "old"}; items.set(1000, later); later.n = "new"; later.extra = [1, 2]; later = null;
        var v = "at set"; items.set(1001, {get g() { return v; }});
        var same = {n: 1002}; items.set(1002, same);
        var hidden = {n: 1003, 7: "seven"}; Object.defineProperty(hidden, "h", {value: 1, enumerable: false});
        items.set(1003, hidden); hidden = null;
        var kept = {n: "kept"}; items.set(1004, kept); items.set(1005, {n: 1005}); kept.n = "changed";
        v = "at commit"; items.length)"), "1006");
    JSContext* job_ctx;
    JS_ExecutePendingJob(rt, &job_ctx); // the job is over: the WeakRef's target may go
    JS_RunGC(rt);
    EXPECT_EQ(run(R"([gone.deref(), items.get(1002) === same, items.get(1000).n, s.commit(), s.close()].join())"),
        ",true,new,true,true");
    EXPECT_EQ(run(R"(s = storage.open(path); var it = s.root.items, bad = 0;
        for (var i = 1; i < 1000; i++) if (it.get(i).n !== i) bad++;
        var h = it.get(1003);
        [bad, it.get(0).inner.deep, it.get(1000).n, it.get(1000).extra.join("/"), it.get(1001).g,
         JSON.stringify(h), "h" in h, it.get(1002).n, it.get(1004).n, it.get(1005).n].join())"),
        "0,d,new,1/2,at commit,{\"7\":\"seven\",\"n\":1003},false,1002,changed,1005");
    run(R"(it.set(5000, {n: "uncommitted"}); it.get(1).n = "changed"; s = it = null;)");
    JS_RunGC(rt);
    EXPECT_EQ(run(R"(s = storage.open(path); var it = s.root.items; [it.length, it.get(5000), it.get(1).n, s.close()].join())"),
        "1006,,1,true");
}

// Objects of one class written in a row leave the storage holding what
// keeps their engine shapes, and so the class's prototype: a storage that
// the prototype holds in turn is still collected when the script lets go of
// both, and what it did not commit is lost.
TEST_F(storage_module, a_storage_that_its_class_holds_is_still_collected) {
    EXPECT_EQ(run(R"(class P {}; var s = storage.open(path); s.registerClass(P);
        var items = s.createIndex("integer"); s.root = {items}; s.commit();
        for (var i = 0; i < 4; i++) { var p = new P(); p.i = i; p.name = "p" + i; items.set(i, p); }
        P.prototype.home = s;
        var gone = new WeakRef(s); s = items = P = p = null; "dropped")"), "dropped");
    JSContext* job_ctx;
    JS_ExecutePendingJob(rt, &job_ctx);
    JS_RunGC(rt);
    EXPECT_EQ(run(R"(var left = gone.deref(); s = storage.open(path); [left, s.root.items.length, s.close()].join())"),
        ",0,true");
}

TEST_F(storage_module, unreachable_objects_are_collected_on_a_writable_open) {
    EXPECT_EQ(run(R"(var s = storage.open(path); s.root = {keep: {a: 1}, drop: {b: 2}}; s.commit();
                     delete s.root.drop; s.close();
                     s = storage.open(path); JSON.stringify(s.root))"), R"({"keep":{"a":1}})");
    run("s.close()");
    EXPECT_EQ(run("storage.open(path + '.missing/x', false)"),
        "!Error: Failed to create database file: No such file or directory (" + path + ".missing/x)");
}

TEST_F(storage_module, indexes_keep_their_entries_across_reopen) {
    EXPECT_EQ(run(R"(var s = storage.open(path);
        var errs = [];
        for (const f of [() => s.createIndex("foo"), () => s.createIndex("integer").set(1, "s"),
                         () => s.createIndex("integer").delete()])
            try { f(); } catch (e) { errs.push(e.constructor.name + ": " + e.message); }
        errs.join("; "))"),
        "TypeError: invalid Index type; TypeError: index can contain only plain objects; TypeError: no key to delete");
    EXPECT_EQ(run(R"(var u = s.createIndex("integer"), m = s.createIndex("integer", false), f = s.createIndex("float");
        var l = s.createIndex("long"), d = s.createIndex("date"), t = s.createIndex("string");
        [u.get(3), JSON.stringify(m.get(3)), f.set(1.5, {}), f.set(1, {}), l.set(1, {}), l.set(2n, {}),
         u.type, m.unique, String(u)].join())"), ",[],true,true,false,true,integer,false,[object Storage.Index]");
    EXPECT_EQ(run(R"(for (const k of [3, 1, 2]) { u.set(k, {k}); m.set(1, {k}); }
        t.set("b", {v: "b"}); t.set("a", {v: "a"}); d.set(new Date(5), {v: 5});
        s.root = {u, m, t, d};
        [u.set(1, {}), u.set(1, {k: 9}, true), Array.from(u.select(), o => o.k).join("/"), u.length,
         Array.from(u.select(2, 3, false), o => o.k).join("/"), m.get(1).length].join())"),
        "false,true,9/2/3,3,3/2,3");
    EXPECT_EQ(run("try { u.select(null, 10); 'no' } catch (e) { e.constructor.name }"), "TypeError");
    EXPECT_EQ(run(R"(var it = u.select(3); JSON.stringify([it.next(), it.next()]))"),
        R"([{"value":{"k":3},"done":false},{"done":true}])");
    EXPECT_EQ(run(R"(s.commit(); s.close();
        s = storage.open(path); var r = s.root;
        [r.u.get(1).k, r.u.type, Array.from(r.t, o => o.v).join(""), r.d.get(new Date(5)).v, r.m.get(1).length,
         r.u.delete(1), r.u.length, r.u === s.root.u].join())"), "9,integer,ab,5,3,true,2,true");
    run("s.close()");
}

// A key is judged by its value, never by how the engine holds the number:
// an integral number computed any way is a key of an integer index, any
// number one of a float index. Keys outside an index's type are refused
// (set and delete answer false, get finds nothing), and so are keys that
// could not be found again or would wrap.
TEST_F(storage_module, index_keys_are_judged_by_value) {
    static const struct {
        const char* key;
        const char* type;
        const char* out; // set, get, select from it, delete
    } cases[] = {
        {"5", "integer", "true,5,5,true"},
        {"2.5 * 2", "integer", "true,5,5,true"},
        {"2 ** 31 - 1", "integer", "true,2147483647,2147483647,true"},
        {"-2147483648 + Math.floor(0.7 * 2 ** 32)", "integer", "true,858993459,858993459,true"},
        {"-0", "integer", "true,0,0,true"},
        {"+'1.0'", "integer", "true,1,1,true"},
        {"2.5", "integer", "false,,,false"},
        {"2 ** 31", "integer", "false,,,false"},
        {"'5'", "integer", "false,,,false"},
        {"5n", "integer", "false,,,false"},
        {"5", "float", "true,5,5,true"},
        {"1e3", "float", "true,1000,1000,true"},
        {"+'1.0'", "float", "true,1,1,true"},
        {"0.1 + 0.2", "float", "true,0.30000000000000004,0.30000000000000004,true"},
        {"NaN", "float", "false,,,false"},
        {"'1.5'", "float", "false,,,false"},
        {"2n ** 63n - 1n", "long", "true,9223372036854775807,9223372036854775807,true"},
        {"2n ** 64n + 5n", "long", "false,,,false"},
        {"5", "long", "false,,,false"},
        {"new Date(NaN)", "date", "false,,,false"},
        {"5", "string", "false,,,false"},
    };
    run(R"(var s = storage.open(path); s.root = {}; var k;
        function probe(type, key) {
            var ix = s.createIndex(type); s.root[type] = ix; k = key;
            var set = ix.set(key, {k: key}), got = ix.get(key), from;
            try { from = Array.from(ix.select(key, key), o => String(o.k)).join(); } catch (e) { from = ""; }
            return [set, got ? String(got.k) : "", from, ix.delete(key, got)].join();
        })");
    for (const auto& c : cases)
        EXPECT_EQ(run(("probe('" + std::string(c.type) + "', " + c.key + ")").c_str()), c.out) << c.type << " " << c.key;
    // Keys made in different ways meet in one entry, and order by value.
    EXPECT_EQ(run(R"(var ints = s.createIndex("integer"), floats = s.createIndex("float", false); s.root.ints = ints;
        s.root.floats = floats;
        for (var v of [7, 2.5 * 2, 2 ** 31 - 1, -3]) ints.set(v, {v});
        for (var v of [1, 0.5, 1000, -2.25]) floats.set(v, {v});
        var again = ints.set(10 / 2, {});
        s.commit(); s.close(); s = storage.open(path, false);
        var r = [again, Array.from(s.root.ints, o => o.v).join(), s.root.ints.get(5.0).v,
                 Array.from(s.root.floats, o => o.v).join(), s.root.floats.get(1000)[0].v];
        s.close(); r.join(" "))"),
        "false -3,5,7,2147483647 5 -2.25,0.5,1,1000 1000");
}

// An object is recorded under its own constructor's name, whether its class
// was registered when it was written or not: it comes back as an instance
// once that class is registered, a subclass's instance as the subclass.
TEST_F(storage_module, objects_are_recorded_under_their_own_class_name) {
    EXPECT_EQ(run(R"(class Pt { x() { return "Pt"; } } class Sub extends Pt { x() { return "Sub"; } } class Foo {}
        var s = storage.open(path); s.registerClass(Pt);
        var o = Object.create(null); o.n = 0;
        s.root = {foo: Object.assign(new Foo(), {n: 1}), sub: Object.assign(new Sub(), {n: 2}),
                  pt: Object.assign(new Pt(), {n: 3}), bare: o, plain: {n: 4}};
        s.close();
        function kinds() {
            var r = s.root;
            return [r.foo instanceof Foo, r.sub instanceof Sub, r.sub instanceof Pt, r.sub.n, r.pt.x(),
                    Object.getPrototypeOf(r.bare) === Object.prototype, r.plain.n].join();
        }
        s = storage.open(path); s.registerClass(Pt); var onlyPt = kinds(); s.close();
        s = storage.open(path); s.registerClass(Foo); s.registerClass(Sub); s.registerClass(Pt);
        var all = kinds(); s.close(); onlyPt + " " + all)"),
        "false,false,false,2,Pt,true,4 true,true,true,2,Pt,true,4");
}

// Two writers of one file are refused within one process too, and told so;
// a read-only open of a file with changes under way is refused with the
// sentence callers match first, the file and the reason after it.
TEST_F(storage_module, a_storage_open_for_writing_is_refused_to_a_second_open_here) {
    EXPECT_EQ(run(R"(var s = storage.open(path);
        function tryOpen(write) { try { storage.open(path, write).close(); return "opened"; } catch (e) { return e.message; } }
        var clean = tryOpen(false); s.root = {n: 1};
        [clean, tryOpen(true), tryOpen(false), s.close(), tryOpen(false)].join("\n"))"),
        "opened\n"
        "Database file " + path + " is in use: it is already open for writing in this process\n"
        "Can not open dirty file in read only mode: " + path + " is already open for writing in this process\n"
        "true\nopened");
}

// An object a unique index refuses leaves nothing in the file, nor does
// what it holds; the entry already there is kept.
TEST_F(storage_module, an_object_the_index_refuses_is_not_written) {
    EXPECT_EQ(run(R"(var s = storage.open(path); var u = s.createIndex("string"); s.root = {u};
        u.set("a", {v: 1}); s.commit();
        var refused = {v: 2, mark: "refused-record", inner: {mark: "refused-inner"}};
        var r = [u.set("a", refused), u.set(1, refused)];
        s.commit(); s.close();
        r.concat(refused.v, refused.inner.mark).join())"), "false,false,2,refused-inner");
    std::string bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        fclose(f);
    }
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("refused-"), std::string::npos);
    // The refused object is still free to go into another index.
    EXPECT_EQ(run(R"(s = storage.open(path); var u = s.root.u;
        var r = [u.length, u.get("a").v, u.set("b", refused), u.get("b").v];
        s.commit(); s.close(); s = storage.open(path, false); r.push(s.root.u.get("b").inner.mark); s.close(); r.join())"),
        "1,1,true,2,refused-inner");
}

// Objects of every shape come back the same, whether their names go once
// into a class descriptor or into each record as a map ("." and the empty
// name are the map's own; long name lists would each make a descriptor). A
// name with a NUL inside keeps its tail instead of overwriting another.
TEST_F(storage_module, objects_of_every_shape_survive_reopen) {
    EXPECT_EQ(run(R"(var s = storage.open(path); class P { hi() { return this.n; } } s.registerClass(P);
        var many = {}; for (var i = 0; i < 40; i++) many["k" + i] = i;
        var p = new P(); p.n = 3;
        s.root = {plain: {a: 1, b: "x", t: new Date(0), big: 10n, f: 1.5, no: false, nil: null, inner: {y: 2}, list: [1, {z: 3}]},
                  dot: {".": 1, z: 2}, empty: {"": 5, e: 6}, control: {"\u0001k": "\u0001v", "2": "two"}, many, p,
                  same1: {a: 1, b: 2}, same2: {a: 3, b: 4}, swapped: {b: 5, a: 6}, none: {}, nul: {a: 1, "a\0b": 2}};
        s.close())"), "true");
    EXPECT_EQ(run(R"(s = storage.open(path); s.registerClass(P); var r = s.root;
        [JSON.stringify(r.plain, (k, v) => typeof v == "bigint" ? v + "n" : v), r.plain.t.getTime(), JSON.stringify(r.dot), JSON.stringify(r.empty),
         JSON.stringify(r.control), Object.keys(r.many).length, r.many.k39, r.p instanceof P, r.p.hi(),
         JSON.stringify([r.same1, r.same2, r.swapped, r.none, r.nul])].join(" "))"),
        R"({"a":1,"b":"x","t":"1970-01-01T00:00:00.000Z","big":"10n","f":1.5,"no":false,"nil":null,"inner":{"y":2},"list":[1,{"z":3}]} 0 )"
        R"({".":1,"z":2} {"":5,"e":6} {"2":"two","\u0001k":"\u0001v"} 40 39 true 3 [{"a":1,"b":2},{"a":3,"b":4},{"b":5,"a":6},{},{"a":1,"a\u0000b":2}])");
    run("s.close()");
}

// Objects loaded with one list of names share what the engine knows of that
// list, and nothing more: each keeps its own values and its prototype, and
// changes to one after the load leave the others as they were. Lists of
// more kinds than are kept, a long list and a record naming a property
// twice load as written.
TEST_F(storage_module, objects_loaded_alike_change_apart) {
    EXPECT_EQ(run(R"(var s = storage.open(path); class P { sum() { return this.a + this.b; } } s.registerClass(P);
        var list = [];
        for (var i = 0; i < 36; i++) {
            var k = i % 6, o = k == 5 ? new P() : {};
            if (k == 1) o.b = -i;
            o.a = i;
            if (k != 1) o.b = k == 2 ? "t" + i : i * 2;
            if (k == 3) o.c = null;
            if (k == 4) for (var j = 0; j < 20; j++) o["p" + j] = j + i;
            list.push(o);
        }
        s.root = {list}; s.close())"), "true");
    EXPECT_EQ(run(R"(s = storage.open(path); s.registerClass(P); var l = s.root.list, bad = [];
        for (var i = 0; i < 36; i++) {
            var o = l[i], k = i % 6;
            var want = k == 1 ? ["b", "a"] : k == 3 ? ["a", "b", "c"] : ["a", "b"];
            if (k == 4) for (var j = 0; j < 20; j++) want.push("p" + j);
            if (Object.keys(o).join() != want.join() || o.a !== i || (o instanceof P) != (k == 5)) bad.push(i);
            if (k == 2 && o.b !== "t" + i || k == 5 && o.sum() !== 3 * i || k == 4 && o.p19 !== 19 + i) bad.push(i);
        }
        bad.join())"), "");
    EXPECT_EQ(run(R"(l[0].z = 1; delete l[6].a; Object.freeze(l[12]); l[5].b = 0; l[11].a = 100;
        [JSON.stringify([l[0], l[6], l[12], l[18], l[5], l[11]]), Object.isFrozen(l[12]), Object.isFrozen(l[18]),
         l[11].sum(), l[17].sum()].join(" "))"),
        R"([{"a":0,"b":0,"z":1},{"b":12},{"a":12,"b":24},{"a":18,"b":36},{"a":5,"b":0},{"a":100,"b":22}] true false 122 51)");
    EXPECT_EQ(run(R"(l[18].c = 2; s.close(); s = storage.open(path); s.registerClass(P); l = s.root.list;
        [JSON.stringify([l[0], l[6], l[12], l[18]]), l[11].sum()].join(" "))"),
        R"([{"a":0,"b":0,"z":1},{"b":12},{"a":12,"b":24},{"a":18,"b":36,"c":2}] 122)");
    run("s.close()");

    // Records written through the C interface that name "a" twice.
    unlink(path.c_str());
    dybase_storage_t db = dybase_open(path.c_str(), 0, nullptr, 1);
    ASSERT_NE(db, nullptr);
    dybase_oid_t root = dybase_allocate_object(db), twice[2] = { dybase_allocate_object(db), dybase_allocate_object(db) };
    for (int r = 0; r < 2; ++r) {
        int one = 1 + r, two = 2, three = 3;
        dybase_handle_t h = dybase_begin_store_object(db, twice[r], "Object");
        dybase_store_object_field(h, ".", dybase_map_type, nullptr, 3);
        dybase_store_map_entry(h, dybase_string_type, "a", 1, dybase_int_type, &one, 0);
        dybase_store_map_entry(h, dybase_string_type, "b", 1, dybase_int_type, &three, 0);
        dybase_store_map_entry(h, dybase_string_type, "a", 1, dybase_int_type, &two, 0);
        dybase_end_store_object(h);
    }
    dybase_handle_t h = dybase_begin_store_object(db, root, "Object");
    dybase_store_object_field(h, ".", dybase_map_type, nullptr, 2);
    dybase_store_map_entry(h, dybase_string_type, "x", 1, dybase_object_ref_type, &twice[0], 0);
    dybase_store_map_entry(h, dybase_string_type, "y", 1, dybase_object_ref_type, &twice[1], 0);
    dybase_end_store_object(h);
    dybase_set_root_object(db, root);
    dybase_commit(db);
    dybase_close(db);
    EXPECT_EQ(run(R"(s = storage.open(path); var t = JSON.stringify([s.root.x, s.root.y]); s.close(); t)"),
        R"([{"a":2,"b":3},{"a":2,"b":3}])");
}

// The bytes of a record and of its class descriptor as the file holds them.
std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
    fclose(f);
    return bytes;
}
uint32_t u32_in(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= b.size()) memcpy(&v, b.data() + at, 4);
    return v;
}
// The record of identifier oid in the committed state of a closed file.
std::vector<uint8_t> record_of(const std::vector<uint8_t>& file, uint32_t oid) {
    uint32_t root = 12 + 40 * u32_in(file, 0);
    uint32_t entry = u32_in(file, u32_in(file, root + 4) + 4 * size_t(oid));
    size_t at = entry & ~7u, size = u32_in(file, at + 4);
    if (at + size > file.size()) return {};
    return std::vector<uint8_t>(file.begin() + ptrdiff_t(at), file.begin() + ptrdiff_t(at + size));
}

// A plain object is a record of class "Object" with one field "." holding a
// map of its names and values; an array one of the empty class name whose
// field "." is an array header and the elements.
TEST_F(storage_module, objects_and_arrays_are_recorded_as_maps_and_arrays) {
    EXPECT_EQ(run(R"(var s = storage.open(path); s.root = {a: 1, b: "x", list: [true, 2.5]}; s.close())"), "true");
    std::vector<uint8_t> file = read_file(path);
    uint32_t root = 12 + 40 * u32_in(file, 0);
    std::vector<uint8_t> object = record_of(file, u32_in(file, root + 32));
    ASSERT_EQ(object.size(), 30u);
    uint32_t list = u32_in(object, 26);
    std::vector<uint8_t> expected = {0, 0, 0, 0, 30, 0, 0, 0, 0x39, 0x17, 'a', 4, 1, 0, 0, 0, 0x17, 'b', 0x17, 'x',
                                     0x47, 'l', 'i', 's', 't', 1, 0, 0, 0, 0};
    memcpy(expected.data(), object.data(), 4); // the class descriptor's identifier
    memcpy(expected.data() + 26, &list, 4);
    EXPECT_EQ(object, expected);
    std::vector<uint8_t> objectClass = record_of(file, u32_in(object, 0));
    ASSERT_EQ(objectClass.size(), 21u);
    objectClass[8] = objectClass[9] = objectClass[10] = objectClass[11] = 0; // the next one's identifier
    EXPECT_EQ(objectClass, std::vector<uint8_t>({1, 0, 0, 0, 21, 0, 0, 0, 0, 0, 0, 0, 'O', 'b', 'j', 'e', 'c', 't', 0, '.', 0}));
    std::vector<uint8_t> array = record_of(file, list);
    ASSERT_EQ(array.size(), 20u);
    EXPECT_EQ(std::vector<uint8_t>(array.begin() + 4, array.end()),
              std::vector<uint8_t>({20, 0, 0, 0, 0x28, 3, 1, 6, 0, 0, 0, 0, 0, 0, 4, 0x40}));
    std::vector<uint8_t> arrayClass = record_of(file, u32_in(array, 0));
    ASSERT_EQ(arrayClass.size(), 15u);
    EXPECT_EQ(std::vector<uint8_t>(arrayClass.begin() + 12, arrayClass.end()), std::vector<uint8_t>({0, '.', 0}));
}

// A file written before objects kept their names in class descriptors: every
// object there is a map under the field ".". Non-zero 32-byte lines of the
// file: offset, repeat count, bytes.
const char* const map_records_file = R"(
size 102400
0 1 010000000000000001000000009001000010000000b000000028000000280000
32 1 0f1000000000000004000000041000000e1000000090010000b0000000100000
64 1 00280000002800000f1000000000000004000000041000000e10000000000000
4096 1 0400000000000000000000000170010004000000040000000400000004000000
4128 511 0400000004000000040000000400000004000000040000000400000004000000
20480 1 0400000004000000040000000060010000610100c06001000180010080600100
20512 1 4060010020600100a0610100e06101000062010080610100c061010000000000
45056 1 0400000000000000000000000170010004000000040000000400000004000000
45088 511 0400000004000000040000000400000004000000040000000400000004000000
61440 1 0400000004000000040000000060010000610100c06001000180010080600100
61472 1 4060010020600100a0610100e06101000062010080610100c061010000000000
86016 11 ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
90112 1 020000001c000000061000000100000004000000000000000100000000000000
90144 1 0100000015000000000000004f626a656374002e000000000000000000000000
90176 1 0910000024000000392769640403000000476e616d65676974656d2d33176e04
90208 1 1500000000000000000000000000000000000000000000000000000000000000
90240 1 0910000024000000392769640402000000476e616d65676974656d2d32176e04
90272 1 0e00000000000000000000000000000000000000000000000000000000000000
90304 1 0910000024000000392769640401000000476e616d65676974656d2d31176e04
90336 1 0700000000000000000000000000000000000000000000000000000000000000
90368 1 0910000079000000b9577469746c65376f6c64477768656e0500803ed5deb19d
90400 1 01376269670a0a00000000000000176606000000000000f83f37796573030147
90432 1 6e6f6e650000000000070000000004050000003701017857010163746c476c69
90464 1 7374010a100000576974656d7302031000001770000b10000000000000000000
90496 1 0100000014000000091000004172726179002e00000000000000000000000000
90528 1 0d100000170000003804010000003774776f000c100000000000000000000000
90560 1 01000000100000000d10000050002e0000000000000000000000000000000000
90592 1 0e1000001000000019176e040300000000000000000000000000000000000000
90624 1 0910000010000000191778040300000000000000000000000000000000000000
94208 10 ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
94528 1 ffffffffffffffffffffffffffffffff00000000000000000000000000000000
94560 1 ffff0100000000000000000000000000ffffffffffffffffffffffffffffffff
94592 1 ffffffffffffffffffffffffffffffff00000000000000000000000000000000
98304 1 0300000000000000010000000200000003000000000000000000000000000000
102368 1 0000000000000000000000000000000000000000081000000710000005100000
)";

std::vector<uint8_t> unpack_lines(const char* text) {
    std::vector<uint8_t> bytes;
    std::istringstream in(text);
    std::string word;
    size_t size = 0, offset, count;
    in >> word >> size;
    bytes.resize(size);
    while (in >> offset >> count >> word)
        for (size_t k = 0; k < count; k++)
            for (size_t i = 0; i + 1 < word.size(); i += 2)
                bytes.at(offset + 32 * k + i / 2) = uint8_t(std::stoi(word.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST_F(storage_module, files_with_map_records_still_read_and_take_changes) {
    std::vector<uint8_t> bytes = unpack_lines(map_records_file);
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
    const char* check = R"([r.title, r.when.getTime(), r.big === 10n, r.f, r.yes, r.none, r[""], r["\u0001x"] === "\u0001ctl",
         JSON.stringify(r.list), Array.from(r.items.select(), o => o.id + ":" + o.name + ":" + o.n).join(" "),
         r.p instanceof P, r.p.hi()].join())";
    const char* expected = "old,0,true,1.5,true,,5,true,[1,\"two\",{\"x\":3}],1:item-1:7 2:item-2:14 3:item-3:21,true,3";
    EXPECT_EQ(run((std::string(R"(class P { hi() { return this.n; } }
        var s = storage.open(path); s.registerClass(P); var r = s.root; )") + check).c_str()), expected);
    // Old and new records side by side after a change.
    EXPECT_EQ(run(R"(r.items.get(2).name = "changed"; r.items.set(4, {id: 4, name: "item-4", n: 28}); r.list[2].x = 4;
        s.close(); s = storage.open(path); s.registerClass(P); r = s.root;
        [Array.from(r.items.select(), o => o.name).join(" "), r.list[2].x, r.title, r.p.hi()].join())"),
        "item-1 changed item-3 item-4,4,old,3");
    run("s.close()");
}

int signal_fd = -1;
JSValue signal_parent(JSContext*, JSValueConst, int, JSValueConst*) {
    if (write(signal_fd, "x", 1) != 1) _exit(2);
    return JS_UNDEFINED;
}

// A child commits S1, then is killed at some point inside the commit of S2:
// reopened, the store holds exactly one of the two states.
TEST_F(storage_module, a_commit_killed_midway_leaves_one_whole_state) {
    int seen[3] = {};
    for (int round = 0; round < 12; ++round) {
        unlink(path.c_str());
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            signal_fd = fds[1];
            set_global("signalParent", JS_NewCFunction(ctx, signal_parent, "signalParent", 0));
            run(R"(var s = storage.open(path);
                   s.root = {v: 1, items: Array.from({length: 300}, (_, i) => ({i, v: 1}))}; s.commit();)");
            run(R"(s.root.v = 2; for (const o of s.root.items) o.v = 2;
                   for (let i = 0; i < 2000; ++i) s.root.items.push({i, v: 2, pad: "p".repeat(200)});
                   signalParent(); s.commit();)");
            _exit(0);
        }
        close(fds[1]);
        char c;
        ASSERT_EQ(read(fds[0], &c, 1), 1);
        close(fds[0]);
        // The last round is not killed: the child reaches S2.
        if (round < 11) {
            usleep(useconds_t(round * 15000));
            kill(pid, SIGKILL);
        }
        int status;
        waitpid(pid, &status, 0);
        std::string r = run(R"(var s = storage.open(path); var r = s.root;
            var ok = r.items.every(o => o.v === r.v) && r.items.length === (r.v === 1 ? 300 : 2300);
            var out = r.v + ":" + ok; s.close(); out)");
        EXPECT_TRUE(r == "1:true" || r == "2:true") << "round " << round << ": " << r;
        ++seen[r[0] == '2' ? 2 : 1];
    }
}

// A context the runtime refuses files opens no storage, and makes no file.
TEST_F(storage_module, a_context_without_files_opens_nothing) {
    js_storage_refused = [](JSContext* c) {
        JS_ThrowTypeError(c, "file I/O is disabled");
        return true;
    };
    EXPECT_EQ(run("try { storage.open(path); 'opened' } catch (e) { String(e) }"), "TypeError: file I/O is disabled");
    js_storage_refused = nullptr;
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// The file has no kind for big floats and big decimals, and holds BigInts in
// 64 bits: a commit that meets one it cannot hold throws and commits nothing,
// rather than bring it back as a string or as another number; without it the
// next commit goes through. Closing closes all the same.
TEST_F(storage_module, big_numbers_the_file_cannot_hold_are_refused_not_changed) {
    JS_AddIntrinsicBigFloat(ctx);
    JS_AddIntrinsicBigDecimal(ctx);
    EXPECT_EQ(run(R"(var s = storage.open(path); s.root = {n: 1}; s.commit();
        var keys = s.createIndex("float"); s.root.keys = keys; s.root.n = 2; s.root.f = BigFloat(1) / 3;
        var e = ""; try { s.commit(); } catch (x) { e = x.constructor.name + ": " + x.message; }
        delete s.root.f; s.root.list = [1, -1.25m];
        var e2 = ""; try { s.commit(); } catch (x) { e2 = x.message; }
        s.root.list.pop(); s.root.huge = 2n ** 64n + 5n;
        var e3 = ""; try { s.commit(); } catch (x) { e3 = x.message; }
        s.root.huge = -(2n ** 63n);
        [e, e2, e3, s.commit(), keys.set(2.5m, {}), keys.length].join(" | "))"),
        "TypeError: a BigFloat cannot be stored: the database has no kind for it (property \"f\") | "
        "a BigDecimal cannot be stored: the database has no kind for it (element 1) | "
        "a BigInt beyond 64 bits cannot be stored (property \"huge\") | true | false | 0");
    EXPECT_EQ(run(R"(s.root.d = 1m; var e = ""; try { s.close(); } catch (x) { e = x.message; }
        s = storage.open(path); var r = s.root;
        [e, r.n, r.list.join(), "f" in r, "d" in r, r.huge === -(2n ** 63n), s.close()].join(" | "))"),
        "a BigDecimal cannot be stored: the database has no kind for it (property \"d\"); closed with the last "
        "commit's state, the changes since were not kept | 2 | 1 | false | false | true | true");
}

// A refused value fails its own commit; once nothing stored reaches the
// object that holds it, it blocks no later commit nor the close, and the
// object lives on as plain data.
TEST_F(storage_module, a_refused_value_the_root_no_longer_reaches_blocks_nothing) {
    EXPECT_EQ(run(R"(var s = storage.open(path); s.root = {v: 1}; s.commit();
        var bad = {v: 2n ** 70n, deep: {w: 2n ** 80n}}; s.root = bad;
        var e = ""; try { s.commit(); } catch (x) { e = x.message; }
        s.root = {v: 2, kept: {k: 3}};
        var again = s.commit();
        bad.v = 5n; s.root.kept.k = 4;
        [e, again, s.commit(), s.close()].join(" | "))"),
        "a BigInt beyond 64 bits cannot be stored (property \"v\") | true | true | true");
    EXPECT_EQ(run(R"(s = storage.open(path); var r = s.root; var out = [r.v, r.kept.k, bad.v, bad.deep.w === 2n ** 80n];
        s.root.list = [bad]; var e = ""; try { s.commit(); } catch (x) { e = x.message; }
        try { s.close(); } catch (x) { out.push(e, x.message.endsWith("the changes since were not kept")); }
        out.join(" | "))"),
        "2 | 4 | 5 | true | a BigInt beyond 64 bits cannot be stored (property \"w\") | true");
}

// While one process holds a storage open for writing, another is refused
// both ways with the file's name and the reason, and the holder's committed
// and pending changes are untouched.
TEST_F(storage_module, a_storage_open_for_writing_is_refused_to_another_process) {
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ready[0]);
        close(go[1]);
        run(R"(var s = storage.open(path); s.root = {v: 1, list: [1, 2]}; s.commit();
               s.root.v = 2; s.root.list.push(3);)");
        char c;
        if (write(ready[1], "x", 1) != 1 || read(go[0], &c, 1) != 1) _exit(2);
        _exit(run("[s.commit(), s.close()].join()") == "true,true" ? 0 : 3);
    }
    close(ready[1]);
    close(go[0]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    std::string writable = run("try { storage.open(path); 'opened' } catch (e) { e.message }");
    std::string readonly = run("try { storage.open(path, false); 'opened' } catch (e) { e.message }");
    ASSERT_EQ(write(go[1], "x", 1), 1);
    int status;
    waitpid(pid, &status, 0);
    close(ready[0]);
    close(go[1]);
    EXPECT_EQ(writable, "Database file " + path + " is in use: it is open for writing in another process");
    EXPECT_EQ(readonly, "Can not open dirty file in read only mode: " + path + " is open for writing in another process");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(run(R"(var s = storage.open(path); var out = [s.root.v, s.root.list.join("/")].join(); s.close(); out)"),
        "2,1/2/3");
}

// A file in the compact form an earlier version wrote: 8-byte quanta, short
// record headers and integers, and plain objects with their property names
// as class fields. It still opens, reads and takes changes.
TEST_F(storage_module, compact_files_of_an_earlier_version_read_and_take_changes) {
    {
        auto* db = new dbDatabase(dbDatabase::dbAllAccess);
        db->createCompact = true;
        ASSERT_TRUE(db->open(path.c_str()));
        dybase_oid_t root = dybase_allocate_object(db), list = dybase_allocate_object(db);
        int32_t n = 7;
        dybase_handle_t h = dybase_begin_store_object(db, root, "Object");
        dybase_store_object_field(h, "n", dybase_int_type, &n, 0);
        dybase_store_object_field(h, "name", dybase_string_type, "old", 3);
        dybase_store_object_field(h, "list", dybase_array_ref_type, &list, 0);
        dybase_end_store_object(h);
        h = dybase_begin_store_object(db, list, "Array");
        dybase_store_object_field(h, ".", dybase_array_type, nullptr, 2);
        dybase_store_array_element(h, dybase_int_type, &n, 0);
        dybase_store_array_element(h, dybase_string_type, "two", 3);
        dybase_end_store_object(h);
        dybase_set_root_object(db, root);
        dybase_close(db);
    }
    EXPECT_EQ(run(R"(var s = storage.open(path); var r = s.root;
        var before = [r.n, r.name, JSON.stringify(r.list)].join();
        r.n = 8; r.list.push({z: 1}); r.added = "new"; s.close();
        s = storage.open(path); r = s.root;
        var after = [r.n, r.name, JSON.stringify(r.list), r.added].join(); s.close();
        before + " " + after)"), R"(7,old,[7,"two"] 8,old,[7,"two",{"z":1}],new)");
    std::vector<uint8_t> file = read_file(path);
    EXPECT_EQ(u32_in(file, 8), 2u); // still compact
}

// A record damaged in the file gives the script no part of itself: the
// object holds no values, and the damage is reported once.
TEST_F(storage_module, a_damaged_record_gives_no_partial_object) {
    EXPECT_EQ(run(R"(var s = storage.open(path); s.root = {a: 1, s: "x".repeat(20), c: 3, list: [1, 2, 3]}; s.close())"),
        "true");
    std::vector<uint8_t> file = read_file(path);
    uint32_t root = 12 + 40 * u32_in(file, 0);
    uint32_t at = u32_in(file, u32_in(file, root + 4) + 4 * size_t(u32_in(file, root + 32))) & ~7u;
    const uint8_t long_text[] = {7, 20, 0, 0, 0};
    auto found = std::search(file.begin() + at, file.begin() + at + u32_in(file, at + 4), std::begin(long_text), std::end(long_text));
    ASSERT_NE(found, file.begin() + at + u32_in(file, at + 4));
    found[4] = 0x7f; // a length far past the record's end
    FILE* f = fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(file.data(), 1, file.size(), f), file.size());
    fclose(f);
    testing::internal::CaptureStderr();
    std::string seen = run(R"(s = storage.open(path, false); var r = s.root;
        var out = [JSON.stringify(r), r.a, JSON.stringify(r)].join(); s.close(); out)");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Storage error: 4 - 'Bad object descriptor'\n");
    EXPECT_EQ(seen, "{},,{}");
}

namespace {
// The file may not grow while it lives, as on a full disk: writes past its
// size fail ("File too large"; the signal that would end the process is
// ignored meanwhile).
struct no_room {
    rlimit before {};
    explicit no_room(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0);
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limit = before;
        limit.rlim_cur = rlim_t(st.st_size);
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~no_room() {
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, SIG_DFL);
    }
};
} // namespace

// A commit that cannot write throws an error that names the cause and the
// file; what was committed still reads, the changes stay, and the same
// commit succeeds once there is room. close() on a full disk keeps the last
// commit and says what was not kept.
TEST_F(storage_module, a_commit_on_a_full_disk_throws_and_commits_once_there_is_room) {
    EXPECT_EQ(run(R"(var s = storage.open(path); s.root = {list: []};
        for (let i = 0; i < 100; i++) s.root.list.push({i, text: "old " + i});
        s.commit())"), "true");
    {
        no_room full(path);
        EXPECT_EQ(run(R"(for (let i = 0; i < 3000; i++) s.root.list.push({i, text: "new ".repeat(50) + i});
            var e = ""; try { s.commit(); } catch (x) { e = x.message; } e)"),
            "Failed to write page: File too large (" + path + "); nothing was committed: the file keeps its last "
            "commit, and the changes wait for the next commit");
        EXPECT_EQ(run(R"(var l = s.root.list; [l.length, l[5].text, l[3099].text.slice(-8)].join())"),
            "3100,old 5,new 2999");
        EXPECT_EQ(run(R"(e = ""; try { s.commit(); } catch (x) { e = x.message; } e.slice(0, 36))"),
            "Failed to write page: File too large");
    }
    EXPECT_EQ(run(R"([s.commit(), s.close()].join())"), "true,true");
    EXPECT_EQ(run(R"(s = storage.open(path); [s.root.list.length, s.root.list[3099].text.slice(-8)].join())"),
        "3100,new 2999");
    {
        no_room full(path);
        EXPECT_EQ(run(R"(for (let i = 0; i < 3000; i++) s.root.list.push({text: "later ".repeat(50)});
            var e = ""; try { s.close(); } catch (x) { e = x.message; } e.slice(e.indexOf(";")))"),
            "; nothing was committed: the file keeps its last commit, and the changes wait for the next commit; "
            "closed with the last commit's state, the changes since were not kept");
        // Opened again where it cannot be written, the file reads what its
        // last commit left, whole.
        EXPECT_EQ(run(R"(s = storage.open(path); var l = s.root.list;
            var whole = 0; for (let i = 0; i < l.length; i++) if (typeof l[i].text === "string") whole++;
            [l.length, whole, l[0].text].join())"), "3100,3100,old 0");
    }
    EXPECT_EQ(run("s.close()"), "true");
}

// A transaction larger than the 8 MB page cache on a full disk: the pages
// written out before the commit cannot be written. Every set() still takes
// its entry, the commit throws naming the cause and keeps the changes, and
// once there is room they commit whole.
TEST_F(storage_module, a_transaction_larger_than_the_cache_waits_for_room) {
    EXPECT_EQ(run(R"(var s = storage.open(path); s.root = {index: s.createIndex("integer", true)};
        s.commit())"), "true");
    {
        no_room full(path);
        EXPECT_EQ(run(R"(var refused = 0;
            for (let i = 0; i < 2300; i++) if (s.root.index.set(i, {i, text: "x".repeat(4000) + i}) !== true) refused++;
            var e = ""; try { s.commit(); } catch (x) { e = x.message; }
            [refused, e, s.root.index.length, s.root.index.get(2299).text.slice(-5)].join())"),
            "0,Failed to write page: File too large (" + path + "); nothing was committed: the file keeps its last "
            "commit, and the changes wait for the next commit,2300,x2299");
    }
    EXPECT_EQ(run(R"([s.commit(), s.close()].join())"), "true,true");
    EXPECT_EQ(run(R"(s = storage.open(path); var whole = 0;
        for (const o of s.root.index) if (o.text === "x".repeat(4000) + o.i) whole++;
        [whole, s.close()].join())"), "2300,true");
}
