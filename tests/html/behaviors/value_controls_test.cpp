// Controls that show a value: output, progress, file and type icons and
// file thumbnails.
#include <thread>
#include "controls_fixture.h"
#include "gool/bitmap.h"
#include "gool/name.h"
#include "html/behaviors/file_icons.h"
#include "html/behaviors/output.h"
#include "html/behaviors/progress.h"
#include "html/css/style_vars.h"
#include "html/view/update_queue.h"
#include "tool/async/dispatch.h"

using namespace html_test;
using html::element;

namespace {

constexpr uint64_t INVALID = element::STATE_INVALID, BUSY = element::STATE_BUSY;

// Base of all the suites here: registers the behaviors and reads back what a control shows and how
// it is marked.
struct value_controls : controls {
    // The fixtures derived from this one declare none of their own and inherit it, so it runs once
    // for each suite and the registrations are repeated within one process.
    static void SetUpTestSuite() {
        html::behavior::init_output();
        html::behavior::init_bars();
        html::behavior::init_image();
    }
    // Collects the text the element emits, not its value, so a test can tell what is shown from
    // what is stored.
    static std::string text(const element* el) {
        tool::array<char16_t> t;
        el->emit_text(t, false);
        return tool::string(tool::wchars(t.items())).c_str();
    }
    // "-" when the element has no "negative" attribute, "N" when it has.
    static std::string marks(const element* el) {
        static const unsigned negative = gool::name::symbol(tool::chars("negative"));
        return std::string(el->state & INVALID ? "I" : "-") + (el->atts.exists(negative) ? "N" : "-");
    }
};

TEST_F(value_controls, output_formats_by_type_and_marks_what_it_cannot_show) {
    // An integer is cut toward zero, so -12.7 shows -12. Strings that read as numbers are
    // formatted like numbers, while an angle or a boolean is no number and brings up the novalue
    // text with the invalid mark. An undefined number shows 0 unmarked. A currency without a code
    // takes that of the language, and with precision 0 the 3.5 is rounded to 4.
    static const struct {
        const char* attrs;
        tool::value val;
        const char* shown;
        const char* marks;
    } cases[] = {
        {"type=integer novalue='n/a'", tool::value(-12.7), "-12", "-N"},
        {"type=integer novalue='n/a'", tool::value(tool::ustring(u"abc")), "n/a", "I-"},
        {"type=integer placeholder='p'", tool::value(tool::ustring(u"42")), "42", "--"},
        // Beyond the 32-bit range the integer saturates.
        {"type=integer", tool::value(1e12), "2147483647", "--"},
        {"type=integer", tool::value(-1e12), "-2147483648", "-N"},
        // Numbers in the element's language, with the digits they have.
        {"type=number lang=en", tool::value(5), "5", "--"},
        {"type=number lang=en", tool::value(1.5), "1.5", "--"},
        {"type=number lang=en", tool::value(), "0", "--"},
        {"type=number lang=de", tool::value(1234.5), "1.234,5", "--"},
        {"type=decimal lang=en format='{precision: 2}'", tool::value(tool::ustring(u"5")), "5.00", "--"},
        {"type=decimal novalue='?'", tool::value::make_angle(1.0), "?", "I-"},
        {"type=decimal lang=en-US", tool::value(-1234567.25), "-1,234,567.25", "-N"},
        {"type=currency lang=en-US", tool::value(1112.5), "$1,112.50", "--"},
        {"type=currency lang=de", tool::value(-1112.5), "-1.112,50\u00a0\u20ac", "-N"},
        {"type=currency lang=en-US format='{precision: 0, currency: \"EUR\"}'", tool::value(3.5), "\u20ac4", "--"},
        {"type=currency novalue='-'", tool::value(true), "-", "I-"},
        {"type=percent", tool::value(0.5), "0.5", "--"},
        {"type=enum", tool::value(tool::ustring(u"12")), "12", "--"},
        {"type=date timezone=utc lang=en-US", tool::value(tool::ustring(u"2024-03-01")), "3/1/24", "--"},
        {"type=date novalue=none", tool::value(7), "none", "I-"},
        {"type=time timezone=utc lang=en-US", tool::value(tool::ustring(u"2024-03-01T13:05")), "1:05\u202fPM", "--"},
    };
    // One document holds all the outputs, with ids "o0", "o1" and so on, so the index of a case is
    // enough to find its element.
    std::string body;
    for (size_t i = 0; i < std::size(cases); ++i)
        body += "<output id=o" + std::to_string(i) + " " + cases[i].attrs + "></output>";
    load(body);
    for (size_t i = 0; i < std::size(cases); ++i) {
        element* o = w->doc()->find_by_id(tool::wchars(tool::ustring(tool::chars(("o" + std::to_string(i)).c_str())).chars()), true, false);
        ASSERT_TRUE(o) << i;
        o->set_value(*w, cases[i].val, 0);
        EXPECT_EQ(text(o), cases[i].shown) << cases[i].attrs;
        EXPECT_EQ(marks(o), cases[i].marks) << cases[i].attrs;
        tool::value back;
        // What is read back is the given value and not the shown one: after "-12" the element
        // still answers -12.7.
        o->get_value(*w, back, 0);
        EXPECT_TRUE(back.equal(cases[i].val)) << "the value is kept as given: " << cases[i].attrs;
    }
}

TEST_F(value_controls, output_keeps_marks_the_text_form_does_not_speak_of) {
    load("<output id=o type=integer></output><output id=e value=''>markup</output>"
         "<output id=a type=integer value='-3'></output>");
    element* o = at(u"o");
    // Leaves the negative mark behind for the next value, which is no number and sets just the
    // invalid one.
    o->set_value(*w, tool::value(-5), 0);
    o->set_value(*w, tool::value(tool::ustring(u"x")), 0);
    EXPECT_EQ(marks(o), "IN") << "no number: the negative mark stays";
    static const unsigned type = gool::name::symbol(tool::chars("type"));
    // A good number clears the invalid mark and sets the negative one, which gives the text type a
    // known state to leave alone.
    o->set_value(*w, tool::value(-5), 0);
    o->set_attr(type, tool::wchars(u"text"), w.get());
    o->set_value(*w, tool::value(tool::ustring(u"plain")), 0);
    EXPECT_EQ(text(o), "plain");
    EXPECT_EQ(marks(o), "-N") << "text sets neither mark";

    EXPECT_EQ(text(at(u"e")), "markup") << "an empty value attribute shows nothing";
    // The empty attribute sets no value either: the element keeps its markup as content and
    // answers undefined.
    tool::value none;
    at(u"e")->get_value(*w, none, 0);
    EXPECT_TRUE(none.is_undefined());
    EXPECT_EQ(text(at(u"a")), "-3");
    EXPECT_EQ(marks(at(u"a")), "-N");

    // The same text again leaves the content and queues nothing.
    o->set_value(*w, tool::value(tool::ustring(u"same")), 0);
    // Empties the update queue, so that what is found in it afterwards comes from the next
    // set_value alone.
    w->commit_update(false);
    // Kept to compare identity: the same text must not rebuild the text node, even with equal
    // content.
    const html::node* kept = o->children[0].get();
    o->set_value(*w, tool::value(tool::ustring(u"same")), 0);
    EXPECT_EQ(w->get_update_queue()->queued_kind(o), html::CHANGE_NONE);
    EXPECT_EQ(o->children[0].get(), kept);
    o->set_value(*w, tool::value(tool::ustring(u"other")), 0);
    EXPECT_NE(w->get_update_queue()->queued_kind(o), html::CHANGE_NONE);
}

// The control speaks to the style sheet through a variable on its own element, and the tests read
// that variable instead of drawing.
struct progress : value_controls {
    // The published thousandths, -1 when nothing was published.
    static int percent(const element* el) {
        static const unsigned name = gool::name::symbol(tool::chars("progress-percent"));
        tool::value v;
        // Looks at the element's own variables, so one that is inherited does not pass for a
        // published one.
        if (!el->own_vars().get(name, v)) return -1;
        EXPECT_EQ(v.units(), unsigned(tool::value::SP));
        return int(v.raw());
    }
};

TEST_F(progress, publishes_the_done_fraction_in_thousandths_of_a_flex_unit) {
    load("<div id=none></div><div id=q value=0.25></div><div id=h value=30 max=60></div>"
         "<div id=over value=70 max=60></div><div id=neg value=-4></div><div id=zero max=0 value=0.001></div>"
         "<div id=mv maxvalue=4 value=1></div>",
         "div { behavior: progress }");
    // With no value there is no fraction to show: the control is busy and has published nothing,
    // which is not the same as a published 0.
    element* none = at(u"none");
    EXPECT_TRUE(has(none, BUSY));
    EXPECT_EQ(percent(none), -1);
    // The maximum is 1 unless given: 0.25 makes 250, and 30 of 60 makes 500. Results are held
    // between 0 and 1000, so 70 of 60 is full and -4 empty. With a maximum of 0 a small positive
    // value is full as well. "maxvalue" is read like "max": 1 of 4 is 250.
    const struct {
        const char16_t* id;
        int thousandths;
    } cases[] = {{u"q", 250}, {u"h", 500}, {u"over", 1000}, {u"neg", 0}, {u"zero", 1000}, {u"mv", 250}};
    for (const auto& c : cases) {
        EXPECT_EQ(percent(at(c.id)), c.thousandths) << tool::string(tool::wchars(c.id)).c_str();
        EXPECT_FALSE(has(at(c.id), BUSY));
    }

    // A value attribute makes the busy one determinate.
    none->set_attr(html::ATTR_VALUE, tool::wchars(u"0.5"), w.get());
    EXPECT_FALSE(has(none, BUSY));
    EXPECT_EQ(percent(none), 500);

    // The same value again publishes nothing: a variable changed behind the
    // control's back stays.
    element* q = at(u"q");
    static const unsigned name = gool::name::symbol(tool::chars("progress-percent"));
    q->set_value(*w, tool::value(0.75), 0);
    EXPECT_EQ(percent(q), 750);
    // Writes 1 over the published 750. If the control published again for an equal value, the 750
    // would come back.
    q->own_vars_for_write().set(name, tool::value::make_length(1, tool::value::SP));
    q->set_value(*w, tool::value(0.75), 0);
    EXPECT_EQ(percent(q), 1);
    q->set_value(*w, tool::value(tool::ustring(u"0.5")), 0);
    EXPECT_EQ(percent(q), 500) << "strings are read as numbers";

    // Null makes the bar busy again. Unlike the element that never had a value it now publishes 0,
    // and reading it gives 0.0 and not null.
    q->set_value(*w, tool::value::make_null(), 0);
    EXPECT_TRUE(has(q, BUSY));
    EXPECT_EQ(percent(q), 0);
    tool::value v;
    q->get_value(*w, v, 0);
    EXPECT_EQ(v.get_double(-1), 0.0);
    // NaN counts as a value, so the busy state ends even though the bar is empty.
    q->set_value(*w, tool::value(std::nan("")), 0);
    EXPECT_FALSE(has(q, BUSY));
    EXPECT_EQ(percent(q), 0) << "not a number shows empty";
}

// The platform's icons, faked: a bitmap of the size asked, none for paths
// under /missing when asked by file.
struct icons : value_controls {
    // One call to the platform. by_file is true when the icon of that very file is wanted and
    // false for the icon of its type.
    struct request {
        std::string path;
        int size;
        bool by_file;
    };
    // Static because the provider is a plain function with no fixture to write to. SetUp empties
    // it for each test.
    static inline std::vector<request> asked;
    static tool::handle<gool::bitmap> fake_icon(const tool::ustring& path, gool::geom::size_t<int> size, bool by_file) {
        // Logged before the answer is chosen, so failed requests are in the list too.
        asked.push_back({tool::string(path).c_str(), size.x, by_file});
        // Just the lookup by file fails. Asking by type for the same path gives a bitmap, which is
        // how the fallback of shell-icon is told apart.
        if (by_file && tool::string(path).chars().sub(0, 8) == tool::chars("/missing")) return {};
        // The bitmap has the size asked for, so its width tells which size the control requested.
        return new gool::bitmap(html::sizei(size.x, size.y), true);
    }
    void SetUp() override {
        // The provider is a process-wide pointer. It is saved here and put back in TearDown, or
        // later suites would run with the fake.
        saved = html::behavior::file_icon_provider;
        html::behavior::file_icon_provider = &fake_icon;
        asked.clear();
    }
    void TearDown() override {
        html::behavior::file_icon_provider = saved;
        controls::TearDown();
    }
    // Asking for the picture is what makes the control look up its icon. The raw pointer is not
    // owned here and is meant for comparing and measuring at once.
    gool::image* picture(const char16_t* id) { return at(id)->provide_fore_image(*w).get(); }
    int side(const char16_t* id) {
        gool::image* img = picture(id);
        return img ? img->dim().x : 0;
    }
    decltype(html::behavior::file_icon_provider) saved = nullptr;
};

// The caches are process-wide: each test uses paths of its own.
TEST_F(icons, resolve_the_path_and_size_once_per_change) {
    load("<div id=f filename='/a/one.txt'></div><div id=xx filename='/a/one.txt' icon-size=xx-large></div>"
         "<div id=m filename='/missing/two.txt'></div><div id=s class=shell filename='/missing/two.txt'></div>"
         "<div id=p filename='/a/three.txt'><icon id=i></icon></div><div id=t>/a/four.txt</div>"
         "<div id=sp filename=' '></div><div id=same filename='/a/one.txt'></div>",
         "div, icon { behavior: file-icon; display: block } div.shell { behavior: shell-icon }");
    // The default size is 16 and xx-large is 128.
    EXPECT_EQ(side(u"f"), 16);
    EXPECT_EQ(side(u"xx"), 128);
    EXPECT_EQ(picture(u"m"), nullptr);
    EXPECT_TRUE(has(at(u"m"), INVALID));
    EXPECT_EQ(picture(u"s"), nullptr) << "the file's answer is cached for both behaviors";
    // The inner icon has no filename and takes the one of its parent.
    EXPECT_EQ(side(u"i"), 16);
    // Without a filename attribute the element's text is the path.
    EXPECT_EQ(side(u"t"), 16);
    EXPECT_EQ(picture(u"sp"), nullptr);
    EXPECT_FALSE(has(at(u"sp"), INVALID)) << "one space leaves the states alone";
    EXPECT_EQ(picture(u"same"), picture(u"f")) << "one path and size share one bitmap";
    EXPECT_EQ(picture(u"f"), picture(u"f"));
    std::vector<std::string> paths;
    // One string per request, such as "/a/one.txt@16f", with "f" for a lookup by file and "t" for
    // one by type.
    for (const request& r : asked) paths.push_back(r.path + "@" + std::to_string(r.size) + (r.by_file ? "f" : "t"));
    // The elements "same", "s" and "sp" add nothing: two are answered from the cache and a lone
    // space asks for nothing. Asking twice for the picture of "f" adds nothing either.
    EXPECT_EQ(paths, (strings{"/a/one.txt@16f", "/a/one.txt@128f", "/missing/two.txt@16f", "/a/three.txt@16f",
                              "/a/four.txt@16f"}));

    // A changed size resolves again, even to the same pixels.
    static const unsigned icon_size = gool::name::symbol(tool::chars("icon-size"));
    element* f = at(u"f");
    // The cast is unchecked and relies on the style sheet above having given the element the
    // file-icon behavior.
    auto* c = static_cast<html::behavior::fileicon_ctl*>(f->behavior.get());
    f->set_attr(icon_size, tool::wchars(u"small"), w.get());
    EXPECT_EQ(side(u"f"), 16);
    // Small and the default are both 16 px, so the picture's size cannot show the change. The code
    // kept by the control can: 1 for small, 0 for the system default.
    EXPECT_EQ(c->size_code, 1);
    f->set_attr(icon_size, tool::wchars(u"sys-default"), w.get());
    EXPECT_EQ(side(u"f"), 16);
    EXPECT_EQ(c->size_code, 0);

    // The value is the attribute, never the path taken from the text.
    tool::value v;
    at(u"t")->get_value(*w, v, 0);
    EXPECT_EQ(tool::string(v.get(u"?")), tool::string(""));
    // A value once set is used in place of the text and is what reading gives back.
    at(u"t")->set_value(*w, tool::value(tool::ustring(u"/a/five.txt")), 0);
    EXPECT_EQ(side(u"t"), 16);
    EXPECT_EQ(asked.back().path, "/a/five.txt");
    at(u"t")->get_value(*w, v, 0);
    EXPECT_EQ(tool::string(v.get(u"?")), tool::string("/a/five.txt"));

    // A type's icon for a path that does not exist.
    load("<div id=s2 class=shell filename='/missing/six.pdf'></div>", "div.shell { behavior: shell-icon }");
    EXPECT_EQ(side(u"s2"), 16);
    // The last request was by type: the lookup by file came first and failed.
    EXPECT_FALSE(asked.back().by_file);
}

TEST_F(icons, without_the_platform_there_is_no_picture) {
    html::behavior::file_icon_provider = nullptr;
    // A path no other test has asked for, as a cached bitmap would hide that the provider is
    // absent.
    load("<div id=f filename='/b/one.txt'></div>", "div { behavior: file-icon }");
    EXPECT_EQ(picture(u"f"), nullptr);
    EXPECT_TRUE(has(at(u"f"), INVALID));
}

// A loader that keeps the callbacks and answers 0, which leaves the control busy.
struct thumbnails : icons {
    // Callbacks in the order of the requests. Tests refer to them by index, so an added request
    // shifts the later ones.
    static inline std::vector<std::pair<std::string, html::behavior::thumbnail_done>> pending;
    static int fake_loader(const tool::ustring& path, gool::geom::size_t<int> size, const html::behavior::thumbnail_done& done) {
        // The callback is copied, since it is called long after this function has returned.
        pending.push_back({tool::string(path).c_str() + std::string("@") + std::to_string(size.x), done});
        return 0;
    }
    void SetUp() override {
        icons::SetUp();
        saved_loader = html::behavior::file_thumbnail_loader;
        html::behavior::file_thumbnail_loader = &fake_loader;
        pending.clear();
    }
    void TearDown() override {
        // The list is static, so callbacks left in it would outlive this test and its view.
        pending.clear();
        html::behavior::file_thumbnail_loader = saved_loader;
        icons::TearDown();
    }
    // Answers the request from another thread, then runs what it queued.
    void deliver(size_t i, int side) {
        // Copied so that the other thread works on its own callback and not on an element of the
        // shared list.
        html::behavior::thumbnail_done done = pending[i].second;
        std::thread([done, side] {
            // The handle drops its reference when the thread's function ends, before the posted
            // work runs. A receiver that wants the bitmap later has to hold it itself.
            tool::handle<gool::bitmap> b(new gool::bitmap(html::sizei(side, side), true));
            done(b.get());
        }).join();
        w->dispatch->run_posted();
    }
    decltype(html::behavior::file_thumbnail_loader) saved_loader = nullptr;
};

TEST_F(thumbnails, stay_busy_until_the_platform_answers_for_the_current_path) {
    load("<div id=t filename='/c/a.png' icon-size=xx-large></div><div id=u filename='/c/b.png'></div>",
         "div { behavior: file-thumbnail }");
    EXPECT_EQ(picture(u"t"), nullptr);
    EXPECT_TRUE(has(at(u"t"), BUSY | INVALID)) << "a loader that never answers";
    EXPECT_EQ(picture(u"u"), nullptr);
    EXPECT_TRUE(has(at(u"u"), INVALID));
    ASSERT_EQ(pending.size(), 2u);
    // Thumbnails have sizes of their own: xx-large asks for 256 where an icon asks for 128, and no
    // size at all asks for 0.
    EXPECT_EQ(pending[0].first, "/c/a.png@256");
    EXPECT_EQ(pending[1].first, "/c/b.png@0");

    // Answers the second request first, which must settle "u" and leave "t" waiting.
    deliver(1, 40);
    EXPECT_EQ(side(u"u"), 40);
    EXPECT_FALSE(has(at(u"u"), INVALID));
    EXPECT_FALSE(has(at(u"u"), BUSY));

    // An answer for a path the control has left is dropped.
    static const unsigned filename = gool::name::symbol(tool::chars("filename"));
    element* t = at(u"t");
    // Takes the busy state off by hand, since no answer has come. Asking for the picture below
    // then makes request 2, for the new path.
    t->state_off(*w, BUSY);
    t->set_attr(filename, tool::wchars(u"/c/c.png"), w.get());
    EXPECT_EQ(picture(u"t"), nullptr);
    // Request 0 was for the old path. Its bitmap must not appear although the same control is
    // still there.
    deliver(0, 30);
    EXPECT_EQ(picture(u"t"), nullptr);
    // Request 2 belongs to the current path and is accepted.
    deliver(2, 30);
    EXPECT_EQ(side(u"t"), 30);

    // After detach an answer touches nothing.
    element* u = at(u"u");
    u->set_attr(filename, tool::wchars(u"/c/d.png"), w.get());
    // Makes request 3, which is still open when the behavior is detached.
    EXPECT_EQ(picture(u"u"), nullptr);
    u->behavior->detach(*w, u);
    // An accepted answer would clear the busy and invalid states, so setting busy here makes such
    // a change visible.
    u->state_on(*w, BUSY);
    deliver(3, 20);
    EXPECT_TRUE(has(u, BUSY | INVALID));
}

} // namespace

