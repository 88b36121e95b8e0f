// Media variables of the view and the evaluation of media conditions.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "headless_window.h"
#include "html/behaviors/ctl.h"
#include "html/css/style_bag.h"
#include "html/css/style_def.h"
#include "html/dom/document.h"
#include "html/view/media_vars.h"
#include "tool/environment.h"
#include "tool/eval/conduit.h"
#include "tool/eval/parser.h"
#include "tool/mutex.h"

using namespace html_test;

namespace {

// Requests that reach this override end here and are not passed on to the base class, so a restyle
// shows only as a count.
class media_window : public headless_window {
public:
    void add_to_update(html::element* el, html::STYLE_CHANGE_TYPE kind) override {
        // Other kinds of change are dropped without a trace; only a full style reset raises the
        // count.
        if (kind == html::CHANGE_STYLE_RESET) ++restyles;
    }
    int restyles = 0;
};

// Keeps each message as "subsystem:severity text", so subsystem 2 with severity 2 gives a line
// that starts with "2:2 ".
class messages : public html::view_debug_output {
public:
    void output(unsigned subsystem, unsigned severity, tool::wchars text) override {
        lines.push_back(std::to_string(subsystem) + ":" + std::to_string(severity) + " " +
                        tool::string(text).c_str());
    }
    std::vector<std::string> lines;
};

// Answers the media function "wide(n)": whether n is above 100.
class wide_behavior : public html::ctl {
public:
    bool on_x_method_call(html::view& v, html::element* el, tool::chars name, const tool::value* argv, size_t argc,
                          tool::value& retval) override {
        // The name is noted before the decision below, so declined calls are in the list too.
        calls.push_back(std::string(name.start, name.length));
        // Short names other than "wide" are declined, which lets a test ask for a function that
        // has no answer. Names of 63 characters or more are accepted whatever they say, for the
        // check of the cut name.
        if (name != tool::chars("wide") && name.length < 63) return false;
        retval = tool::value(argc == 1 && argv[0].get_int() > 100);
        return true;
    }
    std::vector<std::string> calls;
};

// A window and an empty document wired together by hand, without loading a page. A test adds its
// own variables, behaviors or styles on top.
struct page {
    tool::handle<media_window> w{new media_window()};
    tool::handle<html::document> doc{new html::document(tool::string("test:page.htm"))};
    page() {
        w->init_media_vars(); // as start does
        // The link goes both ways: the document learns its view and the window its root document.
        // A window without a root document does not restyle, not even when forced.
        doc->pview(w.get());
        w->root_doc = doc;
    }
    // The destructor's body runs before the members go, so behaviors come off while the window and
    // the document both still exist.
    ~page() { w->detach_all_behaviors(); }

    // A condition compiled from media-query text, as the style parser makes them.
    tool::handle<tool::eval::conduit> condition(const char16_t* text, tool::eval::conduit* enclosing = nullptr) {
        // With an enclosing conduit the new condition stands for an @media block nested in another
        // one, and its result then depends on the outer result as well.
        tool::handle<tool::eval::conduit> c(new tool::eval::conduit(enclosing));
        tool::eval::parser p(*c, doc->url, 7);
        p.parse_mediaq(tool::wchars(text));
        c->url = doc->url;
        return c;
    }
    // Each call compiles a fresh condition, so no answer stored by an earlier call can be reused.
    // The temporary handle lives until the call has returned.
    bool eval(const char16_t* text) { return w->eval_media_query(doc.get(), condition(text).get()); }
    // The outcomes of the document's @media rules, in rule order.
    std::string outcomes() {
        std::string s;
        // Rules outside any @media block are skipped. "10" means the first conditional rule
        // applies and the second does not.
        for (auto& r : doc->get_style_bag()->rules)
            if (r->media) s += r->media->result ? '1' : '0';
        return s;
    }
};

// A name that is not in the map leaves the value undefined, which lets the tests tell a missing
// variable from one that is false.
tool::value var(html::view& v, const char* name) {
    tool::value out;
    v.get_media_vars().find(tool::string(name), out);
    return out;
}

} // namespace

