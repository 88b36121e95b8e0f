// What the guide promises, tried with zelto itself: the to-do application
// keeps its items across restarts, packs into one program through the shell
// object, and every complete program or page of docs/ runs without a script
// error. The children run headless, each with a home folder of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "shell/xvfb/doc_blocks.h"
#include "tool/net/servers.h"
#include "tool/net/websocket_frames.h"

namespace {

namespace fs = std::filesystem;
using docs_test::complete_blocks;
using docs_test::doc_block;
using docs_test::read_file;
using docs_test::write_file;

struct run_result {
    int code = -1;
    std::string output;
    std::string errors; // the standard error, when kept apart
};

enum class streams { merged, apart };

// The command run headless, in `dir`, with `home` as the user's home and
// data folders, bounded in time.
std::string headless_in(const fs::path& dir, const fs::path& home, const std::string& command) {
    return "cd '" + dir.string() + "' && timeout 60 env -u DISPLAY HOME='" + home.string() + "' XDG_DATA_HOME='" +
           (home / "data").string() + "' " + command;
}

// Runs a command headless; stdout and stderr together, or stderr apart.
run_result run_in(const fs::path& dir, const fs::path& home, const std::string& command,
                  streams how = streams::merged) {
    const fs::path errors = home.parent_path() / ("stderr-" + std::to_string(getpid()));
    std::string line = headless_in(dir, home, command) +
                       (how == streams::merged ? " 2>&1" : " 2>'" + errors.string() + "'");
    run_result r;
    if (FILE* p = popen(line.c_str(), "r")) {
        char buf[1024];
        while (std::fgets(buf, sizeof buf, p)) r.output += buf;
        int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (how == streams::apart) {
        r.errors = read_file(errors);
        fs::remove(errors);
    }
    return r;
}

struct split_result {
    int code = -1;
    std::string out, err;
};

// Runs a command headless; stdout and stderr apart.
split_result run_split(const fs::path& dir, const fs::path& home, const std::string& command) {
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    int status = std::system((headless_in(dir, home, command) + " >'" + out.string() + "' 2>'" + err.string() + "'").c_str());
    split_result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
}

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A script error as the engine prints it: an error's name at the start of a
// line, or a line of its stack.
bool has_script_error(const std::string& output) {
    static const std::regex error_line(R"((^|\n)(\w*Error|Uncaught|Storage error)\b|(^|\n)\s+at )");
    return std::regex_search(output, error_line);
}

fs::path scratch(const char* what) {
    fs::path p = fs::path(testing::TempDir()) / (std::string("guide-") + what + "-" + std::to_string(getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// A copy of samples/todo/ whose page also loads `drive.js` after the
// application's own module.
fs::path todo_copy(const fs::path& where, const std::string& drive) {
    fs::copy(fs::path(SAMPLES_DIR) / "todo", where, fs::copy_options::recursive);
    std::string page = read_file(where / "index.htm");
    size_t end = page.rfind("</body>");
    page.insert(end, "<script type=\"module\" src=\"drive.js\"></script>\n");
    write_file(where / "index.htm", page);
    write_file(where / "drive.js", drive);
    return where;
}

// Runs a page of the guide written under `dir` with a module of the test's
// own added at its end, which drives it as the user would and closes it.
run_result run_driven(const fs::path& dir, const fs::path& home, const std::string& page_path,
                      const std::string& drive) {
    std::string page = read_file(dir / page_path);
    page.insert(page.rfind("</body>"), "<script type=\"module\">\n" + drive + "</script>\n");
    write_file(dir / page_path, page);
    return run_in(dir, home, std::string(ZELTO_PATH) + " " + page_path);
}

const char* const add_items = R"(import { add, toggle } from "./todo.js";
add("Buy milk");
add("Write the guide");
toggle(0);
Window.this.close();
)";

// What the list shows: each item's text, struck when done.
const char* const report_items = R"(const shown = Array.from(document.querySelectorAll("#list li"),
  li => (li.classList.contains("done") ? "-" : "") + li.querySelector("span").innerText);
console.log("shown: " + shown.join("|") + "; " + document.querySelector(".summary").innerText);
Window.this.close();
)";

const char* const expected_items = "shown: -Buy milk|Write the guide; 1 of 2 left";

TEST(todo_app, items_come_back_after_a_restart) {
    fs::path dir = scratch("todo"), home = dir / "home";
    fs::path app = todo_copy(dir / "app", add_items);
    run_result first = run_in(dir, home, std::string(ZELTO_PATH) + " app/");
    EXPECT_EQ(first.code, 0) << first.output;
    EXPECT_FALSE(has_script_error(first.output)) << first.output;

    write_file(app / "drive.js", report_items);
    run_result second = run_in(dir, home, std::string(ZELTO_PATH) + " app/");
    EXPECT_EQ(second.code, 0) << second.output;
    EXPECT_NE(second.output.find(expected_items), std::string::npos) << second.output;
    fs::remove_all(dir);
}

// The guide's way to ship: pack the folder, then a window-less script asks
// the shell object for a copy of zelto with the archive appended.
// The guide's pack.js: the running zelto, appended with the archive, is
// written to `output` (a script expression).
std::string pack_script(const std::string& output) {
    return "import { exepath } from \"@sys\";\n"
           "const answer = zelto.assembleExe(exepath(), \"todo.sar\", " + output + ");\n"
           "console.log(\"assembleExe: \" + answer);\n";
}

TEST(todo_app, packs_into_one_program_through_the_shell_object) {
    fs::path dir = scratch("packed"), home = dir / "home";
    todo_copy(dir / "app", add_items);
    ASSERT_EQ(run_in(dir, home, std::string(ZELTO_PATH) + " app/").code, 0);
    write_file(dir / "app" / "drive.js", report_items);

    run_result packed = run_in(dir, home, std::string(SAR_PACK_PATH) + " app todo.sar");
    ASSERT_EQ(packed.code, 0) << packed.output;
    write_file(dir / "pack.js", pack_script("\"todo\""));
    run_result assembled = run_in(dir, home, std::string(ZELTO_PATH) + " pack.js");
    EXPECT_NE(assembled.output.find("assembleExe: 1"), std::string::npos) << assembled.output;
    ASSERT_TRUE(fs::exists(dir / "todo"));

    // The packed program runs from another folder: it needs nothing beside it.
    fs::create_directories(dir / "elsewhere");
    fs::rename(dir / "todo", dir / "elsewhere" / "todo");
    run_result started = run_in(dir / "elsewhere", home, "./todo");
    EXPECT_EQ(started.code, 0) << started.output;
    EXPECT_NE(started.output.find(expected_items), std::string::npos) << started.output;
    fs::remove_all(dir);
}

// The runtime as installed: `cmake --install` into a prefix, the to-do
// application packed with the installed tools, then the prefix moved. The
// packed program runs from a third folder, without LD_LIBRARY_PATH, both
// beside the installed runtime and shipped with the library beside it.
TEST(install, a_program_packed_from_the_installed_zelto_runs_after_the_prefix_moves) {
    fs::path dir = scratch("install"), home = dir / "home", prefix = dir / "prefix";
    run_result installed = run_in(dir, home, std::string(CMAKE_COMMAND_PATH) + " --install '" + BUILD_DIR +
                                                 "' --prefix '" + prefix.string() + "'");
    ASSERT_EQ(installed.code, 0) << installed.output;
    for (const char* f : {"bin/zelto", "bin/sar-pack", "include/ostrel/ostrel.h", "lib/pkgconfig/ostrel.pc"})
        EXPECT_TRUE(fs::exists(prefix / f)) << f;
    // No run path of the installed programs and library reaches the working folder.
    run_result paths = run_in(dir, home, std::string(CHECK_RUN_PATHS) + " '" + prefix.string() + "'");
    EXPECT_EQ(paths.code, 0) << paths.output;
    // The library under its versioned name, and the name hosts link with.
    std::vector<std::string> libs;
    for (const auto& e : fs::directory_iterator(prefix / "lib"))
        if (e.path().filename().string().rfind("libostrel.so", 0) == 0) libs.push_back(e.path().filename().string());
    std::sort(libs.begin(), libs.end());
    ASSERT_EQ(libs.size(), 3u) << installed.output;
    EXPECT_EQ(libs[0], "libostrel.so");
    const std::string soname = libs[1]; // libostrel.so.<major>
    EXPECT_TRUE(fs::is_symlink(prefix / "lib" / soname));
    // A host finds the headers and the library through the installed ostrel.pc.
    run_result flags = run_in(dir, home, "env PKG_CONFIG_PATH='" + (prefix / "lib" / "pkgconfig").string() +
                                             "' pkg-config --cflags --libs ostrel");
    std::istringstream words(flags.output);
    int found = 0;
    for (std::string w; words >> w;) {
        std::error_code ec;
        if (w.rfind("-I", 0) == 0) found += fs::equivalent(w.substr(2), prefix / "include" / "ostrel", ec);
        if (w.rfind("-L", 0) == 0) found += fs::equivalent(w.substr(2), prefix / "lib", ec);
        found += w == "-lostrel";
    }
    EXPECT_EQ(found, 3) << flags.output;

    todo_copy(dir / "app", add_items);
    const std::string zelto = (prefix / "bin" / "zelto").string();
    ASSERT_EQ(run_in(dir, home, zelto + " app/").code, 0);
    write_file(dir / "app" / "drive.js", report_items);
    run_result packed = run_in(dir, home, (prefix / "bin" / "sar-pack").string() + " app todo.sar");
    ASSERT_EQ(packed.code, 0) << packed.output;
    write_file(dir / "pack.js", pack_script("zelto.argv[2]"));
    // Started as people start an installed program: found through PATH, so
    // that its command line names no file.
    run_result assembled = run_in(dir, home, "env PATH='" + (prefix / "bin").string() + ":/usr/bin:/bin' zelto pack.js '" +
                                                 (prefix / "bin" / "todo").string() + "'");
    ASSERT_NE(assembled.output.find("assembleExe: 1"), std::string::npos) << assembled.output;

    // Shipped: the packed program with the library beside it.
    fs::create_directories(dir / "shipped");
    fs::copy_file(prefix / "bin" / "todo", dir / "shipped" / "todo");
    fs::copy_file(prefix / "lib" / soname, dir / "shipped" / soname); // follows the link
    fs::rename(prefix, dir / "moved");
    fs::create_directories(dir / "third");
    for (const fs::path& program : {dir / "moved" / "bin" / "todo", dir / "shipped" / "todo"}) {
        run_result started = run_in(dir / "third", home, "env -u LD_LIBRARY_PATH '" + program.string() + "'");
        EXPECT_EQ(started.code, 0) << program << "\n" << started.output;
        EXPECT_NE(started.output.find(expected_items), std::string::npos) << program << "\n" << started.output;
    }
    fs::remove_all(dir);
}

// The expense list of the dialogs section: "Export CSV…" writes the file the
// user picks, named by a percent-encoded file URL (here a name with a space
// and an accent; the test answers for the dialog), and the window-less
// script prints the same text or writes it to the file it is given.
const char* const expected_csv = "date,what,amount\n"
                                 "2024-03-01,Rent,950.00\n"
                                 "2024-03-04,\"Groceries, market\",62.40\n"
                                 "2024-03-09,\"Train \"\"day\"\" ticket\",18.00\n";

TEST(guide_examples, export_csv_writes_the_chosen_file_and_the_script_prints_the_same) {
    fs::path dir = scratch("export"), home = dir / "home";
    ASSERT_GT(docs_test::write_blocks(DOCS_DIR, "scripting.md", dir), 0);
    const fs::path chosen = dir / "My expenses é.csv";
    run_result r = run_driven(dir, home, "export/index.htm",
                              "import { pathToFileURL } from \"@url\";\n"
                              "Window.this.selectFile = options => pathToFileURL(\"" + chosen.string() + "\");\n"
                              "document.$(\"#export\").click();\n"
                              "setTimeout(() => { console.log(\"status: \" + document.$(\"#status\").innerText);\n"
                              "  Window.this.close(); }, 300);\n");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("status: Saved 3 rows to " + chosen.string()), std::string::npos) << r.output;
    EXPECT_EQ(read_file(chosen), expected_csv);

    run_result printed = run_in(dir, home, std::string(ZELTO_PATH) + " expenses.js", streams::apart);
    EXPECT_EQ(printed.code, 0) << printed.errors;
    EXPECT_EQ(printed.output, expected_csv);
    run_result written = run_in(dir, home, std::string(ZELTO_PATH) + " expenses.js 'out file.csv'", streams::apart);
    EXPECT_EQ(written.code, 0) << written.errors;
    EXPECT_EQ(written.output, "wrote 3 rows to out file.csv\n");
    EXPECT_EQ(read_file(dir / "out file.csv"), expected_csv);
    fs::remove_all(dir);
}

// The window-less section's tool: sizes on the standard output, a file that
// cannot be read on the standard error, and exit code 2 for it.
TEST(guide_examples, a_window_less_tool_reports_failures_on_stderr_with_its_exit_code) {
    fs::path dir = scratch("size"), home = dir / "home";
    ASSERT_GT(docs_test::write_blocks(DOCS_DIR, "scripting.md", dir), 0);
    write_file(dir / "ten.txt", "0123456789");
    run_result good = run_in(dir, home, std::string(ZELTO_PATH) + " tools/size.js ten.txt", streams::apart);
    EXPECT_EQ(good.code, 0) << good.errors;
    EXPECT_EQ(good.output, "10\tten.txt\n1 of 1 files\n");
    EXPECT_EQ(good.errors, "");
    run_result bad = run_in(dir, home, std::string(ZELTO_PATH) + " tools/size.js ten.txt missing.txt", streams::apart);
    EXPECT_EQ(bad.code, 2) << bad.output << bad.errors;
    EXPECT_EQ(bad.output, "10\tten.txt\n1 of 2 files\n");
    EXPECT_NE(bad.errors.find("missing.txt: "), std::string::npos) << bad.errors;
    // An uncaught exception: exit code 1, the report on the standard error.
    write_file(dir / "throws.js", "console.log(\"before\");\nthrow new Error(\"bad input\");\n");
    run_result thrown = run_in(dir, home, std::string(ZELTO_PATH) + " throws.js", streams::apart);
    EXPECT_EQ(thrown.code, 1);
    EXPECT_EQ(thrown.output, "before\n");
    EXPECT_NE(thrown.errors.find("bad input"), std::string::npos) << thrown.errors;
    fs::remove_all(dir);
}

// The feed tool of the window-less section, against a server of the test's
// own: the titles and the count on the standard output and code 0; an error
// status, or no server at all, on the standard error with code 1.
TEST(guide_examples, the_feed_tool_prints_the_feed_and_fails_with_1_when_the_server_does) {
    fs::path dir = scratch("feed"), home = dir / "home";
    ASSERT_GT(docs_test::write_blocks(DOCS_DIR, "scripting.md", dir), 0);
    const std::string feed = R"([{"title":"One","link":"http://a/1"},{"title":"Two","link":"http://a/2"},)"
                             R"({"title":"Three","link":"http://a/3"},{"title":"Four","link":"http://a/4"}])";
    net_test::http_server server([&](const std::string& rq, int) {
        if (rq.rfind("GET /feed.json?new HTTP/1.0\r\n", 0) == 0)
            return net_test::reply{net_test::response("200 OK", feed, "Content-Type: application/json\r\n"), true};
        return net_test::reply{net_test::response("404 Not Found", "none"), true};
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    const std::string tool = std::string(ZELTO_PATH) + " tools/feed.js ";
    split_result good = run_split(dir, home, tool + base + "/feed.json?new");
    EXPECT_EQ(good.code, 0) << good.err;
    EXPECT_EQ(good.out, "One\thttp://a/1\nTwo\thttp://a/2\nThree\thttp://a/3\n4 items\n");
    EXPECT_EQ(good.err, "");
    split_result missing = run_split(dir, home, tool + base + "/missing");
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, base + "/missing: the server answered 404\n");
    const std::string nobody = "http://127.0.0.1:" + std::to_string(net_test::unused_port()) + "/feed.json";
    split_result refused = run_split(dir, home, tool + nobody);
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, nobody + ": connection refused\n");
    fs::remove_all(dir);
}

// The download page of the requests section: the file goes into the folder
// the user picks (the test answers for the dialog), the progress bar ends
// full, a 404 is said as the server's answer, and Cancel stops a download
// the server is slow to answer, leaving no file.
TEST(guide_examples, a_download_is_saved_into_the_chosen_folder_and_cancel_stops_one) {
    fs::path dir = scratch("download"), home = dir / "home";
    ASSERT_GT(docs_test::write_blocks(DOCS_DIR, "scripting.md", dir), 0);
    std::string body(300000, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = char(i * 7 + i / 251);
    net_test::http_server server([&](const std::string& rq, int) {
        auto is = [&](const char* path) { return rq.rfind(std::string("GET ") + path + " HTTP", 0) == 0; };
        if (is("/files/report.pdf")) return net_test::reply{net_test::response("200 OK", body), true};
        if (is("/files/late.pdf")) return net_test::reply{net_test::response("200 OK", body), true, 4000};
        return net_test::reply{net_test::response("404 Not Found", "none"), true};
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    const fs::path chosen = dir / "chosen folder";
    fs::create_directories(chosen);
    run_result r = run_driven(dir, home, "download/index.htm",
                              "import { pathToFileURL } from \"@url\";\n"
                              "Window.this.selectFolder = options => pathToFileURL(\"" + chosen.string() + "\");\n"
                              "const status = () => document.$(\"#status\").innerText;\n"
                              "const idle = () => !document.$(\"#download\").state.disabled;\n"
                              "const until = test => new Promise(done => { const look = () => test() ? done() : setTimeout(look, 50); look(); });\n"
                              "const ended = () => idle() && status() != \"\" && !status().endsWith(\"bytes\");\n"
                              "function get(path) {\n"
                              "  document.$(\"#status\").innerText = \"\";\n"
                              "  document.$(\"#address\").value = \"" + base + "\" + path;\n"
                              "  document.$(\"#download\").click();\n"
                              "}\n"
                              "(async () => {\n"
                              "get(\"/files/report.pdf\"); await until(ended);\n"
                              "console.log(\"saved: \" + status() + \" at \" + document.$(\"#bar\").value);\n"
                              "get(\"/files/gone.pdf\"); await until(ended);\n"
                              "console.log(\"missing: \" + status());\n"
                              "get(\"/files/late.pdf\"); await until(() => !idle());\n"
                              "document.$(\"#cancel\").click(); await until(ended);\n"
                              "console.log(\"cancelled: \" + status());\n"
                              "Window.this.close();\n"
                              "})();\n");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(has(r.output, ("saved: Saved " + (chosen / "report.pdf").string() + " at 100\n").c_str())) << r.output;
    EXPECT_EQ(read_file(chosen / "report.pdf"), body);
    EXPECT_TRUE(has(r.output, "missing: The server answered 404\n")) << r.output;
    EXPECT_TRUE(std::regex_search(r.output, std::regex("cancelled: fetch http://\\S+/files/late.pdf: aborted\n")))
        << r.output;
    EXPECT_FALSE(fs::exists(chosen / "late.pdf"));
    EXPECT_FALSE(has_script_error(r.output)) << r.output;
    fs::remove_all(dir);
}

// The window that remembers its place: each run prints the frame's box it
// came back to and moves the window elsewhere before it closes; the next
// run finds it there, three runs in a row.
TEST(guide_examples, a_window_comes_back_where_it_was_closed_over_three_restarts) {
    fs::path dir = scratch("place"), home = dir / "home";
    ASSERT_GT(docs_test::write_blocks(DOCS_DIR, "scripting.md", dir), 0);
    const std::string page = read_file(dir / "place" / "index.htm");
    const char* const places[] = {"150,130,420,300", "40,60,640,480", "300,200,500,350"};
    for (int run = 0; run < 3; ++run) {
        write_file(dir / "place" / "index.htm", page);
        run_result r = run_driven(dir, home, "place/index.htm",
                                  "console.log(\"place: \" + Window.this.box(\"xywh\", \"border\", \"screen\"));\n"
                                  "Window.this.move(" + std::string(places[run]) + ");\n"
                                  "Window.this.close();\n");
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_FALSE(has_script_error(r.output)) << r.output;
        if (run > 0) EXPECT_TRUE(has(r.output, ("place: " + std::string(places[run - 1]) + "\n").c_str())) << run << r.output;
    }
    fs::remove_all(dir);
}

// The chat of the WebSocket section against a server of the test's own: it
// shows what the server sends and sends what the user types; when the
// server drops the connection it says so and connects again by itself.
TEST(guide_examples, the_chat_sends_and_shows_messages_and_connects_again_after_a_drop) {
    fs::path dir = scratch("chat"), home = dir / "home";
    ASSERT_GT(docs_test::write_blocks(DOCS_DIR, "scripting.md", dir), 0);
    std::mutex guard;
    std::vector<std::string> received; // "connection: text" of each message the server got
    net_test::tcp_server server(
        [&](auto write, auto read, int n) {
            write(net_test::websocket_handshake_answer(net_test::read_until(read, "\r\n\r\n")));
            write(net_test::websocket_text("welcome " + std::to_string(n + 1)));
            // The first connection ends after one message: the server drops it.
            for (auto f = net_test::read_websocket_frame(read); f.op != 0xFF; f = net_test::read_websocket_frame(read)) {
                if (f.op != 1) break;
                std::lock_guard<std::mutex> lock(guard);
                received.push_back(std::to_string(n + 1) + ": " + f.payload);
                if (n == 0) break;
            }
        },
        2);
    std::string page = read_file(dir / "chat" / "index.htm");
    const size_t at = page.find("127.0.0.1:8080");
    ASSERT_NE(at, std::string::npos);
    page.replace(at, 14, "127.0.0.1:" + std::to_string(server.port()));
    write_file(dir / "chat" / "index.htm", page);
    run_result r = run_driven(dir, home, "chat/index.htm",
                              "const status = () => document.$(\"#status\").innerText;\n"
                              "const shown = () => Array.from(document.$$(\"#messages > p\"), p => p.innerText).join(\"|\");\n"
                              "const until = test => new Promise(done => { const look = () => test() ? done() : setTimeout(look, 50); look(); });\n"
                              "(async () => {\n"
                              "  await until(() => shown() == \"welcome 1\");\n"
                              "  console.log(\"first: \" + status());\n"
                              "  document.$(\"#text\").value = \"hello from the page\";\n"
                              "  document.$(\"#send\").click();\n"
                              "  await until(() => status().startsWith(\"Not connected\"));\n"
                              "  console.log(\"field after sending: '\" + document.$(\"#text\").value + \"'\");\n"
                              "  console.log(\"dropped: \" + status());\n"
                              "  await until(() => shown() == \"welcome 1|welcome 2\");\n"
                              "  console.log(\"again: \" + status());\n"
                              "  document.$(\"#text\").value = \"back\";\n"
                              "  document.$(\"#send\").click();\n"
                              "  setTimeout(() => Window.this.close(), 200);\n"
                              "})();\n");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(has_script_error(r.output)) << r.output;
    EXPECT_TRUE(has(r.output, "first: Connected\nfield after sending: ''\n"
                              "dropped: Not connected; trying again in 1 s\nagain: Connected\n"))
        << r.output;
    std::lock_guard<std::mutex> lock(guard);
    EXPECT_EQ(received, (std::vector<std::string>{"1: hello from the page", "2: back"}));
    fs::remove_all(dir);
}

// The log of the virtual list section: a line added while the list shows
// the end is shown at once; one added while the user has scrolled far up
// leaves the view where it is and only grows the list; back at the end,
// the list shows the newest line.
TEST(guide_examples, a_virtual_list_follows_new_lines_only_while_it_shows_its_end) {
    fs::path dir = scratch("log"), home = dir / "home";
    ASSERT_GT(docs_test::write_blocks(DOCS_DIR, "controls.md", dir), 0);
    run_result r = run_driven(dir, home, "log/index.htm",
                              "clearInterval(clock); // the lines come from the steps below only\n"
                              "const v = list.vlist;\n"
                              "const ends = () => v.lastVisibleItemIndex == lines.length - 1 && v.itemsTotal == lines.length;\n"
                              "const steps = [\n"
                              "  () => add(\"one\"),\n"
                              "  () => { console.log(\"follows: \" + ends() + \" \" + v.lastVisibleItem.innerText); v.navigate(100); },\n"
                              "  () => add(\"two\"),\n"
                              "  () => { console.log(\"stays: \" + (v.firstVisibleItemIndex == 100) + \" \" + (v.itemsTotal == lines.length) + \" \" + ends());\n"
                              "          v.navigate(\"end\"); },\n"
                              "  () => { console.log(\"at the end: \" + ends() + \" \" + lines.includes(\"two\")); add(\"three\"); },\n"
                              "  () => { console.log(\"follows again: \" + ends() + \" \" + v.lastVisibleItem.innerText); Window.this.close(); },\n"
                              "];\n"
                              "let step = 0;\n"
                              "const next = () => { steps[step++](); if (step < steps.length) setTimeout(next, 150); };\n"
                              "setTimeout(next, 300);\n");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(has_script_error(r.output)) << r.output;
    for (const char* line : {"follows: true one\n", "stays: true true false\n", "at the end: true true\n",
                             "follows again: true three\n"})
        EXPECT_TRUE(has(r.output, line)) << line << "\n" << r.output;
    fs::remove_all(dir);
}

// The page of the application's own files: __DIR__ names its folder, a
// file beside it is read through it, and an image made by script shows
// through a data: URL; the same packed into one program and started from
// another folder, where __DIR__ is this://app/.
TEST(guide_examples, own_files_are_read_through___DIR___packed_or_not) {
    fs::path dir = scratch("files"), home = dir / "home";
    ASSERT_GT(docs_test::write_blocks(DOCS_DIR, "scripting.md", dir), 0);
    const std::string report = "<script type=\"module\">\n"
                               "setTimeout(() => {\n"
                               "  console.log(\"where: \" + document.$(\"#where\").innerText);\n"
                               "  console.log(\"notes: \" + document.$(\"#notes\").innerText.trim());\n"
                               "  const dot = document.$(\"#dot\");\n"
                               "  console.log(\"dot: \" + dot.getAttribute(\"src\").slice(0, 22) + \" \" + dot.box(\"border\").width);\n"
                               "  Window.this.close();\n"
                               "}, 300);\n"
                               "</script>\n";
    std::string page = read_file(dir / "files" / "index.htm");
    page.insert(page.rfind("</body>"), report);
    write_file(dir / "files" / "index.htm", page);
    const std::string notes = "notes: These notes are shipped with the application.\n";
    const std::string dot = "dot: data:image/png;base64, 16\n";

    run_result plain = run_in(dir, home, std::string(ZELTO_PATH) + " files/index.htm");
    EXPECT_EQ(plain.code, 0) << plain.output;
    EXPECT_TRUE(has(plain.output, ("where: This module is file://" + (dir / "files" / "index.htm").string() + ", in file://" +
                                   (dir / "files").string() + "/\n").c_str()))
        << plain.output;
    EXPECT_TRUE(has(plain.output, notes.c_str())) << plain.output;
    EXPECT_TRUE(has(plain.output, dot.c_str())) << plain.output;

    ASSERT_EQ(run_in(dir, home, std::string(SAR_PACK_PATH) + " files files.sar").code, 0);
    write_file(dir / "pack.js", "import { exepath } from \"@sys\";\n"
                                "console.log(\"assembleExe: \" + zelto.assembleExe(exepath(), \"files.sar\", \"own-files\"));\n");
    run_result assembled = run_in(dir, home, std::string(ZELTO_PATH) + " pack.js");
    ASSERT_TRUE(has(assembled.output, "assembleExe: 1")) << assembled.output;
    fs::create_directories(dir / "elsewhere");
    fs::rename(dir / "own-files", dir / "elsewhere" / "own-files");
    run_result packed = run_in(dir / "elsewhere", home, "./own-files");
    EXPECT_EQ(packed.code, 0) << packed.output;
    EXPECT_TRUE(has(packed.output, "where: This module is this://app/index.htm, in this://app/\n")) << packed.output;
    EXPECT_TRUE(has(packed.output, notes.c_str())) << packed.output;
    EXPECT_TRUE(has(packed.output, dot.c_str())) << packed.output;
    fs::remove_all(dir);
}

// The remembered place of the windows section when a signal closes the
// window: SIGTERM raises no closerequest, and the page's unload keeps the
// place it saw last; the next start comes back there.
TEST(guide_examples, a_window_closed_by_sigterm_comes_back_where_it_was) {
    fs::path dir = scratch("place-signal"), home = dir / "home";
    ASSERT_GT(docs_test::write_blocks(DOCS_DIR, "scripting.md", dir), 0);
    const std::string page = read_file(dir / "place" / "index.htm");
    const fs::path out = dir / "first.txt", pid = dir / "pid";
    std::string drive = page;
    drive.insert(drive.rfind("</body>"), "<script type=\"module\">\n"
                                          "Window.this.move(220, 170, 480, 330);\n"
                                          "const look = () => Window.this.box(\"xywh\", \"border\", \"screen\").join() == \"220,170,480,330\"\n"
                                          "  ? setTimeout(() => console.log(\"moved\"), 300) : setTimeout(look, 50);\n"
                                          "look();\n"
                                          "</script>\n");
    write_file(dir / "place" / "index.htm", drive);
    ASSERT_EQ(std::system((headless_in(dir, home, "sh -c 'echo $$ > \"" + pid.string() + "\"; exec " + ZELTO_PATH +
                                                      " place/index.htm'") +
                           " > '" + out.string() + "' 2>&1 &")
                              .c_str()),
              0);
    for (int i = 0; i < 600 && read_file(out).find("moved") == std::string::npos; ++i) usleep(50000);
    ASSERT_TRUE(has(read_file(out), "moved\n")) << read_file(out);
    const pid_t zelto = pid_t(std::atoi(read_file(pid).c_str()));
    ASSERT_GT(zelto, 0);
    ASSERT_EQ(kill(zelto, SIGTERM), 0);
    for (int i = 0; i < 200 && kill(zelto, 0) == 0; ++i) usleep(50000);
    EXPECT_NE(kill(zelto, 0), 0) << "zelto did not end on SIGTERM";

    write_file(dir / "place" / "index.htm", page);
    run_result r = run_driven(dir, home, "place/index.htm",
                              "console.log(\"place: \" + Window.this.box(\"xywh\", \"border\", \"screen\"));\n"
                              "Window.this.close();\n");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(has(r.output, "place: 220,170,480,330\n")) << read_file(out) << r.output;
    fs::remove_all(dir);
}

// The amounts the numbers section shows in its comments are what it prints.
TEST(guide_examples, amounts_print_as_the_guide_shows) {
    fs::path dir = scratch("intl"), home = dir / "home";
    ASSERT_GT(docs_test::write_blocks(DOCS_DIR, "scripting.md", dir), 0);
    const std::string script = read_file(dir / "intl" / "amounts.js");
    std::string shown;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("// en-", 0) == 0 || line.rfind("// de-", 0) == 0) shown += line.substr(3) + "\n";
    ASSERT_NE(shown, "");
    run_result r = run_in(dir, home, std::string(ZELTO_PATH) + " intl/amounts.js", streams::apart);
    EXPECT_EQ(r.code, 0) << r.errors;
    // The guide writes the no-break space before "€" as a plain one.
    EXPECT_EQ(std::regex_replace(r.output, std::regex("\xC2\xA0"), " "), shown);
    fs::remove_all(dir);
}

// A page plays a sound on the system's output: the tests' machine has no
// device, whatever sound libraries are installed (a sound server's client,
// ALSA's plug-ins, JACK), so it plays silently, says so once, prints none of
// the libraries' reports and ends with 0, their leaks known to the sanitizer
// build's zelto without a suppression file.
TEST(zelto_sound, a_sound_plays_silently_whatever_sound_libraries_are_installed) {
    fs::path dir = scratch("sound"), home = dir / "home";
    std::string wav = "RIFF";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav.push_back(char((v >> (8 * i)) & 0xFF));
    };
    const uint32_t frames = 800; // 0.1 s of 8 kHz mono 16-bit silence
    u32(36 + frames * 2);
    wav += "WAVEfmt ";
    for (uint32_t v : {16u, 0x00010001u, 8000u, 16000u, 0x00100002u}) u32(v);
    wav += "data";
    u32(frames * 2);
    wav.append(frames * 2, '\0');
    write_file(dir / "beep.wav", wav);
    write_file(dir / "index.htm", "<html><body><script>\n"
                                  "Audio.load(new URL('beep.wav', location.href).href).then(a => a.play())\n"
                                  "  .then(() => console.log('played'), e => console.log('not played: ' + e))\n"
                                  "  .finally(() => Window.this.close());\n"
                                  "</script></body></html>\n");
    run_result r = run_in(dir, home, "env -u LSAN_OPTIONS " + std::string(ZELTO_PATH) + " index.htm");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output, "sound: no output device, sounds play silently\nplayed\n");
    fs::remove_all(dir);
}

// The sanitizer build's zelto knows the system libraries' leaks by itself
// (a clean run needs no suppression file), and a leak of code it runs still
// fails the run: a native library of the application's folder loses blocks.
TEST(zelto_script, a_leak_of_its_own_fails_the_sanitizer_build_and_a_clean_run_ends_with_0) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "not a sanitizer build";
#endif
    fs::path dir = scratch("leak");
    // Native libraries are loaded from the program's own folder: a copy of zelto.
    fs::copy_file(ZELTO_PATH, dir / "zelto");
    fs::copy_file(TEST_LIBRARY_PATH, dir / "test_library.so");
    fs::copy_file(LEAKING_LIBRARY_PATH, dir / "test_library_leak.so");
    struct leak_case {
        const char* library;
        bool leaks;
    };
    for (const leak_case& c : {leak_case{"test_library", false}, leak_case{"test_library_leak", true}}) {
        write_file(dir / "load.js", std::string("import { loadLibrary } from '@ostrel';\n"
                                                "console.log('loaded: ' + loadLibrary('") + c.library + "'));\n");
        run_result r = run_in(dir, dir / "home", "env -u LSAN_OPTIONS ./zelto load.js");
        EXPECT_NE(r.output.find("loaded: 42"), std::string::npos) << c.library << "\n" << r.output;
        EXPECT_EQ(r.code != 0, c.leaks) << c.library << "\n" << r.output;
        EXPECT_EQ(r.output.find("LeakSanitizer: detected memory leaks") != std::string::npos, c.leaks)
            << c.library << "\n" << r.output;
    }
    fs::remove_all(dir);
}

