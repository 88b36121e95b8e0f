#pragma once
// The embedding interface for C++ hosts: a native window as a counted object
// that receives the host notifications and the events of its document as
// virtual operations, over nothing but the table of OstrelAPI. Header only,
// host side: nothing here is part of libostrel.so.
//
//   ostrel::om::asset<T>   the eom_asset_t header with an atomic count (eom_passport.h)
//   ostrel::event_handler  an element procedure as virtual operations
//   ostrel::host<T>        the host callback as virtual operations
//   ostrel::window         a native window with both attached
//   ostrel::element_holder keeps an element handle alive
//   Initialize, MessagePump, ostrel::nsview, ostrel::nswindow,
//   ostrel::application::hinstance and ::argv: the free functions
#include <cstring>
#include <string>
#include <vector>

#include "eom_passport.h"
#include "ostrel.h"
#include "ostrel_notify.h"

namespace ostrel {

// The table every host component uses; a test may point it at a table of its own.
inline const OSTREL_API*& api_table() {
    static const OSTREL_API* table = OstrelAPI();
    return table;
}
inline const OSTREL_API& api() { return *api_table(); }

// A table slot as the function it holds: slots this build does not have yet
// are typed void* and answer their failure value.
template <class F> F slot(void* p) { return reinterpret_cast<F>(p); }
template <class F> F slot(F p) { return p; }

using archive_handle = void*;
using data_ready_fn = BOOL (*)(HWINDOW, const OSTREL_CHAR*, const BYTE*, UINT);
using load_file_fn = BOOL (*)(HWINDOW, const OSTREL_CHAR*);
using set_callback_fn = void (*)(HWINDOW, OSTREL_HOST_CALLBACK, void*);
using attach_handler_fn = INT (*)(HWINDOW, ELEMENT_PROC*, void*, UINT);
using open_archive_fn = archive_handle (*)(const BYTE*, UINT);
using archive_item_fn = BOOL (*)(archive_handle, const OSTREL_CHAR*, const BYTE**, UINT*);
using close_archive_fn = BOOL (*)(archive_handle);

class event_handler_raw {
public:
    virtual ~event_handler_raw() = default;
};

// An element procedure turned into virtual operations, one per event group
// with the group's record; every operation answers false (not handled)
// unless a derived class says otherwise.
class event_handler : public event_handler_raw, public om::asset<event_handler> {
public:
    virtual void detached(HELEMENT he) { asset_release(); }
    virtual void attached(HELEMENT he) {}
    virtual bool subscription(HELEMENT he, UINT& groups) {
        groups = 0xFFFF;
        return true;
    }
    virtual bool on_mouse(HELEMENT he, MOUSE_RECORD* record) { return false; }
    virtual bool on_key(HELEMENT he, KEY_RECORD* record) { return false; }
    virtual bool on_focus(HELEMENT he, FOCUS_RECORD* record) { return false; }
    virtual bool on_timer(HELEMENT he, TIMER_RECORD* record) { return false; }
    virtual bool on_size(HELEMENT he) { return false; }
    virtual bool on_scroll(HELEMENT he, SCROLL_RECORD* record) { return false; }
    virtual bool on_gesture(HELEMENT he, GESTURE_RECORD* record) { return false; }
    virtual bool on_exchange(HELEMENT he, EXCHANGE_RECORD* record) { return false; }
    virtual bool on_draw(HELEMENT he, DRAW_RECORD* record) { return false; }
    virtual bool on_method_call(HELEMENT he, METHOD_PARAMS* record) { return false; }
    virtual bool on_asset(HELEMENT he, ASSET_RECORD* record) {
        if (!record) return false;
        if (record->cmd == 0) {
            record->result = passport();
            return true;
        }
        if (record->cmd == 1) {
            record->result = static_cast<eom_asset_t*>(this);
            return true;
        }
        return false;
    }
    virtual bool on_behavior_event(HELEMENT he, BEHAVIOR_EVENT_PARAMS* record) { return false; }
    virtual bool on_data_arrived(HELEMENT he, DATA_ARRIVED_RECORD* record) { return false; }
    virtual bool on_script_call(HELEMENT he, SCRIPT_CALL_RECORD* record) { return false; }
    virtual bool on_attribute_change(HELEMENT he, ATTRIBUTE_CHANGE_RECORD* record) { return false; }
    virtual void on_style_change(HELEMENT he) {}
    virtual eom_passport_t* passport() { return nullptr; }

