#pragma once
// Output sinks and the UTF-16 character source of the parsers.
#include "tool/array.h"
#include "tool/string.h"

namespace tool {

template <typename T> class stream_o {
public:
    virtual ~stream_o() = default;
    virtual bool write(const T* p, size_t n) = 0;
    bool write(slice<T> s) { return write(s.start, s.length); }
    bool put(T c) { return write(&c, 1); }
};

// Appends to an array that the caller owns and that outlives the stream.
template <typename T> class mem_stream_o : public stream_o<T> {
public:
    explicit mem_stream_o(array<T>& out) : out(&out) {}
    using stream_o<T>::write;
    bool write(const T* p, size_t n) override {
        out->push(p, n);
        return true;
    }

private:
    array<T>* out;
};

template <typename T> class instream;

// The UTF-16 source of the document parser and the script tokenizer; derived
// streams keep `line` current and may replace `url` while reading.
template <> class instream<char16_t> {
public:
    explicit instream(const string& url) : url(url) {}
    virtual ~instream() = default;
    // The next unit; 0 at the end of the input.
    virtual char16_t get_char() = 0;

    string url;
    int line = 1;
};

} // namespace tool
