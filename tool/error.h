#pragma once
// The utility library's exception: a message, thrown by value.
#include <exception>
#include "tool/string.h"

namespace tool {

class error : public std::exception {
public:
    explicit error(const char* msg) : message(msg) {} // null gives ""
    const char* what() const noexcept override { return message.c_str(); }

    string message;
};

} // namespace tool
