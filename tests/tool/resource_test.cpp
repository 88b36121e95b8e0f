/*
 * Exercises reference-counted objects and what is built on them: owning handles, weak handles,
 * functors and delegates, plus the error type and the global lock. Objects start at a count of
 * zero and die when a release brings the count back to zero, so the tests read the count after
 * each step and let objects report their end through flags owned by the test. Raw pointers kept
 * beside a handle serve for looking at the count and add nothing to it.
 */
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "tool/error.h"
#include "tool/functor.h"
#include "tool/mutex.h"
#include "tool/weak.h"

namespace resource_test {

using namespace tool;

namespace {

// Reports its end through variables of the test, which must outlive the object. Either pointer may
// be null, and then that event goes unrecorded.
struct counted : resource, weakable {
    int* finals;
    bool* destroyed;
    counted(int* f = nullptr, bool* d = nullptr) : finals(f), destroyed(d) {}
    ~counted() override {
        if (destroyed) *destroyed = true;
    }
    void final_release() override {
        if (finals) ++*finals;
    }
};

struct tagged : resource_x<tagged> {};

} // namespace

TEST(resource, last_release_finalizes_once) {
    int finals = 0;
    bool destroyed = false;
    auto* p = new counted(&finals, &destroyed);
    EXPECT_EQ(p->get_ref_count(), 0);
    EXPECT_EQ(p->add_ref(), 1);
    EXPECT_EQ(p->add_ref(), 2);
    EXPECT_EQ(p->release(), 1);
    EXPECT_FALSE(destroyed);
    // This release deletes the object, so from here on the checks read the test's own variables
    // and leave p alone.
    EXPECT_EQ(p->release(), 0);
    EXPECT_EQ(finals, 1);
    EXPECT_TRUE(destroyed);
}

TEST(resource, class_names_and_types) {
    handle<resource> r(new resource);
    EXPECT_TRUE(r->has_class_name("[native resource]"));
    EXPECT_FALSE(r->has_class_name("[native resource"));
    EXPECT_TRUE(r->is_of_type(nullptr));

    // A marker address that is compared but never dereferenced: it shows that a failed class query
    // leaves the output pointer untouched.
    resource* out = reinterpret_cast<resource*>(0x1);
    EXPECT_TRUE(r->is_of_class("[native resource]", nullptr));
    EXPECT_FALSE(r->is_of_class("other", &out));
    EXPECT_EQ(out, reinterpret_cast<resource*>(0x1));
    EXPECT_TRUE(r->is_of_class("[native resource]", &out));
    EXPECT_EQ(out, r.get());

    handle<tagged> t(new tagged);
    EXPECT_EQ(t->class_name(), chars("[native x-object]"));
    EXPECT_EQ(t->type_id(), resource_x<tagged>::marker());
    EXPECT_TRUE(t->is_of_type(resource_x<tagged>::marker()));
    EXPECT_FALSE(t->is_of_type(nullptr));
}

TEST(handle, counts_follow_holders) {
    auto* p = new counted;
    handle<counted> a(p);
    EXPECT_EQ(p->get_ref_count(), 1);
    // Releasing the old object before adding the new reference would drop the count from 1 to 0
    // here and destroy the object being assigned.
    a = p; // the object it holds already
    a = a;
    EXPECT_EQ(p->get_ref_count(), 1);
    {
        handle<counted> b = a;
        handle<counted> c;
        c = b;
        EXPECT_EQ(p->get_ref_count(), 3);
        // A move passes on the reference of c, so a, b and d still make 3.
        handle<counted> d(std::move(c));
        EXPECT_TRUE(c.is_null());
        EXPECT_EQ(p->get_ref_count(), 3);
    }
    EXPECT_EQ(p->get_ref_count(), 1);
    bool destroyed = false;
    // Drops the last reference to the first object, so p dangles from here on.
    a = new counted(nullptr, &destroyed);
    a.reset();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(handle<counted>::null_handle().is_null());
}

TEST(handle, counts_are_atomic_across_threads) {
    handle<counted> h(new counted);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Each pass adds and releases one reference. A single lost update among the 40000
            // pairs would leave the final count off 1.
            for (int i = 0; i < 10000; ++i) handle<counted> copy(h);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(h->get_ref_count(), 1);
}

TEST(weak_handle, shares_one_proxy_and_outlives_object) {
    bool destroyed = false;
    handle<counted> strong(new counted(nullptr, &destroyed));
    weak_handle<counted> w1(strong), w2;
    w2 = strong.get();
    ASSERT_EQ(w1.proxy(), w2.proxy());
    // Two references belong to w1 and w2, the third to the object itself, which gives it up when
    // it is destroyed.
    EXPECT_EQ(w1.proxy()->get_ref_count(), 3);
    w2 = strong; // the same object again
    EXPECT_EQ(w1.proxy()->get_ref_count(), 3);
    EXPECT_EQ(w1.get().get(), strong.get());

    strong.reset();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(w1.get().is_null());
    EXPECT_TRUE(w2.get().is_null());
    EXPECT_EQ(w1.proxy()->get_ref_count(), 2);
    EXPECT_TRUE(weakable::get_proxy(nullptr) == nullptr);
}

TEST(functor, completion_word_and_empty_function) {
    int ran = 0;
    handle<void_function_functor> v(new void_function_functor([&] { ++ran; }));
    EXPECT_TRUE((*v)());
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(v->done.load(), 1);

    handle<function_functor> f(new function_functor([] { return false; }));
    EXPECT_FALSE((*f)());
    EXPECT_EQ(f->done.load(), 1);

    handle<function_functor> empty(new function_functor(nullptr));
    // The exception leaves before the completion word is set, whereas a function that returns
    // false still counts as completed.
    EXPECT_THROW((*empty)(), std::bad_function_call);
    EXPECT_EQ(empty->done.load(), 0);
}

namespace {
struct target : resource {
    int sum = 0;
    bool add(int a, int b) {
        sum += a + b;
        return true;
    }
};
} // namespace

TEST(functor, delegate_holds_its_object) {
    auto* t = new target;
    handle<target> keep(t);
    handle<functor> d = delegate(t, &target::add, 2, 3);
    // One reference is held by keep and one by the delegate, so the target would survive until the
    // call even without keep.
    EXPECT_EQ(t->get_ref_count(), 2);
    EXPECT_TRUE((*d)());
    EXPECT_EQ(t->sum, 5);
    d.reset();
    EXPECT_EQ(t->get_ref_count(), 1);
}

TEST(error, message) {
    EXPECT_STREQ(error(nullptr).what(), "");
    EXPECT_STREQ(error("bad thing").what(), "bad thing");
    try {
        throw error("thrown");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "thrown");
    }
}

TEST(lock, is_recursive) {
    critical_section a(lock());
    // Taken on the same thread while the first guard is still in scope, which would block on a
    // lock that cannot be re-entered.
    critical_section b(lock());
    SUCCEED();
}

} // namespace resource_test
