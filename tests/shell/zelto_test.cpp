// The shell's window object: the load-data answers, its passport seen the way
// the engine sees it, and its lifetime.
#include <gtest/gtest.h>

#include "fake_table.h"
#include "shell/packed.h"
#include "shell/start.h"
#include "shell/zelto.h"

namespace zelto_test {

namespace {

// Counts destructor runs, so the closing test can tell one deletion from none or from two. The
// counter is static because it is read after the object itself is gone.
struct counted_zelto : zelto {
    using zelto::zelto;
    ~counted_zelto() override { ++deleted; }
    static inline int deleted = 0;
};

// Builds the load-data notification by hand and sends it through the host callback, as the engine
// would. The tag is the ostrel::window base of the object, so the pointer is cast to that base
// before it is passed.
UINT load(zelto& z, const char16_t* uri) {
    OSTREL_LOAD_DATA r{};
    r.hdr.code = OSTREL_SC_LOAD_DATA;
    r.hdr.hwnd = z.get_hwnd();
    r.uri = reinterpret_cast<const uint16_t*>(uri);
    return ostrel::host<ostrel::window>::callback(&r.hdr, static_cast<ostrel::window*>(&z));
}

// The engine hands back a pointer and a length. Copying exactly n units keeps embedded zeros and
// leaves the result valid after the value is cleared.
std::u16string text(const VALUE& v) {
    const OSTREL_CHAR* chars = nullptr;
    UINT n = 0;
    ostrel::api().ValueStringData_api(&v, &chars, &n);
    return std::u16string(chars, n);
}

} // namespace

TEST(shell_zelto, load_data_serves_the_app_archive) {
    shell_test::fake_table fake;
    // One item has content and one is empty. The cases below expect the empty item to be answered
    // like a missing one, with a discard and no data.
    shell_test::recorded().archive = {{u"index.htm", "<p>"}, {u"empty", ""}};
    static const unsigned char archive_bytes[] = "any";
    // The bytes are no real archive: the items come from the recorded list above. The length 3
    // leaves out the literal's terminating zero.
    ASSERT_TRUE(shell::open_app_archive(archive_bytes, 3));
    auto* z = new zelto(0x96);
    static const struct {
        const char16_t* uri;
        UINT answer;
        const char16_t* served; // null: nothing handed over
    } cases[] = {
        {u"this://app/index.htm", OSTREL_LOAD_DEFAULT, u"this://app/index.htm=<p>"},
        {u"this://app///index.htm", OSTREL_LOAD_DEFAULT, u"this://app///index.htm=<p>"},
        {u"this://app/missing.htm", OSTREL_LOAD_DISCARD, nullptr},
        {u"this://app/empty", OSTREL_LOAD_DISCARD, nullptr},
        {u"THIS://APP/index.htm", OSTREL_LOAD_DEFAULT, nullptr}, // the engine's to load, or fail
        {u"res:default.css", OSTREL_LOAD_DISCARD, nullptr},
        {u"file:///tmp/a.htm", OSTREL_LOAD_DEFAULT, nullptr},
    };
    for (const auto& c : cases) {
        // The record of served data grows with each load, so it is emptied first; otherwise a case
        // that serves nothing would see the item of the case before.
        shell_test::recorded().data_ready.clear();
        EXPECT_EQ(load(*z, c.uri), c.answer);
        if (c.served) EXPECT_EQ(shell_test::recorded().data_ready, std::vector<std::u16string>{c.served});
        else EXPECT_TRUE(shell_test::recorded().data_ready.empty());
    }
    // The scripts' loader serves the same items.
    const BYTE* data = nullptr;
    UINT length = 0;
    // The length must be the 3 units of "<p>". An empty item and a URI of another scheme are both
    // refused, as in the table above.
    EXPECT_TRUE(shell::primordial_loader(u"this://app/index.htm", &data, &length));
    EXPECT_EQ(length, 3u);
    EXPECT_FALSE(shell::primordial_loader(u"this://app/empty", &data, &length));
    EXPECT_FALSE(shell::primordial_loader(u"res:index.htm", &data, &length));
}

TEST(shell_zelto, passport_argv_and_assemble) {
    shell_test::fake_table fake;
    shell::argument_store() = {tool::ustring(u"/bin/zelto"), tool::ustring(u"x"), tool::ustring(u"y")};
    auto* z = new zelto(0x96);
    eom_asset_t* a = nullptr;
    // The first field selects what is asked for: 1 gives the asset itself, 0 its passport, and 2
    // is refused, as element_procedure_answers shows.
    ASSET_RECORD rec{1, nullptr};
    ASSERT_TRUE(ostrel::event_handler::element_proc(static_cast<ostrel::event_handler*>(z), nullptr,
                                                    GROUP_ASSET, &rec));
    a = static_cast<eom_asset_t*>(rec.result);
    const eom_passport_t* p = a->isa->asset_get_passport(a);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name, ostrel::api().OstrelAtomValue_api("zelto"));
    // The counts are asserted rather than expected because the lines after them index the first
    // property and the first method.
    ASSERT_EQ(p->property_count, 1u);
    EXPECT_EQ(p->properties[0].name, ostrel::api().OstrelAtomValue_api("argv"));
    EXPECT_EQ(p->properties[0].setter, nullptr); // assigning "argv" changes nothing
    ASSERT_EQ(p->method_count, 1u);
    EXPECT_EQ(p->methods[0].params, 4u);

