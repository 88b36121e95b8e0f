// The start decision on temporary folders, and the whole start-up through a
// recording table: options, the window, what loads, what runs, the exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fake_table.h"
#include "shell/run.h"
#include "shell/start.h"

namespace start_test {

namespace fs = std::filesystem;
using shell::start_kind;

namespace {

// Owns a folder for one test and removes it with everything in it at the end of the scope. A copy
// would remove the same folder twice, so keep one object per folder.
struct temp_folder {
    temp_folder() {
        // The process id keeps parallel test processes apart, and the counter keeps apart the
        // folders of one process.
        path = fs::temp_directory_path() / ("zelto_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::create_directories(path);
    }
    ~temp_folder() { fs::remove_all(path); }
    void add(const std::string& name) {
        // Missing parents are made first, so add("d.htm/x") leaves a folder named d.htm.
        fs::create_directories((path / name).parent_path());
        std::ofstream(path / name) << "x";
    }
    std::string at(const std::string& name) const { return (path / name).string(); }
    // The path itself carries no final slash, so it is added here for find_start.
    tool::ustring home() const { return tool::ustring(tool::chars((path.string() + "/").c_str())); }
    fs::path path;
    static inline int n = 0;
};

tool::ustring u(const std::string& s) { return tool::ustring(tool::chars(s.c_str())); }

std::string s(const tool::ustring& x) { return std::string(tool::string(x).c_str()); }

} // namespace

TEST(shell_start, debug_switch_from_the_environment) {
    static const struct {
        const char* value;
        bool debug;
    } cases[] = {{"on", true}, {"ON", true}, {"oN", true}, {"yes", false}, {"on ", false},
                 {" on", false}, {"", false}, {nullptr, false}};
    // The whole value is compared, without regard to case and without trimming: "oN" switches
    // debugging on, "on " does not.
    for (const auto& c : cases) EXPECT_EQ(shell::debug_from_environment(c.value), c.debug) << (c.value ? c.value : "null");
    // The two values differ in one bit, 0x200, which debugging adds.
    EXPECT_EQ(shell::window_flags(true), 0x296u);
    EXPECT_EQ(shell::window_flags(false), 0x96u);
}

TEST(shell_start, arguments_pick_the_first_existing_document_or_script) {
    temp_folder t;
    for (const char* f : {"a.txt", "b.html", "c.js", "A.HTM", "app/index.htm", "empty/readme.txt", "d.htm/x"}) t.add(f);
    static const struct {
        std::vector<std::string> args; // after the executable
        const char* found;             // relative to the folder, "" none
        start_kind kind;
    } cases[] = {
        {{"a.txt", "b.html"}, "b.html", start_kind::document},
        {{"b.html", "c.js"}, "b.html", start_kind::document},
        {{"x.html", "c.js"}, "c.js", start_kind::script},
        {{"A.HTM"}, "", start_kind::none},              // patterns are case-sensitive
        {{"d.htm"}, "", start_kind::none},              // a folder named like a document
        {{"empty/", "app/"}, "app/index.htm", start_kind::document},
        {{"app"}, "app/index.htm", start_kind::document},
        {{"--debug"}, "", start_kind::none},            // any argument stops the search beside the executable
    };
    // Arguments are tried from left to right, and the first that fits wins whatever its kind. A
    // missing file, a file of another type, or a folder without a start page is passed over:
    // "empty/" holds just readme.txt, so the search goes on to "app/" and finds its index.htm.
    for (const auto& c : cases) {
        std::vector<tool::ustring> args{u("zelto")};
        for (const auto& a : c.args) args.push_back(u(t.at(a)));
        // The line above turned the switch into a path inside the folder, so the bare word is put
        // back.
        if (c.args[0] == "--debug") args[1] = u("--debug");
        // A start page beside the executable is a bait here: the rows that expect none would find
        // it if arguments did not stop that search.
        t.add("main.htm");
        shell::start_candidate got = shell::find_start(args, t.home());
        EXPECT_EQ(got.kind, c.kind) << c.args[0];
        // The found path comes back canonical, which matters where the temporary folder is reached
        // through a link. fs::canonical throws on a missing file, so it runs just for rows that
        // expect one.
        EXPECT_EQ(s(got.path), *c.found ? fs::canonical(t.at(c.found)).string() : "") << c.args[0];
    }
}

TEST(shell_start, the_executables_folder_in_its_order) {
    temp_folder t;
    std::vector<tool::ustring> alone{u("zelto")};
    EXPECT_EQ(shell::find_start(alone, t.home()).kind, start_kind::none);
    EXPECT_EQ(shell::find_start({}, t.home()).kind, start_kind::none);
    static const struct {
        const char* add;
        const char* found;
        start_kind kind;
    } steps[] = {
        // Each file added wins over every one added before it.
        {"index.html", "index.html", start_kind::document}, {"index.htm", "index.htm", start_kind::document},
        {"main.html", "main.html", start_kind::document},   {"main.htm", "main.htm", start_kind::document},
        {"zelto.htm", "zelto.htm", start_kind::document},   {"zelto.html", "zelto.html", start_kind::document},
        {"zelto.zip", "zelto.zip", start_kind::document},   {"run.js", "run.js", start_kind::script},
    };
    // The files pile up from the lowest rank to the highest. At the third step index.html,
    // index.htm and main.html all exist, and main.html must win.
    for (const auto& step : steps) {
        t.add(step.add);
        shell::start_candidate got = shell::find_start(alone, t.home());
        EXPECT_EQ(got.kind, step.kind) << step.add;
        EXPECT_EQ(s(got.path), t.at(step.found));
    }
}

TEST(shell_start, start_up_through_the_table) {
    temp_folder t;
    t.add("b.html");
    t.add("c.js");
    // These strings must outlive the runs below, since argv holds pointers into them.
    std::string b = t.at("b.html"), c = t.at("c.js");
    {
        // Each block has a table of its own: the records start fresh, and the engine's table is
        // back before the next block.
        shell_test::fake_table fake;
        // Answers are set after the fake table is made, because making it resets the records, and
        // before run, which reads them.
        shell_test::recorded().run_answer = 42;
        const char* argv[] = {"zelto", b.c_str(), nullptr};
        EXPECT_EQ(shell::run(2, const_cast<char**>(argv)), 42); // the loop's exit code
        auto& r = shell_test::recorded();
        ASSERT_EQ(r.options.size(), 3u);
        // Comparing by index checks the order of the calls as well as their values.
        EXPECT_EQ(r.options[0], (std::pair<UINT, UINT_PTR>{9, 5}));
        EXPECT_EQ(r.options[1], (std::pair<UINT, UINT_PTR>{8, 15}));
        EXPECT_EQ(r.options[2], (std::pair<UINT, UINT_PTR>{11, 1}));
        EXPECT_EQ(r.window_flags, std::vector<UINT>{0x96});
        ASSERT_EQ(r.loads.size(), 1u);
        // Each byte is widened to one UTF-16 unit, which is right for ASCII paths. The path begins
        // with a slash, so the URL has three after "file:".
        EXPECT_EQ(r.loads[0], u"file://" + std::u16string(b.begin(), b.end()));
        EXPECT_EQ(r.callbacks_set, 1);
        EXPECT_EQ(r.handlers_attached, 1);
        ASSERT_EQ(r.window_exec.size(), 1u);
        EXPECT_EQ(r.window_exec[0], (std::pair<UINT, UINT_PTR>{1, 1})); // shown
        ASSERT_EQ(shell::argument_store().size(), 2u);
        EXPECT_EQ(s(shell::argument_store()[0]), "zelto");
    }
    {
        shell_test::fake_table fake;
        const char* argv[] = {"zelto", "missing.html", c.c_str(), nullptr};
        // The missing document is passed over and the script after it runs. 7 is the default
        // script_answer of the records.
        EXPECT_EQ(shell::run(3, const_cast<char**>(argv)), 7); // the script's result
        auto& r = shell_test::recorded();
        // A script start makes no window, so no flags are recorded.
        EXPECT_TRUE(r.window_flags.empty());
        EXPECT_EQ(r.script_url, u"file://" + std::u16string(c.begin(), c.end()));
        EXPECT_NE(r.script_loader, nullptr);
    }
    {
        // A lone "--debug": a debug window on the built-in about application.
        shell_test::fake_table fake;
        shell_test::recorded().archive = {{u"about.htm", "<html>"}};
        const char* argv[] = {"zelto", "--debug", nullptr};
        EXPECT_EQ(shell::run(2, const_cast<char**>(argv)), 0);
        auto& r = shell_test::recorded();
        EXPECT_EQ(r.window_flags, std::vector<UINT>{0x296});
        // No packed bytes were passed to run, so the one archive opened is the shell's own.
        EXPECT_EQ(r.archives_opened.size(), 1u);
        EXPECT_EQ(r.loads, std::vector<std::u16string>{u"this://app/about.htm"});
        // The run before had three arguments, so a count of 2 shows that each run replaces the
        // store instead of adding to it.
        ASSERT_EQ(shell::argument_store().size(), 2u);
        EXPECT_EQ(s(shell::argument_store()[1]), "--debug");
    }
    {
        // A window whose creation fails installs nothing and loads nothing.
        shell_test::fake_table fake;
        shell_test::recorded().create_fails = true;
        const char* argv[] = {"zelto", b.c_str(), nullptr};
        // The exit code is left unchecked, as this block is about what must not happen after the
        // failure.
        shell::run(2, const_cast<char**>(argv));
        auto& r = shell_test::recorded();
        EXPECT_EQ(r.callbacks_set + r.handlers_attached, 0);
        EXPECT_TRUE(r.loads.empty());
    }
}

TEST(shell_start, packed_applications) {
    temp_folder t;
    t.add("b.html");
    std::string b = t.at("b.html");
    // The content is not parsed here. What counts is the address, which the records compare below.
    const std::vector<unsigned char> packed{'s', 'a', 'r'}; // the fake table's archive stands for it
    static const struct {
        std::vector<shell_test::archive_item> items;
        std::vector<std::u16string> failing;
        bool script;
        std::vector<std::u16string> loads;
    } cases[] = {
        {{{u"run.js", "1"}, {u"main.htm", "<p>"}}, {}, true, {}},
        {{{u"run.js", ""}, {u"main.htm", "<p>"}}, {}, false, {u"this://app/main.htm"}}, // an empty run.js is none
        {{{u"index.htm", "<p>"}}, {u"this://app/main.htm"}, false, {u"this://app/main.htm", u"this://app/index.htm"}},
        // Neither loads: the command line goes on in the same window.
        {{{u"other.htm", "<p>"}},
         {u"this://app/main.htm", u"this://app/index.htm"},
         false,
         {u"this://app/main.htm", u"this://app/index.htm", u"file://" + std::u16string(b.begin(), b.end())}},
    };
    // Every row also names b.html on the command line, so the first three show that a packed start
    // wins over it. In the last, main.htm and index.htm both fail, and b.html is the third load.
    for (const auto& c : cases) {
        shell_test::fake_table fake;
        auto& r = shell_test::recorded();
        r.archive = c.items;
        // A load fails because its URL is listed here, not because the archive lacks the item.
        r.loads_that_fail = c.failing;
        const char* argv[] = {"zelto", b.c_str(), nullptr};
        int code = shell::run(2, const_cast<char**>(argv), packed);
        // The archive is opened once, from the caller's own bytes and not from a copy, so they
        // must stay alive during the run.
        EXPECT_EQ(r.archives_opened, std::vector<const unsigned char*>{packed.data()});
        if (c.script) {
            EXPECT_EQ(code, 7);
            EXPECT_EQ(r.script_url, u"this://app/run.js");
            EXPECT_TRUE(r.window_flags.empty());
        } else {
            EXPECT_EQ(r.window_flags.size(), 1u); // one window serves every step
            EXPECT_EQ(r.loads, c.loads);
        }
    }
}

} // namespace start_test
