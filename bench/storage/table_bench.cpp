// 100,000 small objects {id, name, n} in an integer index over id: from a
// script through the "@storage" module, through the object database's
// function interface in the records the module writes, or through SQLite as
// rows of a table keyed by id. One transaction and its commit, then a full
// scan in key order. Prints the times, the file size and the peak resident
// memory of the process; run each side in its own process so that the peaks
// do not mix.
// "engine" makes the same objects in a script without storage: the floor
// that the script engine sets. Each side runs several times (5 by default)
// and prints the median and the spread.
//   table_bench script|ostrel|sqlite|engine [path] [count] [runs]
#include "../process_status.h"
#include "quickjs.h"
#include "storage/dybase.h"
#include "storage/storage_module.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#ifdef OSTREL_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

using bench_clock = std::chrono::steady_clock;

double ms_since(bench_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(bench_clock::now() - start).count();
}

struct figures {
    double insert_ms = 0, scan_ms = 0;
    long long checksum = 0;
};

// The same values on both sides: names of 8 to 11 bytes, small numbers.
int name_of(int i, char* out) { return snprintf(out, 24, "item-%d", i); }
int number_of(int i) { return i * 7 % 1000; }

bool run_ostrel(const char* path, int count, figures& f)
{
    dybase_storage_t db = dybase_open(path, 0, nullptr, 1);
    if (!db)
        return false;
    auto start = bench_clock::now();
    dybase_oid_t index = dybase_create_index(db, dybase_int_type, 1);
    dybase_oid_t root = dybase_allocate_object(db);
    dybase_handle_t h = dybase_begin_store_object(db, root, "Object");
    dybase_store_object_field(h, "items", dybase_index_ref_type, &index, 0);
    dybase_end_store_object(h);
    dybase_set_root_object(db, root);
    char name[24];
    for (int i = 0; i < count; i++) {
        dybase_oid_t oid = dybase_allocate_object(db);
        int n = number_of(i), length = name_of(i, name);
        h = dybase_begin_store_object(db, oid, "Object");
        dybase_store_object_field(h, ".", dybase_map_type, nullptr, 3);
        dybase_store_map_entry(h, dybase_string_type, "id", 2, dybase_int_type, &i, 0);
        dybase_store_map_entry(h, dybase_string_type, "name", 4, dybase_string_type, name, length);
        dybase_store_map_entry(h, dybase_string_type, "n", 1, dybase_int_type, &n, 0);
        dybase_end_store_object(h);
        if (!dybase_insert_in_index(db, index, &i, dybase_int_type, 4, oid, 0))
            return false;
    }
    dybase_commit(db);
    f.insert_ms = ms_since(start);

    start = bench_clock::now();
    dybase_iterator_t it = dybase_create_index_iterator(db, index, dybase_int_type, nullptr, 0, 0, nullptr, 0, 0, 1);
    while (dybase_oid_t oid = dybase_index_iterator_next(it)) {
        h = dybase_begin_load_object(db, oid);
        if (!h)
            return false;
        // One field "." holding the map of names and values.
        if (dybase_next_field(h)) {
            for (bool isValue = false; dybase_next_element(h); isValue = !isValue) {
                int type, length;
                void* value;
                dybase_get_value(h, &type, &value, &length);
                if (isValue)
                    f.checksum += type == dybase_int_type ? *static_cast<int*>(value) : length;
            }
            dybase_end_load_object(h);
        }
    }
    dybase_free_index_iterator(it);
    f.scan_ms = ms_since(start);
    dybase_close(db);
    return true;
}

// The same objects made by a script without storage, each let go of when
// the next is made: the floor that the engine sets for the script side.
bool run_engine(int count, figures& f)
{
    JSRuntime* rt = JS_NewRuntime();
    JSContext* ctx = JS_NewContext(rt);
    JSValue global = JS_GetGlobalObject(ctx);
    JS_SetPropertyStr(ctx, global, "count", JS_NewInt32(ctx, count));
    JS_FreeValue(ctx, global);
    const char* source = R"(
        var last = null, made = 0;
        for (var i = 0; i < count; i++, made++)
            last = { id: i, name: "item-" + i, n: i * 7 % 1000 };
        made)";
    auto start = bench_clock::now();
    JSValue v = JS_Eval(ctx, source, strlen(source), "<bench>", JS_EVAL_TYPE_GLOBAL);
    f.insert_ms = ms_since(start);
    int64_t result = 0;
    bool ok = !JS_IsException(v) && JS_ToInt64(ctx, &result, v) == 0 && result == count;
    JS_FreeValue(ctx, v);
    JS_FreeContext(ctx);
    JS_FreeRuntime(rt);
    return ok;
}

