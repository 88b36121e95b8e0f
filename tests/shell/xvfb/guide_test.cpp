// What the guide promises, tried with zelto itself: the to-do application
// keeps its items across restarts, packs into one program through the shell
// object, and every complete program or page of docs/ runs without a script
// error. The children run headless, each with a home folder of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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

// The command run headless, in `dir`, with `home` as the user's home and
// data folders, bounded in time.
std::string headless_in(const fs::path& dir, const fs::path& home, const std::string& command) {
    return "cd '" + dir.string() + "' && timeout 60 env -u DISPLAY HOME='" + home.string() + "' XDG_DATA_HOME='" +
           (home / "data").string() + "' " + command;
}

// Runs a command headless; stdout and stderr together.
run_result run_in(const fs::path& dir, const fs::path& home, const std::string& command) {
    std::string line = headless_in(dir, home, command) + " 2>&1";
    run_result r;
    if (FILE* p = popen(line.c_str(), "r")) {
        char buf[1024];
        while (std::fgets(buf, sizeof buf, p)) r.output += buf;
        int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
        if (has(k.source, "before")) EXPECT_EQ(r.out, "before\n") << k.source;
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
