/*
 * Evaluates calc expressions and their built-in functions for an element and checks the resulting
 * values. Text is compiled into a conduit and run through eval_calc, or a calc_env is built
 * directly and asked for one function, attribute or state. A converter with fixed figures stands
 * in for real length conversion, and small behaviors on the element or the view answer functions
 * that are not built in. The fixture supplies a view, a document and a DIV with three paragraphs.
 * Element references returned by an environment work only while that environment lives, so tests
 * must read them before it is destroyed.
 */
#include <gtest/gtest.h>
#include <stdexcept>
#include "gool/bitmap.h"
#include "gool/theme.h"
#include "html/behaviors/ctl.h"
#include "html/css/calc_env.h"
#include "html/css/pixels.h"
#include "gool/name.h"
#include "html/css/size_v.h"
#include "html/view/event.h"
#include "tool/eval/parser.h"
#include "../fake_view.h"

using namespace html_test;
using html::csss::calc_env;
using V = tool::value;

namespace {

// A converter that answers fixed figures and keeps the length it was given.
struct fixed_pixels : html::pixels {
    fixed_pixels(html::view& v, element* el) : pixels(v, el, html::size_v(), {100, 50}) {}
    float width_f() override {
        // length is dereferenced here, so it must point at the size under conversion when this is
        // called. The copy lets a test check which unit arrived, such as EM for 2em.
        seen = *length;
        // The fraction makes truncation visible: 37.6 becomes 37, where rounding would give 38.
        return 37.6f;
    }
    float height_f() override {
        seen = *length;
        return 11.2f;
    }
    html::size_v seen;
};

// Answers "probe" (5) when subscribed to method calls; "boom" throws.
struct method_behavior : html::ctl {
    bool on_x_method_call(html::view&, element*, tool::chars name, const V*, size_t, V& r) override {
        if (name == tool::chars("boom")) throw std::runtime_error("boom");
        // Returning false lets the search for the function go on to the next candidate.
        if (!(name == tool::chars("probe"))) return false;
        r = V(5);
        return true;
    }
};

// Answers "probe" with 100 where the element's behavior says 5, so the number alone shows which of
// the two was asked.
struct view_behavior : html::ctl {
    bool on_x_method_call(html::view&, element*, tool::chars name, const V*, size_t, V& r) override {
        if (!(name == tool::chars("viewfn")) && !(name == tool::chars("probe"))) return false;
        r = V(name == tool::chars("probe") ? 100 : 6);
        return true;
    }
};

// Records the codes of the behavior events its element hears.
struct listener : html::ctl {
    bool on(html::view&, element*, html::event_behavior& e) override {
        codes.push_back(e.event_code());
        return false;
    }
    std::vector<int> codes;
};

// Members are destroyed in reverse order, so the view outlives the document and the elements.
struct calc : testing::Test {
    fake_view v;
    tool::handle<html::document> doc{new html::document(tool::string("file:///app/index.htm"))};
    eh host = el(tag::DIV, {el(tag::P), el(tag::P), el(tag::P)});
    calc() {
        // The extra reference keeps the count above zero when a handle lets go; reaching zero
        // would try to delete an object that was not allocated on the heap.
        v.add_ref(); // lives on the stack: event delivery counts it too
        doc->pview(&v);
        doc->append(host.get(), nullptr);
    }
    // Runs before any member is destroyed, so behaviors are detached and the document's link to
    // the view is cut while both still exist.
    ~calc() override {
        v.detach_all_behaviors();
        doc->pview(nullptr);
    }
    // The address handed to the parser reappears in the "not found" message that a later test
    // searches for.
    static tool::handle<tool::eval::conduit> compile(const char16_t* text) {
        tool::handle<tool::eval::conduit> c(new tool::eval::conduit());
        tool::eval::parser p(*c, tool::string("file:///app/index.htm"), 3);
        p.parse(tool::wchars(text));
        return c;
    }
    // Goes the whole way from text to result. The compiled conduit is a temporary that lives until
    // eval_calc has returned. The horizontal flag decides whether lengths go through width_f or
    // height_f.
    V run(element* e, const char16_t* text, bool horizontal = true) {
        fixed_pixels conv(v, e);
        return e->eval_calc(compile(text), horizontal, conv);
    }
    // One call of the environment of an evaluation for the host.
    V call(const char16_t* name, std::initializer_list<V> args = {}) {
        fixed_pixels conv(v, host);
        calc_env env(&v, host, true, &conv);
        V out;
        // True means the name was recognised; the value may still be undefined, for example for a
        // child that does not exist.
        EXPECT_TRUE(env.call(tool::wchars(name), unsigned(args.size()), args.begin(), out)) << tool::string(tool::wchars(name)).c_str();
        // The environment ends with this return, so an element reference would already be dead for
        // the caller. Use related() for functions that name an element.
        return out;
    }
    // The element a relative function names, read while its evaluation lives.
    element* related(const char16_t* name, std::initializer_list<V> args = {}) {
        fixed_pixels conv(v, host);
        calc_env env(&v, host, true, &conv);
        V out;
        EXPECT_TRUE(env.call(tool::wchars(name), unsigned(args.size()), args.begin(), out));
        // Resolved to a plain pointer before env is destroyed. The pointer stays usable because
        // the element belongs to the tree, not to the evaluation.
        return referenced(out);
    }
    // Gives null for a value that is not an object and for a reference that no longer yields its
    // element, as happens once its evaluation has ended.
    static element* referenced(const V& ref) {
        void* p = nullptr;
        if (ref.type() != V::T_OBJECT || !ref.get_object()->native_object(p)) return nullptr;
        return static_cast<element*>(p);
    }
};

TEST_F(calc, results_become_integers_or_pixel_lengths) {
    // A plain number is cut to an integer, not rounded: 12.9 gives 12.
    V r = run(host, u"12.9");
    EXPECT_EQ(r.type(), V::T_INT);
    EXPECT_EQ(r.get_int(), 12);

    // The converter is built here instead of through run() because its seen field is read after
    // the evaluation.
    fixed_pixels conv(v, host);
    r = host->eval_calc(compile(u"2em"), true, conv);
    ASSERT_EQ(r.type(), V::T_LENGTH);
    EXPECT_EQ(r.units(), unsigned(V::PPX));
    EXPECT_EQ(r.raw() & 0xFFFFFFFF, 37000) << "the converter's width_f, truncated, in thousandths";
    EXPECT_EQ(conv.seen.unit, html::size_v::EM);
    r = host->eval_calc(compile(u"2em"), false, conv);
    EXPECT_EQ(r.raw() & 0xFFFFFFFF, 11000) << "a height goes through height_f";
}

TEST_F(calc, nothing_runs_without_document_or_view) {
    // The expression is a bare 1, which needs neither a document nor a view, so an undefined
    // result shows that the evaluation did not start at all.
    eh lone = el(tag::DIV);
    EXPECT_TRUE(run(lone, u"1").is_undefined());
    tool::handle<html::document> viewless(new html::document(tool::string("file:///x.htm")));
    eh inside = el(tag::DIV);
    viewless->append(inside.get(), nullptr);
    EXPECT_TRUE(run(inside, u"1").is_undefined());
}

// Its min-content width evaluates the same expression again, as a layout
// that needs the length being computed would.
struct self_measuring : html::element {
    using element::element;
    int min_content_width(html::view& v) override {
        fixed_pixels conv(v, this);
        // expr is the conduit already being evaluated for this same element, so this call repeats
        // a pair that is still in progress.
        inner = eval_calc(expr, true, conv);
        ++calls;
        return 7;
    }
    // Not owned: the test's own handle keeps the conduit alive.
    tool::eval::conduit* expr = nullptr;
    // Starts as 1, so finding it undefined proves that the nested evaluation wrote it.
    V inner = V(1);
    int calls = 0;
};

// The outer evaluation calls min-intrinsic-width(), which reaches min_content_width, which
// evaluates the same pair again. That inner run gives undefined instead of recursing, the method
// returns 7, and 7 becomes the outer result with calls at 1.
TEST_F(calc, a_length_reaching_itself_is_undefined_inside) {
    tool::handle<self_measuring> e(new self_measuring(tag::DIV));
    host->append(e.get(), nullptr);
    tool::handle<tool::eval::conduit> c = compile(u"min-intrinsic-width()");
    e->expr = c;
    fixed_pixels conv(v, e);
    EXPECT_EQ(e->eval_calc(c, true, conv).get_int(), 7);
    EXPECT_EQ(e->calls, 1);
    EXPECT_TRUE(e->inner.is_undefined());
    // The pair is off the document's stack again.
    EXPECT_EQ(e->eval_calc(c, true, conv).get_int(), 7);
    EXPECT_EQ(e->calls, 2);
}

TEST_F(calc, an_exception_does_not_pin_the_evaluation) {
    tool::handle<method_behavior> b(new method_behavior());
    b->subscription = html::HANDLE_METHOD_CALL;
    ASSERT_TRUE(host->attach_behavior(v, b));
    tool::handle<tool::eval::conduit> c = compile(u"boom()");
    fixed_pixels conv(v, host);
    EXPECT_THROW(host->eval_calc(c, true, conv), std::runtime_error);
    // start_eval succeeds only if this element and conduit are not already marked as running, so
    // it would fail had the exception left the mark behind. The stop_eval below removes the mark
    // this check makes.
    EXPECT_TRUE(doc->start_eval(host, c)) << "stop_eval ran on the way out";
    doc->stop_eval(host, c);
}

TEST_F(calc, unknown_names_go_to_behaviors_then_the_view) {
    tool::handle<method_behavior> b(new method_behavior());
    // Attached but subscribed to nothing, so the behavior must be passed over although it knows
    // "probe".
    b->subscription = 0;
    ASSERT_TRUE(host->attach_behavior(v, b));
    tool::handle<view_behavior> vb(new view_behavior());
    v.attach_behavior(vb);
    // Not subscribed to method calls: the view answers "probe".
    EXPECT_EQ(run(host, u"probe()").get_int(), 100);
    b->subscription = html::HANDLE_METHOD_CALL;
    // The element's behavior now answers 5 ahead of the view, and viewfn falls through to the view
    // for 6, giving 11. Had the view kept precedence for probe, the sum would be 106.
    EXPECT_EQ(run(host, u"probe() + viewfn()").get_int(), 11);

    // Names are exact: "Children" is nobody's.
    v.messages.clear();
    V r = run(host, u"Children()");
    // A function nobody answers evaluates to the integer 0, not to undefined, and leaves one
    // message with the view.
    EXPECT_EQ(r.type(), V::T_INT);
    EXPECT_EQ(r.get_int(), 0);
    ASSERT_EQ(v.messages.size(), 1u);
    EXPECT_EQ(v.messages[0].subsystem, 1u);
    EXPECT_EQ(v.messages[0].severity, 2u);
    // The search text stops at the opening bracket, so the test does not depend on the position
    // printed after it.
    EXPECT_NE(v.messages[0].text.find("function 'Children' not found at (file:///app/index.htm("), std::string::npos)
        << v.messages[0].text;
    EXPECT_EQ(run(host, u"children()").get_int(), 3);
}

TEST_F(calc, relatives_by_position) {
    element* first = host->child(0);
    element* last = host->child(2);
    EXPECT_EQ(related(u"child", {V(1)}), first);
    // Positions count from 1 and fractions are cut: 1.9 picks the first child, where rounding
    // would pick the second.
    EXPECT_EQ(related(u"child", {V(1.9)}), first);
    EXPECT_EQ(related(u"child", {V(3)}), last);
    // With three children, 0, -1 and 4 are out of range: the function is still recognised but its
    // value is undefined.
    EXPECT_TRUE(call(u"child", {V(0)}).is_undefined());
    EXPECT_TRUE(call(u"child", {V(-1)}).is_undefined());
    EXPECT_TRUE(call(u"child", {V(4)}).is_undefined());
    EXPECT_TRUE(call(u"child").is_undefined()) << "no argument: nothing, and no read past the arguments";
    EXPECT_EQ(related(u"parent"), doc.get());

    // The last child has no next sibling, and its previous one is the middle paragraph, child(1).
    fixed_pixels conv(v, last);
    calc_env env(&v, last, true, &conv);
    V out;
    EXPECT_TRUE(env.call(tool::wchars(u"next"), 0, nullptr, out));
    EXPECT_TRUE(out.is_undefined());
    EXPECT_TRUE(env.call(tool::wchars(u"prev"), 0, nullptr, out));
    EXPECT_EQ(referenced(out), host->child(1));
    EXPECT_TRUE(env.call(tool::wchars(u"text-width"), 0, nullptr, out));

    // The root: no live parent.
    fixed_pixels root_conv(v, doc);
    calc_env root(&v, doc, true, &root_conv);
    V up;
    EXPECT_TRUE(root.call(tool::wchars(u"parent"), 0, nullptr, up));
    EXPECT_TRUE(up.is_undefined());
}

TEST_F(calc, var_reads_one_variable_by_either_name) {
    // Stored without the dashes; the lookups below find it with or without them.
    host->set_style_variable(nullptr, "gap", V(9), false);
    EXPECT_EQ(call(u"var", {V(u"--gap")}).get_int(), 9);
    EXPECT_EQ(call(u"var", {V(u"gap")}).get_int(), 9);
    // The second argument is the fallback for a variable that is not set. Without one, the result
    // is undefined.
    EXPECT_EQ(call(u"var", {V(u"missing"), V(4)}).get_int(), 4);
    EXPECT_TRUE(call(u"var", {V(u"missing")}).is_undefined());
    EXPECT_TRUE(call(u"var").is_undefined());
}

// Each metric has a different figure, so two of them being mixed up would fail the test.
struct metrics_theme : gool::theme {
    int scrollbar_width() const override { return 11; }
    int scrollbar_height() const override { return 12; }
    int small_icon_width() const override { return 13; }
    int small_icon_height() const override { return 14; }
    int border_width() const override { return 15; }
    int border_3d_width() const override { return 16; }
};

TEST_F(calc, system_metrics_come_from_the_current_theme) {
    // The current theme is shared by the whole process, so the old one is held here and put back
    // at the end. The checks in between are non-fatal, so a failing one does not skip the restore.
    tool::handle<gool::theme> was(gool::theme::current(gool::theme::GET));
    tool::handle<metrics_theme> t(new metrics_theme());
    gool::theme::set_current(t);
    static const struct {
        const char16_t* name;
        int px;
    } cases[] = {
        {u"system-scrollbar-width", 11}, {u"system-scrollbar-height", 12}, {u"system-small-icon-width", 13},
        {u"system-small-icon-height", 14}, {u"system-border-width", 15}, {u"system-3d-border-width", 16},
    };
    for (const auto& c : cases) EXPECT_EQ(call(c.name).get_int(), c.px) << tool::string(tool::wchars(c.name)).c_str();
    gool::theme::set_current(was);
}

// Supplies a foreground image only; the background is left to the base class, which has none for
// this element.
struct pictured : html::element {
    using element::element;
    tool::handle<gool::image> provide_fore_image(html::view&) const override { return img; }
    tool::handle<gool::image> img;
};

TEST_F(calc, image_sizes_as_pixel_lengths) {
    tool::handle<pictured> e(new pictured(tag::DIV));
    host->append(e.get(), nullptr);
    e->img = new gool::bitmap(gool::sizei(24, 10), true);
    fixed_pixels conv(v, e);
    calc_env env(&v, e, true, &conv);
    // back starts as 1, so the undefined found at the end must have been written by the call.
    V w, h, back = V(1);
    EXPECT_TRUE(env.call(tool::wchars(u"foreground-image-width"), 0, nullptr, w));
    EXPECT_TRUE(env.call(tool::wchars(u"foreground-image-height"), 0, nullptr, h));
    EXPECT_TRUE(env.call(tool::wchars(u"background-image-width"), 0, nullptr, back));
    EXPECT_EQ(w.units(), unsigned(V::PPX));
    EXPECT_EQ(w.get_int(), 24);
    EXPECT_EQ(h.get_int(), 10);
    EXPECT_TRUE(back.is_undefined());
}

TEST_F(calc, attributes_and_states_of_the_element) {
    host->set_attr(gool::name::symbol("span"), u"12px", nullptr);
    host->set_attr(gool::name::symbol("label"), u"wide", nullptr);
    fixed_pixels conv(v, host->child(1));
    calc_env env(&v, host->child(1), true, &conv);
    calc_env outer(&v, host, true, &conv);
    V out;
    // Attribute text is read as a value where it can be: "12px" comes back as a length, while
    // "wide" stays text.
    EXPECT_TRUE(outer.get_attr(tool::wchars(u"span"), out));
    EXPECT_EQ(out.type(), V::T_LENGTH);
    EXPECT_TRUE(outer.get_attr(tool::wchars(u"label"), out));
    EXPECT_EQ(out.get(), u"wide");
    // A missing attribute still counts as answered, with an undefined value. Unknown state names
    // behave differently and return false.
    EXPECT_TRUE(outer.get_attr(tool::wchars(u"absent"), out));
    EXPECT_TRUE(out.is_undefined());
    EXPECT_FALSE(outer.set_attr(tool::wchars(u"label"), V(1))) << "the styled element is read-only";

    EXPECT_TRUE(env.get_state(tool::wchars(u"index"), out));
    // The index counts from 1, so child(1) reports 2.
    EXPECT_EQ(out.get_int(), 2);
    host->child(1)->state |= element::STATE_HOVER;
    EXPECT_TRUE(env.get_state(tool::wchars(u"hover"), out));
    EXPECT_TRUE(out.get_bool());
    EXPECT_FALSE(env.get_state(tool::wchars(u"no-such-state"), out));
}

TEST_F(calc, element_references_write_and_die_with_their_evaluation) {
    element* p = host->child(0);
    // Declared outside the block so that the reference outlives the environment that made it.
    V ref;
    {
        fixed_pixels conv(v, host);
        calc_env env(&v, host, true, &conv);
        ASSERT_TRUE(env.call(tool::wchars(u"child"), 1, std::initializer_list<V>{V(1)}.begin(), ref));
        tool::object* o = ref.get_object();
        EXPECT_EQ(o->type_code(), 0xAFED0001u);
        EXPECT_TRUE(o->is_alive());

        // Setting an absent attribute to "" creates nothing; other text sets it.
        EXPECT_TRUE(o->set_attr(tool::wchars(u"title"), V(u"")));
        EXPECT_FALSE(p->atts.exists(gool::name::symbol("title")));
        EXPECT_TRUE(o->set_attr(tool::wchars(u"title"), V(u"x")));
        V got;
        EXPECT_TRUE(o->get_attr(tool::wchars(u"title"), got));
        EXPECT_EQ(got.get(), u"x");
        // An undefined value removes the attribute.
        EXPECT_TRUE(o->set_attr(tool::wchars(u"title"), V()));
        EXPECT_FALSE(p->atts.exists(gool::name::symbol("title")));

        // Focus goes through one internal event, never by the bit, and is
        // no input notification (no "change" first).
        tool::handle<listener> heard(new listener());
        heard->subscription = html::HANDLE_BEHAVIOR_EVENT;
        ASSERT_TRUE(p->attach_behavior(v, heard));
        v.posted_events.clear();
        EXPECT_TRUE(o->set_state(tool::wchars(u"focus"), V(true)));
        EXPECT_TRUE(o->set_state(tool::wchars(u"focus"), V(true)));
        // Two requests in a row leave a single event in the queue.
        ASSERT_EQ(v.posted_events.size(), 1);
        EXPECT_EQ(v.posted_events[0]->event_code(), 2);
        EXPECT_EQ(v.posted_events[0]->target, p);
        // Setting the state only posts a request; the focus bit stays clear until the view works
        // through its queue.
        EXPECT_FALSE(p->state & element::STATE_FOCUS);
        EXPECT_TRUE(heard->codes.empty());
        EXPECT_FALSE(o->set_state(tool::wchars(u"no-such-state"), V(true)));

        // The view's queue hands it to the element alone, which takes the
        // focus when it can; the behaviors never hear of it.
        v.process_posted_things(false);
        EXPECT_EQ(v.focus_element.ptr(), nullptr) << "a plain paragraph is not focusable";
        // A tabindex makes the paragraph focusable, so the same request now succeeds once the
        // queue is processed.
        p->atts.set(html::ATTR_TABINDEX, u"0");
        EXPECT_TRUE(o->set_state(tool::wchars(u"focus"), V(true)));
        v.process_posted_things(false);
        EXPECT_EQ(v.focus_element.ptr(), p);
        EXPECT_TRUE(v.posted_events.is_empty());
        EXPECT_TRUE(heard->codes.empty());
    }
    // The evaluation ended: the reference reads as no element.
    tool::object* o = ref.get_object();
    EXPECT_FALSE(o->is_alive());
    // On a dead reference the write still reports true but reaches no element, so callers cannot
    // rely on the result to learn that it had an effect.
    EXPECT_TRUE(o->set_attr(tool::wchars(u"title"), V(u"late")));
    EXPECT_FALSE(p->atts.exists(gool::name::symbol("title")));
    EXPECT_EQ(referenced(ref), nullptr);
}

} // namespace
