/*
 * Keeps one edit as a chain of steps, newest first, and runs it backwards or forwards. Positions
 * are stored as paths below the editor's root: the constructors save those before the edit,
 * close() those after it. Undo and redo first change the tree and only then resolve a path,
 * because a path fits only the tree shape it was taken from. With a null context the steps still
 * run, but no position is saved or selected.
 */
#include "html/behaviors/editing/action.h"
#include "html/behaviors/editing/structural.h"
#include "html/dom/element.h"
#include "tool/error.h"

namespace html::behavior {

bool editing_ctx::advance(view& v, bookmark& b, ADVANCE_DIR dir, gool::geom::point_t<int> p) {
    element* r = root();
    return r && r->advance(v, b, dir, p);
}

namespace {

bookmark_p path_of(const bookmark& b, editing_ctx* ctx) {
    bookmark_p out;
    if (ctx) out.set(b, ctx->root());
    return out;
}

bookmark resolve(const bookmark_p& p, editing_ctx* ctx) {
    element* r = ctx ? ctx->root() : nullptr;
    // An empty path, as in an action that was never closed, gives an invalid bookmark instead of a
    // lookup from the root.
    return r && !p.path.is_empty() ? p.get(r) : bookmark();
}

} // namespace

action::action(editing_ctx* ctx, tool::wchars text) : caption(text) {
    if (ctx) caret_before = path_of(ctx->caret(), ctx);
}

action::~action() {
    // Each step holds the next older one: releasing them from the newest
    // down, one at a time, keeps the stack flat however long the chain is.
    tool::handle<atomic_action> s = std::move(chain);
    // The walk ends at a step that something else still holds: taking its next away would cut the
    // chain under that holder.
    while (s && s->get_ref_count() == 1) {
        tool::handle<atomic_action> older = std::move(s->next);
        s = std::move(older);
    }
}

void action::link(atomic_action* step) {
    // The old head moves into the step first; replacing the head before that would release the
    // older steps.
    step->next = std::move(chain);
    chain = step;
}

int action::step_count() const {
    int n = 0;
    for (atomic_action* s = chain; s; s = s->next)
        ++n;
    return n;
}

void action::undo_steps(view& v, editing_ctx* ctx) {
    for (atomic_action* s = chain; s; s = s->next)
        s->undo(v, ctx);
}

void action::redo_steps(view& v, editing_ctx* ctx) {
    // The chain links only towards older steps, so they are gathered and walked from the back: a
    // chain C, B, A replays as A, B, C.
    tool::array<atomic_action*> steps;
    steps.reserve(size_t(step_count()));
    for (atomic_action* s = chain; s; s = s->next)
        steps.push(s);
    for (int i = steps.size(); i-- > 0;)
        steps[i]->redo(v, ctx);
}

void action::undo(view& v, editing_ctx* ctx) {
    undo_steps(v, ctx);
    if (ctx) ctx->select(v, resolve(caret_before, ctx), bookmark());
}

void action::redo(view& v, editing_ctx* ctx) {
    redo_steps(v, ctx);
    if (ctx) ctx->select(v, resolve(caret_after, ctx), bookmark());
}

void action::close(editing_ctx* ctx) {
    if (ctx) caret_after = path_of(ctx->caret(), ctx);
}

range_action::range_action(editing_ctx* ctx, tool::wchars text) : action(ctx, text) {
    if (ctx) anchor_before = path_of(ctx->anchor(), ctx);
}

namespace {

// The range from the caret to the anchor, the caret at the anchor's end. An
// editor without an anchor (a collapsed selection) gets its caret back.
void select_range(view& v, editing_ctx* ctx, const bookmark_p& anchor, const bookmark_p& caret) {
    if (!ctx) return;
    bookmark a = resolve(anchor, ctx), c = resolve(caret, ctx);
    if (a.valid())
        ctx->select(v, a, c);
    else
        ctx->select(v, c, bookmark());
}

} // namespace

void range_action::undo(view& v, editing_ctx* ctx) {
    undo_steps(v, ctx);
    select_range(v, ctx, anchor_before, caret_before);
}

void range_action::redo(view& v, editing_ctx* ctx) {
    redo_steps(v, ctx);
    select_range(v, ctx, anchor_after, caret_after);
}

void range_action::close(editing_ctx* ctx) {
    action::close(ctx);
    if (ctx) anchor_after = path_of(ctx->anchor(), ctx);
}

node* placeholder_action::placeholder() const {
    if (!chain) throw tool::error("this->chain");
    return chain->subject();
}

} // namespace html::behavior
