#pragma once
// html::document: the root element of a loaded document, hosted by a view.
// Frames hold child documents whose parent is the frame element. The
// document is laid out as a vertical block and is never re-typed.
#include "gool/geom.h"
#include "html/dom/element.h"
#include "html/dom/image_ref.h"
#include "html/dom/mounted_archives.h"
#include "html/dom/tag.h"
#include "tool/hash_table.h"
#include "tool/pool.h"

namespace gool {
class cursor;
class image;
}
namespace tool::eval {
class conduit;
}

namespace html {

class style_bag;
class doc_style_bag;
class image_map;
class media_vars_provider;

class id_table;
class query_index;

class document : public element {
public:
    explicit document(unsigned t = tag::HTML);
    explicit document(const tool::string& url, unsigned t = tag::HTML);
    // A detached copy of the source (see clone_element).
    document(const document& src, bool deep, bool copy_attributes);

    const void* type_id() const override;
    bool is_of_type(const void* marker) const override;
    tool::chars class_name() const override { return "document"; }
    // "Document(" tag, "#id", ".class" words ")".
    tool::string node_def() const override;
    NODE_TYPE node_type() const override { return DOCUMENT_NODE; }
    bool is_document() const override { return true; }
    // Only SVG documents answer true.
    virtual bool is_svg_document() const { return false; }
    // A child document answers its frame's view; a root document its own.
    view* pview() const override;
    // Attaches the document to a view; a null view also drops the script
    // context.
    void pview(view* v);
    document* doc() const override { return const_cast<document*>(this); }
    document* owner_doc() const override { return const_cast<document*>(this); }
    // The document of the parent element; null for a root document.
    document* document_of() const override;
    // With a parent: whether it is in the parent's children; else whether its view lives.
    bool is_connected() const override;
    // No parent element and a living view.
    bool is_view_root() const;
    // The frame showing the document carries `sandbox`.
    bool is_sandboxed() const;
    // Debug mode forced on this document or an enclosing one, else the
    // top document's view's; false without a view.
    bool debug_mode() const;
    bool debug = false;

    ~document() override;

    // A copy: the tag, URL, media-variable provider, images, image maps,
    // entities and style counter of this document, a fresh style bag, the
    // attributes and clones of the children (when asked). The copy is
    // detached: it sits at (0, 0), sees no view's media variables and
    // starts its load state and other registries anew.
    tool::handle<element> clone_element(bool deep, bool copy_attributes) const override;

    // The document's own style bag: the rules, sets and constants of its
    // sheets, and the pool of its computed styles.
    virtual style_bag* get_style_bag() const;
    // --- Head and body: the first such child element, else a new one
    // appended; the answer is cached.
    element* get_body();
    element* get_head();
    // The body has more than 64 child nodes.
    bool is_large();

    // --- Layout entry.
    // Makes the document a vertical block over its children: each run of
    // inline content that is not only white space is wrapped in an
    // anonymous "text" paragraph owned by the document (its nodes stay the
    // document's children), every other child is laid out itself. Without
    // children one empty anonymous text block is laid out.
    void setup_layout(view& v) override;
    // (0, 0) for a copy; else an element's.
    pointi view_pos(view& v) const override;
    void view_mtx(view& v, gool::geom::trans_affine<float>& mtx) const override;
    // The laid-out children, then the service blocks of this document, the
    // latest first (entries of other documents are dropped on the way).
    void ui_content_children(tool::array<tool::handle<element>>& out) const override;
    // Resolves the style and sets up the layout; with both sides positive
    // the document then takes the size: a root document as its border box
    // at (0, 0), a frame's document placed in it.
    void measure(view& v, gool::geom::size_t<int> size);

    // Pages of `page_height` pixels over the laid-out document, earlier page
    // breaks dropped: each range {top, bottom} (bottom inclusive); a page
    // that a child breaks early ends before the next page's top. At most 1000
    // pages; an empty document has the one range {0, page_height - 1}.
    // Answers the number of pages.
    int paginate(view& v, int page_height, tool::array<gool::geom::range_t<int>>& pages);
    // Not focusable with state bit 34, when hidden or disabled; a document
    // needs no tab index to take the focus.
    bool is_focusable(view& v) const override;
    // A root document in a view answers that view; else the element's.
    iwindow* window(view& v) const override;
    // The text of the first "head>title" when not empty, else the element's
    // name.
    bool a11y_get_name(view& v, tool::ustring& out) override;
    // The element's language or theme, else the view's.
    tool::ustring get_lang() const override;
    tool::ustring get_theme() const override;

