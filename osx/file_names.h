#pragma once
// The texts behind the file questions: the extensions and the type list of a
// filter, and where a chooser opens for an initial path.
#include <functional>
#include "tool/array.h"
#include "tool/string.h"

namespace osx {

// Calls `each` for every extension of every pattern list of the filter, in
// order. The filter pairs a description with a pattern list, all separated
// by "|"; patterns are separated by ";", and a pattern's extension is the
// text after its last "." ("*" adds nothing, a pattern without "." an empty
// extension). An empty filter calls nothing.
void each_extension(tool::wchars filter, const std::function<void(tool::wchars)>& each);

// Calls `each` for every description of the filter with its patterns, in
// order, as a chooser's type list shows them. "*.*" is any file ("*"); a
// description without patterns is left out, and an empty one is named by its
// patterns.
void each_filter(tool::wchars filter,
                 const std::function<void(tool::wchars caption, const tool::array<tool::ustring>& patterns)>& each);

// Splits an initial path into the folder a chooser opens in and the proposed
// name: "docs/" gives "docs" and no name, "docs/a.txt" gives "docs" and
// "a.txt", a bare "a.txt" no folder and "a.txt", "/" itself the root.
void split_initial_path(tool::wchars path, tool::ustring& folder, tool::ustring& name);

} // namespace osx
