/*
 * Drives the process-wide handle table through creation, lookup, locking, duplication, release and
 * shutdown, checking most refusals together with the last error. A handle's value carries its slot
 * in the low 8 bits, its type in the next 4 and a serial above them, which is how a stale value is
 * told from the slot's present owner. The table does not own its objects; only a lock takes a
 * reference. The tests count on an empty table and fresh counters when they start.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>
#include "sh/handle_table.h"
#include "sh/shandle.h"
#include "tool/resource.h"

namespace handle_table_test {

using namespace tool;

namespace {

// Counts the references the table adds and drops.
struct counted : resource {
    // Both overrides count before calling the base, because the base release may end the object
    // and its members could not be touched afterwards.
    long long add_ref() override {
        ++add_refs;
        return resource::add_ref();
    }
    long long release() override {
        ++releases;
        return resource::release();
    }
    // Atomic because several threads lock the same object in the concurrency test.
    std::atomic<int> add_refs{0}, releases{0};
};

uint64_t value(void* h) { return uint64_t(reinterpret_cast<uintptr_t>(h)); }

sh::STATISTIC_DATA statistics() {
    sh::STATISTIC_DATA st{};
    // The caller must fill in the size before the call; a size of zero is refused.
    st.size = 40;
    EXPECT_TRUE(sh::get_statistic_data(&st));
    return st;
}

struct handle_table : testing::Test {
    void SetUp() override { ASSERT_TRUE(sh::initialize()); }
    // Tests that lock successfully use a heap object instead, since an unlock drops a reference
    // and the last one ends the object.
    counted obj;
};

} // namespace

// The serial is process-wide, so the very first handle is checked in a fresh process.
TEST(handle_table_fresh, first_handle_and_absent_table) {
    // The threadsafe style runs the test program anew for the child, so its serial starts from the
    // beginning. A mere fork would inherit whatever earlier tests had used up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child answers through its exit code: 0 only if every call before initialize is refused
    // and the first handle has the exact value expected. That value is the top bit, serial 1 from
    // bit 12, type 1 in bits 8 to 11 and slot 0.
    EXPECT_EXIT(
        {
            counted c;
            bool absent = !sh::create_handle(&c, 1) && sh::get_last_error() == sh::ERR_NOT_INITIALIZED &&
                          !sh::is_valid_handle(reinterpret_cast<void*>(0x8000000000001100)) &&
                          sh::get_last_error() == sh::ERR_NOT_INITIALIZED && !sh::shutdown();
            sh::initialize();
            void* h = sh::create_handle(&c, sh::TYPE_NODE);
            std::exit(absent && value(h) == 0x8000000000001100ull ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(handle_table, constants_and_type_bits) {
    // The sizes fit together: 256 slots need 8 bits and 16 types need 4, which leaves 52 of the 64
    // for the key.
    EXPECT_EQ(sh::get_entries_no(), 256);
    EXPECT_EQ(sh::get_types_no(), 16);
    EXPECT_EQ(sh::get_keys_no_bits(), 52);
    // The value is 0xABC0, whose bits 8 to 11 hold 0xB.
    EXPECT_EQ(sh::get_handle_type(reinterpret_cast<void*>(0xABCull << 4)), 0xB); // not validated
    void* h = sh::create_handle(&obj, sh::TYPE_IMAGE);
    // Type 3 in bits 8 to 11 over slot 0.
    EXPECT_EQ(value(h) & 0xFFF, 0x300u);
    EXPECT_EQ(value(h) >> 63, 1u);
    EXPECT_EQ(sh::get_resource_from_handle(h), &obj);
    EXPECT_EQ(sh::get_entry_handle(0), h);
    // Slots run from 0 to 255, so 256 is the first index out of range.
    EXPECT_EQ(sh::get_entry_handle(256), nullptr);
    EXPECT_EQ(sh::get_last_error(), sh::ERR_SLOT_OUT_OF_RANGE);
    EXPECT_EQ(obj.add_refs, 0); // the table holds no reference
}

TEST_F(handle_table, full_table_then_reuse_of_the_released_slot) {
    std::vector<void*> hs;
    // An empty table hands out its slots in order, so the low byte equals the loop counter.
    for (int i = 0; i < 256; ++i) {
        void* h = sh::create_handle(&obj, 1);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(value(h) & 0xFF, uint64_t(i));
        hs.push_back(h);
    }
    EXPECT_EQ(sh::create_handle(&obj, 1), nullptr);
    EXPECT_EQ(sh::get_last_error(), sh::ERR_NO_FREE_ENTRY);
    EXPECT_EQ(sh::create_handle(&obj, 1), nullptr);

    ASSERT_TRUE(sh::release_handle(hs[100]));
    void* again = sh::create_handle(&obj, 1);
    // Slot 100 is the only free one, so the new handle has to land there.
    EXPECT_EQ(value(again) & 0xFF, 100u);
    EXPECT_EQ(sh::create_handle(&obj, 1), nullptr);

    // The old value names the reused slot but not its serial.
    EXPECT_EQ(sh::get_resource_from_handle(hs[100]), nullptr);
    EXPECT_EQ(sh::get_last_error(), sh::ERR_INVALID_HANDLE);
    EXPECT_FALSE(sh::release_handle(hs[100]));
    EXPECT_EQ(sh::get_resource_from_handle(again), &obj);
    // A lookup that succeeds clears the error left by the refusal before it.
    EXPECT_EQ(sh::get_last_error(), 0);

    sh::STATISTIC_DATA st{};
    EXPECT_FALSE(sh::get_statistic_data(&st));
    EXPECT_EQ(sh::get_last_error(), sh::ERR_BAD_ARGUMENT);
    st.size = 40;
    ASSERT_TRUE(sh::get_statistic_data(&st));
    // A successful call leaves 0 in size, so the field must be set again before the structure is
    // reused.
    EXPECT_EQ(st.size, 0);
    // 256 handles plus the one that reused a slot; the failed attempts do not count.
    EXPECT_EQ(st.created, 257);
    EXPECT_EQ(st.live, 256);
}

TEST_F(handle_table, null_and_forged_handles_are_refused) {
    void* h = sh::create_handle(&obj, 1);
    // Null, then the right slot with one serial bit flipped, then the right serial on the next
    // slot, which is empty.
    for (void* bad : {(void*)nullptr, (void*)(uintptr_t)(value(h) ^ 0x1000), (void*)(uintptr_t)(value(h) + 1)}) {
        EXPECT_FALSE(sh::is_valid_handle(bad));
        EXPECT_EQ(sh::get_last_error(), sh::ERR_INVALID_HANDLE);
        EXPECT_EQ(sh::get_resource_from_handle(bad), nullptr);
        EXPECT_FALSE(sh::lock_handle(bad));
    }
}

TEST_F(handle_table, locks_hold_one_reference) {
    handle<counted> keep(new counted);
    void* h = sh::create_handle(keep, 1);
    EXPECT_TRUE(sh::lock_handle(h));
    EXPECT_TRUE(sh::lock_handle(h));
    // One reference is ours and one is the table's: the second lock only raises the lock count.
    EXPECT_EQ(keep->get_ref_count(), 2);

    EXPECT_FALSE(sh::release_handle(h));
    EXPECT_EQ(sh::get_last_error(), sh::ERR_LOCKED);
    EXPECT_TRUE(sh::is_valid_handle(h));

    EXPECT_TRUE(sh::unlock_handle(h));
    EXPECT_TRUE(sh::unlock_handle(h));
    // Two locks allow two unlocks; a third has nothing to undo and is refused.
    EXPECT_FALSE(sh::unlock_handle(h));
    EXPECT_EQ(keep->add_refs, 2); // ours and the table's one
    EXPECT_EQ(keep->releases, 1);
    EXPECT_EQ(keep->get_ref_count(), 1);
    EXPECT_TRUE(sh::release_handle(h));
}

// The last unlock releases the object outside the table's lock; a lock taken
// from another thread while the object is being destroyed must not revive it.
TEST_F(handle_table, lock_during_the_last_unlock_does_not_revive_the_object) {
    // Static because a member function of a local class cannot use the enclosing function's
    // automatic variables.
    static std::atomic<bool> relocked;
    struct dying : resource {
        void final_release() override {
            // Joining here places the lock attempt exactly between the loss of the last reference
            // and the release of the entry. If the unlock still held the table's lock at this
            // point, the join would never return.
            std::thread([this] { relocked = sh::lock_handle(host); }).join();
            sh::release_object_handle(host); // as the object's own handle cache does
        }
        void* host = nullptr;
    };
    // Starts as true, so the check for false passes only when the thread really ran and was
    // refused.
    relocked = true;
    // No handle owns the object, so the lock below takes its only reference and the unlock drops
    // it.
    auto* o = new dying;
    o->host = sh::create_handle(o, sh::TYPE_NODE);
    ASSERT_TRUE(sh::lock_handle(o->host));
    // Keeps the value apart from the object, which is not touched again after the last unlock.
    void* h = o->host;
    EXPECT_TRUE(sh::unlock_handle(h)); // the last reference: the object dies here
    EXPECT_FALSE(relocked);
    EXPECT_FALSE(sh::is_valid_handle(h));

    // an object that lives on after the last unlock can be locked again
    handle<counted> keep(new counted);
    void* k = sh::create_handle(keep, 1);
    ASSERT_TRUE(sh::lock_handle(k));
    ASSERT_TRUE(sh::unlock_handle(k));
    EXPECT_TRUE(sh::lock_handle(k));
    EXPECT_TRUE(sh::unlock_handle(k));
    EXPECT_EQ(keep->get_ref_count(), 1);
    EXPECT_TRUE(sh::release_handle(k));
}

TEST_F(handle_table, thread_bound_handles_refuse_other_threads) {
    void* bound = sh::create_handle_ex(&obj, 1, 0, sh::FLAG_THREAD_BOUND | 0x7);
    EXPECT_EQ(sh::get_handle_flags(bound), unsigned(sh::FLAG_THREAD_BOUND)); // only bits 24-31 are taken
    bool valid_there = true;
    long long error_there = 0;
    // The error is read on that same thread straight after the refused call, before another call
    // can replace it.
    std::thread([&] {
        valid_there = sh::is_valid_handle(bound);
        error_there = sh::get_last_error();
    }).join();
    EXPECT_FALSE(valid_there);
    EXPECT_EQ(error_there, sh::ERR_REFUSED);
    EXPECT_TRUE(sh::is_valid_handle(bound));
}

TEST_F(handle_table, duplicates_share_the_object_and_survive_their_primary) {
    void* p = sh::create_handle(&obj, 1);
    void* d1 = sh::dup_handle(p);
    void* d2 = sh::dup_handle(d1); // a duplicate of a duplicate duplicates its primary
    ASSERT_TRUE(d1 && d2);
    EXPECT_EQ(sh::get_resource_from_handle(d2), &obj);
    // The count leaves out the primary and is the same whichever member of the group is asked.
    EXPECT_EQ(sh::get_handle_duplication_cnt(p), 2);
    EXPECT_EQ(sh::get_handle_duplication_cnt(d1), 2);
    EXPECT_TRUE(sh::is_child_handle(d1));
    EXPECT_FALSE(sh::is_child_handle(p));
    // A primary with duplicates counts as a dup handle too; is_child_handle is what tells the two
    // kinds apart.
    EXPECT_TRUE(sh::is_dup_handle(p));
    // Duplication can't be forbidden once duplicates exist, only beforehand, as with the handle
    // made at the end of this test.
    EXPECT_FALSE(sh::set_handle_flags(p, sh::FLAG_NO_DUPLICATE));
    EXPECT_EQ(sh::get_last_error(), sh::ERR_REFUSED);

    // Locking a duplicate holds its primary's object.
    handle<counted> keep(new counted);
    void* q = sh::create_handle(keep, 1);
    void* qd = sh::dup_handle(q);
    EXPECT_TRUE(sh::lock_handle(qd));
    EXPECT_EQ(keep->get_ref_count(), 2);
    EXPECT_TRUE(sh::unlock_handle(qd));
    EXPECT_EQ(keep->get_ref_count(), 1);

    // The primary hands over to its first duplicate, which heads the rest.
    ASSERT_TRUE(sh::release_handle(p));
    EXPECT_EQ(sh::get_resource_from_handle(d1), &obj);
    EXPECT_EQ(sh::get_resource_from_handle(d2), &obj);
    EXPECT_FALSE(sh::is_child_handle(d1));
    EXPECT_EQ(sh::get_handle_duplication_cnt(d1), 1);
    ASSERT_TRUE(sh::release_handle(d2));
    EXPECT_FALSE(sh::is_dup_handle(d1));
    // With its last duplicate gone the handle is an ordinary one, for which the count is an error
    // and not 0.
    EXPECT_EQ(sh::get_handle_duplication_cnt(d1), -1);
    EXPECT_EQ(sh::get_last_error(), sh::ERR_BAD_ARGUMENT);

    void* single = sh::create_handle_ex(&obj, 1, 0, sh::FLAG_NO_DUPLICATE);
    EXPECT_EQ(sh::dup_handle(single), nullptr);
    EXPECT_EQ(sh::get_last_error(), sh::ERR_REFUSED);
}

TEST_F(handle_table, releasing_a_middle_duplicate_keeps_the_chain) {
    void* p = sh::create_handle(&obj, 1);
    void* a = sh::dup_handle(p);
    void* b = sh::dup_handle(p); // chain: p, b, a
    void* c = sh::dup_handle(a); // chain: p, b, a, c
    // This one sits between b and c, so its release has to join those two; the count of 2 shows
    // that c was not lost with it.
    ASSERT_TRUE(sh::release_handle(a));
    EXPECT_EQ(sh::get_handle_duplication_cnt(p), 2);
    ASSERT_TRUE(sh::release_handle(p)); // b takes over and heads c
    EXPECT_EQ(sh::get_handle_duplication_cnt(b), 1);
    EXPECT_EQ(sh::get_resource_from_handle(c), &obj);
    ASSERT_TRUE(sh::release_handle(c));
    ASSERT_TRUE(sh::release_handle(b));
    sh::STATISTIC_DATA st = statistics();
    EXPECT_EQ(st.live, 0);
    EXPECT_EQ(st.broken_links, 0);
}

TEST_F(handle_table, dying_object_frees_its_handle_and_duplicates) {
    struct node : resource, sh::shandle<node> {};
    // Declared outside the block so that the values outlive the object. Leaving the block destroys
    // it without any release call, and host_handle is how it knows which handle to give up.
    void* h;
    void* dup;
    {
        node n;
        n.host_handle = h = sh::create_handle(&n, sh::TYPE_NODE);
        dup = sh::dup_handle(h);
        EXPECT_EQ(sh::get_resource_from_handle(dup), &n);
    }
    EXPECT_EQ(sh::get_resource_from_handle(h), nullptr);
    EXPECT_EQ(sh::get_resource_from_handle(dup), nullptr);
    EXPECT_EQ(sh::get_last_error(), sh::ERR_INVALID_HANDLE);
}

TEST_F(handle_table, shutdown_frees_everything_and_refuses_later_lookups) {
    handle<counted> keep(new counted);
    void* locked = sh::create_handle(keep, 1);
    void* plain = sh::create_handle(&obj, 1);
    sh::lock_handle(locked);
    sh::lock_handle(locked);

    // Shutdown goes through despite the two locks, where release_handle would be refused.
    EXPECT_TRUE(sh::shutdown());
    EXPECT_EQ(keep->get_ref_count(), 1); // the lock's reference was dropped
    EXPECT_EQ(sh::get_resource_from_handle(plain), nullptr);
    EXPECT_EQ(sh::get_entry_handle(0), nullptr);
    EXPECT_EQ(sh::get_last_error(), sh::ERR_SHUTTING_DOWN);
    EXPECT_FALSE(sh::shutdown());

    // A handle made afterwards is refused by every lookup that minds the shutdown.
    void* late = sh::create_handle(&obj, 1);
    EXPECT_FALSE(sh::is_valid_handle(late));
    EXPECT_EQ(sh::get_last_error(), sh::ERR_SHUTTING_DOWN);
    EXPECT_FALSE(sh::lock_handle(late));
    // Plain lookup and release do not mind the shutdown, so a late handle can still be cleaned up.
    EXPECT_EQ(sh::get_resource_from_handle(late), &obj);
    EXPECT_TRUE(sh::release_handle(late));
}

TEST_F(handle_table, user_shutdown_callbacks) {
    void* a = sh::create_handle(&obj, 1);
    void* b = sh::create_handle(&obj, 1);
    EXPECT_FALSE(sh::user_shutdown(nullptr, nullptr));
    EXPECT_EQ(sh::get_last_error(), sh::ERR_BAD_ARGUMENT);

    // A callback that refuses ends the shutdown and the table runs on.
    std::vector<void*> seen;
    // Captures nothing, so it converts to a plain function pointer and gets its state through the
    // second argument. It agrees for the first entry and refuses at the second.
    auto refuse_second = [](void* h, void* p) {
        auto* s = static_cast<std::vector<void*>*>(p);
        s->push_back(h);
        return s->size() < 2;
    };
    EXPECT_FALSE(sh::user_shutdown(refuse_second, &seen));
    EXPECT_EQ(seen, (std::vector<void*>{a, b}));
    EXPECT_TRUE(sh::is_valid_handle(a));

    // One that keeps the entries leaves them refused.
    EXPECT_TRUE(sh::user_shutdown([](void*, void*) { return true; }, nullptr));
    EXPECT_FALSE(sh::is_valid_handle(b));
    EXPECT_EQ(sh::get_last_error(), sh::ERR_SHUTTING_DOWN);
    EXPECT_FALSE(sh::user_shutdown([](void*, void*) { return true; }, nullptr));
    // The false here is the new state, not a failure. Lifting the shutdown makes b valid again,
    // because its entry was never freed.
    EXPECT_FALSE(sh::set_shutdown(false)); // answers its argument
    EXPECT_TRUE(sh::is_valid_handle(b));
}

TEST_F(handle_table, threads_create_and_release_concurrently) {
    handle<counted> keep(new counted); // locks take references to it
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // At most four handles live at once, far below the 256 slots, so a null handle is a real
    // failure. Four threads of 2000 rounds make the 8000 created.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                void* h = sh::create_handle(keep, 1);
                // The order matters: a handle still locked cannot be released, so the unlock comes
                // first.
                if (!h || sh::get_resource_from_handle(h) != keep.get() || !sh::lock_handle(h) || !sh::unlock_handle(h) ||
                    !sh::release_handle(h))
                    ++failures;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    sh::STATISTIC_DATA st = statistics();
    EXPECT_EQ(st.live, 0);
    EXPECT_EQ(st.created, 8000);
}

} // namespace handle_table_test
