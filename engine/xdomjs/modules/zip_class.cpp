// Zip and Zip.Item: read access to zip archives from script, and mounting an
// archive so that documents load resources out of it. tool::cabinet does
// the archive work (and caps what an archive may unpack to).
#include <climits>
#include <iterator>
#include "engine/xdomjs/dom/collections.h"
#include "engine/xdomjs/modules/native_module.h"
#include "engine/xdomjs/modules/ostrel_bytes.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/window/window_class.h"
#include "html/dom/document.h"
#include "html/dom/trust.h"
#include "html/view/view.h"
#include "tool/mm_file.h"
#include "tool/url.h"
#include "tool/zip.h"

namespace qjs {

JSClassID Zip_class_id, ZipItem_class_id;

// An archive as scripts hold it: the cabinet's items (in archive order,
// indexed by path) and the name it was last mounted under.
class xzip : public tool::cabinet {
public:
    tool::chars class_name() const override { return tool::chars("Zip"); }
    tool::string mount_name;
};

// The walk of a Zip's iterator.
class zip_iterator : public iterator {
public:
    explicit zip_iterator(xzip* z) : zip(z) {}
    JSValue next(xcontext& c) override;

    int position = -1;
    tool::handle<xzip> zip;
};

namespace {

void finalize_zip(JSRuntime*, JSValue obj) {
    if (auto* z = static_cast<xzip*>(JS_GetOpaque(obj, Zip_class_id))) z->release();
}

void finalize_item(JSRuntime*, JSValue obj) {
    if (auto* i = static_cast<tool::cabinet::item*>(JS_GetOpaque(obj, ZipItem_class_id))) i->release();
}

// A new object of the class holding one reference to the native object.
template <typename T> JSValue wrap(JSContext* ctx, JSClassID id, T* p) {
    JSValue obj = JS_NewObjectClass(ctx, int(id));
    if (JS_IsException(obj)) return obj;
    p->add_ref();
    JS_SetOpaque(obj, p);
    return obj;
}

xzip* this_zip(JSValueConst self) {
    auto* z = static_cast<xzip*>(JS_GetOpaque(self, Zip_class_id));
    if (!z) throw om::type_error("Zip was deleted");
    return z;
}

tool::cabinet::item* this_item(JSValueConst self) {
    auto* i = static_cast<tool::cabinet::item*>(JS_GetOpaque(self, ZipItem_class_id));
    if (!i) throw om::type_error("ZipItem was deleted");
    return i;
}

// --- Zip ---------------------------------------------------------------------

JSValue get_length(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return JS_NewInt32(ctx, this_zip(self)->items.size()); });
}

JSValue item(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xzip* z = this_zip(self);
        JSValueConst key = argc > 0 ? argv[0] : JS_UNDEFINED;
        int index = -1;
        xcontext c(ctx);
        tool::string name;
        if (c.is_string(key, name)) index = z->items.get_index(name);
        else if (!c.is_int(key, index)) throw om::type_error("name or index");
        if (index < 0 || index >= z->items.size()) throw om::range_error("out of range");
        return wrap(ctx, ZipItem_class_id, z->items[index].get());
    });
}

JSValue mount_to(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    tool::string name, scope;
    if (!text_arg(ctx, argc, argv, 0, name) || !text_arg(ctx, argc, argv, 1, scope)) return JS_EXCEPTION;
    return guarded(ctx, [&] {
        xzip* z = this_zip(self);
        if (!name.is_empty() && name[name.length() - 1] != '/') name += '/';
        // Local addresses are the machine's: only a local document mounts
        // over them. What any mount serves is capped by the mounter's
        // features (html::mounted_archives).
        if (name.chars().starts_with(tool::chars("file:")) || name.chars().starts_with(tool::chars("home:")))
            require_features(ctx, html::LOCAL_ORIGIN);
        const int features = features_of(ctx);
        if (scope == "global") {
            html::view* v = view_of(ctx);
            if (!v) throw om::type_error("no document");
            // The window's mounts serve its every document: a network
            // frame of a local page changes nothing there.
            require_window_change(ctx, v);
            z->mount_name = name;
            v->mount_archive(name, z, features);
        } else {
            html::document* d = document_of(ctx);
            if (!d) throw om::type_error("no document");
            z->mount_name = name;
            d->mount_archive(name, z, features);
        }
        return JS_TRUE;
    });
}

JSValue iterate(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        tool::handle<zip_iterator> it(new zip_iterator(this_zip(self)));
        return make_iterator(ctx, it);
    });
}

// A new Zip of the archive's bytes (taken over); the password may be empty.
// A damaged archive or a wrong password gives the items read up to there.
JSValue open_archive(JSContext* ctx, tool::array<unsigned char>& bytes, const tool::string& password) {
    if (!tool::cabinet::is_zip_data(bytes.items())) throw om::type_error("not a zip");
    tool::handle<xzip> z(new xzip());
    z->unzip(bytes, tool::string(), password.is_empty() ? nullptr : password.c_str(), decompress_limit);
    if (!z->too_large.is_empty()) {
        tool::string message;
        message.format("zip item \"%s\" is %s", z->too_large.c_str(), decompress_limit_text);
        throw om::type_error(message.c_str());
    }
    return wrap(ctx, Zip_class_id, z.get());
}

