#pragma once
// html::spring_board: shares one available length among a row of tracks
// and the springs between them, with spans (cells covering several tracks)
// that ask for a minimum and a maximum over their tracks. Rigid tracks keep
// their size; flexible ones share what is left by weight ("1*" weighs 1000).
// Boards with weights or spans are solved as weighted linear constraints
// (platform/solver); all-rigid boards are laid out one track after another.
//
//   spring_board b;
//   b.resize(2);
//   b[0].track.weight = 1000;
//   b[1].track.weight = 2000;
//   b.solve(300, spring_board::START);   // sizes 100 and 200
#include <cstdint>
#include "html/dom/types.h"
#include "tool/array.h"

namespace tool {
class value;
}

namespace html {

class spring_board {
public:
    enum align : int { START = 1, CENTER = 2, END = 3 };
    static constexpr int32_t UNBOUNDED = INT32_MAX;

    // The sizes of a track, or of a spring.
    struct body_item {
        int32_t min = 0;
        int32_t max = 0;         // 0 when none was given
        int32_t content_max = 0; // the max-content size (the grid writes it)
        int32_t base = 0;        // the preferred size; the solved length of a spring
        int32_t weight = 0;      // thousandths of a flex unit; 0 = rigid

        // Reads one declared track size: a "minmax" call or a length. Lengths
        // resolve against the element's content box (height when vertical);
        // values that say nothing usable change nothing.
        void set(view& v, element& el, const tool::value& val, bool vertical);
    };
    // One track and the spring after it. The spring's `min` is its length,
    // `max` its limit (UNBOUNDED for none) and `base` its solved length.
    struct record {
        record() { spring.max = UNBOUNDED; }
        body_item track; // the solver reads `base` (undefined as 0) and `weight`
        body_item spring;
        int32_t size = 0; // solved
        int32_t end = 0;  // solved: where the track ends
        int32_t start() const { return end - size; }
    };
    // A cell over records first..last: the tracks and the springs between them.
    struct span {
        int32_t min = 0;
        int32_t max = UNBOUNDED;
        int first = 0;
        int last = 0;
    };

    int size() const { return records.size(); }
    record& operator[](int i) { return records[i]; }
    const record& operator[](int i) const { return records[i]; }
    // A record outside the list reads as an empty one.
    const record& at(int i) const;
    // Grows or shrinks the list; new records are empty.
    void resize(int n);
    // Removes every record and span.
    void clear();
    // Keeps the number of records but empties each, removes the spans and
    // forgets the last solve.
    void reset();
    void add_span(const span& s) { spans.push(s); }

    // Solves the board for the available length and answers the offset at
    // which the tracks start under the alignment (2 centre, 3 end, anything
    // else start). The same length and alignment over unchanged records and
    // spans answer the remembered offset without solving again.
    int solve(int available, int alignment);
    // Whether the last solve used the constraint solver (tests, benchmarks).
    bool solved_by_constraints() const { return used_solver; }

    tool::array<record> records;
    tool::array<span> spans;

private:
    bool solve_constraints(int available);
    void solve_sequential();
    int32_t laid_out_total() const;
    void remember_inputs(tool::array<int32_t>& out) const;

    // The last solve: its inputs and answer; valid only after a solve.
    bool cached = false;
    bool used_solver = false;
    int last_available = 0;
    int last_alignment = 0;
    int last_answer = 0;
    tool::array<int32_t> last_inputs;
};

} // namespace html