// A window-less script that leaves its loopback connection open (and a read
// and an accept waiting on it) ends with 0: what it left is closed and freed
// when its runtime ends, and the sanitizer build finds no leak.
TEST(zelto_script, a_connection_left_open_is_closed_when_the_script_ends) {
    fs::path dir = scratch("open-socket");
    const std::string opening = "import * as sys from '@sys';\n"
                                "const server = new sys.TCP();\n"
                                "server.bind({ip: '127.0.0.1', port: 0});\n"
                                "server.listen();\n"
                                "const accepted = server.accept();\n"
                                "const client = new sys.TCP();\n"
                                "client.connect(server.getsockname()).then(() => accepted).then(conn => {\n"
                                "    globalThis.conn = conn;\n";
    const std::string ending = "    console.log('connected');\n"
                               "    application.quit(0);\n"
                               "});\n"
                               "application.run();\n";
    for (const char* waiting : {"", "    conn.read(); server.accept();\n"}) {
        write_file(dir / "open.js", opening + waiting + ending);
        run_result r = run_in(dir, dir / "home", "env -u LSAN_OPTIONS " + std::string(ZELTO_PATH) + " open.js");
        EXPECT_EQ(r.code, 0) << waiting << "\n" << r.output;
        EXPECT_EQ(r.output, "connected\n") << waiting;
    }
    fs::remove_all(dir);
}

