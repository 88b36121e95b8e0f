// "@sys": feature gates, error objects, addresses, files, folders, whole-file
// reads, paths and watches, in window-less and document contexts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include "sys_fixture.h"
// After the engine headers: libuv's terminal headers define VMIN and friends.
#include "engine/xdomjs/modules/uv/sys.h"

namespace xdomjs_test {
namespace {

// The temporary stream is flushed and closed at the end of the statement, so the bytes are in the
// file before the caller goes on. Existing content is replaced.
void write_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Counts the handles on the thread's loop that are still open. A handle being closed stays in the
// walk until the loop has run its close callback, so it is left out. The loop may carry handles of
// others; callers compare two counts instead of expecting a fixed one.
int handles_on_loop() {
    int n = 0;
    uv_walk(tjs_get_loop(), [](uv_handle_t* h, void* arg) { *static_cast<int*>(arg) += !uv_is_closing(h); }, &n);
    return n;
}

using sys_features = script_test;

// Every name is always there; the areas the context's features leave out
// refuse each call, naming the feature, their nested functions too.
TEST_F(sys_features, areas_left_out_by_the_runtime_features_refuse) {
    // The features are a process-wide setting that the loop below changes twice a round, so the
    // value found here is put back at the end.
    int saved = runtime_features;
    // The sorted export names, the same for each feature set below: a new export of "@sys" must be
    // added here in sort order.
    const char* const all_keys =
        "AF_INET,AF_INET6,AF_UNSPEC,Error,Pipe,STDERR_FILENO,STDIN_FILENO,STDOUT_FILENO,TCP,TTY,UDP,cwd,dns,environ,"
        "exepath,fs,getenv,gettimeofday,homedir,hrtime,isatty,random,setenv,spawn,tmpdir,uname,unsetenv";
    // `t` awaits inside its try, so a call that throws at once and one whose promise rejects are
    // both recorded. The six probes go in pairs: file, network, system. The result is the key
    // list, two checks that need no feature, and the six outcomes joined by |.
    const std::string probes =
        "const sys = await import('@sys'), got = [];"
        "const t = async f => { try { await f(); got.push('ok'); } catch (e) { got.push(e.message); } };"
        "await t(() => sys.fs.stat('/')); await t(() => sys.fs.sync.stat('/'));"
        "await t(() => new sys.TCP().close()); await t(() => sys.dns.getaddrinfo('localhost'));"
        "await t(() => sys.uname()); await t(() => sys.spawn(['/bin/true']).wait());"
        "return [Object.keys(sys).sort().join(), sys.AF_INET === 2, typeof new sys.Error(-2).message, got.join('|')].join(' ')";
    // Bit 1 opens file I/O, 2 the network and 8 system access. With 2, for example, the third and
    // fourth probes give "ok" and the other four name the feature that is off.
    const std::pair<int, const char*> cases[] = {
        {0, "true string file I/O is disabled|file I/O is disabled|network access is disabled|network access is "
            "disabled|system access is disabled|system access is disabled"},
        {1, "true string ok|ok|network access is disabled|network access is disabled|system access is disabled|system "
            "access is disabled"},
        {2, "true string file I/O is disabled|file I/O is disabled|ok|ok|system access is disabled|system access is "
            "disabled"},
        {8, "true string file I/O is disabled|file I/O is disabled|network access is disabled|network access is "
            "disabled|ok|ok"},
        {15, "true string ok|ok|ok|ok|ok|ok"},
    };
    for (auto [features, expected] : cases) {
        // Has to be set before the context is made, since that is when the context takes its
        // features over.
        runtime_features = features;
        holder = nullptr;
        make_context(nullptr);
        // Changed after the context is made, the host's value changes nothing in it.
        runtime_features = 15 - features;
        // The host's value is now the complement, 14 for features 1. A gate that looked at it
        // during the call would refuse what is expected to work and let through what is expected
        // to be refused.
        EXPECT_EQ(run_async(cx->ctx, probes), std::string(all_keys) + " " + expected) << features;
        // A static import must link even with the areas off, so `fs.open` is a function in each
        // round. The module's own value is undefined, hence the detour through the global `got`.
        const char* src = "import {fs} from '@sys'; globalThis.got = typeof fs.open;";
        JSValue r = JS_Eval(cx->ctx, src, strlen(src), "<gated>", JS_EVAL_TYPE_MODULE);
        ASSERT_FALSE(JS_IsException(r));
        // `settle` frees the promise it is given, so `r` must not be freed or used after this.
        EXPECT_EQ(settle(cx->ctx, r), "undefined");
        EXPECT_EQ(run_async(cx->ctx, "return got"), "function");
    }
    runtime_features = saved;
}

// `errno` and `message` are not enumerable, which is why `Object.keys` finds nothing on the error
// object.
TEST_F(sys_module, error_objects_and_codes) {
    EXPECT_EQ(run("const e = new sys.Error(-2); return [e.errno, e.message, e instanceof globalThis.Error,"
                  " Object.keys(e).length].join()"),
              "-2,no such file or directory,true,0");
    EXPECT_EQ(run("return sys.Error.strerror(sys.Error.UV_EOF)"), "end of file");
    EXPECT_EQ(run("try { sys.Error(-2) } catch (e) { return e instanceof TypeError }"), "true");
    // The codes are negated errno values with Linux's numbers, such as 11 for EAGAIN. The 82
    // counts the UV_ names on the constructor and changes when one is added or removed.
    EXPECT_EQ(run("const E = sys.Error; return [E.length, E.UV_EAGAIN, E.UV_ECONNREFUSED, E.UV_ENAMETOOLONG,"
                  " Object.getOwnPropertyNames(E).filter(n => n.startsWith('UV_')).length].join()"),
              "1,-11,-111,-36,82");
    // An exception raised while the argument is converted comes through unchanged: the string
    // 'bad' has no errno, so the runner prints its text.
    EXPECT_EQ(run("return new sys.Error({valueOf() { throw 'bad' }})"), "reject bad");
}

// `tjs_obj2addr` fills the storage and returns 0, or returns -1 and leaves an exception pending in
// the context.
TEST_F(sys_module, addresses_convert_both_ways) {
    struct sockaddr_storage ss;
    qjs::hvalue v6 = eval("({ip: '::1', port: 80})");
    ASSERT_EQ(tjs_obj2addr(ctx, v6.get(), &ss), 0);
    EXPECT_EQ(ss.ss_family, AF_INET6);
    // The port is stored in network byte order, so it has to be turned back before the comparison
    // with 80.
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port), 80);
    // A name is not looked up here; text that is no numeric address is refused.
    qjs::hvalue host = eval("({ip: 'host', port: 1})");
    EXPECT_EQ(tjs_obj2addr(ctx, host.get(), &ss), -1);
    // Takes the pending exception out of the context, so the calls that follow start without one.
    qjs::hvalue e(JS_GetException(ctx));
    qjs::hvalue code(JS_GetPropertyStr(ctx, e.get(), "errno"));
    EXPECT_EQ(text(code.get()), std::to_string(UV_EAFNOSUPPORT));

