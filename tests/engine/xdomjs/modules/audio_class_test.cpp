// Audio over miniaudio's null backend (a timer, no sound card): loading
// from "file:" URLs and requests, playing to the end, pausing, stopping,
// and the failures of decoding and of opening a device. Sounds are short
// WAV files the tests write.
#include <sys/resource.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>
#include "engine/xdomjs/document_fixture.h"
#include "platform/audio/audio.h"
#include "tool/allocated_bytes.h"

namespace xdomjs_test {
namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// 16-bit mono PCM of a square wave, `ms` long at 8000 frames a second.
std::string wav_bytes(int ms) {
    const uint32_t rate = 8000, frames = rate * uint32_t(ms) / 1000, data = frames * 2;
    std::string w;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w.push_back(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        w.push_back(char(v & 0xFF));
        w.push_back(char(v >> 8));
    };
    w += "RIFF";
    u32(36 + data);
    w += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    w += "data";
    u32(data);
    for (uint32_t i = 0; i < frames; ++i)
        u16(uint16_t((i / 20) % 2 ? 8000 : -8000));
    return w;
}

class audio_class : public document_test {
protected:
    void SetUp() override {
        document_test::SetUp();
        tool::audio::set_output(tool::audio::output::null_only);
        dir = fs::temp_directory_path() / ("ostrel_audio_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        write("short.wav", wav_bytes(150));
        write("long.wav", wav_bytes(2000));
        w->files["http://127.0.0.1/short.wav"] = wav_bytes(150);
        w->files["http://127.0.0.1/noise.wav"] = "these bytes are no sound";
        load("<body></body>");
    }
    void TearDown() override {
        document_test::TearDown();
        tool::audio::set_output(tool::audio::output::system);
        fs::remove_all(dir);
    }
    void write(const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string file_url(const char* name) { return "file://" + (dir / name).string(); }
    // Runs posted calls and script jobs until the script condition holds,
    // at most 5 s.
    bool wait_for(const char* condition) {
        auto until = clock_type::now() + std::chrono::seconds(5);
        while (clock_type::now() < until) {
            while (w->run_idle()) {
            }
            run_jobs();
            if (eval_text(condition) == "true") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Loads the URL into the global `name`.
    void load_audio(const std::string& url, const char* name = "a") {
        std::string src = "Audio.load('" + url + "').then(x => globalThis." + name +
                          " = x, e => globalThis." + name + " = e)";
        eval(src.c_str());
        ASSERT_TRUE(wait_for((std::string("globalThis.") + name + " !== undefined").c_str()))
            << url;
    }

    fs::path dir;
};

TEST_F(audio_class, is_made_by_load_only) {
    EXPECT_EQ(eval_text("String(new Audio())"), "undefined");
    qjs::hvalue v = eval("Audio()");
    EXPECT_TRUE(JS_IsException(v.raw()));
    EXPECT_EQ(pending_error(), "TypeError: must be called with new");
    for (const char* member : {"play", "stop", "pause", "resume"}) {
        std::string src = std::string("Audio.prototype.") + member + ".call({})";
        qjs::hvalue r = eval(src.c_str());
        EXPECT_TRUE(JS_IsException(r.raw())) << member;
        EXPECT_EQ(pending_error(), "TypeError: Audio was deleted") << member;
    }
}

// A number that does not convert fails with the same error whichever class
// reads it, Audio's members among them.
TEST_F(audio_class, a_bad_number_fails_alike_in_every_class) {
    load_audio(file_url("short.wav"));
    const char* reads[] = {
        "a.play(V)", "a.progress = V", "a.volume = V", "Graphics.Point(V, 1)", "Length.px(V)",
        "Color(V, 1, 1)", "document.body.state.mapLocalToWindow(V, 1)", "Graphics.Size(1, V)",
    };
    for (const char* bad : {"Symbol()", "({valueOf() { throw new Error('mine'); }})"}) {
        for (std::string read : reads) {
            read.replace(read.find('V'), 1, bad);
            qjs::hvalue r = eval(read.c_str());
            EXPECT_TRUE(JS_IsException(r.raw())) << read;
            EXPECT_EQ(pending_error(), "TypeError: number expected") << read;
        }
    }
}

TEST_F(audio_class, loads_from_files_and_requests) {
    // A missing file rejects with 404 once the posted call has run.
    eval("Audio.load('file:///no/such/file.wav').then(null, e => globalThis.missing = e)");
    run_jobs();
    EXPECT_EQ(eval_text("typeof missing"), "undefined");
    EXPECT_TRUE(wait_for("missing === 404"));

    load_audio(file_url("short.wav"), "fromFile");
    EXPECT_EQ(eval_text("String(fromFile) + (fromFile instanceof Audio)"), "[object Audio]true");
    load_audio("http://127.0.0.1/short.wav", "fromRequest");
    EXPECT_EQ(eval_text("String(fromRequest)"), "[object Audio]");
    load_audio("http://127.0.0.1/gone.wav", "gone");
    EXPECT_EQ(eval_text("gone"), "404");
}

TEST_F(audio_class, plays_to_the_end_and_again) {
    load_audio(file_url("short.wav"));
    EXPECT_EQ(eval_text("String(a.progress) + ' ' + a.volume"), "undefined 0");
    eval("a.volume = 0.5; globalThis.played = a.play();"
         "globalThis.start = a.progress; globalThis.startVolume = a.volume;"
         "played.then(x => globalThis.ended = x)");
    EXPECT_EQ(eval_text("start < 0.5 && startVolume === 0.5"), "true")
        << eval_text("start + ' ' + startVolume");
    ASSERT_TRUE(wait_for("ended !== undefined"));
    EXPECT_EQ(eval_text("ended === a"), "true");
    EXPECT_EQ(eval_text("a.progress > 0.95 && a.progress < 1.5"), "true")
        << eval_text("a.progress");

    // After the end a play starts from the beginning again.
    eval("globalThis.ended = undefined; a.play().then(x => globalThis.ended = x); globalThis.again "
         "= a.progress");
    EXPECT_EQ(eval_text("again < 0.5"), "true");
    ASSERT_TRUE(wait_for("ended === a"));
    EXPECT_EQ(eval_text("a.stop()"), "true"); // nothing playing: no effect
}

TEST_F(audio_class, pause_holds_the_frame_and_stop_settles) {
    load_audio(file_url("long.wav"));
    eval("a.play().then(x => globalThis.stopped = x)");
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    eval("a.pause(); globalThis.held = a.progress");
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(eval_text("a.progress === held && held > 0"), "true")
        << eval_text("held + ' ' + a.progress");
    eval("a.resume()");
    EXPECT_TRUE(wait_for("a.progress > held"));
    EXPECT_EQ(eval_text("a.stop() && a.stop()"), "true");
    run_jobs();
    EXPECT_EQ(eval_text("stopped === a"), "true");
    EXPECT_EQ(eval_text("a.volume"), "0");

    // A play while playing stops the first, whose promise settles.
    eval("globalThis.first = undefined; a.play().then(x => globalThis.first = x); a.play()");
    run_jobs();
    EXPECT_EQ(eval_text("first === a"), "true");
    eval("a.stop()");
}

TEST_F(audio_class, failures_reject_play) {
    load_audio("http://127.0.0.1/noise.wav", "noise");
    eval("noise.play().then(null, e => globalThis.undecoded = e)");
    run_jobs();
    EXPECT_EQ(eval_text("undecoded"), "-1");

    load_audio(file_url("short.wav"));
    tool::audio::set_output(tool::audio::output::none);
    eval("a.play().then(null, e => globalThis.nodevice = e)");
    run_jobs();
    EXPECT_EQ(eval_text("nodevice"), "-2");
}

TEST_F(audio_class, a_sound_playing_when_the_document_goes_stops) {
    load_audio(file_url("long.wav"));
    eval("a.play()");
    w->doc()->script_context = nullptr; // the context goes; the device stops with it
    JS_RunGC(qjs::hruntime::current().runtime);
    while (w->run_idle()) {
    }
}

// The device's side alone: how soon the first period comes and what the
// data thread costs while it plays.
class timed_audio : public tool::audio {
public:
    bool on_heartbit() override {
        if (!first_call.load()) first_call.store(clock_type::now().time_since_epoch().count());
        return true;
    }
    void on_stop() override { done.store(true); }
    std::atomic<long long> first_call{0};
    std::atomic<bool> done{false};
};

// A sound on the system's output of a machine without a device plays
// silently and says so once, without the sound library's probing reports.
TEST(audio_device, no_output_device_is_said_once) {
    tool::audio::set_output(tool::audio::output::system);
    std::string bytes = wav_bytes(100);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        tool::handle<timed_audio> a(new timed_audio());
        EXPECT_EQ(a->play(tool::array<unsigned char>(tool::bytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))), 0);
        a->stop();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("ALSA"), std::string::npos) << said;
    EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// An application that plays a sound now and then keeps its memory: the
// system's sound libraries are probed once for the process, where a probe
// per sound kept some 40 KB each time in the PulseAudio client (installed
// with no server running).
TEST(audio_device, many_sounds_keep_no_memory) {
    tool::audio::set_output(tool::audio::output::system);
    std::string bytes = wav_bytes(20);
    testing::internal::CaptureStderr();
    auto play_some = [&](int n) {
        for (int i = 0; i < n; ++i) {
            tool::handle<timed_audio> a(new timed_audio());
            EXPECT_EQ(a->play(tool::array<unsigned char>(tool::bytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))), 0);
            a->stop();
        }
    };
    play_some(2);
    size_t before = test_memory::allocated_bytes();
    play_some(20);
    size_t after = test_memory::allocated_bytes();
    testing::internal::GetCapturedStderr();
    EXPECT_LT(after, before + 64 * 1024) << (after - before) / 20 << " bytes kept per sound";
}

TEST(audio_device, first_period_and_cost) {
    tool::audio::set_output(tool::audio::output::null_only);
    std::string bytes = wav_bytes(500);
    tool::handle<timed_audio> a(new timed_audio());
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    auto t0 = clock_type::now();
    ASSERT_EQ(a->play(tool::array<unsigned char>(
                  tool::bytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))),
              0);
    while (!a->done.load() && clock_type::now() - t0 < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto t1 = clock_type::now();
    getrusage(RUSAGE_SELF, &after);
    EXPECT_TRUE(a->done.load());
    a->stop();
    tool::audio::set_output(tool::audio::output::system);
    auto cpu_us = [](const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000.0 + r.ru_utime.tv_usec +
               r.ru_stime.tv_usec;
    };
    double wall_us = std::chrono::duration<double, std::micro>(t1 - t0).count();
    double first_ms = double(a->first_call.load() - t0.time_since_epoch().count()) / 1e6;
    std::printf("play to first data callback: %.2f ms; process CPU while playing: %.1f %%\n",
                first_ms, 100.0 * (cpu_us(after) - cpu_us(before)) / wall_us);
    EXPECT_LT(first_ms, 500); // an upper bound only
}

} // namespace
} // namespace xdomjs_test