bool run_script(const char* path, int count, figures& f)
{
    JSRuntime* rt = JS_NewRuntime();
    JSContext* ctx = JS_NewContext(rt);
    js_init_module_storage(ctx, "@storage");
    JSValue ns = JS_ImportModuleSync(ctx, "@storage");
    JSValue global = JS_GetGlobalObject(ctx);
    JS_SetPropertyStr(ctx, global, "storage", ns);
    JS_SetPropertyStr(ctx, global, "path", JS_NewString(ctx, path));
    JS_SetPropertyStr(ctx, global, "count", JS_NewInt32(ctx, count));
    JS_FreeValue(ctx, global);
    auto run = [&](const char* source, int64_t& result) {
        JSValue v = JS_Eval(ctx, source, strlen(source), "<bench>", JS_EVAL_TYPE_GLOBAL);
        bool ok = !JS_IsException(v) && JS_ToInt64(ctx, &result, v) == 0;
        JS_FreeValue(ctx, v);
        return ok;
    };
    int64_t result = 0;
    auto start = bench_clock::now();
    bool ok = run(R"(
        var s = storage.open(path);
        var items = s.createIndex("integer", true);
        s.root = { items };
        for (var i = 0; i < count; i++)
            items.set(i, { id: i, name: "item-" + i, n: i * 7 % 1000 });
        s.commit() ? 1 : 0)", result) && result == 1;
    f.insert_ms = ms_since(start);
    start = bench_clock::now();
    ok = ok && run(R"(
        var sum = 0;
        for (var o of items.select()) sum += o.id + o.name.length + o.n;
        sum)", result);
    f.checksum = result;
    f.scan_ms = ms_since(start);
    ok = ok && run("s.close() ? 1 : 0", result) && result == 1;
    JS_FreeContext(ctx);
    JS_FreeRuntime(rt);
    return ok;
}

#ifdef OSTREL_BENCH_SQLITE
bool run_sqlite(const char* path, int count, figures& f)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK)
        return false;
    auto start = bench_clock::now();
    sqlite3_exec(db, "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, n INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO items VALUES(?, ?, ?)", -1, &insert, nullptr);
    char name[24];
    for (int i = 0; i < count; i++) {
        int length = name_of(i, name);
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_text(insert, 2, name, length, SQLITE_STATIC);
        sqlite3_bind_int(insert, 3, number_of(i));
        if (sqlite3_step(insert) != SQLITE_DONE)
            return false;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    f.insert_ms = ms_since(start);

    start = bench_clock::now();
    sqlite3_stmt* scan = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, name, n FROM items ORDER BY id", -1, &scan, nullptr);
    while (sqlite3_step(scan) == SQLITE_ROW)
        f.checksum += sqlite3_column_int(scan, 0) + sqlite3_column_bytes(scan, 1) + sqlite3_column_int(scan, 2);
    sqlite3_finalize(scan);
    f.scan_ms = ms_since(start);
    sqlite3_close(db);
    return true;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "ostrel";
    std::string path = argc > 2 ? argv[2] : "/tmp/ostrel_table_bench_" + std::to_string(getpid()) + ".db";
    int count = argc > 3 ? atoi(argv[3]) : 100000;
    int runs = argc > 4 ? std::max(1, atoi(argv[4])) : 5;
    std::vector<figures> all;
    for (int r = 0; r < runs; r++) {
        unlink(path.c_str());
        figures f;
        bool ok = false;
        if (strcmp(mode, "script") == 0)
            ok = run_script(path.c_str(), count, f);
        else if (strcmp(mode, "engine") == 0)
            ok = run_engine(count, f);
        else if (strcmp(mode, "ostrel") == 0)
            ok = run_ostrel(path.c_str(), count, f);
#ifdef OSTREL_BENCH_SQLITE
        else if (strcmp(mode, "sqlite") == 0)
            ok = run_sqlite(path.c_str(), count, f);
#endif
        else {
            fprintf(stderr, "unknown or unavailable mode: %s\n", mode);
            return 2;
        }
        if (!ok) {
            fprintf(stderr, "%s: the workload failed\n", mode);
            return 1;
        }
        all.push_back(f);
    }
    struct stat st {};
    stat(path.c_str(), &st);
    if (argc <= 2)
        unlink(path.c_str());
    // The median of the runs, and their spread: one slow run (a collection
    // at an unlucky moment, a busy machine) must not move the figure.
    auto median = [&](double figures::*field, double& low, double& high) {
        std::vector<double> v;
        for (const figures& f : all)
            v.push_back(f.*field);
        std::sort(v.begin(), v.end());
        low = v.front(), high = v.back();
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    double insert_low, insert_high, scan_low, scan_high;
    double insert = median(&figures::insert_ms, insert_low, insert_high);
    double scan = median(&figures::scan_ms, scan_low, scan_high);
    printf("%-7s insert+commit %7.1f ms (%.1f-%.1f)  scan %6.1f ms (%.1f-%.1f)  file %9lld bytes  peak %7ld KiB"
           "  (median of %d, checksum %lld)\n",
        mode, insert, insert_low, insert_high, scan, scan_low, scan_high, (long long)st.st_size,
        bench::status_kib("VmHWM:"), runs, all.back().checksum);
    return 0;
}