JSValue open_file(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::ustring path;
    tool::string password;
    if (!text_arg(ctx, argc, argv, 0, path) || !text_arg(ctx, argc, argv, 1, password)) return JS_EXCEPTION;
    return guarded(ctx, [&] {
        require_features(ctx, html::FEATURE_FILES);
        tool::mm_file f;
        tool::ustring file = tool::url::file_url_to_path(path.chars());
        // The archive is read into one array: its size is that array's limit.
        // The message names the file: "reading file" alone leaves the user guessing which.
        if (!f.open(file.c_str()) || f.length > uint64_t(INT_MAX)) {
            tool::string message("reading file ");
            message += tool::string(file.chars());
            throw om::type_error(message.c_str());
        }
        tool::array<unsigned char> bytes(tool::bytes(f.data, size_t(f.length)));
        f.close();
        return open_archive(ctx, bytes, password);
    });
}

JSValue open_data(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::string password;
    if (!text_arg(ctx, argc, argv, 1, password)) return JS_EXCEPTION;
    return guarded(ctx, [&] {
        tool::array<unsigned char> bytes =
            conv<tool::array<unsigned char>>::unwrap(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
        return open_archive(ctx, bytes, password);
    });
}

JSValue construct_zip(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
    return guarded(ctx, [&] {
        JSValue obj = new_empty_object(ctx, new_target, Zip_class_id);
        if (JS_IsException(obj)) return obj;
        JS_SetOpaque(obj, tool::handle<xzip>(new xzip()).detach());
        return obj;
    });
}

member_table Zip_def() {
    static const JSCFunctionListEntry entries[] = {
        constant("[Symbol.toStringTag]", "Zip"),
        property("length", get_length),
        method("item", 1, item),
        method("mountTo", 2, mount_to),
        method("[Symbol.iterator]", 0, iterate),
    };
    return member_table(entries, std::size(entries));
}

member_table Zip_static_def() {
    static const JSCFunctionListEntry entries[] = {
        method("openFile", 2, open_file),
        method("openData", 2, open_data),
        method("open", 2, open_data), // made the same function at registration
    };
    return member_table(entries, std::size(entries));
}

// --- Zip.Item ----------------------------------------------------------------

JSValue get_is_file(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return JS_NewBool(ctx, !this_item(self)->is_dir); });
}

JSValue get_is_dir(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return JS_NewBool(ctx, this_item(self)->is_dir); });
}

JSValue get_path(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return conv<tool::string>::wrap(ctx, this_item(self)->path.chars()); });
}

JSValue get_attributes(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return JS_NewInt32(ctx, int32_t(this_item(self)->attributes)); });
}

JSValue get_data(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return conv<tool::array<unsigned char>>::wrap(ctx, this_item(self)->data.items()); });
}

JSValue construct_item(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
    return guarded(ctx, [&] {
        JSValue obj = new_empty_object(ctx, new_target, ZipItem_class_id);
        if (JS_IsException(obj)) return obj;
        JS_SetOpaque(obj, tool::handle<tool::cabinet::item>(new tool::cabinet::item()).detach());
        return obj;
    });
}

member_table Zip_item_def() {
    static const JSCFunctionListEntry entries[] = {
        constant("[Symbol.toStringTag]", "ZipItem"),
        property("isFile", get_is_file),
        property("isDir", get_is_dir),
        property("path", get_path),
        property("attributes", get_attributes),
        property("data", get_data),
    };
    return member_table(entries, std::size(entries));
}

} // namespace

JSValue zip_iterator::next(xcontext& c) {
    if (position < zip->items.size()) ++position;
    JSValue item = position < zip->items.size() ? wrap(c.ctx, ZipItem_class_id, zip->items[position].get())
                                                 : JS_UNDEFINED;
    if (JS_IsException(item)) return item;
    return iteration_result(c.ctx, item);
}

void init_Zip_class(context& cx) {
    JSContext* ctx = cx.ctx;
    register_class(ctx, class_def{"Zip", &Zip_class_id, finalize_zip, Zip_def(), Zip_static_def(), 0, construct_zip,
                                  JS_PROP_CONFIGURABLE});
    register_class(ctx, class_def{"ZipItem", &ZipItem_class_id, finalize_item, Zip_item_def(), {}, 0,
                                  construct_item, -1});
    define_constructor_on(ctx, Zip_class_id, "Item", ZipItem_class_id);
    // open is openData itself, not a second function of the same code.
    hvalue proto(JS_GetClassProto(ctx, Zip_class_id));
    hvalue ctor(JS_GetPropertyStr(ctx, proto.get(), "constructor"));
    JSValue open = JS_GetPropertyStr(ctx, ctor.get(), "openData");
    JS_DefinePropertyValueStr(ctx, ctor.get(), "open", open, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
}

} // namespace qjs
