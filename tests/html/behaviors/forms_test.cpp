// Forms on a headless view: values collected and written, reset, Enter and
// Escape, and the requests a submission builds (the view records them).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <unistd.h>
#include "controls_fixture.h"
#include "html/behaviors/form.h"
#include "html/behaviors/frame.h"
#include "html/view/request.h"

namespace forms_test {

namespace {

using html::behavior::form_ctl;
using html_test::strings;

// Keeps the document requests instead of loading them.
struct recording_window : html_test::headless_window {
    // One entry for each captured request, oldest first; tests clear it before a submission to
    // count only their own.
    std::vector<tool::handle<html::request>> sent;
    bool request_data(html::request* rq) override {
        // rfind() with position 0 only tests whether the URL starts with "http". Such document
        // requests are reported as handled without any network use; everything else goes to the
        // base window.
        if (rq->data_type == html::RT_DATA_HTML && std::string(rq->url.c_str()).rfind("http", 0) == 0) {
            sent.push_back(rq);
            return true;
        }
        return html_test::headless_window::request_data(rq);
    }
};

// Every form "input" (13) the document hears, as "13@source".
struct input_log : html::ctl {
    // The subscription limits this control to behavior events. The log is held by reference, so it
    // must outlive the events the document delivers.
    explicit input_log(strings& log) : log(log) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, html::element*, html::event_behavior& e) override {
        // An event passes the document once sinking and once bubbling. Skipping the sinking pass
        // logs it once, and the null check has to come before the target is asked for its form
        // behavior.
        if (e.is_sinking() || e.event_code() != 13 || !e.target || !e.target->get_named_behavior("form")) return false;
        // An event without a source is logged with an empty id, as "13@".
        tool::ustring id = e.source() ? e.source()->atts.get(html::ATTR_ID) : tool::ustring();
        log.push_back("13@" + std::string(tool::string(id).c_str()));
        return false;
    }
    strings& log;
};

// Behaviors are attached through these rules, so form() finds nothing on a page loaded without
// them. The classes let plain B and SPAN elements act as radios and check boxes.
const char* css = "form { behavior: form } .c { behavior: check } .r { behavior: radio } "
                  "button { behavior: button } frame { behavior: frame; width: 100px; height: 50px }";

struct forms : html_test::controls {
    tool::handle<recording_window> rw{new recording_window()};
    strings inputs;
    // This hides the base function of the same name, so the base has to be called explicitly
    // before the frame behavior is added.
    static void SetUpTestSuite() {
        controls::SetUpTestSuite();
        html::behavior::init_frame();
    }
    // w and rw become two handles to one window: pages load through w, and the requests they cause
    // are read through rw.
    void SetUp() override { w = tool::handle<html_test::headless_window>(rw.get()); }
    // The default URL is the base against which relative form actions resolve. The log sits on the
    // document, so it must be attached again after each load.
    void page(const std::string& body, const char* url = "http://127.0.0.1:1/d/a.htm") {
        load(body, css, url);
        w->doc()->attach_behavior(*w, new input_log(inputs));
    }
    // The result is used unchecked by the tests, so the id has to belong to an element with the
    // form behavior.
    form_ctl* form(const char16_t* id = u"f") { return static_cast<form_ctl*>(at(id)->get_named_behavior("form")); }
    std::string json(const tool::value& v) { return tool::string(v.get(u"")).c_str(); }
    tool::value values() {
        tool::value out;
        form()->get_value(*w, at(u"f"), out);
        return out;
    }
    std::string text(const tool::value& v, const char* key) { return tool::string(v.get_item(key).get(u"?")).c_str(); }
};

// A named FIELDSET becomes a nested map, so "c" is found under "g" only, and the two radios called
// "pick" share one entry holding the checked one's value.
TEST_F(forms, values_nest_in_named_containers_and_radios_follow_the_written_value) {
    page("<form id=f><input name=a value=1><input name=b value=2>"
         "<fieldset name=g><input name=c value=3></fieldset>"
         "<b id=r1 class=r name=pick value=x checked></b><b id=r2 class=r name=pick value=y></b>"
         "<button id=ok name=ok type=submit>ok</button></form>");
    tool::value v = values();
    EXPECT_EQ(text(v, "a"), "1");
    EXPECT_EQ(text(v, "b"), "2");
    ASSERT_TRUE(v.get_item("g").is_map());
    EXPECT_EQ(text(v.get_item("g"), "c"), "3");
    EXPECT_TRUE(v.get_item("c").is_undefined()) << "the fieldset's input is not at the top";
    EXPECT_EQ(text(v, "pick"), "x");
    EXPECT_TRUE(v.get_item("ok").is_undefined()) << "a button that did not submit is left out";

    // A partial write: keys that are absent leave their fields alone, so "b" is still 2
    // afterwards. A key without a matching field does not make set_value() fail.
    tool::value write = tool::value::make_map();
    write.set_item("pick", tool::value(u"y"));
    write.set_item("g", tool::value::from_pairs({{"c", tool::value(u"33")}}));
    // A key holding selector syntax is compared as a name and matches nothing.
    write.set_item("a'],[name='b", tool::value(u"no"));
    EXPECT_TRUE(form()->set_value(*w, at(u"f"), write));
    // Writing "y" to the group both checks the second radio and unchecks the first.
    EXPECT_FALSE(at(u"r1")->state & html::element::STATE_CHECKED);
    EXPECT_TRUE(at(u"r2")->state & html::element::STATE_CHECKED);
    v = values();
    EXPECT_EQ(text(v, "pick"), "y");
    EXPECT_EQ(text(v.get_item("g"), "c"), "33");
    EXPECT_EQ(text(v, "b"), "2");
    // Only a map can be spread over the fields; a plain number is refused.
    EXPECT_FALSE(form()->set_value(*w, at(u"f"), tool::value(5)));

    // Submitting by the button puts it, and only it, in the values as true.
    rw->sent.clear();
    html::method_params click(html::method_params::CLICK_METHOD);
    at(u"ok")->call_behavior_method(*w, click);
    // Pending events are run before the requests are counted, so the test does not rely on the
    // click submitting at once.
    events();
    ASSERT_EQ(rw->sent.size(), 1u);
    bool ok_sent = false;
    // Parameters carry text, so the button's value arrives as the string "true".
    for (const html::request_param& p : rw->sent[0]->parameters)
        if (p.name == u"ok") ok_sent = p.value == u"true";
    EXPECT_TRUE(ok_sent);
}

// Counts the clicks of the element it is attached to.
struct click_count : html::ctl {
    int clicks = 0;
    click_count() { subscription = html::HANDLE_METHOD_CALL; }
    bool on_method_call(html::view&, html::element*, html::method_params& p) override {
        if (p.method_id != html::method_params::CLICK_METHOD) return false;
        ++clicks;
        return true;
    }
};

TEST_F(forms, enter_and_escape_press_the_buttons_reset_restores_and_changes_post_input) {
    page("<form id=f><input id=t name=t value=start>"
         "<i id=ok role=default-button></i><i id=no role='cancel-button'></i>"
         "<span class=c id=c name=c></span></form>");
    // The handles keep the counters readable after they have been attached to the two elements.
    tool::handle<click_count> ok(new click_count()), no(new click_count());
    at(u"ok")->attach_behavior(*w, ok);
    at(u"no")->attach_behavior(*w, no);
    // The events name the input as their target but are handed straight to the form's on(), whose
    // result tells whether it used the key. Enter and Escape press the buttons found by role; the
    // arrow key is left for others.
    html::event_key enter(at(u"t"), 0, html::KEY_ENTER), esc(at(u"t"), 0, html::KEY_ESCAPE),
        left(at(u"t"), 0, html::KEY_LEFT);
    EXPECT_TRUE(form()->on(*w, at(u"f"), enter));
    EXPECT_TRUE(form()->on(*w, at(u"f"), esc));
    EXPECT_FALSE(form()->on(*w, at(u"f"), left));
    EXPECT_EQ(ok->clicks, 1);
    EXPECT_EQ(no->clicks, 1);

    // Runs whatever the key presses queued and empties the log, so that only the check box can
    // account for the next entry.
    events();
    inputs.clear();
    html::method_params click(html::method_params::CLICK_METHOD);
    at(u"c")->call_behavior_method(*w, click);
    events();
    EXPECT_EQ(inputs, strings{"13@c"}) << "a control's change becomes the form's input";

    // The field is overwritten through its attribute, and the reset must still bring back "start",
    // the value it had when the page loaded.
    at(u"t")->set_attr(html::ATTR_VALUE, u"changed", w.get());
    inputs.clear();
    tool::value dummy;
    EXPECT_TRUE(form()->on_x_method_call(*w, at(u"f"), tool::chars("reset"), nullptr, 0, dummy));
    events();
    EXPECT_EQ(text(values(), "t"), "start");
    // A reset posts a single event with the form itself as source, not one for each field it
    // restores.
    EXPECT_EQ(inputs, strings{"13@f"});
}

// A "submit" handler that replaces a field before the form sends it.
struct submit_editor : html::ctl {
    submit_editor() { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, html::element*, html::event_behavior& e) override {
        // Acts in the sinking pass only, which comes first, so the field is added once and in time
        // for the request.
        if (e.event_code() != html::behavior::FORM_SUBMIT || !e.is_sinking()) return false;
        tool::value data = e.get_data();
        data.set_item("extra", tool::value(u"added"));
        e.set_data(data);
        // Returning false leaves the event unhandled, so the submission goes on with the changed
        // data.
        return false;
    }
};

TEST_F(forms, submission_method_encoding_and_targets) {
    page("<form id=f method=POST action='/post'><input name=a value='x y'><input name=pw value=secret></form>"
         "<form id=g method=get action='http://127.0.0.1:1/q?z=0'><input name=a value=1></form>"
         "<form id=m enctype='Multipart/Form-Data' action=/up><input id=file name=file><input name=a value=2></form>"
         "<form id=n action='ftp://127.0.0.1/x'><input name=a value=1></form>"
         "<form id=t target=_top action=/t></form><form id=u target=nowhere action=/u></form>"
         "<form id=v target=side action=/v></form><frame id=side name=side></frame>");
    // Attached to the document, so it adds its field to the submissions of all the forms on this
    // page.
    w->doc()->attach_behavior(*w, new submit_editor());
    // Gives the request only if exactly one was sent; none and several both come back as null. The
    // list is emptied first, so earlier submissions do not count.
    auto submit = [&](const char16_t* id) {
        rw->sent.clear();
        tool::value none;
        form(id)->on_x_method_call(*w, at(id), tool::chars("submit"), nullptr, 0, none);
        return rw->sent.size() == 1 ? rw->sent[0] : tool::handle<html::request>();
    };
    tool::handle<html::request> rq = submit(u"f");
    ASSERT_TRUE(rq);
    EXPECT_EQ(std::string(rq->method.c_str()), "POST") << "the method is compared without regard to case";
    EXPECT_EQ(std::string(rq->url.c_str()), "http://127.0.0.1:1/post");
    // The two inputs plus the field added by the submit handler, which comes last.
    ASSERT_EQ(rq->parameters.size(), 3);
    // Parameters hold the plain text: the space has not been escaped at this point.
    EXPECT_EQ(rq->parameters[0].value, u"x y");
    EXPECT_EQ(rq->parameters[2].name, u"extra") << "the submit handler changed the data";

    rq = submit(u"g");
    ASSERT_TRUE(rq);
    EXPECT_EQ(std::string(rq->method.c_str()), "GET");

    // This form names no method, so the POST follows from its multipart encoding, which is
    // recognised despite the capitals in the markup.
    rq = submit(u"m");
    ASSERT_TRUE(rq);
    EXPECT_EQ(std::string(rq->method.c_str()), "POST");
    EXPECT_NE(std::string(rq->mime_type.c_str()).find("multipart/form-data"), std::string::npos);

    EXPECT_FALSE(submit(u"n")) << "only http and https actions submit";
    rq = submit(u"t");
    ASSERT_TRUE(rq);
    EXPECT_EQ(rq->element.ptr(), nullptr) << "_top loads into the view";
    // The target matches the frame's name, and the request then carries that frame as the element
    // to load into.
    rq = submit(u"v");
    ASSERT_TRUE(rq);
    EXPECT_EQ(rq->element.ptr(), at(u"side"));
    rq = submit(u"u");
    ASSERT_TRUE(rq);
    EXPECT_EQ(rq->element.ptr(), nullptr) << "an unknown name keeps the default: the view's own document";

    // Inside a document from a file, a relative action submits nothing.
    page("<form id=f action=next.htm><input name=a value=1></form>", "file:///d/a.htm");
    EXPECT_FALSE(submit(u"f"));
}

TEST_F(forms, a_file_part_carries_name_bytes_file_name_and_type) {
    // The process id keeps test runs at the same time from sharing a file.
    const std::string path = "/tmp/ostrel_form_part_" + std::to_string(getpid()) + ".txt";
    // The explicit length keeps the zero byte, at which a plain literal would end. The temporary
    // stream is destroyed at the end of the statement, so the file is written and closed before
    // the form reads it.
    std::ofstream(path, std::ios::binary) << std::string("ab\0cd", 5);
    page("<form id=f action=/up method=post enctype='multipart/form-data'><input name=note value=hi></form>");
    tool::value values = tool::value::make_map();
    values.set_item("note", tool::value(u"hi"));
    values.set_item("doc", tool::value(tool::ustring(tool::string(path.c_str())), 0xFFFE));
    values.set_item("gone", tool::value(tool::ustring(u"/nonexistent/file"), 0xFFFE));
    rw->sent.clear();
    // do_send() takes the values as given, so "doc" and "gone" need no fields on the page.
    ASSERT_TRUE(form()->do_send(*w, at(u"f"), values));
    ASSERT_EQ(rw->sent.size(), 1u);
    const auto& d = rw->sent[0]->data;
    // Built from pointer and size, because the body contains a zero byte.
    const std::string body(reinterpret_cast<const char*>(d.head()), size_t(d.size()));
    EXPECT_NE(body.find("name=\"note\""), std::string::npos);
    // The length 11 is 4 for the line breaks that end the part's headers, 5 for the file's bytes
    // and 2 for the closing line break. It shows that the content is sent unchanged, zero byte
    // included.
    EXPECT_NE(body.find(std::string("\r\n\r\nab\0cd\r\n", 11)), std::string::npos) << body;
    EXPECT_NE(body.find("name=\"doc\"; filename="), std::string::npos);
    // Dropping the five characters of "/tmp/" leaves the bare name: the part must not reveal the
    // directory.
    const std::string file_name = path.substr(5);
    EXPECT_NE(body.find("filename=\"" + file_name + "\""), std::string::npos) << body.substr(body.find("filename"), 60);
    EXPECT_EQ(body.find("gone"), std::string::npos) << "a file that cannot be read drops its part only";
    std::remove(path.c_str());
}

// Figures: collecting and writing the values of a form of 1,000 fields.
TEST_F(forms, timing_of_a_thousand_fields) {
    std::string body = "<form id=f>";
    for (int i = 0; i < 1000; ++i) body += "<input name=n" + std::to_string(i) + " value=" + std::to_string(i) + ">";
    page(body + "</form>");
    // A steady clock never runs backwards, so the differences cannot be negative when the system
    // time is adjusted.
    auto t0 = std::chrono::steady_clock::now();
    tool::value v = values();
    auto t1 = std::chrono::steady_clock::now();
    // Checks the last field, so that the printed figure stands for a complete collection. The
    // times themselves are only printed, never compared with a limit.
    ASSERT_EQ(text(v, "n999"), "999");
    form()->set_values(*w, at(u"f"), v);
    auto t2 = std::chrono::steady_clock::now();
    std::printf("[ figures  ] %.2f ms to collect, %.2f ms to write a form of 1000 fields\n",
                std::chrono::duration<double, std::milli>(t1 - t0).count(),
                std::chrono::duration<double, std::milli>(t2 - t1).count());
}

} // namespace

} // namespace forms_test
