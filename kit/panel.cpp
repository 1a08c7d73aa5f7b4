/*
 * Turns a window's description into calls of the coordinate-based drawing routines. Saving and
 * restoring both take their area from saved(), so the box and margins must not change while the
 * window is open.
 */
#include "kit/panel.h"

#include "kit/draw.h"

namespace talo {

void pan(const Rect& box) { pan(box.left, box.top, box.right, box.bottom); }
void panj(const Rect& box) { panj(box.left, box.top, box.right, box.bottom); }
void say_nav(const Rect& box, bool over_end_dialog) {
  say_nav(box.left, box.top, box.right, box.bottom, over_end_dialog);
}

void Panel::open(bool over_end_dialog) const {
  open_unshaded();
  cast_shadow(over_end_dialog);
}

void Panel::open_unshaded() const {
  // The save has to precede the fill, or close() would bring back the panel itself.
  if (buffer != nullptr) buffer->save(saved(), name);
  if (text) tc(*text);
  tb(fill);
  pan(box);
  if (frame) tc(*frame);
  panj(box);
}

void Panel::cast_shadow(bool over_end_dialog) const {
  if (!shadow) return;
  tc(shadow->colour);
  tb(shadow->on);
  say_nav(box, over_end_dialog);
}

void Panel::close() const {
  if (buffer != nullptr) buffer->restore(saved());
}

void Panel::release() const {
  if (buffer != nullptr) buffer->release();
}

}  // namespace talo
