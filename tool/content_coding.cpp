#include "tool/content_coding.h"
#include <brotli/decode.h>
#include <zlib.h>
#include <zstd.h>
#include <algorithm>
#include <climits>
#include <memory>

namespace tool {

const char* const content_decoder::accepted = "gzip, deflate";

// One coding. A step undoes from `in` (advanced past what it used) into
// `room` bytes at `to`; `last` tells that `in` holds all that will come.
struct content_decoder::stage {
    enum step_result {
        going,   // it used input or gave output
        hungry,  // nothing to do without more input
        ended,   // its stream ended: what follows is ignored
        broken,  // the input is not of this coding
    };
    virtual ~stage() = default;
    virtual step_result step(bytes& in, bool last, unsigned char* to, size_t room, size_t& wrote) = 0;
};

struct content_decoder::link {
    std::unique_ptr<stage> codec;
    array<unsigned char> in; // its input from `at` on (past the first link: what the one before gave)
    size_t at = 0;
    bool source_done = false; // `in` holds the rest of its input
    bool finished = false;
};

namespace {

using stage = content_decoder::stage;

unsigned clamp_uint(size_t n) { return n > UINT_MAX ? UINT_MAX : unsigned(n); }

// gzip (every member, one after another) and deflate (with the zlib
// wrapper, as it should be, or raw, as some servers send it, or even in the
// gzip wrapper), over zlib.
class zlib_stage final : public stage {
public:
    explicit zlib_stage(bool gzip) : gzip(gzip) {}
    ~zlib_stage() override {
        if (started) inflateEnd(&z);
    }

    step_result step(bytes& in, bool last, unsigned char* to, size_t room, size_t& wrote) override {
        wrote = 0;
        if (!started) {
            if (in.length < 2 && !last) return hungry;
            if (!start(in)) return broken;
        }
        if (between) {
            // Another member follows only where its magic does; what else
            // trails the last member is ignored, as browsers do.
            if (in.length < 2) return last ? ended : hungry;
            if (in[0] != 0x1f || in[1] != 0x8b) return ended;
            inflateReset(&z);
            between = false;
        }
        z.next_in = const_cast<unsigned char*>(in.start);
        z.avail_in = clamp_uint(in.length);
        z.next_out = to;
        z.avail_out = clamp_uint(room);
        int rc = inflate(&z, Z_NO_FLUSH);
        size_t used = clamp_uint(in.length) - z.avail_in;
        in = in.sub(used);
        wrote = clamp_uint(room) - z.avail_out;
        if (rc == Z_STREAM_END) {
            if (!wrapped_gzip) return ended;
            between = true;
            return going;
        }
        if (rc == Z_OK) return going;
        if (rc == Z_BUF_ERROR) return used || wrote ? going : hungry;
        return broken;
    }

private:
    bool start(bytes in) {
        int bits = 15 + 16; // gzip
        if (!gzip) {
            unsigned char a = in.length > 0 ? in[0] : 0, b = in.length > 1 ? in[1] : 0;
            if (a == 0x1f && b == 0x8b) bits = 15 + 16;
            else if ((a & 0x0f) == Z_DEFLATED && (a >> 4) <= 7 && (unsigned(a) << 8 | b) % 31 == 0) bits = 15;
            else bits = -15; // raw deflate
        }
        wrapped_gzip = bits == 15 + 16;
        started = inflateInit2(&z, bits) == Z_OK;
        return started;
    }

    z_stream z{};
    bool gzip;
    bool started = false;
    bool wrapped_gzip = false;
    bool between = false; // a gzip member ended: another may follow
};

class brotli_stage final : public stage {
public:
    brotli_stage() : s(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {}
    ~brotli_stage() override {
        if (s) BrotliDecoderDestroyInstance(s);
    }

    step_result step(bytes& in, bool, unsigned char* to, size_t room, size_t& wrote) override {
        wrote = 0;
        if (!s) return broken;
        size_t avail_in = in.length, avail_out = room;
        const uint8_t* next_in = in.start;
        uint8_t* next_out = to;
        BrotliDecoderResult r = BrotliDecoderDecompressStream(s, &avail_in, &next_in, &avail_out, &next_out, nullptr);
        size_t used = in.length - avail_in;
        in = in.sub(used);
        wrote = room - avail_out;
        switch (r) {
        case BROTLI_DECODER_RESULT_SUCCESS: return ended;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: return going;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: return used || wrote ? going : hungry;
        default: return broken;
        }
    }

private:
    BrotliDecoderState* s;
};

// zstd, every frame one after another.
class zstd_stage final : public stage {
public:
    zstd_stage() : d(ZSTD_createDStream()) {
        // A window of at most 8 MiB, as HTTP's use of zstd asks of
        // senders: a frame that wants more is refused, not given the memory.
        if (d && (ZSTD_isError(ZSTD_initDStream(d)) || ZSTD_isError(ZSTD_DCtx_setParameter(d, ZSTD_d_windowLogMax, 23)))) {
            ZSTD_freeDStream(d);
            d = nullptr;
        }
    }
    ~zstd_stage() override {
        if (d) ZSTD_freeDStream(d);
    }