TEST(media_vars, defaults_report_linux_and_new_views_copy_them) {
    tool::handle<media_window> w(new media_window());
    EXPECT_EQ(var(*w, "platform"), tool::value(u"Linux"));
    // The platform's name is also a variable of its own, which is what lets a query say "screen
    // and Linux".
    EXPECT_EQ(var(*w, "Linux"), tool::value(true));
    EXPECT_EQ(var(*w, "engine"), tool::value(u"ostrel"));
    EXPECT_EQ(var(*w, "engine-version-major"), tool::value(5));
    EXPECT_EQ(var(*w, "engine-version-minor"), tool::value(25));
    EXPECT_FALSE(var(*w, "os-vendor").get_chars().is_empty());
    // Only the start is compared, because the rest depends on the machine that runs the test.
    EXPECT_TRUE(var(*w, "os").get().chars().starts_with(tool::wchars(u"Linux")));

    // A changed default reaches views made afterwards only.
    tool::value map = tool::value::from_pairs({{"tablet", tool::value(true)}});
    html::view::set_default_media_vars(map, false);
    tool::handle<media_window> later(new media_window());
    EXPECT_EQ(var(*later, "tablet"), tool::value(true));
    EXPECT_TRUE(var(*w, "tablet").is_undefined());
    {
        // The defaults belong to the whole process and outlive this test. They are changed under
        // the global lock, and the flag goes back to false so that views made by later tests do
        // not match "tablet".
        tool::critical_section cs(tool::lock());
        html::media_vars_provider::defaults()[tool::string("tablet")] = tool::value(false);
    }
}

TEST(media_vars, default_lang_and_country_change_the_process_language) {
    tool::ustring lang0, country0;
    // The language is process state. It is saved here and put back at the end, or later tests
    // would run with "fr" and "CA".
    tool::environment::used_lang_country(lang0, country0);
    html::view::set_default_media_vars(
        tool::value::from_pairs({{"lang", tool::value(u"fr")}, {"country", tool::value(u"CA")}}), false);
    tool::ustring lang, country;
    tool::environment::used_lang_country(lang, country);
    EXPECT_EQ(lang, tool::ustring(u"fr"));
    EXPECT_EQ(country, tool::ustring(u"CA"));
    tool::environment::set_used_lang_country(lang0, country0);
}

TEST(media_vars, the_view_sets_its_own_by_window_type_and_blur) {
    static const struct {
        uint8_t type;
        uint32_t blur;
        const char* print;
        const char* screen;
        tool::value blur_behind;
        bool has_glass;
    } cases[] = {
        {1, 0, "", "1", tool::value(false), true},
        {1, 1, "", "1", tool::value(u"light"), true},
        {1, 2, "", "1", tool::value(u"dark"), true},
        {1, 17, "", "1", tool::value(u"ultra-light"), true},
        {1, 18, "", "1", tool::value(u"ultra-dark"), true},
        {1, 5, "", "1", tool::value(), true},
        {4, 2, "", "1", tool::value(), false},
        {7, 2, "1", "", tool::value(), false},
    };
    for (auto& c : cases) {
        tool::handle<media_window> w(new media_window());
        // Drops what the constructor copied from the defaults, so whatever is found below was set
        // by init_media_vars.
        w->get_media_vars().clear();
        // Type and blur must be in place before init_media_vars, which derives the variables from
        // them.
        w->set_window_type(c.type);
        w->blur_behind = c.blur;
        w->init_media_vars();
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.blur));
        // An empty string in the table means the variable must be missing: for type 7, print is
        // "1" and has to exist, while screen is "" and must not.
        EXPECT_EQ(var(*w, "print").is_undefined(), !*c.print);
        EXPECT_EQ(var(*w, "screen").is_undefined(), !*c.screen);
        EXPECT_EQ(var(*w, "device"), tool::value(u"desktop"));
        // Blur 0 gives a variable that is false, whereas the unlisted blur 5 and the window types
        // 4 and 7 give no variable at all.
        EXPECT_EQ(var(*w, "blur-behind"), c.blur_behind);
        // This depends on the type alone: type 1 has it even with blur 0, and types 4 and 7 lack
        // it with blur 2.
        EXPECT_EQ(!var(*w, "on-glass").is_undefined(), c.has_glass);
    }
}