    // The ELEMENT_PROC of every handler; the tag is the handler.
    static INT element_proc(void* tag, HELEMENT he, UINT group, void* record) {
        auto* h = static_cast<event_handler*>(tag);
        if (!h) return 0;
        switch (int(group)) {
        case GROUP_SUBSCRIPTION_QUERY: {
            UINT groups = 0;
            bool ok = h->subscription(he, groups);
            if (ok && record) *static_cast<UINT*>(record) = groups;
            return ok;
        }
        case GROUP_INIT: {
            UINT cmd = record ? static_cast<INIT_RECORD*>(record)->cmd : 0;
            if (cmd == 0) h->detached(he);
            else if (cmd == 1) h->attached(he);
            return 1;
        }
        case GROUP_MOUSE: return h->on_mouse(he, static_cast<MOUSE_RECORD*>(record));
        case GROUP_KEY: return h->on_key(he, static_cast<KEY_RECORD*>(record));
        case GROUP_FOCUS: return h->on_focus(he, static_cast<FOCUS_RECORD*>(record));
        case GROUP_SCROLL: return h->on_scroll(he, static_cast<SCROLL_RECORD*>(record));
        case GROUP_TIMER: return h->on_timer(he, static_cast<TIMER_RECORD*>(record));
        case GROUP_DRAW: return h->on_draw(he, static_cast<DRAW_RECORD*>(record));
        case GROUP_DATA_ARRIVED: return h->on_data_arrived(he, static_cast<DATA_ARRIVED_RECORD*>(record));
        case GROUP_BEHAVIOR_EVENT: return h->on_behavior_event(he, static_cast<BEHAVIOR_EVENT_PARAMS*>(record));
        case GROUP_METHOD_CALL: return h->on_method_call(he, static_cast<METHOD_PARAMS*>(record));
        case GROUP_SCRIPT_CALL: return h->on_script_call(he, static_cast<SCRIPT_CALL_RECORD*>(record));
        case GROUP_EXCHANGE: return h->on_exchange(he, static_cast<EXCHANGE_RECORD*>(record));
        case GROUP_GESTURE: return h->on_gesture(he, static_cast<GESTURE_RECORD*>(record));
        case GROUP_ASSET: return h->on_asset(he, static_cast<ASSET_RECORD*>(record));
        case GROUP_SIZE: h->on_size(he); return 0;
        case GROUP_STYLE_CHANGE: h->on_style_change(he); return 0;
        case GROUP_ATTRIBUTE_CHANGE: h->on_attribute_change(he, static_cast<ATTRIBUTE_CHANGE_RECORD*>(record)); return 0;
        default: return 0;
        }
    }
};

// A named factory of event handlers for behaviors the host implements; the
// list starts empty.
struct behavior_factory {
    event_handler* (*create)(HELEMENT he);
    behavior_factory* next;
    const char* name;
    static behavior_factory*& first() {
        static behavior_factory* list = nullptr;
        return list;
    }
};

// The host callback turned into virtual operations of T.
template <class T> class host {
public:
    virtual ~host() = default;
    virtual UINT on_load_data(OSTREL_LOAD_DATA* record) { return OSTREL_LOAD_DEFAULT; }
    virtual UINT on_data_loaded(OSTREL_DATA_LOADED* record) { return 0; }
    virtual UINT on_attach_behavior(OSTREL_ATTACH_BEHAVIOR* record) {
        for (behavior_factory* f = behavior_factory::first(); f; f = f->next) {
            if (!record->behaviorName || std::strcmp(f->name, record->behaviorName) != 0) continue;
            event_handler* h = f->create(static_cast<HELEMENT>(record->element));
            if (!h) return 0;
            record->elementProc = reinterpret_cast<void*>(&event_handler::element_proc);
            record->elementTag = h;
            return 1;
        }
        return 0;
    }
    virtual void on_engine_destroyed() {}
    virtual UINT on_posted_notification(OSTREL_POSTED_NOTIFICATION* record) { return 0; }
    virtual UINT on_graphics_critical_failure() { return 0; }

    // The OSTREL_HOST_CALLBACK; the parameter is the T.
    static UINT callback(OSTREL_CALLBACK_NOTIFICATION* record, void* param) {
        T* self = static_cast<T*>(param);
        if (!record || !self) return 0;
        switch (record->code) {
        case OSTREL_SC_LOAD_DATA: return self->on_load_data(reinterpret_cast<OSTREL_LOAD_DATA*>(record));
        case OSTREL_SC_DATA_LOADED: return self->on_data_loaded(reinterpret_cast<OSTREL_DATA_LOADED*>(record));
        case OSTREL_SC_ATTACH_BEHAVIOR:
            return self->on_attach_behavior(reinterpret_cast<OSTREL_ATTACH_BEHAVIOR*>(record));
        case OSTREL_SC_ENGINE_DESTROYED: self->on_engine_destroyed(); return 0;
        case OSTREL_SC_POSTED_NOTIFICATION:
            return self->on_posted_notification(reinterpret_cast<OSTREL_POSTED_NOTIFICATION*>(record));
        case OSTREL_SC_GRAPHICS_CRITICAL_FAILURE: self->on_graphics_critical_failure(); return 0;
        default: return 0;
        }
    }
};

// A native window whose notifications and document events reach this object.
// It starts with two references: one for the window's event handler, one for
// the engine's window; each is dropped when the engine lets go of it.
class window : public event_handler, public host<window> {
public:
    explicit window(UINT flags, const tagRECT* frame = nullptr) {
        count = 2;
        const tagRECT* f = frame && frame->right > frame->left ? frame : nullptr;
        hwnd = api().OstrelCreateWindow_api(flags, f, nullptr, this, nullptr);
    }
    HWINDOW get_hwnd() const { return hwnd; }

