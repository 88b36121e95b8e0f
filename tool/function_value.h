#pragma once
// The counted payloads of composite values: tool::array_value (tag 9) holds
// the items of an array; tool::function_value holds a name and parameters,
// serving maps (tag 10, empty name) and function calls (tag 11). Parameters
// live in an insertion-ordered dictionary; positional ones have an undefined key.
#include "tool/hash_table.h"
#include "tool/resource.h"
#include "tool/value.h"

namespace tool {

using value_dictionary = dictionary<value, value, 11>;

class array_value : public resource {
public:
    array_value() = default;
    explicit array_value(slice<value> items) : items(items) {}
    void finalize() override;

    array<value> items;
};

class function_value : public resource {
public:
    function_value() = default;
    explicit function_value(const ustring& name) : name(name) {}
    void finalize() override;

    // Appends a positional parameter.
    void push(const value& v) { params.push(v); }
    // An undefined key appends a positional parameter; any other key is found
    // or appended and assigned.
    void set(const value& key, const value& v);
    // Same name and equal parameters.
    bool operator==(const function_value& f) const;
    unsigned hash() const;
    // "name(1,b:2)": each parameter's key text and ':' when the text is not
    // empty, then the value in the extended notation.
    ustring to_string() const;

    ustring name;
    value_dictionary params;
};

// Dictionaries are equal when they have as many items, positional items match
// at the same index and keyed items match by key, in any order.
bool equal(const value_dictionary& a, const value_dictionary& b);
unsigned hash(const value_dictionary& d);

} // namespace tool
