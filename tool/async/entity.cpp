/*
 * Ties an entity's lifetime to its dispatch's list: construction links it in, and the last release
 * deletes it at once or leaves it to the queue's reaping.
 */
#include "tool/async/entity.h"
#include "tool/async/dispatch.h"

namespace tool::async {

entity::entity(dispatch* d) : dispatcher(d) {
    if (d) link_after(d->root_entity());
}

entity::~entity() {
    if (is_linked()) unlink();
}

void entity::finalize() {
    if (is_live()) stop();
    if (!is_dead()) return; // the reaping deletes it once its close completes
    final_release();
    if (!is_linked()) delete this;
}

uv_loop_s* entity::loop() const {
    if (!dispatcher) return nullptr;
    dispatcher->start_timer();
    return dispatcher->get_loop();
}

} // namespace tool::async
