// The terminal screen model fed with escape sequences in pieces, between
// resizes, cursor moves and resets. After every call, and inside every
// callback, the cursor must lie on the screen and the grid must be readable.
// The first two bytes size the screen; then each step is an operation byte
// and, for a write, a length byte and that many bytes.
#include <cstdint>
#include <cstdlib>
#include "html/behaviors/tmt.h"

using namespace html::behavior;

namespace {

void check(const tmt_terminal* t) {
    const tmt_grid* g = tmt_screen(t);
    const tmt_position* c = tmt_cursor(t);
    if (c->row >= g->rows || c->column >= g->columns) std::abort();
    // Touch the cursor's cell and the corners so a stale row shows up.
    volatile uint32_t sum = g->lines[c->row]->cells[c->column].code_point;
    sum = sum + g->lines[0]->cells[0].code_point + g->lines[g->rows - 1]->cells[g->columns - 1].attributes;
    (void)sum;
}

void on_event(int kind, tmt_terminal* t, const void* arg, void*) {
    check(t);
    if (kind == tmt_event_answer && !arg) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    tmt_terminal* t = tmt_open(2 + data[0] % 40, 2 + data[1] % 120, on_event, nullptr, nullptr);
    if (!t) std::abort();
    check(t);
    for (size_t i = 2; i < size;) {
        const uint8_t op = data[i++];
        const uint8_t a = i < size ? data[i] : 0, b = i + 1 < size ? data[i + 1] : 0;
        switch (op % 16) {
        case 12: tmt_resize(t, a % 48, b % 130); i += 2; break;
        case 13: tmt_move_cursor(t, int8_t(a), int8_t(b)); i += 2; break;
        case 14: tmt_reset(t); break;
        case 15: tmt_clean(t); break;
        default: {
            // Most steps write: the length byte, then up to that many bytes.
            const size_t n = i < size ? data[i++] : 0;
            const size_t len = n < size - i ? n : size - i;
            if (len) tmt_write(t, reinterpret_cast<const char*>(data + i), len);
            i += len;
            break;
        }
        }
        check(t);
    }
    tmt_close(t);
    return 0;
}
