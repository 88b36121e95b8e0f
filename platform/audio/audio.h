#pragma once
// tool::audio: one sound played on the default output device. `play`
// decodes its own copy of the encoded bytes (WAV, FLAC or MP3) in the data's
// own format and starts a device; the device calls back on its own thread
// once per period, reading the next frames into the output. The end of the
// data sets `ended` and calls on_stop (on the device's thread); the device
// then plays silence until `stop`.
//
// Threads: `state`, `ended` and `frames_played` are shared with the device's
// thread; everything else belongs to the thread that plays.
#include <atomic>
#include <cstdint>
#include "tool/array.h"
#include "tool/resource.h"

namespace tool {

class audio : public resource {
public:
    // What a new device opens: the system's default output, falling back to
    // the library's null backend (a timer, no sound) where there is none;
    // the null backend alone; or nothing, as on a machine where no output
    // can be opened. Process-wide; system by default.
    enum class output { system, null_only, none };
    static void set_output(output o);

    audio() = default;
    ~audio() override;
    audio(const audio&) = delete;
    audio& operator=(const audio&) = delete;

    // The device's thread, once per period while playing: false silences
    // this period (nothing more is read).
    virtual bool on_heartbit() { return true; }
    // The device's thread: the data ran out, or the device stopped by itself.
    virtual void on_stop() {}
    // Stops and closes the device (nothing when stopped); true.
    virtual bool stop();
    // Playing <-> paused: a paused device plays silence and counts no frames.
    // Nothing changes on a stopped audio. True.
    virtual bool pause();
    virtual bool resume();

    // Plays the encoded bytes from their start, stopping what plays first:
    // 0 started; -1 bytes no decoder reads; -2 no device opens; -3 the
    // device does not start (the audio is stopped).
    int play(tool::array<unsigned char> encoded);
    // The device's master volume (also kept in `volume`); 0 when stopped or
    // when the device cannot tell.
    float master_volume();
    // Kept for the next start, applied at once while a device is open.
    void set_master_volume(float v);

    enum : uint32_t { STOPPED = 0, PLAYING = 1, PAUSED = 2 };
    std::atomic<uint32_t> state{STOPPED};
    std::atomic<uint64_t> frames_played{0}; // since the last play
    uint64_t total_frames = 0;              // the sound's length; 0 until first decoded
    std::atomic<bool> ended{false};         // the decoder delivered its last frame
    float volume = -1.0f;                   // to apply; negative: never set
    tool::array<unsigned char> bytes;       // what the decoder reads

    // The device's calls (audio.cpp), with this audio as their user data.
    struct player;

protected:
    // Stops and closes the device and the decoder; state STOPPED. A derived
    // class's destructor calls it first, so that no callback reaches a
    // half-destroyed object.
    void halt();

private:
    int start_device();
    player* live = nullptr; // the decoder and the device while not stopped
};

} // namespace tool
