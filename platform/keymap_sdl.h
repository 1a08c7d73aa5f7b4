// Window keys: an SDL key press (its physical key and the modifiers held)
// as the key codes a PC gives for the key at that place on a US keyboard,
// whatever layout the desktop uses, so that the program's own key table
// types the same everywhere.
#pragma once

#include <SDL2/SDL.h>

#include "platform/keymap.h"

namespace pf::keys {

// mod: SDL's KMOD_* bits (Shift, Ctrl, Alt, Caps Lock, Num Lock).  Empty
// for keys that type nothing (modifiers alone, keys a PC BIOS drops).
Codes sdl_key(SDL_Scancode key, unsigned mod);

}  // namespace pf::keys
