#pragma once
// html::istream: the bytes of an HTML or SVG resource as UTF-16 units, one at
// a time, with line counting. A byte-order mark picks the decoder; 8-bit text
// is always read as UTF-8. The data of included documents can be spliced in;
// when it is read to the end the outer input goes on where it stopped.
//
// The stream does not own the caller's bytes: they must outlive it. Spliced
// include data is copied and owned by the stream.
#include "tool/array.h"
#include "tool/stream.h"

namespace html {

// Decoders: consume one character's bytes from the front of `in` and answer
// its code point; 0 at the end of the bytes and for a zero character.
using char_decoder = unsigned (*)(unsigned code_page, tool::bytes& in);
unsigned get_char_utf8(unsigned code_page, tool::bytes& in);
unsigned get_char_multibyte(unsigned code_page, tool::bytes& in); // UTF-8 too
unsigned get_char_utf16(unsigned code_page, tool::bytes& in);     // little-endian
unsigned get_char_utf16be(unsigned code_page, tool::bytes& in);

class istream : public tool::instream<char16_t> {
public:
    static constexpr unsigned CP_UTF8 = 65001;
    static constexpr unsigned CP_UTF16 = 65002;

    // `record` keeps a copy of every unit read in `recorded`.
    istream(const tool::string& url, tool::bytes data, bool record = false);
    ~istream() override;
    istream(const istream&) = delete;
    istream& operator=(const istream&) = delete;

    // The next unit, 0 at the end of all data. A character above U+FFFF comes
    // as two units; CR LF comes as one LF. LF counts a line, a lone CR does not.
    char16_t get_char() override;

    // The markup scanner's run reader: copies the ASCII characters at the
    // front of the data being read into `out` (at most `max`), up to a zero,
    // a CR, any other than ASCII or one that `stop` marks (128 entries);
    // counts lines as get_char does. Answers how many it copied.
    size_t take_ascii(char16_t* out, size_t max, const bool* stop);
    // The same with the stream as `source`, for the scanner's run reader.
    static size_t read_run(void* source, char16_t* out, size_t max, const bool* stop) {
        return static_cast<istream*>(source)->take_ascii(out, max, stop);
    }

    // Back to the first byte at line 1: includes are dropped and the decoder
    // is chosen again.
    void rewind();

    // Splices `data` (copied) in front of the rest of the input, read as the
    // resource `url` from line 1. A URL that the document or a suspended
    // outer stream already has is a cycle: an error paragraph is read instead.
    void push_include(const tool::string& doc_url, const tool::string& url, tool::bytes data);

    // 0 until something fixes the encoding; CP_UTF8 or CP_UTF16 after a
    // byte-order mark, or for big-endian UTF-16 without one (its first byte
    // is 0). Other 8-bit text is read as UTF-8 and ends at a zero byte.
    unsigned code_page = 0;
    char_decoder decoder = nullptr;
    // Every unit read, when recording.
    tool::array<char16_t> recorded;
    // The bytes the stream was made on.
    size_t size() const { return whole.length; }

private:
    struct include_state;
    void choose_decoder();
    // The next code point of the data, popping finished includes; 0 at the end.
    unsigned next_code_point();
    void drop_includes();

    tool::bytes whole; // the caller's bytes
    tool::bytes rest;  // what is left of the data being read
    char16_t pushed = 0;
    include_state* includes = nullptr; // the newest suspended state
    bool recording;
};

} // namespace html
