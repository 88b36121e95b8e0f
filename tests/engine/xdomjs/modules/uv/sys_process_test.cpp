// "@sys" child processes and system information: spawn, wait, kill, the
// child's standard streams as pipes, its environment and folder; clocks,
// the environment, folders and random bytes. Children are sh, echo, env,
// true and a sleep that is killed, each done within a second.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <thread>
#include "sys_fixture.h"
// After the engine headers: libuv's terminal headers define VMIN and friends.
#include "engine/xdomjs/modules/uv/sys.h"

namespace xdomjs_test {
namespace sys_process_test {

// The scripts in this file call these two as globals. read_all joins chunks until read() gives
// undefined, which marks the end of the stream, so it settles only once the writing side is
// closed. status puts both spellings of the exit code and the signal in one string: a child that
// exits with 3 gives 3/0/3/0, and one ended by signal 15 gives 0/15/0/15.
const char* const process_helpers = R"(
globalThis.read_all = async s => {
    let text = '';
    for (;;) {
        const b = await s.read();
        if (b === undefined) return text;
        text += txt(b);
    }
};
globalThis.status = s => [s.exit_status, s.term_signal, s.exitCode, s.terminationSignal].join('/');
)";

// Handles already closing are left out, because libuv keeps them on its list until a later turn
// runs their close callback. Counting them would make the result depend on when the loop last ran.
// The lambda captures nothing, as a C callback must, so the count travels through arg.
int handles_on_loop() {
    int n = 0;
    uv_walk(tjs_get_loop(), [](uv_handle_t* h, void* arg) { *static_cast<int*>(arg) += !uv_is_closing(h); }, &n);
    return n;
}

class sys_process : public sys_module {
protected:
    void SetUp() override {
        sys_module::SetUp();
        // The base SetUp has to come first, since this needs its ctx. JS_Eval returns an owned
        // value, released here because only the globals it defines matter.
        JS_FreeValue(ctx, JS_Eval(ctx, process_helpers, strlen(process_helpers), "<helpers>", JS_EVAL_TYPE_GLOBAL));
    }
};

TEST_F(sys_process, wait_reports_the_exit_before_and_after_it) {
    // The second wait starts after the child has ended and must give the same status again. The
    // result object has a null prototype, which join() writes as an empty field, hence the two
    // commas before number.
    EXPECT_EQ(run("const p = sys.spawn(['sh', '-c', 'exit 3']); const first = await p.wait();"
                  " const again = await p.wait();"
                  " return [status(first), status(again), Object.getPrototypeOf(first), typeof p.pid].join()"),
              "3/0/3/0,3/0/3/0,,number");
    // Two waits before the end both settle; kill without a signal terminates.
    EXPECT_EQ(run("const p = sys.spawn(['sleep', '10']); const a = p.wait(), b = p.wait(); p.kill();"
                  " const [x, y] = await Promise.all([a, b]); return [status(x), status(y)].join()"),
              "0/15/0/15,0/15/0/15");
    // Once wait() has settled, the child is reaped and its pid no longer names it, so a later kill
    // must throw UV_ESRCH. The program is given here as a plain string instead of an array.
    EXPECT_EQ(run("const p = sys.spawn('true'); await p.wait();"
                  " try { p.kill(9); return 'killed' } catch (e) { return e.errno === sys.Error.UV_ESRCH }"),
              "true");
}

TEST_F(sys_process, standard_streams_as_pipes) {
    // The second read meets the end and gives undefined. JSON.stringify writes that as null inside
    // an array, just as it does for the stdin and stderr that were not piped.
    EXPECT_EQ(run("const p = sys.spawn(['echo', 'hi'], {stdout: 'pipe'});"
                  " const first = txt(await p.stdout.read()); const end = await p.stdout.read(); await p.wait();"
                  " return JSON.stringify([first, end, p.stdin, p.stderr, p.stdout instanceof sys.Pipe])"),
              R"(["hi\n",null,null,null,true])");
    EXPECT_EQ(run("const p = sys.spawn(['sh', '-c', 'exit 0']); const s = await p.wait();"
                  " return [p.stdout, p.stdin, status(s)].join()"),
              ",,0/0/0/0");
    // The shell's read takes one line, so the newline sent through stdin is what lets the child go
    // on to answer on stderr.
    EXPECT_EQ(run("const p = sys.spawn(['sh', '-c', 'read x; echo \"got $x\" >&2'], {stdin: 'pipe', stderr: 'pipe'});"
                  " await p.stdin.write('abc\\n'); p.stdin.close();"
                  " const got = await read_all(p.stderr); await p.wait(); return got"),
              "got abc\n");
    EXPECT_EQ(run("const p = sys.spawn(['sh', '-c', 'echo out; echo err >&2'], {stdout: 'ignore', stderr: 'pipe'});"
                  " const got = await read_all(p.stderr); await p.wait(); return got"),
              "err\n");
}

TEST_F(sys_process, environment_and_folder_of_the_child) {
    // The env option replaces the environment instead of adding to it: the output is A=1 and
    // nothing else. The number 1 is turned into text, and the program is still found by name
    // although the given environment has no PATH.
    EXPECT_EQ(run("const p = sys.spawn(['env'], {env: {A: 1}, stdout: 'pipe'});"
                  " const got = await read_all(p.stdout); await p.wait(); return got"),
              "A=1\n");
    // Both sides resolve symbolic links, pwd through -P and the test through canonical, so a
    // temporary folder reached through a link still compares equal.
    EXPECT_EQ(run("const p = sys.spawn(['sh', '-c', 'pwd -P'], {cwd: dir, stdout: 'pipe'});"
                  " const got = await read_all(p.stdout); await p.wait(); return got"),
              std::filesystem::canonical(tmp.path).string() + "\n");
}

TEST_F(sys_process, refused_spawns_leave_nothing_behind) {
    // The loop is pumped before the baseline is taken, so that work left from set-up does not
    // change the count halfway through the test.
    pump_loop(ctx, 5);
    int before = handles_on_loop();
    // The missing program is reported by a throw from spawn itself, not by wait(). Two pipes were
    // asked for, so any left open would raise the count checked next.
    EXPECT_EQ(run("try { sys.spawn(['no-such-program-here'], {stdout: 'pipe', stdin: 'pipe'}); return 'spawned' }"
                  " catch (e) { return e.errno === sys.Error.UV_ENOENT }"),
              "true");
    EXPECT_EQ(handles_on_loop(), before);
    EXPECT_EQ(run("try { sys.spawn(5) } catch (e) { return [e.name, e.message].join() }"),
              "TypeError,only string and array are allowed");
    EXPECT_EQ(run("try { sys.spawn([]) } catch (e) { return [e.name, e.message].join() }"), "TypeError,no program");
    // A value thrown while cwd is converted to a string reaches the caller unchanged: the plain
    // string, not an Error wrapped around it.
    EXPECT_EQ(run("try { sys.spawn(['true'], {cwd: {toString() { throw 'bad cwd' }}}) } catch (e) { return e }"),
              "bad cwd");
    EXPECT_EQ(handles_on_loop(), before);
}

// A Process collected before its child ends leaves no zombie behind.
TEST_F(sys_process, a_collected_process_is_still_waited_for) {
    // Only the pid leaves the script, so nothing in it holds the Process object once it returns.
    int pid = std::stoi(run("return sys.spawn(['sh', '-c', 'sleep 0.1']).pid"));
    JS_RunGC(qjs::hruntime::current().runtime);
    pump_loop(ctx, 5);
    bool gone = false;
    // Signal 0 delivers nothing and only asks whether the pid exists. It succeeds for a zombie
    // too, so a failure means the child was really reaped. The poll sleeps without turning the
    // loop and gives up after 200 rounds of 10 ms, about 2 s.
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = kill(pid, 0) != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);
}

