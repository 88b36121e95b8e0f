/*
 * Runs the filesystem helpers against a real temporary folder: two ways of listing it, the
 * regular-file test, URL-to-path conversion and the change monitor. Scan results go into maps
 * keyed by name, so the checks don't depend on the order in which the system lists entries. The
 * listing calls have delivered their entries by the time they return, while the monitor reports
 * through the thread's task queue, so its test has to step that queue before it looks at what was
 * recorded.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include "tool/async/fs.h"
#include "tool/async/pump.h"
#include "tool/test_files.h"

using namespace tool;
using test::pump;
using test::settle;

namespace {
std::string s(wchars v) { return test::text(v); }

// A folder of the test's own: a.txt, b.htm, noext, .hidden and sub/.
struct fixture_dir : test::temp_dir {
    fixture_dir() {
        // The content of a file is its own name, which makes a.txt 5 bytes long; the size check in
        // the scan_dir test relies on that.
        for (const char* f : {"a.txt", "b.htm", "noext", ".hidden"}) std::ofstream(path + "/" + f) << f;
        mkdir((path + "/sub").c_str(), 0700);
    }
};

std::map<std::string, unsigned> scan_all(const ustring& mask) {
    std::map<std::string, unsigned> seen;
    filesystem::scan(mask.c_str(), [&](wchars name, wchars unused, unsigned flags) {
        EXPECT_EQ(unused.length, 0u);
        seen[s(name)] = flags;
        // Returning true asks for the next entry; a false answer ends the scan early.
        return true;
    });
    return seen;
}
} // namespace

TEST(filesystem, scan_lists_with_flags) {
    fixture_dir t;
    auto all = scan_all(t.u("/"));
    // Four files, sub, and the "." and ".." entries make 7. This check has to come before the
    // lookups below, because operator[] adds a zero entry for a name that is absent.
    EXPECT_EQ(all.size(), 7u);
    // Folders carry 2 and names with a leading dot carry 8, so "." has both, 10 in all.
    EXPECT_EQ(all["."], 2u | 8u);
    EXPECT_EQ(all[".."], 2u | 8u);
    EXPECT_EQ(all["a.txt"], 0u);
    EXPECT_EQ(all[".hidden"], 8u);
    EXPECT_EQ(all["sub"], 2u);

    auto txt = scan_all(t.u("/*.txt"));
    EXPECT_EQ(txt.size(), 1u);
    EXPECT_EQ(txt.count("a.txt"), 1u);
    // a letter extension mask never takes names without an extension
    auto any_ext = scan_all(t.u("/*.[a-z]*"));
    EXPECT_EQ(any_ext.count("noext"), 0u);
    EXPECT_EQ(any_ext.count("b.htm"), 1u);
    // a mask without "." is matched against the whole name
    EXPECT_EQ(scan_all(t.u("/no*")).count("noext"), 1u);
    EXPECT_EQ(scan_all(ustring(u"file://") + t.u("/b.htm")).size(), 1u);

    int calls = 0;
    // The first call answers 1 < 1, which is false, so the scan stops there; the entry that
    // stopped it still counts, giving 1.
    EXPECT_EQ(filesystem::scan(t.u("/").c_str(), [&](wchars, wchars, unsigned) { return ++calls < 1; }), 1);
    // A missing folder and an empty mask count as zero entries here, whereas scan_dir answers a
    // missing folder with a negative number.
    EXPECT_EQ(filesystem::scan(u"/no/such/folder/", [](wchars, wchars, unsigned) { return true; }), 0);
    EXPECT_EQ(filesystem::scan(u"", [](wchars, wchars, unsigned) { return true; }), 0);
}

TEST(filesystem, scan_dir_through_libuv) {
    fixture_dir t;
    std::map<std::string, filesystem::dir_entry> seen;
    int n = filesystem::scan_dir(ustring(u"file://") + t.u(), [&](const filesystem::dir_entry& e) { seen[s(e.name)] = e; },
                                 true);
    // Four files and sub: this listing leaves out "." and "..", hence 5 where scan gave 7.
    EXPECT_EQ(n, 5);
    EXPECT_EQ(seen["a.txt"].type, int(UV_DIRENT_FILE));
    EXPECT_EQ(seen["a.txt"].stat.st_size, 5u);
    EXPECT_EQ(seen["sub"].type, int(UV_DIRENT_DIR));
    EXPECT_LT(filesystem::scan_dir(ustring(u"/no/such/folder"), [](const filesystem::dir_entry&) {}, false), 0);
}

TEST(filesystem, is_file) {
    fixture_dir t;
    EXPECT_TRUE(filesystem::is_file((t.path + "/a.txt").c_str()));
    EXPECT_TRUE(filesystem::is_file(t.u("/a.txt").c_str()));
    EXPECT_FALSE(filesystem::is_file(t.path.c_str()));
    EXPECT_FALSE(filesystem::is_file((t.path + "/missing").c_str()));
    // a socket's mode shares a bit with regular files, but it is not one
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sock = t.path + "/sock";
    strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // S_IFSOCK is 0140000 and S_IFREG is 0100000, so testing the mode with a plain AND would take
    // the socket for a file; the whole type field has to be compared.
    EXPECT_FALSE(filesystem::is_file(sock.c_str()));
    close(fd);

    // Escapes are decoded for a file URL even if the path doesn't exist; a URL of another scheme
    // comes back unchanged, %20 included.
    EXPECT_EQ(s(filesystem::url_to_path(ustring(u"file:///no/such/x%20y"))), "/no/such/x y");
    EXPECT_EQ(s(filesystem::url_to_path(ustring(u"http://h/x%20y"))), "http://h/x%20y");
}

namespace {
class recording_monitor : public filesystem::monitor {
public:
    using monitor::monitor;
    void on_change(const ustring& name, bool contents, bool renamed) override { names.push_back(s(name)); }
    void on_error(int status) override { errors.push_back(status); }
    std::vector<std::string> names;
    std::vector<int> errors;
};
} // namespace

TEST(filesystem, monitor_reports_changes) {
    fixture_dir t;
    handle<recording_monitor> m(new recording_monitor(async::dispatch::local()));
    EXPECT_FALSE(m->is_dead());
    // A failed watch leaves the monitor usable: the same object watches a real folder next.
    EXPECT_LT(m->watch(ustring(u"/no/such/folder")), 0);
    ASSERT_EQ(m->watch(t.u()), 0);
    EXPECT_TRUE(m->is_live());
    std::ofstream(t.path + "/new.txt") << "x";
    EXPECT_TRUE(pump([&] { return !m->names.empty(); }));
    EXPECT_EQ(m->names[0], "new.txt");
    m->close();
    // Closing ends the live state at once, but the monitor counts as dead after further queue
    // steps have completed the close.
    EXPECT_FALSE(m->is_live());
    EXPECT_TRUE(pump([&] { return m->is_dead(); }));
    EXPECT_TRUE(m->errors.empty());

    // a monitor that never watched is given back to libuv at its last release
    handle<recording_monitor> idle(new recording_monitor(async::dispatch::local()));
    idle = nullptr;
    settle();
}