// A window-less script reads its command line in all three places.
TEST(zelto_script, the_command_line_reaches_process_env_and_the_shell_object) {
    fs::path dir = scratch("argv");
    write_file(dir / "args.js", "import * as p from '@process'; import * as env from '@env';\n"
                                "const tail = a => a.slice(1).join(' ');\n"
                                "console.log('process: ' + tail(p.argv) + '; env: ' + tail(env.arguments()) + "
                                "'; zelto: ' + tail(zelto.argv));\n");
    run_result r = run_in(dir, dir / "home", std::string(ZELTO_PATH) + " args.js one 'two words'");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("process: args.js one two words; env: args.js one two words; zelto: args.js one two words"),
              std::string::npos)
        << r.output;
    // A document's scripts read it while the first document loads.
    write_file(dir / "page" / "index.htm", "<html><body><script type=module>\n"
                                           "import * as p from '@process';\n"
                                           "console.log('page: ' + p.argv.slice(1).join(' '));\n"
                                           "Window.this.close();\n"
                                           "</script></body></html>\n");
    r = run_in(dir, dir / "home", std::string(ZELTO_PATH) + " page three");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("page: page three"), std::string::npos) << r.output;
    fs::remove_all(dir);
}

// The guide shows the to-do application whole: its files are the sample's.
TEST(guide, the_getting_started_files_are_the_todo_sample) {
    int compared = 0;
    for (const doc_block& b : complete_blocks(read_file(fs::path(DOCS_DIR) / "getting-started.md"))) {
        if (b.path.rfind("todo/", 0) != 0) continue;
        EXPECT_EQ(b.text, read_file(fs::path(SAMPLES_DIR) / b.path)) << b.path;
        ++compared;
    }
    EXPECT_EQ(compared, 3);
}