TEST_F(sys_process, system_information) {
    // The comparison with Date.now() shows that gettimeofday counts in milliseconds, and the
    // joined keys pin the order of the uname fields. The value 10 for AF_INET6 is the Linux one.
    EXPECT_EQ(run("const a = sys.hrtime(), b = sys.hrtime(); const t = sys.gettimeofday(), now = Date.now();"
                  " return [typeof a, b >= a, Math.abs(t - now) < 50, sys.uname().sysname,"
                  "   Object.keys(sys.uname()).join('+'), sys.AF_INET, sys.AF_INET6, sys.STDERR_FILENO].join()"),
              "bigint,true,true,Linux,sysname+release+version+machine,2,10,2");
    // A value of 2000 characters must come back whole. After unsetenv the name is an error with
    // UV_ENOENT, not undefined.
    EXPECT_EQ(run("const long = 'v'.repeat(2000); sys.setenv('OSTREL_SYS_TEST', long);"
                  " const got = sys.getenv('OSTREL_SYS_TEST'); sys.unsetenv('OSTREL_SYS_TEST');"
                  " let after; try { sys.getenv('OSTREL_SYS_TEST') } catch (e) { after = e.errno }"
                  " return [got === long, after === sys.Error.UV_ENOENT, typeof sys.environ().PATH].join()"),
              "true,true,string");
    EXPECT_EQ(run("return [sys.cwd(), sys.homedir(), sys.tmpdir(), sys.exepath()].every(p => p.startsWith('/'))"),
              "true");
}

TEST_F(sys_process, random_fills_the_part_asked_for) {
    // An offset of 4 without a length is out of range for 16 bytes, so the length does not shrink
    // to what is left. With a length of 12, bytes 0 to 3 must stay zero while the rest changes.
    // Twelve random bytes could all be zero by chance, so up to eight tries are made before the
    // test fails.
    EXPECT_EQ(run("const b = new ArrayBuffer(16);"
                  " let over; try { sys.random(b, 4) } catch (e) { over = [e.name, e.message].join(' ') }"
                  " let typed; try { sys.random(new Uint8Array(4)) } catch (e) { typed = e.name }"
                  " let any = false; for (let i = 0; i < 8 && !any; ++i) {"
                  "   sys.random(b, 4, 12); any = new Uint8Array(b, 4).some(x => x !== 0); }"
                  " return [over, typed, new Uint8Array(b, 0, 4).join(''), any].join()"),
              "RangeError array buffer overflow,TypeError,0000,true");
}

} // namespace sys_process_test
} // namespace xdomjs_test
