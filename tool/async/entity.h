#pragma once
// tool::async::entity: the base of every object whose libuv handles live on a
// task queue (timers, connections, child processes, file watchers). Entities
// are listed on their dispatch, newest first; the queue's step reaps the dead
// ones. An entity dies only once its handles are fully closed (their close
// callbacks have run), so libuv never sees freed handle memory.
#include "tool/l2elem.h"
#include "tool/resource.h"

struct uv_loop_s;

namespace tool::async {

class dispatch;

class entity : public virtual resource, public l2elem<entity> {
public:
    // With a dispatch, registers at the head of its list, so walks meet it first.
    explicit entity(dispatch* d);
    // note: only dead entities are destroyed; destruction unlinks when still listed.
    ~entity() override;
    entity(const entity&) = delete;
    entity& operator=(const entity&) = delete;

    // Starts closing the entity's handles.
    virtual void stop() = 0;
    // Its handle is active.
    virtual bool is_live() const = 0;
    // Its handles are closed: it may be reaped.
    virtual bool is_dead() const = 0;
    virtual bool is_referenced() const { return get_ref_count() > 0; }
    // The last release: stops a live entity; a dead unlisted one is deleted,
    // a dead listed one is left to the next reaping, and one still closing is
    // deleted by the reaping once its close completes.
    void finalize() override;

    // Asks for a wake-up of the main thread, then answers the loop on which the
    // caller initialises a handle; null for an entity of no dispatch.
    uv_loop_s* loop() const;
    dispatch* get_dispatch() const { return dispatcher; }

private:
    friend class dispatch;
    dispatch* dispatcher = nullptr; // null when not registered
};

// The sentinel that heads a dispatch's list; never listed itself, never reaped.
class root_entity final : public entity {
public:
    root_entity() : entity(nullptr) {}
    void stop() override {}
    bool is_live() const override { return false; }
    bool is_dead() const override { return true; }
};

} // namespace tool::async