    // A window that was never made loads nothing.
    bool load_file(const OSTREL_CHAR* url) {
        if (!hwnd) return false;
        install();
        return slot<load_file_fn>(api().OstrelLoadFile_api)(hwnd, url) != 0;
    }
    void expand(bool maximize = false) {
        install();
        api().OstrelWindowExec_api(hwnd, OSTREL_WINDOW_SET_STATE, maximize ? 3 : 1, 0);
    }
    HELEMENT root() const {
        HELEMENT he = nullptr;
        api().OstrelGetRootElement_api(hwnd, &he);
        return he;
    }
    void on_engine_destroyed() override {
        hwnd = nullptr;
        asset_release();
    }

protected:
    // The callbacks go in once, before the first use of a real window.
    void install() {
        if (!hwnd || callbacks_installed) return;
        callbacks_installed = true;
        slot<set_callback_fn>(api().OstrelSetCallback_api)(hwnd, &host<window>::callback, this);
        slot<attach_handler_fn>(api().OstrelWindowAttachEventHandler_api)(
            hwnd, &event_handler::element_proc, static_cast<event_handler*>(this), 0xFFFF);
    }

    HWINDOW hwnd = nullptr;
    bool callbacks_installed = false;
};

// Keeps an element handle in use while held.
class element_holder {
public:
    element_holder() = default;
    explicit element_holder(HELEMENT he) { set(he); }
    element_holder(const element_holder&) = delete;
    element_holder& operator=(const element_holder&) = delete;
    ~element_holder() { clear(); }
    void set(HELEMENT he) {
        clear();
        if (he && api().Ostrel_UseElement_api(he) == 0) held = he;
    }
    void clear() {
        if (held) api().Ostrel_UnuseElement_api(held);
        held = nullptr;
    }
    HELEMENT get() const { return held; }

private:
    HELEMENT held = nullptr;
};

// The native view of a window handle: the handle itself.
inline void* nsview(HWINDOW h) { return h; }
// The top-level native window of a handle; null for null. The window handle
// of this platform names the native view that owns its top-level window, so
// it stands for that window too.
inline void* nswindow(HWINDOW h) { return h; }

namespace application {
// No module instance handle on this platform.
inline void* hinstance() { return nullptr; }
// The process's argument list of the embedding interface: empty.
inline std::vector<std::u16string>& argv() {
    static std::vector<std::u16string> list;
    return list;
}
} // namespace application

} // namespace ostrel

// Makes the engine's application object (the first window would make it
// too); answers whether it exists.
inline bool Initialize() { return ostrel::api().OstrelExec_api(OSTREL_EXEC_START, 0, 0) != 0; }
// Runs the application loop until the application quits; answers 0.
inline int MessagePump() {
    ostrel::api().OstrelExec_api(OSTREL_EXEC_RUN, 0, 0);
    return 0;
}
