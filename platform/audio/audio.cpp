// Playback over miniaudio: the memory decoder feeds a playback device in
// the data's own format.
#include "platform/audio/audio.h"
#include <dlfcn.h>
#include <cstdio>
#include <mutex>
#include "miniaudio.h"

namespace tool {

namespace {

// ALSA reports every probe of a missing card on stderr: one sound on a
// machine without an output device printed some 45 lines. JACK, where its
// library is installed, prints five lines a sound when no JACK server runs.
// Their reports are dropped; a sound that finds no device says so once
// (below).
void drop_alsa_report(const char*, int, const char*, int, const char*, ...) {}
void drop_jack_report(const char*) {}

void quiet_sound_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The libraries miniaudio opens itself; loaded here first, they stay,
        // with the handlers set here.
        if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL)) {
            using report = void (*)(const char*, int, const char*, int, const char*, ...);
            if (auto set = reinterpret_cast<int (*)(report)>(dlsym(alsa, "snd_lib_error_set_handler")))
                set(&drop_alsa_report);
        }
        if (void* jack = dlopen("libjack.so.0", RTLD_NOW | RTLD_GLOBAL)) {
            using report = void (*)(const char*);
            for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
                if (auto set = reinterpret_cast<void (*)(report)>(dlsym(jack, name))) set(&drop_jack_report);
        }
    });
}

// The system's output fell back to the null backend: sounds play silently.
void say_no_device_once() {
    static std::once_flag once;
    std::call_once(once, [] { std::fputs("sound: no output device, sounds play silently\n", stderr); });
}

std::atomic<audio::output> chosen_output{audio::output::system};

// A context made on first use and closed at exit.
struct kept_context {
    ma_context ctx;
    bool ready = false;
    ~kept_context() {
        if (ready) ma_context_uninit(&ctx);
    }
};

// The context of the null backend alone.
ma_context* null_backend() {
    static kept_context nc;
    static std::once_flag once;
    std::call_once(once, [] {
        ma_backend backends[] = {ma_backend_null};
        nc.ready = ma_context_init(backends, 1, nullptr, &nc.ctx) == MA_SUCCESS;
    });
    return nc.ready ? &nc.ctx : nullptr;
}

// The system's backends, probed once for the process: a device opened
// without a context probes them all again, which delays every sound, and
// where the PulseAudio client is installed with no server to answer, each
// probe leaves some 40 KB behind inside that library.
ma_context* system_backend() {
    static kept_context sc;
    static std::once_flag once;
    std::call_once(once, [] {
        quiet_sound_library();
        sc.ready = ma_context_init(nullptr, 0, nullptr, &sc.ctx) == MA_SUCCESS;
    });
    return sc.ready ? &sc.ctx : nullptr;
}

} // namespace

struct audio::player {
    ma_decoder decoder;
    ma_device device;

    // The device's thread.
    static void on_data(ma_device* d, void* out, const void*, ma_uint32 frames) {
        auto* a = static_cast<audio*>(d->pUserData);
        // The output arrives silenced: leaving it alone plays silence.
        if (!a || a->state.load() != PLAYING || a->ended.load()) return;
        a->frames_played.fetch_add(frames);
        if (!a->on_heartbit()) return;
        ma_uint64 read = 0;
        if (ma_decoder_read_pcm_frames(&a->live->decoder, out, frames, &read) != MA_SUCCESS) {
            a->ended.store(true);
            a->on_stop();
        }
    }
    static void on_notification(const ma_device_notification* n) {
        if (n->type != ma_device_notification_type_stopped) return;
        auto* a = static_cast<audio*>(n->pDevice->pUserData);
        // A stop of our own (halt) has set STOPPED first.
        if (!a || a->state.load() == STOPPED || a->ended.load()) return;
        a->on_stop();
    }
};

void audio::set_output(output o) { chosen_output.store(o); }

audio::~audio() { halt(); }

bool audio::stop() {
    halt();
    return true;
}

bool audio::pause() {
    uint32_t playing = PLAYING;
    state.compare_exchange_strong(playing, PAUSED);
    return true;
}

bool audio::resume() {
    uint32_t paused = PAUSED;
    state.compare_exchange_strong(paused, PLAYING);
    return true;
}

void audio::halt() {
    state.store(STOPPED);
    if (!live) return;
    ma_device_stop(&live->device);
    ma_device_uninit(&live->device);
    ma_decoder_uninit(&live->decoder);
    delete live;
    live = nullptr;
}

int audio::play(tool::array<unsigned char> encoded) {
    halt();
    bytes = std::move(encoded);
    ended.store(false);
    frames_played.store(0);
    if (bytes.is_empty()) return -1;
    live = new player();
    if (ma_decoder_init_memory(bytes.head(), size_t(bytes.size()), nullptr, &live->decoder) !=
        MA_SUCCESS) {
        delete live;
        live = nullptr;
        return -1;
    }
    if (!total_frames) {
        ma_uint64 n = 0;
        if (ma_decoder_get_length_in_pcm_frames(&live->decoder, &n) == MA_SUCCESS) total_frames = n;
    }
    return start_device();
}

int audio::start_device() {
    ma_device_config cfg = ma_device_config_init(ma_device_type_playback);
    cfg.playback.format = live->decoder.outputFormat;
    cfg.playback.channels = live->decoder.outputChannels;
    cfg.sampleRate = live->decoder.outputSampleRate;
    cfg.dataCallback = &player::on_data;
    cfg.notificationCallback = &player::on_notification;
    cfg.pUserData = this;
    output o = chosen_output.load();
    ma_context* ctx = o == output::null_only ? null_backend() : o == output::system ? system_backend() : nullptr;
    bool opened = ctx && ma_device_init(ctx, &cfg, &live->device) == MA_SUCCESS;
    // The system's backend found no output device: the sound plays silently.
    if (!opened && o == output::system)
        if (ma_context* n = null_backend()) opened = ma_device_init(n, &cfg, &live->device) == MA_SUCCESS;
    if (!opened) {
        ma_decoder_uninit(&live->decoder);
        delete live;
        live = nullptr;
        return -2;
    }
    if (o == output::system && live->device.pContext && live->device.pContext->backend == ma_backend_null)
        say_no_device_once();
    if (volume >= 0) ma_device_set_master_volume(&live->device, volume);
    state.store(PLAYING);
    if (ma_device_start(&live->device) != MA_SUCCESS) {
        halt();
        return -3;
    }
    return 0;
}

float audio::master_volume() {
    if (state.load() == STOPPED || !live) return 0;
    float v = 0;
    if (ma_device_get_master_volume(&live->device, &v) != MA_SUCCESS) return 0;
    volume = v;
    return v;
}

void audio::set_master_volume(float v) {
    volume = v;
    if (state.load() != STOPPED && live) ma_device_set_master_volume(&live->device, v);
}

} // namespace tool