    qjs::hvalue v4 = eval("({ip: '127.0.0.1', port: 8080})");
    ASSERT_EQ(tjs_obj2addr(ctx, v4.get(), &ss), 0);
    qjs::hvalue back(tjs_addr2obj(ctx, reinterpret_cast<sockaddr*>(&ss)));
    qjs::hvalue json(JS_JSONStringify(ctx, back.get(), JS_UNDEFINED, JS_UNDEFINED));
    // The JSON text also fixes the order in which the properties are created: family, ip, port.
    EXPECT_EQ(text(json.get()), R"({"family":2,"ip":"127.0.0.1","port":8080})");
    // A family other than the two internet ones gives undefined instead of an exception.
    ss.ss_family = AF_UNIX;
    EXPECT_TRUE(JS_IsUndefined(tjs_addr2obj(ctx, reinterpret_cast<sockaddr*>(&ss))));
}

TEST_F(sys_module, stat_of_files_links_and_missing_paths) {
    write_file(at("f"), "12345");
    ASSERT_EQ(symlink(at("f").c_str(), at("l").c_str()), 0);
    // A missing path is an ordinary answer for the synchronous call, null, but an error for the
    // asynchronous one, which rejects with -2 (ENOENT).
    EXPECT_EQ(run("return fs.statSync('/nonexistent/x')"), "null");
    EXPECT_EQ(run("return (await fs.stat('/nonexistent/x')) === 1"), "reject -2");
    EXPECT_EQ(run("try { await fs.stat('/nonexistent/x') } catch (e) { return e.errno === sys.Error.UV_ENOENT }"),
              "true");
    // The kind is given by which flag is present: for a file `isDirectory` is not there at all,
    // not false. The size is a bigint while the time is a number.
    EXPECT_EQ(run("const s = await fs.stat(dir + '/f'); return [s.isFile, 'isDirectory' in s, typeof s.st_size,"
                  " s.st_size, (s.st_mode & fs.S_IFMT) === fs.S_IFREG, typeof s.st_mtime].join()"),
              "true,false,bigint,5,true,number");
    // `lstatSync` describes the link itself, `statSync` the file it leads to.
    EXPECT_EQ(run("return [fs.lstatSync(dir + '/l').isSymbolicLink, fs.statSync(dir + '/l').isFile,"
                  " fs.statSync(dir).isDirectory].join()"),
              "true,true,true");
    EXPECT_EQ(run("try { fs.statSync(5) } catch (e) { return e.constructor.name + ' ' + e.message }"),
              "TypeError path expected");
}