    step_result step(bytes& in, bool last, unsigned char* to, size_t room, size_t& wrote) override {
        wrote = 0;
        if (!d) return broken;
        // With no input zstd has nothing to give unless the last call filled
        // its room before the frame's end. It is not asked then: it takes a
        // run of calls that move nothing for a stuck caller and fails the
        // stream, and a coding under another is asked each time the outer
        // one has nothing yet.
        if (in.length == 0 && (frame_done || !room_filled)) return last && frame_done ? ended : hungry;
        ZSTD_inBuffer ib{in.start, in.length, 0};
        ZSTD_outBuffer ob{to, room, 0};
        size_t r = ZSTD_decompressStream(d, &ob, &ib);
        if (ZSTD_isError(r)) return broken;
        in = in.sub(ib.pos);
        wrote = ob.pos;
        room_filled = room && ob.pos == room;
        if (!ib.pos && !ob.pos) return hungry;
        // A frame is whole once a call that moved something answers 0.
        frame_done = r == 0;
        return going;
    }

private:
    ZSTD_DStream* d;
    bool frame_done = false;
    bool room_filled = false; // the last call filled its room: it may hold more to give
};

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::unique_ptr<stage> make_stage(chars name) {
    if (equal_ignore_case(name, "gzip") || equal_ignore_case(name, "x-gzip")) return std::make_unique<zlib_stage>(true);
    if (equal_ignore_case(name, "deflate")) return std::make_unique<zlib_stage>(false);
    if (equal_ignore_case(name, "br")) return std::make_unique<brotli_stage>();
    if (equal_ignore_case(name, "zstd")) return std::make_unique<zstd_stage>();
    return nullptr;
}

// Past the first coding each takes what the one before gives, this much at a time.
constexpr size_t link_step = size_t(64) << 10;
// The room a step writes to starts small and doubles while steps fill it,
// up to the most: the room is cleared before it is written, and a small
// piece of input should not clear a large one.
constexpr size_t first_room = size_t(32) << 10, most_room = size_t(1) << 20;

} // namespace

content_decoder::content_decoder(chars value) {
    // Applied in the order listed: the last listed is undone first.
    array<link*> listed;
    while (value.length) {
        int comma = value.index_of(',');
        chars item = comma < 0 ? value : value.sub(0, size_t(comma));
        value = comma < 0 ? chars() : value.sub(size_t(comma) + 1);
        while (item.length && is_space(item[0])) item = item.sub(1);
        while (item.length && is_space(item.last())) item = item.sub(0, item.length - 1);
        if (!item.length || equal_ignore_case(item, "identity")) continue;
        auto* l = new link;
        l->codec = make_stage(item);
        if (!l->codec && unknown.is_empty()) unknown = string(item);
        listed.push(l);
    }
    for (int i = listed.size(); i-- > 0;) codings.push(listed[i]);
    if (!unknown.is_empty()) state = damaged;
}

content_decoder::~content_decoder() {
    for (link* l : codings) delete l;
}

void content_decoder::give(bytes in) {
    if (codings.is_empty() || state != more && state != paused) return;
    link& first = *codings[0];
    // What was used goes once it is the larger part: each byte moves at most once on average.
    if (first.at && first.at * 2 >= size_t(first.in.size())) {
        first.in = first.in.items().sub(first.at);
        first.at = 0;
    }
    first.in.push(in);
}

void content_decoder::give(array<unsigned char>& in) {
    if (codings.is_empty() || pending() || in.is_empty() || (state != more && state != paused)) {
        give(in.items());
        in.size(0);
        return;
    }
    link& first = *codings[0];
    array<unsigned char> spent;
    spent.take(first.in);
    first.in.take(in);
    first.at = 0;
    spent.size(0);
    in.take(spent);
}

size_t content_decoder::pending() const {
    return codings.is_empty() ? 0 : size_t(codings[0]->in.size()) - codings[0]->at;
}

content_decoder::result content_decoder::run(array<unsigned char>& out, size_t most) {
    if (state != more && state != paused) return state;
    if (codings.is_empty()) return state = closed ? end : more;
    size_t wrote = 0;
    state = pull(size_t(codings.size()) - 1, out, most, wrote);
    total_out += wrote;
    if (state != more && state != paused) {
        for (link* l : codings) l->in.clear(); // nothing more is read
    }
    return state;
}

// Link k gives up to `most` bytes into `out`, taking from the link before
// it (or the given input, for the first) as it needs.
content_decoder::result content_decoder::pull(size_t k, array<unsigned char>& out, size_t most, size_t& wrote) {
    link& l = *codings[k];
    wrote = 0;
    if (l.finished) return end;
    size_t step_room = first_room;
    while (wrote < most) {
        if (k == 0) l.source_done = closed;
        bytes in = l.in.items().sub(l.at);
        size_t room = std::min(most - wrote, step_room);
        size_t had = size_t(out.size()), n = 0;
        out.size((long long)(had + room));
        size_t before = in.length;
        stage::step_result r = l.codec->step(in, l.source_done, out.head() + had, room, n);
        out.size((long long)(had + n));
        l.at += before - in.length;
        wrote += n;
        if (n == room) step_room = std::min(step_room * 2, most_room);
        if (r == stage::going && (n || before != in.length)) continue;
        if (r == stage::broken) return damaged;
        if (r == stage::ended) {
            l.finished = true;
            l.in.clear();
            l.at = 0;
            return end;
        }
        // Hungry: its input is used up, or too little to go on with.
        if (l.source_done) return cut;
        if (k == 0) return more;
        if (l.at) {
            l.in = l.in.items().sub(l.at);
            l.at = 0;
        }
        size_t got = 0;
        result s = pull(k - 1, l.in, link_step, got);
        if (s == damaged || s == cut) return s;
        if (s == end) l.source_done = true;
        else if (got == 0) return more;
    }
    return paused;
}

} // namespace tool
