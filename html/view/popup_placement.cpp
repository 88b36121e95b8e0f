#include "html/view/popup_placement.h"

namespace html {

namespace {

// The margins an attachment's rule keeps between the popup and the anchor:
// 1-3 the bottom one, 4-6 the left, 7-9 the top, 10-12 the right, 0 all.
recti kept_margins(int rule, const recti& m) {
    if (rule == 0) return m;
    recti k;
    if (rule >= 1 && rule <= 3) k.e.y = m.e.y;
    else if (rule >= 4 && rule <= 6) k.s.x = m.s.x;
    else if (rule >= 7 && rule <= 9) k.s.y = m.s.y;
    else if (rule >= 10 && rule <= 12) k.e.x = m.e.x;
    return k;
}

// The margin box of the popup's size with the kept margins, at the origin.
recti margin_box(sizei size, const recti& k) {
    return recti(0, 0, size.x + k.s.x + k.e.x, size.y + k.s.y + k.e.y);
}

recti without(const recti& box, const recti& k) {
    return recti(box.s.x + k.s.x, box.s.y + k.s.y, box.e.x - k.e.x, box.e.y - k.e.y);
}

int centre(int a, int b) { return (a + b) / 2; }

void move_to(recti& r, int left, int top) { r.offset(pointi(left - r.s.x, top - r.s.y)); }

// Attachment placement of the margin box r beside A.
void attach(recti& r, int a, const recti& A) {
    const int W = r.width(), H = r.height();
    switch (a) {
    case 1: move_to(r, A.s.x, A.s.y - H); break;
    case 2: move_to(r, centre(A.s.x, A.e.x) - W / 2, A.s.y - H); break;
    case 3: move_to(r, A.e.x - W, A.s.y - H); break;
    case 4: move_to(r, A.e.x, A.s.y); break;
    case 5: move_to(r, A.e.x, centre(A.s.y, A.e.y) - H / 2); break;
    case 6: move_to(r, A.e.x, A.e.y - H); break;
    case 7: move_to(r, A.e.x - W, A.e.y); break;
    case 8: move_to(r, centre(A.s.x, A.e.x) - W / 2, A.e.y); break;
    case 9: move_to(r, A.s.x, A.e.y); break;
    case 10: move_to(r, A.s.x - W, A.e.y - H); break;
    case 11: move_to(r, A.s.x - W, centre(A.s.y, A.e.y) - H / 2); break;
    case 12: move_to(r, A.s.x - W, A.s.y); break;
    default: break;
    }
}

constexpr int attachment_retry[13] = {0, 9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};

// Attachments that touch the anchor above or below fit vertically.
bool vertical_attachment(int a) { return (a >= 1 && a <= 3) || (a >= 7 && a <= 9); }

// One row of the predefined placements.
struct predefined {
    int value;
    int side;     // 0 below, 1 above, 2 start side, 3 end side (vertically centred), 4 start, 5 end (tops aligned)
    int rule_ltr, rule_rtl;
    const char16_t *hpos_ltr, *hpos_rtl, *vpos;
    int retry;
};

constexpr predefined predefined_rows[] = {
    {2, 0, 9, 7, u"at-left", u"at-right", u"at-bottom", 0},
    {8, 1, 9, 7, u"at-left", u"at-right", u"at-top", 0},
    {4, 2, 5, 11, u"at-left", u"at-right", u"at-center", 6},
    {6, 3, 11, 5, u"at-left", u"at-right", u"at-center", 4},
    {18, 0, 9, 7, u"at-left", u"at-right", u"at-bottom", 8},
    {24, 1, 9, 7, u"at-left", u"at-right", u"at-top", 2},
    {20, 2, 5, 11, u"at-left", u"at-right", u"at-middle", 22},
    {22, 3, 11, 5, u"at-right", u"at-left", u"at-middle", 20},
    {23, 4, 4, 12, u"at-left", u"at-right", u"at-top", 25},
    {25, 5, 12, 4, u"at-right", u"at-left", u"at-top", 23},
};

const predefined* predefined_of(uint32_t v) {
    for (const predefined& p : predefined_rows)
        if (uint32_t(p.value) == v) return &p;
    return nullptr;
}

// Places the margin box r by a predefined row.
void place_predefined(recti& r, const predefined& p, const recti& A, bool rtl) {
    const int W = r.width(), H = r.height();
    const int start_left = rtl ? A.e.x - W : A.s.x;
    const int middle = centre(A.s.y, A.e.y) - H / 2;
    // The start side is the left one left-to-right, the right one right-to-left.
    const int before = rtl ? A.e.x : A.s.x - W, after = rtl ? A.s.x - W : A.e.x;
    switch (p.side) {
    case 0: move_to(r, start_left, A.e.y); break;
    case 1: move_to(r, start_left, A.s.y - H); break;
    case 2: move_to(r, before, middle); break;
    case 3: move_to(r, after, middle); break;
    case 4: move_to(r, before, A.s.y); break;
    case 5: move_to(r, after, A.s.y); break;
    }
}

bool moved_x(const recti& a, const recti& b) { return a.s.x != b.s.x || a.e.x != b.e.x; }
bool moved_y(const recti& a, const recti& b) { return a.s.y != b.s.y || a.e.y != b.e.y; }

} // namespace

void put_point(recti& r, int n, pointi p) {
    if (n < 1 || n > 9) return;
    pointi now = point_of(r, n);
    r.offset(pointi(p.x - now.x, p.y - now.y));
}

pointi point_of(const recti& r, int n) {
    if (n < 1 || n > 9) return r.s;
    const int col = (n - 1) % 3, row = (n - 1) / 3; // row 0 bottom, 2 top
    const int x = col == 0 ? r.s.x : col == 1 ? centre(r.s.x, r.e.x) : r.e.x;
    const int y = row == 0 ? r.e.y : row == 1 ? centre(r.s.y, r.e.y) : r.s.y;
    return pointi(x, y);
}

const char16_t* popup_attachment_name(int a) {
    static const char16_t* const names[13] = {nullptr,        u"top-left",     u"top-center",   u"top-right",
                                              u"right-top",    u"right-middle", u"right-bottom", u"bottom-right",
                                              u"bottom-center", u"bottom-left", u"left-bottom",  u"left-middle",
                                              u"left-top"};
    return a >= 1 && a <= 12 ? names[a] : nullptr;
}

bool replace_on_screen(const recti& screen, recti& r, const recti&, int window_type) {
    if (window_type != TOOLTIP_WINDOW && window_type != POPUP_WINDOW) return false;
    const recti was = r;
    r.inscribe(screen);
    return r.s == was.s && r.e == was.e;
}

bool inscribe_to_screen(iwindow& w, recti& r, const recti& area) {
    const recti screen = area.is_empty() ? w.screen_workarea() : area;
    const recti was = r;
    r.inscribe(screen);
    return r.s == was.s && r.e == was.e;
}

bool place_popup(const popup_place_input& in, uint32_t& placement, popup_place_result& out) {
    const recti& A = in.anchor;
    out = popup_place_result();
    auto fit = [&](recti& r) { replace_on_screen(in.workarea, r, A, in.window_type); };
    const uint32_t popup_point = (placement >> 16) & 0xF;

    if (in.attachment >= 1 && in.attachment <= 12 && popup_point < 10) {
        int a = int(in.attachment);
        recti k = in.margins;
        recti r = margin_box(in.size, k);
        attach(r, a, A);
        recti placed = r;
        fit(r);
        if (vertical_attachment(a) ? moved_y(placed, r) : moved_x(placed, r)) {
            // The other side; when that has to move too, its fitting stands.
            a = attachment_retry[a];
            k = kept_margins(a, in.margins);
            r = margin_box(in.size, k);
            attach(r, a, A);
            fit(r);
        }
        out.rect = without(r, k);
        out.attachment = a;
        return true;
    }

    if ((placement >> 16) == 0xFFFF) {
        // At a point: the popup's keypad point (top-left when none) lands on it.
        const uint32_t n = placement & 0xFFFF;
        recti r = margin_box(in.size, in.margins);
        put_point(r, n >= 1 && n <= 9 ? int(n) : 7, in.at);
        fit(r);
        out.rect = without(r, in.margins);
        return true;
    }
    if (popup_point >= 1 && popup_point <= 9) {
        recti r = margin_box(in.size, in.margins);
        put_point(r, int(popup_point), point_of(A, int(placement & 0xF)));
        fit(r);
        out.rect = without(r, in.margins);
        return true;
    }
    if (popup_point >= 10) {
        out.rect = recti(pointi(0, 0), in.size);
        return false;
    }

    const uint32_t v = placement & 0xFFFF;
    if (v == 1 || v == 3 || v == 5 || v == 7 || v == 9) {
        recti r = margin_box(in.size, in.margins);
        put_point(r, int(v), point_of(A, int(v)));
        fit(r);
        out.rect = without(r, in.margins);
        return true;
    }
    if (v == 32) {
        // The corner at the pointer, the menu's first row of pixels just
        // below its hot spot: the pointer stays on the page, so the click
        // that opened the menu and the next one land where they were aimed.
        recti r = margin_box(in.size, in.margins);
        if (in.rtl) move_to(r, in.at.x - r.width(), in.at.y + 1);
        else move_to(r, in.at.x, in.at.y + 1);
        fit(r);
        out.rect = without(r, in.margins);
        return true;
    }
    const predefined* p = predefined_of(v);
    if (!p) {
        out.rect = recti(pointi(0, 0), in.size);
        return false;
    }
    for (int attempt = 0;; ++attempt) {
        const recti k = kept_margins(in.rtl ? p->rule_rtl : p->rule_ltr, in.margins);
        recti r = margin_box(in.size, k);
        place_predefined(r, *p, A, in.rtl);
        const recti placed = r;
        fit(r);
        out.rect = without(r, k);
        out.hpos = in.rtl ? p->hpos_rtl : p->hpos_ltr;
        out.vpos = p->vpos;
        const bool vertical = p->value == 18 || p->value == 24;
        const bool moved = vertical ? moved_y(placed, r) : moved_x(placed, r);
        if (!moved || !p->retry || attempt) return true;
        // Kept for later re-placements of the same popup.
        placement = (placement & ~0xFFFFu) | uint32_t(p->retry);
        p = predefined_of(uint32_t(p->retry));
    }
}

} // namespace html
