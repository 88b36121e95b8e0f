// What the guide promises, tried with zelto itself: the to-do application
// keeps its items across restarts, packs into one program through the shell
// object, and every complete program or page of docs/ runs without a script
// error. The children run headless, each with a home folder of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

struct run_result {
    int code = -1;
    std::string output;
};

// Runs a command headless, in `dir`, with `home` as the user's home and data
// folders, bounded in time; stdout and stderr together.
run_result run_in(const fs::path& dir, const fs::path& home, const std::string& command) {
    std::string line = "cd '" + dir.string() + "' && timeout 60 env -u DISPLAY HOME='" + home.string() +
                       "' XDG_DATA_HOME='" + (home / "data").string() + "' " + command + " 2>&1";
    run_result r;
    if (FILE* p = popen(line.c_str(), "r")) {
        char buf[1024];
        while (std::fgets(buf, sizeof buf, p)) r.output += buf;
        int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return r;
}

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
TEST(todo_app, packs_into_one_program_through_the_shell_object) {
    fs::path dir = scratch("packed"), home = dir / "home";
    todo_copy(dir / "app", add_items);
    ASSERT_EQ(run_in(dir, home, std::string(ZELTO_PATH) + " app/").code, 0);
    write_file(dir / "app" / "drive.js", report_items);

    run_result packed = run_in(dir, home, std::string(SAR_PACK_PATH) + " app todo.sar");
    ASSERT_EQ(packed.code, 0) << packed.output;
    write_file(dir / "pack.js", "const answer = zelto.assembleExe(zelto.argv[0], \"todo.sar\", \"todo\");\n"
                                "console.log(\"assembleExe: \" + answer);\n");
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

// A fenced block whose info string names a file after its language
// ("```html hello/index.htm") is part of a complete application: the blocks
// of one page are written into one folder at their paths, and every page and
// every script outside a page's folder is started. Pages are closed by a
// script added at their end; window-less scripts end by themselves.
struct doc_block {
    std::string path, text;
};

std::vector<doc_block> complete_blocks(const std::string& markdown) {
    std::vector<doc_block> blocks;
    std::istringstream in(markdown);
    std::string line;
    doc_block* open = nullptr;
    bool in_other = false;
    static const std::regex fence(R"(^```(\w+)\s+(\S+)\s*$)");
    while (std::getline(in, line)) {
        std::smatch m;
        if (open) {
            if (line.rfind("```", 0) == 0) open = nullptr;
            else open->text += line + "\n";
        } else if (in_other) {
            if (line.rfind("```", 0) == 0) in_other = false;
        } else if (std::regex_match(line, m, fence)) {
            blocks.push_back({m[2].str(), {}});
            open = &blocks.back();
        } else if (line.rfind("```", 0) == 0) {
            in_other = true;
        }
    }
    return blocks;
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
            EXPECT_EQ(r.code, 0) << entry.path().filename() << ": " << p.filename() << "\n" << r.output;
            EXPECT_FALSE(has_script_error(r.output)) << entry.path().filename() << ": " << p.filename() << "\n"
                                                     << r.output;
            ++started;
        }
        fs::remove_all(dir);
    }
    EXPECT_GT(started, 0);
}

} // namespace