    VALUE argv;
    ostrel::api().ValueInit_api(&argv);
    ASSERT_TRUE(p->properties[0].getter(a, &argv));
    INT n = 0;
    ostrel::api().ValueElementsCount_api(&argv, &n);
    ASSERT_EQ(n, 3);
    const char16_t* expected[] = {u"/bin/zelto", u"x", u"y"};
    for (INT i = 0; i < n; ++i) {
        VALUE item;
        ostrel::api().ValueInit_api(&item);
        ostrel::api().ValueNthElementValue_api(&argv, i, &item);
        EXPECT_EQ(text(item), expected[i]);
        ostrel::api().ValueClear_api(&item);
    }
    ostrel::api().ValueClear_api(&argv);

    VALUE args[4], out;
    const char16_t* paths[] = {u"/bin/sh", u"/nonexistent/app.sar", u"/tmp/never-written"};
    // All four values are initialised though only three get a string. The fourth is passed as
    // ValueInit_api left it, which matches the method's declared four parameters.
    for (int i = 0; i < 4; ++i) ostrel::api().ValueInit_api(&args[i]);
    for (int i = 0; i < 3; ++i)
        ostrel::api().ValueStringDataSet_api(&args[i], paths[i], UINT(std::u16string(paths[i]).size()), 0);
    ostrel::api().ValueInit_api(&out);
    // The call itself is answered with true and the failure arrives as the integer -1 in the
    // result, so the two are checked apart.
    ASSERT_TRUE(p->methods[0].func(a, 4, args, &out));
    INT r = 0;
    ostrel::api().ValueIntData_api(&out, &r);
    EXPECT_EQ(r, -1);
    for (auto& v : args) ostrel::api().ValueClear_api(&v);

    // The engine's asset interface, with a reference; any other name is refused.
    void* got = nullptr;
    EXPECT_FALSE(a->isa->asset_query_interface(a, "other", &got));
    EXPECT_TRUE(a->isa->asset_query_interface(a, ostrel::om::asset_interface_name, &got));
    EXPECT_EQ(got, a);
    // Gives back the reference that the successful query above took.
    a->isa->asset_release(a);
}

TEST(shell_zelto, closing_detaches_then_deletes_once) {
    shell_test::fake_table fake;
    // The counter outlives a test run, so a repeated run in the same process would otherwise start
    // from 1.
    counted_zelto::deleted = 0;
    auto* z = new counted_zelto(0x96);
    EXPECT_TRUE(z->load_file(u"file:///a.htm"));
    EXPECT_TRUE(z->load_file(u"file:///b.htm"));
    EXPECT_EQ(shell_test::recorded().callbacks_set, 1); // installed once
    UINT cmd = 0;                                       // detached
    ostrel::event_handler::element_proc(static_cast<ostrel::event_handler*>(z), nullptr, GROUP_INIT, &cmd);
    // Detaching alone must not delete the object, because the notification below still reaches it
    // through its pointer. Only that later message ends its life.
    EXPECT_EQ(counted_zelto::deleted, 0);
    OSTREL_CALLBACK_NOTIFICATION gone{OSTREL_SC_ENGINE_DESTROYED, z->get_hwnd()};
    ostrel::host<ostrel::window>::callback(&gone, static_cast<ostrel::window*>(z));
    EXPECT_EQ(counted_zelto::deleted, 1);
    shell_test::recorded().windows.clear();
}

TEST(shell_zelto, element_procedure_answers) {
    shell_test::fake_table fake;
    auto* z = new zelto(0x96);
    void* tag = static_cast<ostrel::event_handler*>(z);
    UINT groups = 0;
    // This call is a question, not an event: the answer is written over the variable behind the
    // last argument, and the return value 1 says that it was answered.
    EXPECT_EQ(ostrel::event_handler::element_proc(tag, nullptr, 0xFFFFFFFFu, &groups), 1);
    EXPECT_EQ(groups, 0xFFFFu);
    UINT attached = 1;
    EXPECT_EQ(ostrel::event_handler::element_proc(tag, nullptr, GROUP_INIT, &attached), 1);
    ASSET_RECORD passport{0, nullptr};
    EXPECT_EQ(ostrel::event_handler::element_proc(tag, nullptr, GROUP_ASSET, &passport), 1);
    EXPECT_EQ(passport.result, zelto::shell_passport());
    ASSET_RECORD other{2, nullptr};
    EXPECT_EQ(ostrel::event_handler::element_proc(tag, nullptr, GROUP_ASSET, &other), 0);
    // A zeroed buffer serves as the record for each group in the list. The answer 0 means that the
    // event was not handled.
    char record[64] = {};
    for (UINT g : {0x1u, 0x2u, 0x20u, 0x800u, 0x4000u, 0x10000u})
        EXPECT_EQ(ostrel::event_handler::element_proc(tag, nullptr, g, record), 0) << g;
    // The record is a valid one, so the null tag is the only reason for the answer 0.
    EXPECT_EQ(ostrel::event_handler::element_proc(nullptr, nullptr, GROUP_ASSET, &passport), 0);
}

// The free functions of the embedding interface, over the table.
TEST(shell_zelto, embedding_free_functions) {
    shell_test::fake_table fake;
    // The loop is made to end with 5, so a pump that passed the loop's code on would fail the
    // comparison with 0 below.
    shell_test::recorded().run_answer = 5;
    EXPECT_TRUE(Initialize());
    EXPECT_EQ(MessagePump(), 0); // whatever the loop's code
    EXPECT_EQ(shell_test::recorded().exec_codes, (std::vector<UINT>{OSTREL_EXEC_START, OSTREL_EXEC_RUN}));
    int x = 0;
    EXPECT_EQ(ostrel::nsview(&x), &x);
    EXPECT_EQ(ostrel::nswindow(&x), &x);
    EXPECT_EQ(ostrel::nswindow(nullptr), nullptr);
    EXPECT_EQ(ostrel::application::hinstance(), nullptr);
    EXPECT_TRUE(ostrel::application::argv().empty());
}

} // namespace zelto_test
