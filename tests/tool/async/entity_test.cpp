/*
 * Checks how a queue keeps track of its entities and when they are destroyed. An entity is listed
 * by the queue it is constructed with, and its is_live and is_dead answers decide what a last
 * release or a call of delete_closed_entities does to it. The tests set these two flags by hand,
 * then count stops, final releases and destructions.
 */
#include <gtest/gtest.h>
#include <vector>
#include "tool/async/dispatch.h"
#include "tool/async/stepping.h"

using namespace tool;
using namespace tool::async;
using namespace tool::async::test_steps;

namespace {

// An entity whose state the test sets: live until stopped, dead once "closed".
struct fake_entity : entity {
    // The counter is a local of the test, declared after the handle of the queue and so gone
    // before it. Every entity must therefore be deleted before the test ends, or its destructor
    // would write to a dead variable.
    fake_entity(dispatch* d, int& destroyed) : entity(d), destroyed(destroyed) {}
    ~fake_entity() override { ++destroyed; }
    void stop() override {
        ++stops;
        live = false;
    }
    bool is_live() const override { return live; }
    bool is_dead() const override { return dead; }
    // Only counts the call and deletes nothing, so a listed entity stays valid until the reaping.
    void final_release() override { ++final_releases; }

    bool live = true, dead = false;
    int stops = 0, final_releases = 0;
    int& destroyed;
};

} // namespace

TEST(task_queue_entity, walks_go_newest_first) {
    handle<dispatch> d(dispatch::create());
    int destroyed = 0;
    auto* a = new fake_entity(d, destroyed);
    auto* b = new fake_entity(d, destroyed);
    std::vector<entity*> seen;
    d->each([&](entity* e) { seen.push_back(e); });
    EXPECT_EQ(seen, (std::vector<entity*>{b, a}));
    EXPECT_EQ(d->find([](entity*) { return true; }), b);
    // No handle ever held these two; being dead is enough for the reaping to delete them.
    a->dead = b->dead = true;
    d->delete_closed_entities();
    EXPECT_EQ(destroyed, 2);
}

TEST(task_queue_entity, reaping_deletes_unreferenced_and_unlinks_referenced_dead) {
    handle<dispatch> d(dispatch::create());
    int destroyed = 0;
    auto* live = new fake_entity(d, destroyed);
    auto* unheld = new fake_entity(d, destroyed);
    handle<fake_entity> held(new fake_entity(d, destroyed));
    // Leaves three cases for one reaping: live without a handle, dead without a handle, and dead
    // but still held.
    unheld->dead = held->dead = true;

    d->delete_closed_entities();
    EXPECT_EQ(destroyed, 1); // only the unreferenced dead one
    EXPECT_TRUE(listed(d, live));
    EXPECT_FALSE(held->is_linked());
    EXPECT_EQ(held->get_dispatch(), nullptr);

    held.reset(); // dead and unlisted: its last release deletes it
    EXPECT_EQ(destroyed, 2);
    live->dead = true;
    d->delete_closed_entities();
    EXPECT_EQ(destroyed, 3);
}

TEST(task_queue_entity, last_release_stops_and_defers_to_the_reaping) {
    handle<dispatch> d(dispatch::create());
    int destroyed = 0;
    handle<fake_entity> h(new fake_entity(d, destroyed));
    fake_entity* e = h;
    h.reset(); // live: stopped, then left to close
    EXPECT_EQ(e->stops, 1);
    // Stopping clears live but leaves dead false, so the entity is in between: neither finalized
    // nor deleted, and e stays valid.
    EXPECT_EQ(e->final_releases, 0);
    EXPECT_TRUE(listed(d, e));

    e->dead = true;
    d->delete_closed_entities();
    EXPECT_EQ(destroyed, 1);

    h = new fake_entity(d, destroyed);
    e = h;
    // Cleared by hand so that the release finds nothing to stop and goes on to final_release.
    e->live = false;
    e->dead = true;
    h.reset(); // dead but listed: finalized, deleted by the next reaping
    EXPECT_EQ(e->final_releases, 1);
    EXPECT_EQ(destroyed, 1);
    d->delete_closed_entities();
    EXPECT_EQ(destroyed, 2);
}