bool is_page(const fs::path& p) { return p.extension() == ".htm" || p.extension() == ".html"; }

// Pages are closed by a script added at their end; window-less scripts end
// by themselves.
TEST(guide, complete_programs_and_pages_run_without_a_script_error) {
    int started = 0;
    for (const auto& entry : fs::directory_iterator(DOCS_DIR)) {
        if (entry.path().extension() != ".md") continue;
        std::vector<doc_block> blocks = complete_blocks(read_file(entry.path()));
        if (blocks.empty()) continue;
        fs::path dir = scratch(entry.path().stem().c_str()), home = dir / "home";
        for (const doc_block& b : blocks) write_file(dir / "files" / b.path, b.text);
        std::vector<fs::path> starts;
        for (const doc_block& b : blocks) {
            fs::path p = dir / "files" / b.path;
            bool beside_page = false;
            for (const doc_block& o : blocks)
                beside_page = beside_page || (is_page(o.path) && fs::path(o.path).parent_path() == fs::path(b.path).parent_path());
            bool listed = std::find(starts.begin(), starts.end(), p) != starts.end();
            if (!listed && (is_page(p) || (p.extension() == ".js" && !beside_page))) starts.push_back(p);
        }
        for (const fs::path& p : starts) {
            if (is_page(p)) {
                std::string page = read_file(p);
                write_file(p, page + "<script>setTimeout(() => Window.this.close(), 300);</script>\n");
            }
            run_result r = run_in(p.parent_path(), home, std::string(ZELTO_PATH) + " '" + p.string() + "'");
            // A tool that needs an argument says how to use it, with code 2.
            const bool usage = r.code == 2 && r.output.rfind("usage: ", 0) == 0;
            EXPECT_TRUE(r.code == 0 || usage) << entry.path().filename() << ": " << p.filename() << "\n" << r.output;
            EXPECT_FALSE(has_script_error(r.output)) << entry.path().filename() << ": " << p.filename() << "\n"
                                                     << r.output;
            ++started;
        }
        fs::remove_all(dir);
    }
    EXPECT_GT(started, 0);
}

