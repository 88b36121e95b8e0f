#pragma once
// "expandable-list": of the list's child items at most one is open
// (`expanded`); pressing an item's caption, or Up and Down, opens it and
// closes the one open before. "collapsible-list": the same, and pressing the
// open item's caption closes it. "details": one element opened and closed by
// its "open" attribute and by clicks of its summary. The user's changes post
// "collapse" (144) and "expand" (145).
#include "html/behaviors/buttons.h"

namespace html::behavior {

class expandable_ctl : public ctl {
public:
    expandable_ctl() { subscription = HANDLE_ALL_BUT_SIZE; }
    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 19; }
    // The first child with "default" opens, every other child closes.
    bool attach(view& v, element* el) override;
    bool focusable(const element*) const override { return true; }
    element* get_reconciliation_target(element* el) override { return el; }
    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_key& e) override;
    bool on(view& v, element* el, event_focus& e) override;
    // Opens the item (a child of the list) as the user asked.
    virtual void expand_item(view& v, element* list, element* item);
    // The item whose caption holds the target, or null.
    static element* find_item(element* list, element* target);
};

class collapsible_ctl : public expandable_ctl {
public:
    const char* behavior_name() const override;
    void expand_item(view& v, element* list, element* item) override;
};

class details_ctl : public ctl {
public:
    details_ctl() { subscription = HANDLE_ALL_BUT_SIZE; }
    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 19; }
    bool attach(view& v, element* el) override;
    // Its `summary` child, a button, takes the focus and opens and closes
    // it: the element is no Tab stop of its own then, where neither Space
    // nor Enter would do anything.
    bool focusable(const element* el) const override;
    element* get_reconciliation_target(element* el) override { return el; }
    void on_attr_change(view& v, element* el, unsigned name) override;
    bool on(view& v, element* el, event_behavior& e) override;
};

OSTREL_CTL_FACTORY(expandable_ctl, expandable_ctl_factory, "expandable-list");
OSTREL_CTL_FACTORY(collapsible_ctl, collapsible_ctl_factory, "collapsible-list");
OSTREL_CTL_FACTORY(details_ctl, details_ctl_factory, "details");

} // namespace html::behavior
