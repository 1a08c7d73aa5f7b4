// Window keys: an SDL key press (its physical key and the modifiers held)
// as the key codes a PC gives for the key at that place on a US keyboard,
// so that the program's own key table types the same everywhere; only a
// key to which the desktop's layout gives a Persian letter types the key
// of that letter in the program's table instead (as the terminal does).
#pragma once

#include <SDL2/SDL.h>

#include "platform/keymap.h"

namespace pf::keys {

// mod: SDL's KMOD_* bits (Shift, Ctrl, Alt, Caps Lock, Num Lock).  Empty
// for keys that type nothing (modifiers alone, keys a PC BIOS drops).
Codes sdl_key(SDL_Scancode key, unsigned mod);

// The same with the layout's symbol for the key (SDL's key code: the
// Unicode character of the key's unshifted level).  A Persian letter there,
// without Ctrl or Alt, types its key in the program's table, with or
// without Shift (the symbol tells only the unshifted level); any other
// symbol leaves the key to its place.
Codes sdl_layout_key(SDL_Scancode key, SDL_Keycode symbol, unsigned mod);

}  // namespace pf::keys