TEST_F(sys_module, open_flags) {
    write_file(at("old"), "old text");
    // The access mode and the append flag as the system holds them.
    run("globalThis.mode = f => { const t = txt(fs.readFileSync('/proc/self/fdinfo/' +"
        " f.fileno())); const flags = parseInt(/flags:\\s*(\\d+)/.exec(t)[1], 8); return (flags & 3) + '/' +"
        " ((flags & 0o2000) ? 'a' : '-'); }");
    // Linux's fdinfo shows the flags in octal. The lowest two bits are the access mode (0 read, 1
    // write, 2 both) and 0o2000 is the append flag, so 'a+' gives "2/a". The first row empties the
    // file "old" but leaves it in place, which the 'wx' row needs for its -17 (EEXIST). The mode
    // 0600 has no group or other bits, so a usual umask does not change it.
    static const script_case cases[] = {
        {"const f = await fs.open(dir + '/old', 'w'); const m = mode(f); f.closeSync();"
         " return m + ' ' + fs.statSync(dir + '/old').st_size", "1/- 0"},
        {"const f = await fs.open(dir + '/new', 'a+'); const m = mode(f); f.closeSync(); return m", "2/a"},
        {"const f = await fs.open(dir + '/old'); const m = mode(f); f.closeSync(); return m", "0/-"},
        {"const f = await fs.open(dir + '/old', 'x'); const m = mode(f); f.closeSync(); return m", "0/-"},
        {"return await fs.open(dir + '/old', 'wx')", "reject -17"},
        {"return await fs.open(dir + '/missing')", "reject -2"},
        {"const f = fs.openSync(dir + '/other', 'w', 0o600); f.closeSync();"
         " return (fs.statSync(dir + '/other').st_mode & 0o777).toString(8)", "600"},
    };
    // Each body is its own async function, so the rows can reuse `f` and `m`; `mode` is shared
    // because it is a global.
    for (const script_case& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
}

TEST_F(sys_module, paths_as_urls) {
    write_file(at("a b"), "x");
    // The URL is decoded before the file is opened, and `path` reports the decoded system path,
    // not the URL text.
    EXPECT_EQ(run("const f = await fs.open('file://' + dir + '/a%20b'); const p = f.path; f.closeSync();"
                  " return p === dir + '/a b'"),
              "true");
    // The executable's own folder holds the test executable.
    EXPECT_EQ(run("const f = fs.openSync('home://engine_tests'); const p = f.path; f.closeSync();"
                  " return p.startsWith('/') && p.endsWith('/engine_tests')"),
              "true");
}

// Cut to 2047 bytes, these paths would name the folder "sub" itself.
TEST_F(sys_module, paths_too_long_are_refused_not_cut) {
    ASSERT_EQ(mkdir(at("sub").c_str(), 0700), 0);
    // Slashes in a row count as one separator, so a path cut anywhere inside the run of 2100 still
    // resolves to the folder; the final x is reached only by the whole path.
    run("globalThis.long = dir + '/sub' + '/'.repeat(2100) + 'x'");
    EXPECT_EQ(run("try { fs.sync.rmdir(long) } catch (e) { return e.errno === sys.Error.UV_ENAMETOOLONG }"), "true");
    EXPECT_EQ(run("return await fs.rmdir(long)"), "reject -36");
    EXPECT_EQ(run("return await fs.stat(long)"), "reject -36");
    EXPECT_EQ(run("return await fs.open('file://' + long, 'w')"), "reject -36");
    EXPECT_EQ(run("try { fs.statSync(long) } catch (e) { return e.errno }"), "-36");
    // The folder is empty, so an `rmdir` on a cut path would have succeeded and removed it. That
    // it still exists shows no call acted on a shortened path.
    EXPECT_TRUE(std::filesystem::is_directory(at("sub")));
    // 2047 bytes still fit.
    EXPECT_EQ(run("return fs.statSync(dir + '/sub' + '/'.repeat(2047 - dir.length - 4)).isDirectory"), "true");
}

TEST_F(sys_module, file_read_write_close) {
    write_file(at("ten"), "0123456789");
    // `f` is a global because the next steps go on with the same open file and its position. The
    // first read takes the ten bytes; the second, at the end of the file, gives an empty buffer
    // and no error.
    EXPECT_EQ(run("globalThis.f = await fs.open(dir + '/ten', 'r+'); const a = await f.read();"
                  " const b = await f.read(); return [a instanceof ArrayBuffer, a.byteLength, b.byteLength].join()"),
              "true,10,0");
    // The letter is two bytes in UTF-8. They go to the current position, 10, and make the file 12
    // bytes long.
    EXPECT_EQ(run("return await f.write('é')"), "2");
    // The view starts at its second element, so just B and C are written, over the 0 and 1 at
    // offset 0. Reading four bytes from there gives BC23, and the size stays 12.
    EXPECT_EQ(run("return [await f.write(new Uint8Array([65, 66, 67]).subarray(1), 0),"
                  " txt(f.readSync(4, 0)), (await f.stat()).st_size].join()"),
              "2,BC23,12");
    // A closed File answers -1 and undefined, which `join` prints as nothing. Reading from it then
    // fails with -9 (EBADF), as a rejection or as a throw depending on the call.
    EXPECT_EQ(run("f.closeSync(); return [f.fileno(), f.path].join()"), "-1,");
    EXPECT_EQ(run("return await f.read()"), "reject -9");
    EXPECT_EQ(run("try { f.readSync() } catch (e) { return e.errno }"), "-9");
    EXPECT_EQ(run("const g = await fs.open(dir + '/ten'); await g.close(); return [g.fileno(), g.path].join()"),
              "-1,");
    // There is no await in this body, so the catch is reached only if the bad argument makes the
    // call throw at once instead of returning a rejected promise. The next two checks work the
    // same way.
    EXPECT_EQ(run("try { f.write({}) } catch (e) { return e instanceof TypeError }"), "true");
    EXPECT_EQ(run("try { f.read(-1) } catch (e) { return e instanceof RangeError }"), "true");
    EXPECT_EQ(run("try { f.read.call({}) } catch (e) { return Object.prototype.toString.call(f) + ' ' +"
                  " (e instanceof TypeError) }"),
              "[object File] true");
}

TEST_F(sys_module, directories_list_their_entries) {
    write_file(at("one"), "1");
    write_file(at("two"), "2");
    // The system gives entries in no fixed order, so the names are sorted. After the last entry
    // `next()` returns plain undefined, not a promise; a promise would show up in the text.
    EXPECT_EQ(run("const d = await fs.readdir(dir); const seen = [];"
                  " for await (const e of d) seen.push(e.name + ':' + (e.type === fs.UV_DIRENT_FILE));"
                  " const after = d.next(); return seen.sort().join() + ' ' + after + ' ' + String(d)"),
              "one:true,two:true undefined [object Dir]");
    EXPECT_EQ(run("return fs.readdirSync(dir).map(e => e.name + ':' + e.type).sort().join()"),
              "one:1,two:1");
    // After the close, `path`, `next()` and a second `close()` each come to undefined, which
    // leaves the two commas.
    EXPECT_EQ(run("const d = await fs.readdir(dir); await d.close(); return [d.path, d.next(), await d.close()].join()"),
              ",,");
    EXPECT_EQ(run("return await fs.readdir(dir + '/none')"), "reject -2");
    // One read at a time: a second one, or a close, meanwhile is refused.
    EXPECT_EQ(run("const d = await fs.readdir(dir); const first = d.next(); const codes = [];"
                  " for (const f of [() => d.next(), () => d.close()]) try { f() } catch (e) { codes.push(e.errno) }"
                  " await first; await d.close(); return codes.join()"),
              "-16,-16");
}

TEST_F(sys_module, whole_files_and_folder_operations) {
    write_file(at("empty"), "");
    write_file(at("text"), "hello");
    // An empty file must give a buffer of length 0; null or undefined would print as "false".
    EXPECT_EQ(run("const b = await fs.readFile(dir + '/empty'), s = fs.readFileSync(dir + '/empty');"
                  " return [b instanceof ArrayBuffer && b.byteLength, s instanceof ArrayBuffer && s.byteLength].join()"),
              "0,0");
    EXPECT_EQ(run("return await fs.readFile(dir + '/missing')"), "reject -2");
    // Each read has its own buffer: clearing the first byte of `a` leaves `b` and later reads
    // intact.
    EXPECT_EQ(run("const a = fs.readFileSync(dir + '/text'), b = fs.readFileSync(dir + '/text');"
                  " new Uint8Array(a)[0] = 0; return txt(b) + ' ' + txt(await fs.readfile(dir + '/text'))"),
              "hello hello");
    // The umask can be read only by setting it, so it is set to 0 and put back at once.
    mode_t mask = umask(0);
    umask(mask);
    // A mode that is no number falls back to 0777, less the umask: with 022 that is 0755, compared
    // here as decimal 493.
    EXPECT_EQ(run("await fs.mkdir(dir + '/d', 'str'); return fs.statSync(dir + '/d').st_mode & 0o777"),
              std::to_string(0777 & ~mask));
    // The synchronous form returns true, the asynchronous one resolves to undefined, hence the
    // empty middle field. The file is called "back" from here on, and later steps rely on it.
    EXPECT_EQ(run("return [fs.sync.rename(dir + '/text', dir + '/moved'), await fs.rename(dir + '/moved', dir +"
                  " '/back'), fs.statSync(dir + '/back').isFile].join()"),
              "true,,true");
    // The template adds eight characters to the folder's path: the slash, the x and the six X that
    // are replaced.
    EXPECT_EQ(run("const f = await fs.mkstemp(dir + '/xXXXXXX'); const p = f.path; f.closeSync();"
                  " return p.length === dir.length + 8 && !p.endsWith('XXXXXX') && fs.statSync(p).isFile"),
              "true");
    EXPECT_EQ(run("const p = await fs.mkdtemp(dir + '/tXXXXXX'); return fs.rmdirSync(p) && fs.statSync(p)"), "null");
    EXPECT_EQ(run("await fs.copyfile(dir + '/back', dir + '/copy'); await fs.chmod(dir + '/copy', 0o640);"
                  " return [(fs.statSync(dir + '/copy').st_mode & 0o777).toString(8), fs.unlinkSync(dir + '/copy'),"
                  " fs.statSync(dir + '/copy')].join()"),
              "640,true,");
    // The destination leads through the folder "d" made above back to the source itself. It
    // exists, so the exclusive flag turns the copy into -17 (EEXIST).
    EXPECT_EQ(run("return await fs.copyfile(dir + '/back', dir + '/d/../back', fs.UV_FS_COPYFILE_EXCL)"),
              "reject -17");
    EXPECT_EQ(run("return (await fs.realpath(dir + '/d/../back')).endsWith('/back')"), "true");
    EXPECT_EQ(run("return fs.sync.splitpath === fs.splitpath && fs.sync.match === fs.match"), "true");
}

TEST_F(sys_module, splitpath_and_match) {
    // A name without a slash gets "." as its folder. In a pattern, # matches the digit 7.
    static const script_case cases[] = {
        {"return fs.splitpath('/a/b/c.txt').join('|')", "/a/b|c.txt"},
        {"return fs.splitpath('c.txt').join('|')", ".|c.txt"},
        {"return fs.match('report7.txt', 'report#.*')", "true"},
        {"return fs.match('report7.txt', '*.doc')", "false"},
        {"try { fs.match('x') } catch (e) { return e instanceof TypeError }", "true"},
    };
    for (const script_case& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
}

TEST_F(sys_module, watch_reports_changes_in_subfolders) {
    ASSERT_EQ(mkdir(at("sub").c_str(), 0700), 0);
    run("globalThis.events = []; globalThis.w = fs.watch(dir, (name, ev, status) => {"
        " events.push(name); throw new Error('callback fails'); })");
    EXPECT_EQ(run("return w.path === dir && String(w)"), "[object WatchFS]");
    // Change events arrive at no fixed moment, so this asks up to 100 times and turns the loop for
    // about 10 ms in between. A name that does not come fails the check after roughly a second.
    auto seen = [&](const char* name) {
        std::string probe = std::string("return events.includes('") + name + "')";
        for (int i = 0; i < 100; ++i) {
            if (run(probe) == "true") return true;
            pump_loop(ctx, 10);
        }
        return false;
    };
    // Names are reported relative to the watched folder, so a change one level down includes the
    // subfolder.
    write_file(at("sub/made"), "x");
    EXPECT_TRUE(seen("sub/made"));
    // The callback threw; later events still come, also from a new folder.
    ASSERT_EQ(mkdir(at("new").c_str(), 0700), 0);
    EXPECT_TRUE(seen("new"));
    // Gives the loop time to bring the new folder under watch before a file is made in it.
    pump_loop(ctx, 20);
    write_file(at("new/inner"), "x");
    EXPECT_TRUE(seen("new/inner"));
    EXPECT_EQ(run("w.close(); try { w.close() } catch (e) { return (e instanceof TypeError) + ' ' + w.path }"),
              "true undefined");
}

TEST_F(sys_module, watch_refuses_bad_arguments_and_missing_paths) {
    // Lets closes left over from earlier work finish, so that the count taken next is steady.
    pump_loop(ctx, 5);
    int before = handles_on_loop();
    EXPECT_EQ(run("try { fs.watch(dir + '/missing', () => {}) } catch (e) { return e.errno === sys.Error.UV_ENOENT }"),
              "true");
    pump_loop(ctx, 5);
    // A watch that fails to start must not leave an open handle behind.
    EXPECT_EQ(handles_on_loop(), before);
    EXPECT_EQ(run("try { fs.watch(dir, 5) } catch (e) { return e.constructor.name + ' ' + e.message }"),
              "TypeError no callback function provided");
    EXPECT_EQ(run("try { fs.watch(dir) } catch (e) { return e instanceof TypeError }"), "true");
}

TEST_F(sys_module, objects_collected_while_open_let_go_of_their_resources) {
    write_file(at("f"), "x");
    ASSERT_EQ(mkdir(at("sub").c_str(), 0700), 0);
    pump_loop(ctx, 5);
    int before = handles_on_loop();
    // Just the descriptor's number is kept; the File has no reference left once the body has
    // returned, so it is the collector's to close.
    int fd = std::stoi(run("return fs.openSync(dir + '/f').fileno()"));
    run("globalThis.kept = fs.watch(dir, () => {}); return 0");
    // The watch holds one handle for the folder and one for its subfolder.
    EXPECT_EQ(handles_on_loop(), before + 2);
    run("kept = null");
    // A close under way keeps its File until it is done; then both go once.
    run("const g = fs.openSync(dir + '/f'); g.close(); const w = fs.watch(dir, () => {}); w.close(); return 0");
    // The first collection starts the closes, the loop turns complete them, and the second one
    // takes objects that had to live until their close was done.
    JS_RunGC(qjs::hruntime::current().runtime);
    pump_loop(ctx, 20);
    JS_RunGC(qjs::hruntime::current().runtime);
    // The number is free, or another open (of an earlier test's work still
    // on the loop) took it again: either way it no longer names the file.
    struct stat file{}, now{};
    ASSERT_EQ(stat(at("f").c_str(), &file), 0);
    // A result of -1 means the number is free. Otherwise device and inode tell whether it still
    // names the same file.
    if (fcntl(fd, F_GETFD) != -1) {
        ASSERT_EQ(fstat(fd, &now), 0);
        EXPECT_FALSE(now.st_dev == file.st_dev && now.st_ino == file.st_ino) << "descriptor " << fd << " still open";
    }
    EXPECT_EQ(handles_on_loop(), before);
}

// This test has no fixture to restore the features, so it does so itself, after the inner block
// has let go of the context and the folder.
TEST(sys_document, the_module_works_in_a_document_context) {
    int saved = runtime_features;
    runtime_features = 15;
    {
        temp_folder tmp;
        qjs::hcontext holder;
        tool::handle<script_view> view(new script_view());
        qjs::context* cx = new qjs::context(view.get(), nullptr);
        holder = cx->ctx;
        ASSERT_EQ(import_sys(cx->ctx, tmp.path), "ok");
        EXPECT_EQ(run_async(cx->ctx, "return (await fs.stat(dir)).isDirectory"), "true");
        holder = nullptr;
        view = nullptr;
        JS_RunGC(qjs::hruntime::current().runtime);
    }
    runtime_features = saved;
}

// The sample lists its folder, appends a line and sees the change.
TEST_F(sys_module, the_notes_sample_appends_and_sees_its_change) {
    // The compiled-in source path may be relative, so the sample is looked for from the working
    // folder and from its parent.
    std::string src = __FILE__;
    std::string path = src.substr(0, src.rfind("/tests/")) + "/samples/sys/notes.js";
    std::string script;
    for (const std::string& p : {path, "../" + path}) {
        std::ifstream in(p);
        if (!in) continue;
        std::stringstream text;
        text << in.rdbuf();
        script = text.str();
        break;
    }
    ASSERT_FALSE(script.empty());
    write_file(at("old.txt"), "x");
    // Removed again right after the evaluation starts, so the sample can see it only in the part
    // that runs before `JS_Eval` returns.
    setenv("NOTES_DIR", tmp.path.c_str(), 1);
    // The sample runs the application loop until it quits: here the test
    // turns the loop, and the quit settles a promise with the exit code.
    const char* app = "new Promise(quit => globalThis.application = {run() {}, quit})";
    // The promise's resolve function becomes `application.quit`, so the code passed to it is the
    // promise's value, while `run` does nothing.
    JSValue quit = JS_Eval(ctx, app, strlen(app), "app.js", JS_EVAL_TYPE_GLOBAL);
    JSValue done = JS_Eval(ctx, script.c_str(), script.size(), "notes.js", JS_EVAL_TYPE_MODULE);
    unsetenv("NOTES_DIR");
    ASSERT_FALSE(JS_IsException(done));
    EXPECT_EQ(settle(ctx, done), "undefined");
    EXPECT_EQ(settle(ctx, quit), "0");
    std::ifstream notes(at("notes.txt"));
    std::string line;
    std::getline(notes, line);
    // Searching backwards from position 0 can match only at the start, so this checks the line's
    // beginning.
    EXPECT_EQ(line.rfind("note taken at ", 0), 0u) << line;
}

// Figures: printed, not held to limits. SYS_FIGURES_MB sets the file's size
// (8 MB by default, so that the suite stays quick).
TEST_F(sys_module, costs) {
    using clock = std::chrono::steady_clock;
    long mb = getenv("SYS_FIGURES_MB") ? std::atol(getenv("SYS_FIGURES_MB")) : 8;
    {
        std::ofstream out(at("big"), std::ios::binary);
        std::string chunk(1 << 20, 'x');
        for (long i = 0; i < mb; ++i) out << chunk;
    }
    // Times the whole run of a body, its evaluation and the loop's turns included. A body returns
    // 'ok' or the byte count it got, so a short read shows up as a failure.
    auto seconds = [&](const std::string& body) {
        auto t0 = clock::now();
        EXPECT_EQ(run(body), "ok") << body;
        return std::chrono::duration<double>(clock::now() - t0).count();
    };
    std::string read_whole = "const b = await fs.readFile(dir + '/big'); return b.byteLength === " +
                             std::to_string(mb << 20) + " ? 'ok' : b.byteLength";
    seconds(read_whole); // the first read of the new file pays for its pages
    double whole = seconds(read_whole);
    // The loop ends at the empty buffer that marks the end of the file: 8 MB takes 128 full reads
    // and one empty one.
    double loop = seconds("const f = await fs.open(dir + '/big'); let n = 0;"
                          " for (;;) { const b = await f.read(65536); if (!b.byteLength) break; n += b.byteLength; }"
                          " await f.close(); return n === " + std::to_string(mb << 20) + " ? 'ok' : n");
    // The calls share one run, so its fixed cost is spread over 20000: 0.05 s in total would print
    // as 2.50 us each.
    double stat = seconds("for (let i = 0; i < 20000; ++i) fs.statSync(dir + '/big'); return 'ok'");
    std::printf("%ld MB file: readFile %.0f MB/s, 64 KiB read loop %.0f MB/s; statSync %.2f us\n", mb, mb / whole,
                mb / loop, stat * 1e6 / 20000);
}

} // namespace
} // namespace xdomjs_test
