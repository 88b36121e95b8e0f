#pragma once
// A behavior's animation in its element's chain: the view steps it, and it
// hands each step to the behavior that owns it. The behavior clears `owner`
// when it goes, so a chain that outlives it steps nothing.
//
// The owner answers:
//   uint32_t animation_start(view&, element*)         the delay to the first step, 0: none
//   uint32_t animation_step(view&, element*)          the delay to the next step, 0: done
//   void animation_stop(view&, element*)              the view took the animation off
#include <atomic>
#include "html/paint/animation.h"

namespace html::behavior {

template <class Owner> class ctl_animation : public animation {
public:
    ctl_animation(Owner* owner, const char* name, bool finite) : owner(owner), anim_name(name), finite(finite) {}
    const char* name() const override { return anim_name; }
    bool is_finite(view&, element*) override { return finite; }
    uint32_t start(view& v, element* el, const style*, const style*) override {
        Owner* o = owner.load(std::memory_order_acquire);
        return o ? o->animation_start(v, el) : 0;
    }
    uint32_t step(view& v, element* el, uint32_t) override {
        Owner* o = owner.load(std::memory_order_acquire);
        return o ? o->animation_step(v, el) : 0;
    }
    void stop(view& v, element* el) override {
        if (Owner* o = owner.load(std::memory_order_acquire)) o->animation_stop(v, el);
        animation::stop(v, el);
    }

    std::atomic<Owner*> owner;

private:
    const char* anim_name;
    bool finite;
};

} // namespace html::behavior