    // --- Style loading (document_styles.cpp).
    // The named set of the document's bag, else of the stock bag; null for
    // "none" and for names neither has.
    style_bag* get_named_style_set(tool::chars name) const;
    // A STYLE element or a stylesheet LINK the markup just closed: a link's
    // href or a style's src loads that sheet (unless `disabled`), a style's
    // text is the sheet. Nothing for an anonymous document or with styles off.
    void handle_style(element* el);
    // The sheet of a style element (`text` its own text, or replaced by the
    // data its URL names) parsed under the element's key, then the document
    // restyled. True when parsed or skipped by the element's language filter
    // ("forlang"); false without a view, with styles off, without data, or
    // when the same sheet was loaded already.
    bool load_style(element* el, tool::ustring& text);
    // A sheet by URL (a forced style set's) under the key "z", fetched
    // synchronously; false without a view, with styles off, when that URL is
    // loaded already or has no data.
    virtual bool load_style(const tool::string& sheet_url);
    // The same whatever `styles_enabled` says: a sheet the document's owner
    // gives it (a rich text editor's content style), not one the content asks for.
    bool load_owner_style(const tool::string& sheet_url);
    // The data of a style sheet this document requested arrived later (an
    // @import not served at once): parsed with the key and media text the
    // request keeps, then the document restyled and measured again.
    bool on_data_arrived(view& v, request* rq) override;
    void style_data_arrived(view& v, request* rq);
    // Styles and measures the document again: something its styles name (a
    // sheet, a font, a cursor) came while it showed.
    void restyle_for_arrival(view& v);
    // Replaces every rule of the document's bag by those of the text, parsed
    // with the origin key " " against `base_url` (empty: an empty base).
    bool reset_styles(tool::wchars text, const tool::string& base_url);
    // A root document that the rich-text editor or a script made: it ignores
    // style elements.
    bool is_anonymous_document() const { return !parent.ptr() && (flags & ANONYMOUS); }

    // ---- Images named by styles, image maps and cursors (document_images.cpp).
    // A URL resolved against the document, every "\\" made "/" (written back
    // resolved). A child document in a view shares the root document's
    // record of the URL; else one record per URL of this registry.
    virtual image_ref register_image(tool::string& url);
    virtual image_ref register_path_image(const tool::string& path);
    virtual image_ref register_icon_image(const tool::string& name);
    // A named image map: one picture at one or more resolutions (0: the
    // picture's own), cut into a grid of cells named by the items; false,
    // nothing registered, when an item cannot be used.
    struct image_map_source {
        tool::string url;
        int resolution = 0;
    };
    virtual bool register_image_map(const tool::ustring& name, tool::slice<image_map_source> sources,
                                    gool::geom::size_t<int> grid, tool::slice<tool::value> items);
    // A named part of an image map (this document's, else the stock
    // document's); the fragment name may be empty.
    virtual image_ref register_image_fragment(const tool::ustring& map, const tool::ustring& fragment);
    // Drops the registry's entry when only it and the reference hold the
    // record; the reference becomes null.
    void release_image(image_ref& ref);
    // The image registered under the URL, or null.
    gool::image* get_image(const tool::string& url) const;
    void drop_image(const tool::string& url) { images.remove(url); }
    // Every registered image drops what drawing cached for it.
    void drop_image_caches();
    // Image data a request of this document brought: decoded into the
    // URL's record (a null image when it does not decode, so it is not asked
    // for again); then, unless the view is busy, the document is repainted and
    // every element is offered the record. A child document that does not
    // know the URL hands the data to the root document.
    void image_data_arrived(view& v, request* rq);
    // An image that arrived otherwise, registered under its own URL.
    void image_arrived(view& v, gool::image* img);
    // The cursor of an image URL with an optional hot spot, loaded once and
    // cached (a null answer too); null without a view. A document of lower
    // trust waits for none: null until it came, then restyled with it.
    virtual tool::handle<gool::cursor> load_cursor(const tool::string& url, const gool::geom::size_t<int>* hot_spot);
    void cursor_data_arrived(view& v, request* rq);
    // The document leaves its view: load state 0, the service blocks stray
    // and go, the media-variable provider, the style bag, the running
    // evaluations and the image, image-map and cursor registries empty; ids,
    // entities, archives, head and body stay.
    void stray(view* v) override;

