// Windows drawn from one rectangle.  A Panel names a window's outer box, the
// save buffer it keeps the screen under it in, and its colours; open() saves
// the screen under it, fills it (pan), frames it (panj) and shades it
// (say_nav), close() gives the screen back from the same rectangle.  The
// steps are the kit's own routines, in the order every window has always
// drawn them.
#pragma once

#include <optional>

#include "kit/colours.h"
#include "kit/rect.h"
#include "kit/save_buffer.h"

namespace talo {

// The kit's box routines for a Rect (the outer box, kit/rect.h).
void pan(const Rect& box);
void panj(const Rect& box);
void say_nav(const Rect& box, bool over_end_dialog);

// More cells than the box on each side, saved with it: where a window draws
// beside its box (a shadow of its own) or keeps a ring around it.
struct Margins {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct Shadow {
  Colour colour = shadow_colour;
  Colour on = cyan;  // the background it falls on
};

struct Panel {
  const char* name = "";         // the window, as the save buffer's messages name it
  Rect box;                      // the outer box
  Margins saved_beyond{};        // saved with the box
  SaveBuffer* buffer = nullptr;  // none: a window under a curtain, which saves the screen itself
  std::optional<Colour> text;    // the foreground set before the fill, if the window sets one
  Colour fill = blue;            // the background of the panel
  std::optional<Colour> frame;   // the frame's colour; none: the foreground in force
  std::optional<Shadow> shadow;  // none: a window without a shadow

  // The cells saved: the box and the margins around it.
  Rect saved() const { return box.grown(saved_beyond.left, saved_beyond.top, saved_beyond.right, saved_beyond.bottom); }

  // Saves what lies under the window (when it has a buffer), then fills,
  // frames and shades it; over the end-of-quiz dialog the shadow is drawn
  // as say_nav draws it there.
  void open(bool over_end_dialog = false) const;
  // open() in two steps, for a window that writes its texts before its
  // shadow: the save, the fill and the frame, then the shadow.
  void open_unshaded() const;
  void cast_shadow(bool over_end_dialog = false) const;
  // Puts back what lay under the window.
  void close() const;
  // Lets the buffer go without putting anything back, when something else
  // (a curtain, a window below) has put the screen back already.
  void release() const;
};

}  // namespace talo
