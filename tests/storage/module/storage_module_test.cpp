#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include "engine/quickjs/engine_fixture.h"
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

TEST_F(storage_module, unreachable_objects_are_collected_on_a_writable_open) {
    EXPECT_EQ(run(R"(var s = storage.open(path); s.root = {keep: {a: 1}, drop: {b: 2}}; s.commit();
                     delete s.root.drop; s.close();
                     s = storage.open(path); JSON.stringify(s.root))"), R"({"keep":{"a":1}})");
    run("s.close()");
    EXPECT_EQ(run("storage.open(path + '.missing/x', false)"), "!Error: Failed to create database file");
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
         u.type, m.unique, String(u)].join())"), ",[],true,false,false,true,integer,false,[object Storage.Index]");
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