// A window-less script that fails fails the process, with the report on
// stderr; what it printed before stays on stdout.
TEST(zelto_script, an_uncaught_failure_exits_with_1_and_reports_on_stderr) {
    fs::path dir = scratch("uncaught");
    static const struct {
        const char* source;
        int code;
        const char* report; // on stderr, never on stdout
    } cases[] = {
        {"console.log('before'); throw new Error('boom');", 1, "boom"},
        {"console.log('before'); Promise.reject(new Error('rejected later'));", 1, "rejected later"},
        {"import './no-such-module.js';", 1, "no-such-module"},
        {"console.log('before');", 0, nullptr},
    };
    for (const auto& k : cases) {
        write_file(dir / "main.js", k.source);
        split_result r = run_split(dir, dir / "home", std::string(ZELTO_PATH) + " main.js");
        EXPECT_EQ(r.code, k.code) << k.source << "\n" << r.out << r.err;
        if (has(k.source, "before")) {
            EXPECT_EQ(r.out, "before\n") << k.source;
        }
        if (k.report) {
            EXPECT_TRUE(has(r.err, k.report)) << k.source << "\n" << r.err;
            EXPECT_FALSE(has(r.out, k.report)) << k.source << "\n" << r.out;
        } else {
            EXPECT_EQ(r.err, "") << k.source;
        }
    }
    fs::remove_all(dir);
}

