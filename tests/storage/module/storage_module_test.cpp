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
    run("s.close()");
}

TEST_F(storage_module, unreachable_objects_are_collected_on_a_writable_open) {
    EXPECT_EQ(run(R"(var s = storage.open(path); s.root = {keep: {a: 1}, drop: {b: 2}}; s.commit();
                     delete s.root.drop; s.close();
                     s = storage.open(path); JSON.stringify(s.root))"), R"({"keep":{"a":1}})");
    run("s.close()");
    EXPECT_EQ(run("storage.open(path + '.missing/x', false)"), "!Error: Failed to create database file");
}
