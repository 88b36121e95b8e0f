#pragma once
// The concrete HTML output streams: UTF-16 into an array of units, and UTF-8
// into an array of bytes (a surrogate pair becomes one four-byte sequence).
#include "html/dom/ostream.h"
#include "tool/array.h"

namespace html {

class ostream_w : public ostream {
public:
    using ostream::write;
    void write(tool::chars s) override;
    void write(tool::wchars s) override { out.push(s); }
    size_t count() const override { return size_t(out.size()); }

    tool::array<char16_t> out;
};

class ostream_8 : public ostream {
public:
    using ostream::write;
    void write(tool::chars s) override {
        out.push(reinterpret_cast<const unsigned char*>(s.start), s.length);
    }
    void write(tool::wchars s) override;
    size_t count() const override { return size_t(out.size()); }

    tool::array<unsigned char> out;
};

} // namespace html