// Warnings and errors go to stderr, the rest to stdout, for documents and
// window-less scripts alike; a console handler still sees every line first.
TEST(zelto_script, warnings_and_errors_go_to_stderr_the_rest_to_stdout) {
    fs::path dir = scratch("streams");
    const char* const lines = "console.log('a log'); console.info('an info'); console.warn('a warning');"
                              "console.error('an error');\n";
    write_file(dir / "main.js", lines);
    write_file(dir / "page" / "index.htm",
               std::string("<html><body><script>") + lines + "Window.this.close();</script></body></html>\n");
    for (const char* start : {"main.js", "page"}) {
        split_result r = run_split(dir, dir / "home", std::string(ZELTO_PATH) + " " + start);
        EXPECT_EQ(r.code, 0) << start << "\n" << r.out << r.err;
        EXPECT_EQ(r.out, "a log\nan info\n") << start;
        EXPECT_EQ(r.err, "a warning\nan error\n") << start;
    }
    // The handler takes the warning; the rest goes on to the streams.
    write_file(dir / "main.js", "import * as debug from '@debug';\n"
                                "const seen = [];\n"
                                "debug.setConsoleOutputHandler((subsystem, severity, text) => {\n"
                                "  seen.push(severity + ':' + text.trim()); return text.includes('warning'); });\n" +
                                    std::string(lines) +
                                    "debug.setConsoleOutputHandler(null);\n"
                                    "console.log('seen ' + seen.join(','));\n");
    split_result r = run_split(dir, dir / "home", std::string(ZELTO_PATH) + " main.js");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "a log\nan info\nseen 0:a log,0:an info,1:a warning,2:an error\n");
    EXPECT_EQ(r.err, "an error\n");
    fs::remove_all(dir);
}

