/*
 * Each test runs against its own database file, named after the test and deleted when the test
 * ends. Objects go in through make and put and come back as one line of text from show, so a test
 * can compare whole objects as strings. The helpers share the handle db; is_free instead looks at
 * the engine behind that handle. No helper calls commit or rollback, so where a transaction ends
 * is for the test to decide.
 */
#pragma once
// A database opened through the function interface in a temporary file, with
// helpers that store and read objects field by field.
#include "storage/database.h"
#include "storage/dybase.h"
#include "storage_fixture.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace storage_test {

// One field of an object: references (codes 0-2) and 32-bit integers only.
struct field {
    std::string name;
    int type;
    uint32_t value;
};

struct DybaseTest : testing::Test {
    void SetUp() override
    {
        // The log is shared between tests, so without this last() could return a message of an
        // earlier test.
        error_log::entries().clear();
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_'); // parameterised tests
        path = temp_db_path(name);
        db = dybase_open(path.c_str(), 0, error_log::handler, 1);
        ASSERT_NE(db, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when db is still null.
        if (db)
            dybase_close(db);
        unlink(path.c_str());
    }
    void reopen()
    {
        dybase_close(db);
        db = dybase_open(path.c_str(), 0, error_log::handler, 1);
        ASSERT_NE(db, nullptr);
    }
    dbDatabase& engine() { return *static_cast<dbDatabase*>(db); }

    void put(oid_t oid, const char* className, const std::vector<field>& fields)
    {
        // The handle collects the fields until the matching end call; an identifier that already
        // holds an object gets the new fields instead.
        dybase_handle_t h = dybase_begin_store_object(db, oid, className);
        for (const field& f : fields)
            dybase_store_object_field(h, f.name.c_str(), f.type, &f.value, 0);
        dybase_end_store_object(h);
    }
    oid_t make(const char* className, const std::vector<field>& fields)
    {
        oid_t oid = dybase_allocate_object(db);
        put(oid, className, fields);
        return oid;
    }
    // "Class{name=type:value,...}", or "" when the object cannot be loaded.
    std::string show(oid_t oid)
    {
        dybase_handle_t h = dybase_begin_load_object(db, oid);
        if (!h)
            return "";
        std::string out = std::string(dybase_get_class_name(h)) + "{";
        while (const char* name = dybase_next_field(h)) {
            int type, length;
            void* value;
            dybase_get_value(h, &type, &value, &length);
            uint32_t v = 0;
            // Other codes keep v at 0, so a Boolean prints as "name=3:0" whatever it holds.
            if (type <= dbInt32 && type != dbBoolean)
                memcpy(&v, value, 4);
            out += std::string(name) + "=" + std::to_string(type) + ":" + std::to_string(v) + ",";
        }
        return out + "}";
    }
    // Identifiers within the bounds, ascending; a null key is no bound.
    std::vector<oid_t> search(oid_t index, int type, const void* low, int lowLen, bool lowIn, const void* high,
        int highLen, bool highIn)
    {
        dybase_oid_t* sel;
        int n = dybase_index_search(db, index, type, low, lowLen, lowIn, high, highLen, highIn, &sel);
        // The identifiers are copied out because the selection is released on the next line.
        std::vector<oid_t> out(sel, sel + n);
        dybase_free_selection(db, sel, n);
        return out;
    }
    std::vector<oid_t> all(oid_t index) { return search(index, dybase_get_index_type(db, index), nullptr, 0, true, nullptr, 0, true); }
    bool is_free(oid_t oid)
    {
        // getPos is called on the engine directly here, so the lock is taken by hand.
        std::lock_guard<std::mutex> lock(engine().mutex);
        return (engine().getPos(oid) & dbFreeFlag) != 0;
    }

    std::string path;
    dybase_storage_t db = nullptr;
};

} // namespace storage_test
