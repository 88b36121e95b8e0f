#pragma once
// "history": records the states the frames inside its element leave, keeping
// their documents alive detached, and goes back and forward by swapping a
// record with the frame's state (Alt+Left / Alt+Right, scripts).
#include "html/behaviors/frame.h"

struct eom_passport_t;

namespace html::behavior {

struct history_record {
    tool::handle<element> frame;
    tool::handle<document> doc;
    int32_t scroll_x = 0, scroll_y = 0;
    int32_t width = 0, height = 0;
    tool::handle<element> focus;
};

class history_ctl : public ctl {
public:
    history_ctl() { subscription = HANDLE_ALL_BUT_SIZE; }
    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 1; }
    bool is_atomic_box() const override { return false; }
    bool attach(view& v, element* el) override;
    // Documents only the records kept are unloaded.
    void detach(view& v, element* el) override;
    bool on(view& v, element* el, event_behavior& e) override;
    bool on(view& v, element* el, event_key& e) override;
    // "history": back(), forward(), go(delta), length, forwardLength.
    eom_passport_t* asset_get_passport() override;

    bool back(view& v);
    bool forward(view& v);
    // Ends at position + delta kept within the records; false when it stays.
    bool go(view& v, int delta);
    int length() const { return position; }
    int forward_length() const { return int(records.size()) - position; }
    // The documents of records that are out of the tree, newest first.
    template <typename F> void for_each_kept_element(F f) {
        for (int i = int(records.size()) - 1; i >= 0; --i)
            if (records[i].doc && !records[i].doc->parent.ptr()) f(records[i].doc.get());
    }

    tool::weak_handle<element> self;
    tool::array<history_record> records;
    int32_t position = 0;

private:
    // Swaps the record with its frame's state; false when the frame refused.
    bool exchange(view& v, history_record& r);
    void state_changed(view& v);
};

OSTREL_CTL_FACTORY(history_ctl, history_ctl_factory, "history");

} // namespace html::behavior