    // ---- Elements shown outside the tree: popups, context menus, tooltips.
    // Keeps the element alive as one of the document's; it is no child of
    // any element (index -2) and, unless it has a parent already, hangs
    // from the document.
    void register_service_block(element* el);
    // A popup or context menu: the view's tooltips go first, then it is
    // kept as a service block.
    void register_popup(view& v, element* el);
    enum TOOLTIP_TYPE : int {
        TOOLTIP_BY_ID = 0,   // the document's element whose id is the text
        TOOLTIP_TEXT = 1,    // a new popup holding the text
        TOOLTIP_HTML = 2,    // a new popup holding the text parsed as HTML
        TOOLTIP_UI_TEXT = 3, // a new popup holding the owner's text
    };
    // The tooltip element of the kind, its role "tooltip"; a made one is a
    // service block hanging from the owner. Null for another kind or an id
    // no element bears.
    element* create_tooltip_element(view& v, tool::wchars text, int kind, element* owner);
    mutable tool::array<tool::handle<element>> service_blocks;

    // ---- Defaults of the events nothing else handled (document_commands.cpp).
    // Navigation (an anchor of this document, the system's opener, a named
    // frame, else the view or a request of this child document), hyperlink
    // clicks and the "command" attribute of clicked buttons and menu items.
    bool on(view& v, event_behavior& evt) override;
    // Arrow, page, home and end keys of a root document become scroll events
    // at the focus element.
    bool on(view& v, event_key& evt) override;
    using element::on;

    image_registry images;
    tool::hash_table<tool::ustring, tool::handle<image_map>> image_maps; // 32 buckets
    tool::dictionary<tool::string, tool::handle<gool::cursor>> cursors;
    // Context menus by URL a document of lower trust asked for, on their way
    // or come (element::create_context_menu).
    tool::dictionary<tool::string, tool::handle<request>> menus;

    // Entities declared in the document's markup (<!ENTITY name "value">);
    // the first declaration of a name holds.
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

    // --- Media variables. Conditions cache their answers per evaluation
    // generation; the view raises media_generation whenever its variables
    // may have changed.
    // The media variable of that name: the provider's, then (not for a copy)
    // the view's.
    bool find_media_var(tool::wchars name, tool::value& out) const;
    // Consulted before the view; not owned.
    html::media_vars_provider* media_vars_provider = nullptr;
    // A clone: no view position, no view media variables.
    bool is_copy = false;
    // An evaluation of the expression for the element starts; false when
    // that pair is running already (a self-referencing expression).
    bool start_eval(element* el, tool::eval::conduit* c);
    // The latest running evaluation of the pair ends.
    void stop_eval(element* el, tool::eval::conduit* c);
    // Compiled calc() and media expressions shared within the document; the
    // document keeps them until it strays. 32 buckets (the pool's default;
    // constructed where the expression class is complete).
    tool::handle_pool<tool::eval::conduit> conduits;
    // media_generation plus, for a child document, its parent document's.
    unsigned eval_generation() const;
    // Re-applies the document's styles after a change of media variables or
    // resolution: the document is queued for restyling.
    virtual void restyle_for_media(view& v, bool deep);
    uint32_t media_generation = 0;

    // --- What the view's data road reads and counts.
    // Archives mounted on the document, searched after the view's; the
    // features are the mounter's (mounted_archives).
    void mount_archive(tool::string name, tool::cabinet* c, int features = -1) {
        archives.mount(std::move(name), c, features);
    }
    // True when an archive of this document (else, for a frame's document,
    // of the enclosing one) claims the URL for a reader of the features.
    bool load_mounted_data(tool::chars url, tool::array<unsigned char>& out, int reader) const;
    // Rewrites the URL through the aliases (url_aliases): the newest whose
    // name begins the URL replaces that part; false when none applies.
    bool apply_url_alias(tool::string& url) const;
    // A request for one of the document's resources went on its way / came
    // back: images, cursors and scripts count as pending requests, style
    // sheets also as pending style sheets; other kinds are not counted
    // (request_arrived answers whether it counted).
    void request_started(int data_type);
    bool request_arrived(int data_type);
    // Not counted yet; the first request counts from there as from 0.
    static constexpr int32_t not_counted = -2147483647 - 1;
    int32_t pending_requests = not_counted;
    int32_t pending_style_requests = not_counted;
    // Bytes its responses hold once decoded, on their way and kept (a bound
    // for them all).
    size_t decoded_held = 0;
    mounted_archives archives;

