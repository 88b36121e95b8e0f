// The modules "@path", "@env" and "@process" in a document's context, and
// all four built-in modules in a context without view and document.
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include "engine/xdomjs/os_modules_fixture.h"
#include "tool/environment.h"

namespace xdomjs_test {
namespace {

using path_module = os_modules;
using env_module = os_modules;
using process_module = os_modules;

// The engine's home folder, asked for with an empty relative part and converted to a narrow string
// so that it compares directly with what a script returns. It ends with a slash on success, which
// lets the tests append a relative name without adding a separator.
std::string home_dir() { return tool::string(tool::get_home_dir(tool::ustring())).c_str(); }

// basename takes whatever follows the last separator, so a trailing slash yields an empty name,
// and a backslash separates as well. Its suffix argument is compared with exact letter case and
// may consume the whole name, as with 'c.txt' cut from 'c.txt'. dirname ignores a trailing slash
// ('/a/b/' gives '/a'), returns a bare name unchanged, and gives an empty string for a file at the
// root. The last row checks that an exception thrown while an argument is converted to text
// reaches the script unchanged.
TEST_F(path_module, names_and_parts) {
    static const script_case cases[] = {
        {"path.basename('/a/b/c.txt', '.txt')", "c"},
        {"path.basename('/a/b/c.txt')", "c.txt"},
        {"path.basename('/a/b/')", ""},
        {"path.basename('a\\\\b')", "b"},
        {"path.basename('c.txt', 'c.txt')", ""},
        {"path.basename('c.TXT', '.txt')", "c.TXT"},
        {"path.dirname('/a/b/c')", "/a/b"},
        {"path.dirname('/a/b/')", "/a"},
        {"path.dirname('c.txt')", "c.txt"},
        {"path.dirname('/c.txt')", ""},
        {"path.extname('a.tar.gz')", ".gz"},
        {"path.extname('.profile')", ""},
        {"path.extname('file.')", ""},
        {"path.extname('noext')", ""},
        // the last name's extension only
        {"path.extname('a.b/c')", ""},
        {"path.extname('/home/.profile')", ""},
        {"path.extname('/a.d/b.txt')", ".txt"},
        {"path.isAbsolute('/a') + ' ' + path.isAbsolute('a') + ' ' + path.isAbsolute('')", "true false false"},
        {"path.delimeter + path.sep", ":/"},
        {"path.basename({toString() { throw new Error('bad') }})", "throw Error: bad"},
    };
    run_all(cases);
}

// Dot segments are resolved on the text alone, while an empty segment survives, so 'a//b' keeps
// both slashes. join places a separator between two parts only where it is needed: 'a/' and '/b'
// give 'a//b' and not three slashes. The joined text is then normalized as a whole, so '/a', 'b',
// '../c', './d' becomes '/a/b/.././c/./d' in effect and ends as '/a/c/d'.
TEST_F(path_module, normalize_and_join_resolve_dot_segments) {
    static const script_case cases[] = {
        {"path.normalize('/a/./b/../c')", "/a/c"},
        {"path.normalize('a//b')", "a//b"},
        {"path.normalize('../x')", "../x"},
        // ".." stops at the root of an absolute path and stays after a kept ".."
        {"path.normalize('/a/../../x')", "/x"},
        {"path.normalize('../../x')", "../../x"},
        {"path.normalize('a/b/')", "a/b/"},
        {"path.normalize('/a/..')", "/"},
        {"path.join('a', 'b')", "a/b"},
        {"path.join('a/', '/b')", "a//b"},
        {"path.join('a', '../../b')", "../b"},
        {"path.join('/a', 'b', '../c', './d')", "/a/c/d"},
        // an empty part adds no separator: the result stays relative
        {"path.join('', 'b')", "b"},
        {"path.join()", ""},
    };
    run_all(cases);
}

// parse leaves the trailing slash on dir, and format adds one only where dir lacks it; that is why
// parsing '/home/u/f.txt' and formatting the result gives the same path back. format also puts a
// dot before an extension that has none, so 'txt' and '.txt' both end as 'b.txt'. A leading dot
// ('.profile') or a final one ('file.') does not start an extension, and the name then equals the
// base.
TEST_F(path_module, parse_and_format) {
    static const script_case cases[] = {
        {"JSON.stringify(path.parse('/home/u/f.txt'))",
         R"({"root":"/","dir":"/home/u/","base":"f.txt","ext":".txt","name":"f"})"},
        {"JSON.stringify(path.parse('f.txt'))", R"({"root":"","dir":"","base":"f.txt","ext":".txt","name":"f"})"},
        {"JSON.stringify(path.parse('/f'))", R"({"root":"/","dir":"/","base":"f","ext":"","name":"f"})"},
        {"JSON.stringify(path.parse('a/.profile'))",
         R"({"root":"","dir":"a/","base":".profile","ext":"","name":".profile"})"},
        {"JSON.stringify(path.parse('file.'))", R"({"root":"","dir":"","base":"file.","ext":"","name":"file."})"},
        {"path.format({dir: '/a', base: 'b'})", "/a/b"},
        {"path.format({dir: '/a', name: 'b', ext: 'txt'})", "/a/b.txt"},
        {"path.format({dir: '/a/', name: 'b', ext: '.txt'})", "/a/b.txt"},
        {"path.format({root: '/', base: 'b'})", "/b"},
        {"path.format({name: 'b'})", "b"},
        {"path.format(path.parse('f.txt')) + ' ' + path.format(path.parse('/home/u/f.txt'))", "f.txt /home/u/f.txt"},
        {"path.format(5)", "throw TypeError: path object expected"},
        {"path.format()", "throw TypeError: path object expected"},
        {"path.format({get dir() { throw new Error('dir') }})", "throw Error: dir"},
    };
    run_all(cases);
}

// The last name of the first path is not counted as a level to climb: from '/a/b/c/d' to '/a/e'
// the common part is '/a', the names b, c and d remain, and the result has two '..' and not three.
// Equal paths give '.'. When not even the first name matches, the second path comes back whole,
// and since letter case counts, '/A/b' and '/a/c' are such a pair.
TEST_F(path_module, relative_keeps_letter_case) {
    static const script_case cases[] = {
        {"path.relative('/a/b/c', '/a/x')", "../x"},
        {"path.relative('/a', '/a/b')", "b"},
        {"path.relative('/a/b', '/a/b')", "."},
        {"path.relative('/x/y', '/a/b')", "/a/b"},
        {"path.relative('/A/b', '/a/c')", "/a/c"},
        {"path.relative('/a/b/c/d', '/a/e')", "../../e"},
    };
    run_all(cases);
}

// The keys of a module namespace are sorted by the language, so the first row checks which names
// exist, and getOwnPropertyNames on the default object checks the order in which they were
// defined. The default object carries its own function objects, hence join differs by identity but
// gives the same result. Its constants cannot be written, while its functions can be replaced;
// neither kind is enumerable.
TEST_F(path_module, exports_default_and_node_name) {
    static const script_case cases[] = {
        {"Object.keys(path).join()",
         "basename,default,delimeter,dirname,extname,format,isAbsolute,join,normalize,parse,relative,sep"},
        {"node_path === path", "true"},
        {"Object.getOwnPropertyNames(path.default).join()", "delimeter,sep,basename,dirname,extname,format,isAbsolute,join,normalize,parse,relative"},
        {"path.default.join === path.join", "false"},
        {"path.default.join('a', 'b')", "a/b"},
        {"var s = Object.getOwnPropertyDescriptor(path.default, 'sep'); [s.writable, s.enumerable, s.configurable].join()",
         "false,false,true"},
        {"var j = Object.getOwnPropertyDescriptor(path.default, 'join'); [j.writable, j.enumerable, j.configurable].join()",
         "true,false,true"},
    };
    run_all(cases);
}

TEST_F(env_module, home_and_standard_folders) {
    std::string home = home_dir();
    // The expectations below build paths as home + "b", so an empty home or one without its final
    // slash would make all of them compare against nonsense; the test stops here instead.
    ASSERT_FALSE(home.empty());
    ASSERT_EQ(home.back(), '/');
    EXPECT_EQ(run("env.home()"), home);
    // A leading slash in the argument does not lead out of the home folder; both spellings name
    // the same place below it.
    EXPECT_EQ(run("env.home('/d/x') === env.home('d/x')"), "true");
    EXPECT_EQ(run("env.home('a/../b')"), home + "b");
    EXPECT_EQ(run("env.home('a\\\\b')"), home + "a/b");
    // The URL form percent-encodes what a URL cannot hold: the space in 'a b' becomes %20, while
    // the slashes stay.
    EXPECT_EQ(run("env.homeURL('a b')"), "file://" + home + "a%20b");

    std::string documents = tool::string(tool::get_standard_dir(tool::SD_DOCUMENTS)).c_str();
    EXPECT_EQ(run("env.path('documents')"), documents);
    // Standard folders come without a trailing slash, unlike env.home(), so the expectations for
    // env.path add the separator themselves. An empty string has no last character to look at,
    // hence the guard.
    if (!documents.empty()) EXPECT_NE(documents.back(), '/');
    std::string user_home = tool::string(tool::get_standard_dir(tool::SD_HOME)).c_str();
    EXPECT_EQ(run("env.path('home', 'notes/../x.txt')"), user_home + "/x.txt");
    // 'USER_HOME' is a second name for the folder 'home', and the leading slash of the file part
    // neither doubles the separator nor restarts the path at the root.
    EXPECT_EQ(run("env.path('USER_HOME', '/x.txt')"), user_home + "/x.txt");
    EXPECT_EQ(run("env.path('root', 'etc')"), "/etc");
    EXPECT_EQ(run("env.pathURL('home').startsWith('file://')"), "true");
    // Folder names are matched with exact letter case: 'documents' is accepted above, 'Documents'
    // is not. The message quotes the name after a '#', so an empty name leaves the '#' alone.
    EXPECT_EQ(run("env.path('Documents')"), "throw TypeError: #Documents is not a valid name");
    EXPECT_EQ(run("env.pathURL('')"), "throw TypeError: # is not a valid name");
}

// A folder the desktop does not know (a machine without a folder list knows
// none of documents, music, ...) has no place for a file in it either: "",
// never a path at the root.
TEST_F(env_module, a_file_in_an_unknown_folder_has_no_path) {
    // Pairs the script's name of each folder with the native constant, so that the expected path
    // is taken from the desktop of the machine that runs the test and not from a fixed layout.
    static const struct {
        const char* name;
        int which;
    } folders[] = {{"desktop", tool::SD_DESKTOP}, {"downloads", tool::SD_DOWNLOADS}, {"documents", tool::SD_DOCUMENTS},
                   {"music", tool::SD_MUSIC},     {"videos", tool::SD_VIDEOS},       {"pictures", tool::SD_PICTURES},
                   {"home", tool::SD_HOME}};
    // Counts the folders this machine does not know. It decides nothing about success and only
    // controls the note at the end.
    int unknown = 0;
    for (const auto& f : folders) {
        std::string folder = tool::string(tool::get_standard_dir(f.which)).c_str();
        unknown += folder.empty();
        std::string name = std::string("'") + f.name + "'";
        EXPECT_EQ(run(("env.path(" + name + ")").c_str()), folder) << f.name;
        // Without the choice on an empty folder, the expected text would be "" + "/x.txt", a file
        // at the root, which is exactly the result that must not occur. The next check repeats
        // this with a leading slash in the file part, which must not change the answer.
        EXPECT_EQ(run(("env.path(" + name + ", 'x.txt')").c_str()), folder.empty() ? "" : folder + "/x.txt") << f.name;
        EXPECT_EQ(run(("env.path(" + name + ", '/x.txt')").c_str()), folder.empty() ? "" : folder + "/x.txt") << f.name;
        EXPECT_EQ(run(("env.pathURL(" + name + ", 'x.txt')").c_str()),
                  folder.empty() ? "" : "file://" + folder + "/x.txt")
            << f.name;
    }
    // On a machine that knows every folder the empty branch is not exercised and the test still
    // passes, so the output says so.
    if (!unknown) std::printf("note: the desktop knows every folder here; no unknown one was tried\n");
}

TEST_F(env_module, system_facts_and_exports) {
    // The language, country and the user, machine and domain names depend on the machine, so only
    // their type is checked. The key count of 16 makes an added or dropped export visible, and
    // unlike the path and process modules this one has no default export. Launching an empty or
    // absent target returns false and does not throw.
    static const script_case cases[] = {
        {"env.PLATFORM + ' ' + env.DEVICE", "Linux desktop"},
        {"Object.keys(env).length", "16"},
        {"typeof env.default", "undefined"},
        {"[env.language, env.country, env.userName, env.machineName, env.domainName].map(f => typeof f()).join()",
         "string,string,string,string,string"},
        {"Array.isArray(env.arguments())", "true"},
        {"env.launch('')", "false"},
        {"env.launch()", "false"},
    };
    run_all(cases);
    EXPECT_EQ(run("env.OS"), tool::environment::get_os_version_name());
}

// The rows run in order and build on each other, because a variable set by one row is read by the
// next. Setting or removing a variable returns an empty string; an undefined value only reads, so
// 'v1' survives it, and null removes. The row of 5000 characters checks that a long value comes
// back uncut. Only a string, null or undefined is accepted as the value.
TEST_F(env_module, variables) {
    static const script_case cases[] = {
        {"env.variable('OSTREL_TEST_UNSET_118')", ""},
        {"env.variable('OSTREL_TEST_118', 'v1')", ""},
        {"env.variable('OSTREL_TEST_118')", "v1"},
        {"env.variable('OSTREL_TEST_118', undefined); env.variable('OSTREL_TEST_118')", "v1"},
        {"env.variable('OSTREL_TEST_118', 'x'.repeat(5000)); env.variable('OSTREL_TEST_118').length", "5000"},
        {"env.variable('OSTREL_TEST_118', null)", ""},
        {"env.variable('OSTREL_TEST_118')", ""},
        {"env.variable('A', 5)", "throw TypeError: string expected"},
    };
    run_all(cases);
    // The module works on the real environment of the process, not on a copy of its own. The check
    // also confirms that the rows left nothing behind for later tests.
    EXPECT_EQ(getenv("OSTREL_TEST_118"), nullptr);
}

TEST_F(env_module, exec_passes_arguments_as_they_are) {
    // The process id in the folder name keeps two test runs on the same machine from sharing, and
    // deleting, one another's files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ostrel_exec_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string out = (dir / "args").string();
    // The result is 0 when the program was started and a system error number otherwise; 2 is
    // ENOENT. The second missing program has no slash in its name, which shows that such a name is
    // refused in the same way.
    static const script_case cases[] = {
        {"env.exec()", "throw TypeError: no executable name"},
        {"env.exec('/bin/sh', '-c', 'exit 0')", "0"},
        // no PATH search, no shell: a missing program is an error number
        {"env.exec('/nonexistent/program')", "2"},
        {"env.exec('no-such-program-118', '-c', 'exit 0')", "2"},
    };
    run_all(cases);
    // The child sees each argument whole and the process's environment.
    run("env.variable('OSTREL_TEST_EXEC', 'seen')");
    // The text passes through C++, script and shell quoting in turn. With sh -c the argument after
    // the command becomes $0, so 'sh' fills that place and 'a b', the quoted q and the output path
    // arrive as $1, $2 and $3. The child writes to a .tmp name and renames it when done, so the
    // awaited file is complete from the moment it exists.
    std::string call = "env.exec('/bin/sh', '-c', 'printf \"%s|%s|%s\" \"$1\" \"$2\" \"$OSTREL_TEST_EXEC\" > \"$3.tmp\" && "
                       "mv \"$3.tmp\" \"$3\"', 'sh', 'a b', '\"q\"', '" + out + "')";
    EXPECT_EQ(run(call.c_str()), "0");
    // Removed again because the variable belongs to the whole test process and would otherwise be
    // seen by later tests.
    run("env.variable('OSTREL_TEST_EXEC', null)");
    // The child may still be running when exec has returned, so the test waits for its file, at
    // most 500 times 10 ms, that is about 5 seconds. If the file does not appear, the text read
    // below is empty and the comparison fails.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The space did not split the first argument and the quotes of the second were not consumed,
    // so no shell took the arguments apart on the way.
    EXPECT_EQ(got, "a b|\"q\"|seen");
    std::filesystem::remove_all(dir);
}

TEST_F(process_module, members_and_live_default) {
    char buf[4096];
    ASSERT_TRUE(getcwd(buf, sizeof buf));
    // Each read of default.env builds a new object from the current environment: two reads differ
    // by identity but hold the same values, a write to one is lost, and a variable set through the
    // env module shows up in the next read. The named export proc.env stays one object. In the
    // descriptor row the missing setter is undefined, which join prints as nothing, hence the two
    // commas in a row.
    static const script_case cases[] = {
        {"proc.pid === proc.default.pid && proc.default.pid === proc.default.pid", "true"},
        {"proc.pid > 0", "true"},
        {"proc.browser + ' ' + proc.default.browser", "ostrel ostrel"},
        {"var a = proc.default.env, b = proc.default.env; a !== b && JSON.stringify(a) === JSON.stringify(b)", "true"},
        {"proc.env === proc.env", "true"},
        {"proc.default.env.OSTREL_TEST_PROC = 'y'; env.variable('OSTREL_TEST_PROC')", ""},
        {"env.variable('OSTREL_TEST_PROC', 'z'); proc.default.env.OSTREL_TEST_PROC", "z"},
        {"env.variable('OSTREL_TEST_PROC', null); 'OSTREL_TEST_PROC' in proc.default.env", "false"},
        {"typeof linked.title + ' ' + Array.isArray(linked.argv)", "string true"},
        {"node_proc === proc", "true"},
        {"Object.keys(proc).join()", "argv,browser,cwd,default,env,pid,title"},
        {"var t = Object.getOwnPropertyDescriptor(proc.default, 'pid'); [typeof t.get, t.set, t.enumerable, t.configurable].join()",
         "function,,true,true"},
        {"proc.cwd === proc.default.cwd", "false"},
    };
    run_all(cases);
    // The two cwd functions are separate objects, as the last row shows, so each is compared with
    // the folder that getcwd reported.
    EXPECT_EQ(run("proc.cwd()"), buf);
    EXPECT_EQ(run("proc.default.cwd()"), buf);
}

// The working folder belongs to the whole process, so the test saves it, moves away and must come
// back; tests that assert on getcwd would otherwise fail after this one.
TEST_F(process_module, a_removed_working_folder_reads_empty) {
    char kept[4096];
    ASSERT_TRUE(getcwd(kept, sizeof kept));
    std::filesystem::path gone = std::filesystem::temp_directory_path() / ("ostrel_cwd_" + std::to_string(getpid()));
    std::filesystem::create_directories(gone);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    // The folder is removed while it is the working folder, which Linux permits for an empty one.
    // From then on getcwd fails, and the script must see an empty string and no exception.
    std::filesystem::remove(gone);
    // The result is stored first and compared only after the old folder is restored, so the check
    // itself runs in a valid working folder.
    std::string got = run("proc.cwd()");
    ASSERT_EQ(chdir(kept), 0);
    EXPECT_EQ(got, "");
}

// Runs one or more calls into each of the four modules where neither a view nor a document exists.
// The path, env, process and url functions must give the same kind of answers here, including the
// thrown TypeError for an unknown folder name.
TEST_F(windowless_modules, every_module) {
    static const script_case cases[] = {
        {"path.join('/a', '../b')", "/b"},
        {"env.home('x').endsWith('/x')", "true"},
        {"env.path('Documents')", "throw TypeError: #Documents is not a valid name"},
        {"proc.pid === proc.default.pid", "true"},
        {"url.fileURLToPath(new URL('file:///d/a%20b'))", "/d/a b"},
    };
    for (const script_case& c : cases) EXPECT_EQ(run_case(ctx, c.src), c.out) << c.src;
}

} // namespace
} // namespace xdomjs_test
