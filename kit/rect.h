// A block of cells of the 80 x 25 text screen: columns left..right and rows
// top..bottom, both ends included, counted from 1 at the top left, as the
// console saves and restores them.
//
// A panel's outer box is such a block, given by the four numbers that the
// drawing kit takes (pan, panj, say_nav):
//
//   - pan fills inside(): columns left + 1 .. right - 1, rows top + 1 ..
//     bottom - 1;
//   - panj frames the outermost ring of inside();
//   - say_nav shades column left (rows top + 1 .. bottom) and row bottom
//     (columns left .. right - 2);
//
// so the panel and its shadow lie within the box itself, which is why a
// window saves its box, or a block grown() from it, before drawing.
#pragma once

namespace talo {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;

  constexpr int width() const { return right - left + 1; }
  constexpr int height() const { return bottom - top + 1; }
  constexpr int cells() const { return width() > 0 && height() > 0 ? width() * height() : 0; }
  // What the console's save of the block takes: a character and an
  // attribute byte for every cell.
  constexpr int saved_bytes() const { return 2 * cells(); }

  // The cells that pan fills for this outer box.
  constexpr Rect inside() const { return {left + 1, top + 1, right - 1, bottom - 1}; }
  // The block with more columns or rows on each side.
  constexpr Rect grown(int more_left, int more_top, int more_right, int more_bottom) const {
    return {left - more_left, top - more_top, right + more_right, bottom + more_bottom};
  }
  constexpr Rect grown(int more) const { return grown(more, more, more, more); }

  constexpr bool contains(int col, int row) const { return col >= left && col <= right && row >= top && row <= bottom; }
  constexpr bool contains(const Rect& other) const {
    return contains(other.left, other.top) && contains(other.right, other.bottom);
  }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace talo