    tool::weak_handle<view> host; // the hosting view (root documents only)
    // The script layer's context of the document; null until scripts run.
    tool::handle<tool::resource> script_context;
    // Elements parse their style attributes into their own declarations
    // when styles are enabled.
    uint8_t styles_enabled = 1;
    // Cleared, the script layer runs none of the document's scripts (content
    // an editor loads, SVG images) ...
    uint8_t scripts_enabled = 1;
    // ... and, cleared, binds no script classes or handlers to its elements.
    uint8_t bindings_enabled = 1;
    // The user's last gesture in the document (dom/trust.h): when, by
    // get_msec_ticks (0: none yet), and whether a window took it.
    long long gesture_at = 0;
    bool gesture_taken = false;
    // The document's own URL; frames and rich text replace it when a script
    // sets it.
    tool::string url;
    void set_url(const tool::string& u) { url = u; }
    // Relative references of the document resolve against the base URL: the
    // one set_base_url gave, else the document's own URL.
    const tool::string& base_url() const { return base_url_part.is_empty() ? url : base_url_part; }
    void set_base_url(const tool::string& u) { base_url_part = u; }
    tool::string base_url_part;
    int32_t style_counter = 64;   // sheets numbered so far, from 64
    bool stock = false;           // holds the stock style sheets (no view)
    // Alias name -> URL, from <meta alias=... href=...>, oldest first.
    tool::dictionary<tool::string, tool::string> url_aliases;
    // Texts that computed styles keep, interned so that equal styles share
    // them: names (animation names and the like) compared exactly, font-family
    // lists ignoring case, where the first spelling stored wins.
    tool::pool<tool::string> name_pool;
    tool::pool<tool::ustring, tool::ustring_ignore_case> family_pool;

    // ---- Ids and load state.
    // The first element in document order bearing the id (exactly), not
    // looking into nested documents: answered from the document's id table,
    // which every element of the tree with an id is entered into.
    element* get_element_by_id(tool::wchars id);
    // Every element of the tree bearing the id, in document order.
    void elements_by_id(tool::wchars id, tool::array<element*>& out);
    // The element joined this document's tree or took its id by a write to
    // its attributes: the table answers it for its id from now on. Giving
    // up an id or leaving the tree needs no call.
    void note_id(element* el);
    // The tree's elements by class and by tag for selector queries, made on
    // first use (query_index.h).
    query_index& lists_by_name();
    // 255 at creation, 1 once parsed or its scripts ran, 0 when it strays;
    // style changes start transitions only at 1.
    uint8_t load_state = 255;
    // A view made the document from markup / it is loaded there and not
    // unloaded yet.
    bool made_by_view = false;
    // The most the document may reach (dom/trust.h): what the document that
    // navigated to it had; -1 when nothing but its origin limits it.
    int features_cap = -1;
    // The origin the document was given when its content came (trust.h's
    // document_origin); empty: its URL's.
    tool::string origin;
    bool loaded = false;
    // The script view ran the document's scripts (the load ended).
    bool scripts_done = false;
    // Parsed from a megabyte or more: the heap grows in huge pages while
    // the document lives (tool/heap_pages.h).
    bool holds_large_heap = false;
    // ---- end of ids and load state

private:
    struct running_eval {
        element* el;
        tool::eval::conduit* expr;
    };
    tool::array<running_eval> evals;
    element* head_or_body(tool::weak_handle<element>& cache, unsigned tag);
    tool::weak_handle<element> body_element, head_element;
    std::unique_ptr<id_table> ids;
    std::unique_ptr<query_index> by_name;
    tool::dictionary<tool::string, tool::ustring, 127> entities;
    tool::handle<doc_style_bag> styles;
};

} // namespace html