TEST(media_vars, names_of_a_list_are_trimmed_and_reset_drops_the_rest) {
    page p;
    // The first flag drops the variables already there, the second forces a restyle. Both are off
    // here, so screen survives beside a and b.
    p.w->set_media_vars(tool::wchars(u" a , b "), false, false);
    EXPECT_EQ(var(*p.w, "a"), tool::value(true));
    EXPECT_EQ(var(*p.w, "b"), tool::value(true));
    EXPECT_EQ(var(*p.w, "screen"), tool::value(true));
    // The reset removes even what the view set itself, such as screen. The no-break space and the
    // empty piece after the last comma trim to nothing and add no name, so one variable is left.
    p.w->set_media_vars(tool::wchars(u"c,\u00A0,"), true, false);
    EXPECT_TRUE(var(*p.w, "a").is_undefined());
    EXPECT_TRUE(var(*p.w, "screen").is_undefined());
    EXPECT_EQ(var(*p.w, "c"), tool::value(true));
    EXPECT_EQ(p.w->get_media_vars().size(), 1);

    // A map keeps its values, here the number 640, where a list of names sets each of them to
    // true.
    p.w->set_media_vars(tool::value::from_pairs({{"width", tool::value(640)}}), false, false);
    EXPECT_EQ(var(*p.w, "width"), tool::value(640));

    p.w->set_media_vars(tool::wchars(u"off"), false, false);
    // Now the name exists with a false value, and such a name must not match a media type. In a
    // list one true name is enough, as c shows beside the unknown x.
    p.w->get_media_vars()[tool::string("off")] = tool::value(false);
    EXPECT_TRUE(p.w->match_media_type(tool::wchars(u"x, c")));
    EXPECT_FALSE(p.w->match_media_type(tool::wchars(u"x, off")));
    EXPECT_FALSE(p.w->match_media_type(tool::wchars(u"")));
}

TEST(media_vars, conditions_read_variables_functions_and_all) {
    page p;
    p.w->get_media_vars()[tool::string("width")] = tool::value(800);
    tool::handle<wide_behavior> b(new wide_behavior());
    p.w->attach_behavior(b.get());
    static const struct {
        const char16_t* text;
        bool holds;
    } cases[] = {
        {u"all", true},        {u"screen", true},           {u"print", false},
        {u"nothing", false},   {u"width > 600", true},      {u"width > 900", false},
        {u"screen and Linux", true}, {u"wide(200)", true},  {u"wide(50)", false},
    };
    // For "wide(200)" the call goes through the view to wide_behavior, which compares 200 with 100
    // and answers true; 50 gives false.
    for (auto& c : cases) {
        SCOPED_TRACE(tool::string(tool::wchars(c.text)).c_str());
        EXPECT_EQ(p.eval(c.text), c.holds);
    }
    // The name goes to the behaviors cut to 63 characters.
    std::u16string long_name(70, u'f');
    long_name += u"(1)";
    p.eval(long_name.c_str());
    EXPECT_EQ(b->calls.back(), std::string(63, 'f'));
}

TEST(media_vars, a_function_nobody_answers_is_reported_and_keeps_the_result) {
    page p;
    tool::handle<messages> out(new messages());
    p.w->set_debug_output(out.get());
    tool::handle<tool::eval::conduit> c = p.condition(u"unknown(1)");
    // Set to true beforehand, so the check after the call can tell a result left alone from one
    // overwritten with false.
    c->result = true;
    EXPECT_FALSE(html::eval_media_query(p.w.get(), p.doc.get(), c.get()));
    EXPECT_TRUE(c->result);
    // Must stop the test on failure, since the next lines index the first message.
    ASSERT_EQ(out->lines.size(), 1u);
    EXPECT_NE(out->lines[0].find("2:2 "), std::string::npos) << out->lines[0];
    EXPECT_NE(out->lines[0].find(" while media expression evaluation at (test:page.htm("), std::string::npos)
        << out->lines[0];
}

