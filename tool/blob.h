#pragma once
// Counted byte containers: tool::memory_blob owns its bytes, tool::ext_blob wraps
// bytes that somebody else owns and frees them through a callback.
// note: inside these classes the member `bytes` hides the type tool::bytes.
// A holder that must write into a blob it did not make asks is_writable and,
// when it is not, writes into a memory_blob copy instead.
#include <cstdint>
#include "tool/array.h"
#include "tool/resource.h"

namespace tool {

class blob : public resource {
public:
    virtual slice<unsigned char> bytes() const = 0;
    virtual tslice<unsigned char> writable_bytes() = 0;
    virtual bool is_writable() const = 0;
    virtual bool is_external() const = 0;
};

class memory_blob : public blob {
public:
    memory_blob() = default;
    explicit memory_blob(slice<unsigned char> b) : data(b) {}
    explicit memory_blob(slice<uint32_t> words);
    memory_blob(size_t count, uint32_t word); // count copies of the word
    explicit memory_blob(const blob& b) : data(b.bytes()) {}

    slice<unsigned char> bytes() const override { return data.items(); }
    tslice<unsigned char> writable_bytes() override { return data.target(); }
    bool is_writable() const override { return true; }
    bool is_external() const override { return false; }

    array<unsigned char> data;
};

class ext_blob : public blob {
public:
    using release_fn = void (*)(const unsigned char* bytes, void* param);
    ext_blob(const unsigned char* p, size_t n, release_fn on_release, void* param)
        : start(p), length(n), on_release(on_release), param(param) {}
    ~ext_blob() override {
        if (on_release) on_release(start, param);
    }

    slice<unsigned char> bytes() const override { return {start, length}; }
    tslice<unsigned char> writable_bytes() override { return {}; }
    bool is_writable() const override { return false; }
    bool is_external() const override { return true; }

private:
    const unsigned char* start;
    size_t length;
    release_fn on_release;
    void* param;
};

} // namespace tool
