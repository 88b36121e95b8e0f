#pragma once
// Free helpers of element geometry (members are in element.h's geometry
// block): the view's root document, collapsed-border halves, the container
// size and the direction of the parent's layout.
#include "gool/geom.h"
#include "html/dom/types.h"

namespace html {

// The document of the element's view; without a view the element's own.
element* view_root(const element& el);

// The two halves of a shared (collapsed) border; the second takes the odd
// pixel: 3 gives 1 and 2. Both truncate towards zero.
constexpr int div2d(int n) { return n / 2; }
constexpr int div2u(int n) { return n / 2 + n % 2; }

// The size of the element's layout parent; without one the view's client size.
gool::geom::size_t<int> get_container_dim(view& v, const element& el);

// The parent stacks its children vertically (true without a parent); an
// inline or inline-block child of a text block is not.
bool is_in_vertical_layout(const element& el);
// The parent places its children in a row (true without a parent); a
// block-like parent only when the element is its single UI child.
bool is_in_horizontal_layout(const element& el);

} // namespace html
