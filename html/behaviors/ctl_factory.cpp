/*
 * Keeps one process-wide table from behavior name to factory. Each access reaches it through
 * factories() and takes its guard first, so registration and lookup may come from different
 * threads.
 */
#include "html/behaviors/ctl_factory.h"
#include "tool/mutex.h"

namespace html {

namespace {

struct registry {
    tool::mutex guard;
    tool::hash_table<tool::string, tool::handle<ctl_factory>> all{32};
};

registry& factories() {
    static registry r;
    return r;
}

} // namespace

void ctl_factory::add(ctl_factory* f) {
    tool::handle<ctl_factory> h(f);
    registry& r = factories();
    tool::critical_section cs(r.guard);
    r.all(f->name) = h;
}

void ctl_factory::remove(tool::chars name) {
    registry& r = factories();
    tool::critical_section cs(r.guard);
    int i = r.all.get_index(tool::string(name), false);
    // The slot stays in the table with a null handle, which is why count skips nulls and produce
    // tests f.
    if (i >= 0) r.all[i] = nullptr;
}

void ctl_factory::clear() {
    registry& r = factories();
    tool::critical_section cs(r.guard);
    r.all.clear();
}

int ctl_factory::count() {
    registry& r = factories();
    tool::critical_section cs(r.guard);
    int n = 0;
    for (const tool::handle<ctl_factory>& f : r.all.elements())
        if (f) ++n;
    return n;
}

tool::handle<ctl> ctl_factory::produce(element* el, tool::chars name) {
    // Copied out under the lock, so create runs unlocked and may itself use the registry.
    tool::handle<ctl_factory> f;
    {
        registry& r = factories();
        tool::critical_section cs(r.guard);
        int i = r.all.get_index(tool::string(name), false);
        if (i >= 0) f = r.all[i];
    }
    return f ? tool::handle<ctl>(f->create(el)) : tool::handle<ctl>();
}

} // namespace html
