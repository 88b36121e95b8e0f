/*
 * Checks who owns the bytes behind a blob and what the simple streams do at their edges.
 * memory_blob has storage of its own that may be written, while ext_blob exposes someone else's
 * bytes read-only and calls a release function when its last handle goes. The output stream
 * appends to an array owned by the caller, and the input stream counts lines as characters are
 * taken.
 */
#include <gtest/gtest.h>
#include "tool/blob.h"
#include "tool/stream.h"

using namespace tool;

// The count is in 32-bit words, so the byte size is count * 4. For SIZE_MAX / 4 + 2 that product
// wraps round to 4, which would pass for a small allocation if it weren't refused.
TEST(blob, memory_blob) {
    handle<memory_blob> empty(new memory_blob);
    EXPECT_EQ(empty->bytes().start, nullptr);
    EXPECT_EQ(empty->bytes().length, 0u);
    EXPECT_EQ(handle<memory_blob>(new memory_blob(0, 0xABCDEF01u))->bytes().length, 0u);
    // a count whose byte size wraps is refused before any word is written
    EXPECT_THROW(memory_blob(SIZE_MAX / 4 + 2, 0), std::bad_alloc);

    handle<memory_blob> words(new memory_blob(2, 0x04030201u));
    ASSERT_EQ(words->bytes().length, 8u);
    // The word 0x04030201 lies in memory as 1, 2, 3, 4 on a little-endian machine, so byte 7 is
    // the last of the second word.
    EXPECT_EQ(words->bytes()[0], 1);
    EXPECT_EQ(words->bytes()[7], 4);

    handle<memory_blob> copy(new memory_blob(*words));
    copy->writable_bytes()[0] = 9;
    EXPECT_EQ(words->bytes()[0], 1);
    EXPECT_TRUE(copy->is_writable());
    EXPECT_FALSE(copy->is_external());
}

namespace {
int released = 0;
// Adds the value behind param, so the total shows both that the call happened and that the right
// pointer came through.
void on_release(const unsigned char*, void* param) { released += *static_cast<int*>(param); }
} // namespace

TEST(blob, ext_blob_calls_its_release_once) {
    static const unsigned char data[] = {1, 2, 3};
    int weight = 1;
    released = 0;
    {
        handle<ext_blob> b(new ext_blob(data, 3, on_release, &weight));
        handle<ext_blob> again = b;
        EXPECT_EQ(b->bytes().length, 3u);
        EXPECT_EQ(b->writable_bytes().length, 0u);
        EXPECT_FALSE(b->is_writable());
        EXPECT_TRUE(b->is_external());
    }
    // Two handles shared the blob, yet the weight of 1 was added once; a release per handle would
    // have given 2.
    EXPECT_EQ(released, 1);
    { handle<ext_blob> b(new ext_blob(data, 3, nullptr, nullptr)); }
    EXPECT_EQ(released, 1);
}

TEST(stream, mem_stream_appends) {
    array<unsigned char> out;
    mem_stream_o<unsigned char> s(out);
    // Writing nothing succeeds without allocating, so the array still has no storage.
    EXPECT_TRUE(s.write(nullptr, 0));
    EXPECT_EQ(out.head(), nullptr);
    EXPECT_TRUE(s.write(bytes((const unsigned char*)"ab", 2)));
    EXPECT_TRUE(s.put('c'));
    EXPECT_EQ(out.size(), 3);
    EXPECT_EQ(out[2], 'c');
}

namespace {
struct text_source : instream<char16_t> {
    wchars text;
    text_source(wchars t) : instream<char16_t>(string("mem:test")), text(t) {}
    char16_t get_char() override {
        // Zero marks the end, so a zero inside the text would end the reading too.
        if (text.is_empty()) return 0;
        char16_t c = text[0];
        text.prune(1);
        if (c == '\n') ++line;
        return c;
    }
};
} // namespace

TEST(stream, instream_starts_at_line_one) {
    text_source s(u"a\nb");
    EXPECT_EQ(s.line, 1);
    EXPECT_EQ(s.url, "mem:test");
    while (s.get_char()) {}
    EXPECT_EQ(s.line, 2);
}