// The stock sheet turns the published fraction into the marker's width; a
// new value must place the marker again, not keep the width it was first
// drawn with.
TEST_F(progress, the_marker_follows_the_value_with_the_stock_style) {
    load("<progress id=p max=100></progress><progress id=half value=0.5></progress>",
         "progress { width: 200px; padding: 0; border: none }");
    element* p = at(u"half");
    // Captures p by reference, so the same function measures the other bar once p is pointed at
    // it.
    auto marker_width = [&] {
        // Order matters: pending changes are committed, then the document is laid out, and the
        // marker is placed from the result.
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
        element* m = p->marker_element();
        if (!m) return -1;
        p->rendering_box(*w); // places the marker as drawing does, once per placement
        return m->dim().x;
    };
    // Half of the 200 px inner width. Padding and border are zero in the sheet above to keep the
    // numbers plain.
    EXPECT_EQ(marker_width(), 100) << "the value given in the markup";
    // A restyle of the document drops the marker's style with the others:
    // placing the marker then must not read the empty style (a full bar).
    w->drop_styles(w->doc());
    // Clears the flag that says the marker is placed, so the next measurement has to place it
    // again with the styles gone.
    p->flags &= ~element::MARKER_REPLACED;
    EXPECT_EQ(marker_width(), 100) << "placed after a restyle";
    p = at(u"p");
    // With a maximum of 100 on 200 px each unit is 2 px: 35 gives 70. The 0 after 50 checks that
    // the marker shrinks as well as grows.
    for (const auto& [value, width] : {std::pair{35, 70}, {50, 100}, {0, 0}, {100, 200}}) {
        p->set_value(*w, tool::value(value), 0);
        EXPECT_EQ(marker_width(), width) << value;
    }
}
