#pragma once
// Native assets as script objects: the Asset class shows any asset to
// scripts through its passport (declared methods and properties, item
// access, iteration, its name), and native libraries hand scripts what
// their init function gives. wrap_asset and asset_ptr_of are in
// script_classes.h.
#include "engine/xdomjs/runtime/hvalue.h"
#include "tool/string.h"

namespace qjs {

class xcontext;

// Asset.typeOf: the passport's name, "Asset" without passport; TypeError
// "Asset expected" for anything but an Asset object.
tool::string asset_type_of(xcontext& c, JSValueConst v);
// Asset.instanceOf: an Asset object whose passport's name is exactly name.
bool asset_instance_of(xcontext& c, JSValueConst v, tool::chars name);

// Loads "<name>.so" from the executable's folder and calls its
// "OstrelLibraryInit" with the host API's table and a value to fill: what
// it stored, as a script value. Null for a name holding "/", "\\" or "..",
// a library that cannot be opened, one without init, or an init that
// stored nothing (the library is then unloaded).
hvalue load_native_library(xcontext& c, const tool::string& name);

} // namespace qjs