TEST(media_vars, a_condition_runs_once_per_generation) {
    page p;
    tool::handle<tool::eval::conduit> c = p.condition(u"a");
    // The return value is not the outcome of the condition: it is true here while the result is
    // false.
    EXPECT_TRUE(html::eval_media_query(p.w.get(), p.doc.get(), c.get()));
    EXPECT_FALSE(c->result);
    // Writing into the map directly leaves the document's generation as it was, so the stored
    // answer is now out of date on purpose.
    p.w->get_media_vars()[tool::string("a")] = tool::value(true);
    // Same generation: not evaluated, the first answer stands.
    EXPECT_FALSE(html::eval_media_query(p.w.get(), p.doc.get(), c.get()));
    EXPECT_FALSE(c->result);
    // Raising the generation is what makes the next call evaluate the condition again and see the
    // new variable.
    ++p.doc->media_generation;
    EXPECT_TRUE(html::eval_media_query(p.w.get(), p.doc.get(), c.get()));
    EXPECT_TRUE(c->result);
    EXPECT_FALSE(html::eval_media_query(p.w.get(), nullptr, c.get()));
}

TEST(media_vars, a_true_condition_inside_a_false_one_is_false) {
    page p;
    tool::handle<tool::eval::conduit> outer = p.condition(u"print");
    tool::handle<tool::eval::conduit> inner = p.condition(u"screen", outer.get());
    // Evaluated together.
    EXPECT_TRUE(html::eval_media_query(p.w.get(), p.doc.get(), inner.get()));
    EXPECT_FALSE(inner->result);
    // The enclosing one already current: its stored answer still counts.
    ++p.doc->media_generation;
    // The outer condition is brought up to date first, so the inner one must take its stored false
    // into account instead of evaluating it anew.
    html::eval_media_query(p.w.get(), p.doc.get(), outer.get());
    html::eval_media_query(p.w.get(), p.doc.get(), inner.get());
    EXPECT_FALSE(inner->result);
}

TEST(media_vars, restyling_follows_changed_results_unless_forced) {
    page p;
    ASSERT_TRUE(p.doc->reset_styles(tool::wchars(u"@media screen { div { color: red } }\n"
                                                 u"@media wide { p { color: blue } }\n"),
                                    tool::string()));
    // The counts below build on this start: screen is set by the view, while wide is not set yet.
    ASSERT_EQ(p.outcomes(), "10");
    // No rule mentions "other", so no outcome changes and nothing is restyled. The forced call
    // after it restyles all the same.
    p.w->set_media_vars(tool::wchars(u"other"), false, false);
    EXPECT_EQ(p.w->restyles, 0);
    p.w->set_media_vars(tool::wchars(u"other"), false, true);
    EXPECT_EQ(p.w->restyles, 1);
    // This turns the second rule from 0 to 1, which is reason enough for a restyle without force.
    p.w->set_media_vars(tool::wchars(u"wide"), false, false);
    EXPECT_EQ(p.w->restyles, 2);
    EXPECT_EQ(p.outcomes(), "11");

    // Without a document nothing happens.
    tool::handle<media_window> bare(new media_window());
    // Forced on purpose, to show that even force has no effect without a root document.
    bare->set_media_vars(tool::wchars(u"wide"), false, true);
    EXPECT_EQ(bare->restyles, 0);
}

TEST(media_vars, media_change_reinitialises_restyles_and_posts_once) {
    page p;
    // Emptied first, so the screen variable found below must come from on_media_changed.
    p.w->get_media_vars().clear();
    p.w->on_media_changed();
    p.w->on_media_changed();
    EXPECT_EQ(var(*p.w, "screen"), tool::value(true));
    EXPECT_EQ(p.w->restyles, 2);
    // Ends when run_idle has nothing more to do, and after ten rounds at the latest, so a queue
    // that keeps refilling cannot hang the test.
    for (int i = 0; i < 10 && p.w->run_idle(); ++i) {}
    int posted = 0;
    for (auto& e : p.w->sent)
        if (e.code == html::MEDIA_CHANGED && e.target == p.doc.get()) ++posted;
    // Both changes restyled at once, but their notifications merge into a single event for the
    // document.
    EXPECT_EQ(posted, 1);
}