// A component whose render returns another root tag than before: its host
// becomes that element, laid out as one.
TEST(reactor_app, a_component_host_takes_the_tag_it_renders_again) {
    fs::path dir = scratch("retag");
    write_file(dir / "page" / "index.htm", R"(<html><body><div id="out"></div><script type="module">
const rows = Reactor.signal(0);
function List() {
  return rows.value == 0 ? <p class="empty">No rows yet.</p>
                         : <table><tbody><tr><td>row 1</td></tr></tbody></table>;
}
const out = document.$("#out");
out.content(<List />);
const shape = () => {
  const host = out.firstElementChild, cell = host.querySelector("td");
  return host.tagName.toLowerCase() + " " + host.style.getPropertyValue("display") + ": " +
         (cell ? cell.innerText + (cell.offsetHeight > 0 ? " shown" : " not shown") : host.innerText);
};
const shapes = [shape()];
rows.value++;
setTimeout(() => {
  shapes.push(shape());
  rows.value = 0;
  setTimeout(() => {
    shapes.push(shape());
    console.log("shapes: " + shapes.join(" | "));
    Window.this.close();
  }, 100);
}, 100);
</script></body></html>
)");
    run_result r = run_in(dir, dir / "home", std::string(ZELTO_PATH) + " page");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(has(r.output, "shapes: p block: No rows yet. | table table: row 1 shown | p block: No rows yet.\n")) << r.output;
    fs::remove_all(dir);
}

