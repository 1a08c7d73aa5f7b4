// Window keys: an SDL key press (its physical key and the modifiers held)
// as the key codes a PC gives for the key at that place on a US keyboard,
// so that the program's own key table types the same everywhere; only a
// key that types a character on a Persian layout while a text is typed
// types what that character gives in the program's table instead (as the
// terminal and the page do).
#pragma once

#include <SDL2/SDL.h>

#include "platform/keymap.h"

namespace pf::keys {

// mod: SDL's KMOD_* bits (Shift, Ctrl, Alt, Caps Lock, Num Lock).  Empty
// for keys that type nothing (modifiers alone, keys a PC BIOS drops).
Codes sdl_key(SDL_Scancode key, unsigned mod);

// The same with the layout's symbol for the key (SDL's key code: the
// Unicode character of the key's unshifted level), for keys read while no
// text is typed.  A Persian letter there, without Ctrl or Alt, types its
// key in the program's table, with or without Shift (the symbol tells only
// the unshifted level); any other symbol leaves the key to its place.
Codes sdl_layout_key(SDL_Scancode key, SDL_Keycode symbol, unsigned mod);

// Whether the key types a character (a letter, digit, punctuation key or
// Space, without Ctrl or Alt): one whose text can stand for it.
bool types_text(SDL_Scancode key, unsigned mod);

// What such a key types, given the text SDL gave for it (UTF-8) and its
// codes by place: on a Persian layout (as the text tells: layout) the
// character decides through the program's table (persian_layout_key), on
// any other the place.
Codes sdl_text_key(const char* utf8, const Codes& by_place, LayoutGuess& layout);

}  // namespace pf::keys
