#pragma once
// html::document: the root element of a loaded document, hosted by a view.
// Frames hold child documents whose parent is the frame element.
// todo: style bag, registries other than entities and aliases, and the layout
// entry of the document.
#include "html/dom/element.h"
#include "html/dom/mounted_archives.h"
#include "html/dom/tag.h"
#include "tool/hash_table.h"

namespace html {

class style_bag;

class document : public element {
public:
    explicit document(unsigned t = tag::HTML);
    explicit document(const tool::string& url, unsigned t = tag::HTML);

    const void* type_id() const override;
    bool is_of_type(const void* marker) const override;
    tool::chars class_name() const override { return "document"; }
    NODE_TYPE node_type() const override { return DOCUMENT_NODE; }
    bool is_document() const override { return true; }
    // Only SVG documents answer true.
    virtual bool is_svg_document() const { return false; }
    // A child document answers its frame's view; a root document its own.
    view* pview() const override;
    // Attaches the document to a view (null detaches it).
    void pview(view* v);
    document* doc() const override { return const_cast<document*>(this); }
    document* owner_doc() const override { return const_cast<document*>(this); }
    // The document of the parent element; null for a root document.
    document* document_of() const override;
    // With a parent: whether it is in the parent's children; else whether its view lives.
    bool is_connected() const override;

    // The document's own style bag, holding its @const constants. todo: the
    // bag comes with the style sheets; until then there is none.
    virtual style_bag* get_style_bag() const { return nullptr; }

    // Entities declared in the document's markup (<!ENTITY name "value">);
    // a later declaration of a name replaces the earlier one.
    void register_entity(tool::chars name, tool::wchars value);
    // The document's own entity, else the enclosing document's (frames); at
    // the top the modifier names "platform-cmd-mod" and "platform-shift-mod".
    bool resolve_entity(tool::chars name, tool::ustring& out) const;

    // The origin key of the next style sheet element in document order. The
    // first 62 sheets get one character each, "A" (65) to "~" (126); later
    // ones 0x7F and ten decimal digits, so keys never prefix one another and
    // sort in document order byte by byte, whatever the number of sheets.
    tool::string next_style_key();
    static tool::string style_key(int32_t counter);

    // --- What the view's data road reads and counts.
    // Archives mounted on the document, searched after the view's.
    void mount_archive(tool::string name, tool::cabinet* c) { archives.mount(std::move(name), c); }
    bool load_mounted_data(tool::chars url, tool::array<unsigned char>& out) const { return archives.fetch(url, out); }
    // Rewrites the URL through the aliases (url_aliases): the newest whose
    // name begins the URL replaces that part; false when none applies.
    bool apply_url_alias(tool::string& url) const;
    // A request for one of the document's resources went on its way / came
    // back: images, cursors and scripts count as pending requests, style
    // sheets also as pending style sheets; other kinds are not counted.
    void request_started(int data_type);
    void request_arrived(int data_type);
    // Not counted yet; the first request counts from there as from 0.
    static constexpr int32_t not_counted = -2147483647 - 1;
    int32_t pending_requests = not_counted;
    int32_t pending_style_requests = not_counted;
    mounted_archives archives;

    tool::weak_handle<view> host; // the hosting view (root documents only)
    tool::string url;             // the base URL of everything parsed for the document
    int32_t style_counter = 64;   // sheets numbered so far, from 64
    // Alias name -> URL, from <meta alias=... href=...>, oldest first.
    tool::dictionary<tool::string, tool::string> url_aliases;

private:
    tool::dictionary<tool::string, tool::ustring, 127> entities;
};

} // namespace html