// Ticking an item strikes it through at once, and unticking takes it back:
// the re-rendered item's class reaches the element and its style.
TEST(todo_app, ticking_an_item_strikes_it_through_at_once) {
    fs::path dir = scratch("tick"), home = dir / "home";
    todo_copy(dir / "app", R"(import { add, toggle } from "./todo.js";
add("Buy milk");
add("Write the guide");
const shown = () => Array.from(document.querySelectorAll("#list li"), li => {
  const span = li.querySelector("span");
  return (li.classList.contains("done") ? "-" : "") + span.innerText + ":" + span.style.getPropertyValue("text-decoration-line");
}).join("|");
const seen = [];
const step = (then) => setTimeout(() => { seen.push(shown()); then(); }, 100);
step(() => { toggle(0); step(() => { toggle(0); step(() => {
  console.log("ticks: " + seen.join(" / "));
  Window.this.close();
}); }); });
)");
    run_result r = run_in(dir, home, std::string(ZELTO_PATH) + " app/");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(has(r.output, "ticks: Buy milk:|Write the guide: / -Buy milk:line-through|Write the guide: / "
                              "Buy milk:|Write the guide:\n"))
        << r.output;
    fs::remove_all(dir);
}

// "Send" with nothing listening: the frame gets its "error" and keeps the
// form; the request's own body never shows as content.
TEST(nested_documents_app, a_send_that_fails_gives_the_frame_an_error_not_the_request_body) {
    fs::path dir = scratch("send"), app = dir / "app";
    fs::copy(fs::path(SAMPLES_DIR) / "nested-documents", app, fs::copy_options::recursive);
    // A loopback port of the tests' own on which nothing listens.
    std::string form = read_file(app / "form.htm");
    size_t at = form.find("127.0.0.1:8149");
    ASSERT_NE(at, std::string::npos);
    form.replace(at, 14, "127.0.0.1:18517");
    write_file(app / "form.htm", form);
    std::string page = read_file(app / "index.htm");
    page.insert(page.rfind("</body>"), R"(<script>
const frame = document.$("#main");
const errors = [];
frame.on("error", e => errors.push(e.data.url + " " + (e.data.failure ? "with a reason" : "without a reason")));
let sent = false, waited = 0;
function poll() {
  const d = frame.frame.document;
  const body = d && d.body ? d.body.innerText : "";
  if (!sent && d && d.$("form")) {
    sent = true;
    d.$("button[name=send]").click();
  } else if (sent && (errors.length || waited > 40)) {
    console.log("errors: " + errors.join(",") + "; frame shows the form: " + (body.includes("Sign up") ? "yes" : "no") +
                "; request body shown: " + (body.includes("name=Ada") || body.includes("Ada&") ? "yes" : "no"));
    Window.this.close();
    return;
  }
  ++waited;
  setTimeout(poll, 100);
}
poll();
</script>
)");
    write_file(app / "index.htm", page);
    run_result r = run_in(dir, dir / "home", std::string(ZELTO_PATH) + " app/");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(has(r.output, "errors: http://127.0.0.1:18517/signup with a reason; frame shows the form: yes; "
                              "request body shown: no\n"))
        << r.output;
    fs::remove_all(dir);
}

// The echo page's table: its border attribute draws the table's border and
// its cells', in grey; a table without one draws none.
TEST(nested_documents_app, a_table_border_attribute_draws_table_and_cell_borders) {
    fs::path dir = scratch("borders");
    write_file(dir / "page" / "index.htm", R"(<html><body><table border=1 cellpadding=4><tr><td>name</td><td>Ada</td></tr></table>
<table id="plain"><tr><td>plain</td></tr></table><script>
const look = el => ["border-left-width", "border-bottom-style", "border-top-color"].map(n => el.style.getPropertyValue(n)).join(" ");
setTimeout(() => {
  console.log("borders: " + look(document.$("table")) + " | " + look(document.$("td")) + " | " +
              document.$("#plain td").style.getPropertyValue("border-left-width"));
  Window.this.close();
}, 100);
</script></body></html>
)");
    run_result r = run_in(dir, dir / "home", std::string(ZELTO_PATH) + " page");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(has(r.output, "borders: 1dip solid rgb(128,128,128) | 1dip solid rgb(128,128,128) | 0dip\n")) << r.output;
    fs::remove_all(dir);
}

// The sample says what its "home:" is: the folder of the executable.
TEST(cli_sample, paths_names_home_as_the_folder_of_the_executable) {
    fs::path dir = scratch("paths");
    run_result r = run_in(dir, dir / "home", std::string(ZELTO_PATH) + " '" + SAMPLES_DIR + "/cli/paths.js'");
    EXPECT_EQ(r.code, 0) << r.output;
    const std::string folder = fs::path(ZELTO_PATH).parent_path().string() + "/";
    EXPECT_TRUE(has(r.output, ("home:      " + folder + " (the folder of the executable, where home:// URLs point)\n").c_str()))
        << r.output;
    fs::remove_all(dir);
}

} // namespace
