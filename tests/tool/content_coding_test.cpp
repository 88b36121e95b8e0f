#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include "tool/coding_samples.h"
#include "tool/content_coding.h"

namespace content_coding_test {

using namespace tool;
using coding_samples::encoded;

namespace {

bytes b(const std::string& s) { return bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size()); }

// Gives the body in pieces of `piece` bytes, running after each with at most
// `most` bytes a run, then closes it: the last result, the output in `out`.
// As blocks, the pieces are gathered in an array given whole, every other
// one before the decoder has used what it holds (so that it is copied) and
// the others after (so that the block is handed over).
content_decoder::result decode(const char* codings, const std::string& body, size_t piece, size_t most,
                               std::string& out, bool as_blocks = false) {
    content_decoder d(codings);
    array<unsigned char> got;
    content_decoder::result r = content_decoder::more;
    auto drain = [&] {
        do {
            size_t had = size_t(got.size());
            r = d.run(got, most);
            EXPECT_LE(size_t(got.size()) - had, most);
        } while (r == content_decoder::paused);
    };
    array<unsigned char> block;
    for (size_t at = 0; at < body.size() && r == content_decoder::more; at += piece) {
        if (!as_blocks) {
            d.give(b(body.substr(at, piece)));
            drain();
            continue;
        }
        block.push(b(body.substr(at, piece)));
        d.give(block);
        EXPECT_TRUE(block.is_empty());
        if (at / piece % 2) drain();
    }
    if (r == content_decoder::more) {
        drain();
        d.close();
        drain();
    }
    out.assign(got.begin(), got.end());
    EXPECT_EQ(d.produced(), out.size());
    return r;
}

} // namespace

// Every form a server sends decodes to the same text, whatever the pieces the
// body comes in and however often the output pauses: gzip members one after
// another, deflate with or without its wrapper, brotli, zstd frames, stacks.
TEST(content_coding, every_form_decodes_in_any_pieces) {
    const std::string text = coding_samples::text(150000);
    const std::string half1 = text.substr(0, 70001), half2 = text.substr(70001);
    const std::string z = encoded("zstd", text);
    const struct {
        const char* codings;
        std::string body;
    } cases[] = {
        {"gzip", encoded("gzip", text)},
        {"GZIP", encoded("gzip", text)},
        {"x-gzip", encoded("gzip", text)},
        {"gzip", encoded("gzip", half1) + encoded("gzip", half2)},      // two members
        {"gzip", encoded("gzip", text) + "JUNK AFTER THE LAST MEMBER"}, // ignored
        {"gzip", encoded("gzip", text) + "\x1f"},                       // one byte is no member
        {"deflate", encoded("zlib", text)},
        {"deflate", encoded("raw", text)},
        {"deflate", encoded("gzip", text)},
        {"br", encoded("br", text)},
        {"zstd", encoded("zstd", half1) + encoded("zstd", half2)}, // two frames
        {"gzip, gzip", encoded("gzip", encoded("gzip", text))},
        {"deflate, br", encoded("br", encoded("zlib", text))},
        {"identity, zstd ,gzip", encoded("gzip", encoded("zstd", text))},
        // Between the members the inner zstd is asked again and again with
        // nothing new: more than libzstd takes from a caller that is stuck.
        {"zstd, gzip", encoded("gzip", z.substr(0, z.size() / 2)) + encoded("gzip", z.substr(z.size() / 2))},
    };
    for (const auto& c : cases) {
        for (size_t piece : {size_t(1), size_t(7), size_t(4096), c.body.size()}) {
            for (size_t most : {size_t(1000), SIZE_MAX}) {
                if (piece == 1 && most == 1000) continue; // a byte a piece pauses seldom: the pair adds nothing
                for (bool as_blocks : {false, true}) {
                    std::string out;
                    EXPECT_EQ(decode(c.codings, c.body, piece, most, out, as_blocks), content_decoder::end)
                        << c.codings << " piece " << piece << " most " << most << " blocks " << as_blocks;
                    EXPECT_TRUE(out == text) << c.codings << " piece " << piece << " most " << most << " blocks "
                                             << as_blocks << ": " << out.size() << " bytes";
                }
            }
        }
    }
}

// Runs of a byte each fill every room zstd is given, its frame's last byte
// too: the frame still ends, alone or under another coding.
TEST(content_coding, zstd_filling_every_room_to_its_last_byte_ends) {
    const std::string text = coding_samples::text(3000), z = encoded("zstd", text);
    const struct {
        const char* codings;
        std::string body;
    } cases[] = {
        {"zstd", z},
        {"zstd, deflate", encoded("zlib", z)},
        {"zstd, gzip", encoded("gzip", z.substr(0, 100)) + encoded("gzip", z.substr(100))},
    };
    for (const auto& c : cases)
        for (size_t piece : {size_t(1), size_t(7), c.body.size()}) {
            std::string out;
            EXPECT_EQ(decode(c.codings, c.body, piece, 1, out), content_decoder::end) << c.codings << " piece " << piece;
            EXPECT_TRUE(out == text) << c.codings << " piece " << piece << ": " << out.size() << " bytes";
        }
}

// What cannot be decoded says so: a coding it does not know (at once, naming
// it), bytes that are not of their coding, a body cut short.
TEST(content_coding, what_does_not_decode_fails) {
    const std::string text = coding_samples::text(50000);
    const std::string gz = encoded("gzip", text), zs = encoded("zstd", text);
    std::string bad_second = gz + gz;
    bad_second[gz.size() + 30] ^= 0x5a;
    const struct {
        const char* codings;
        std::string body;
        content_decoder::result result;
    } cases[] = {
        {"compress", gz, content_decoder::damaged},
        {"gzip, x-unknown", gz, content_decoder::damaged},
        {"br", gz, content_decoder::damaged},
        {"zstd", gz, content_decoder::damaged},
        {"gzip", text, content_decoder::damaged},
        {"gzip, gzip", gz, content_decoder::damaged},
        {"gzip", bad_second, content_decoder::damaged},
        {"gzip", gz.substr(0, gz.size() - 4), content_decoder::cut},
        {"gzip", gz + gz.substr(0, 40), content_decoder::cut},
        {"deflate", encoded("zlib", text).substr(0, 100), content_decoder::cut},
        {"zstd", zs.substr(0, zs.size() - 3), content_decoder::cut},
        {"br", encoded("br", text).substr(0, 60), content_decoder::cut},
    };
    for (const auto& c : cases) {
        for (size_t piece : {size_t(5), c.body.size()}) {
            std::string out;
            EXPECT_EQ(decode(c.codings, c.body, piece, 4096, out), c.result) << c.codings << " piece " << piece;
        }
    }
    EXPECT_EQ(content_decoder("gzip, x-unknown, compress").unsupported(), string("x-unknown"));
    EXPECT_TRUE(content_decoder("br, zstd").unsupported().is_empty());
    EXPECT_TRUE(content_decoder(" identity ,").is_identity());
}

} // namespace content_coding_test
