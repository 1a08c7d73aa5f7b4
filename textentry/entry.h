// Persian text entry: the name-entry dialog and the right-to-left line
// editor it runs, with the key table and the letter shaping.
//
// The editor holds the typed text in logical order (byte 0 is the first
// letter, drawn at the field's right end) and draws it reversed.  Every key
// goes through the key table engl onto one display byte of fars; the
// shaping then picks the letter forms (final forms on Space, with their
// extension bytes, middle forms after a joining letter, the lam-alef).
#pragma once

#include "kit/state.h"

namespace talo {

struct EntryState {
  // The line editor.
  char jos[22] = "";    // the text, logical order, at most toul bytes between keys
  i16 trr = 0;          // length of the text as last drawn (the record writer
                        // also reads it as a request to refresh k_nama)
  i16 oc = 42;          // column of the field's right end: byte 0 of the text
  i16 od = 17;          // the field's row
  i16 oe = 42;          // the cursor column, oc - trr .. oc
  i16 toul = 19;        // capacity of the text in bytes
  i16 v = 0;            // first code read for the key: 0 for an extended key
  char c[5] = "";       // the group of bytes an insertion adds
  char jos1[22] = "";   // during an edit: the tail, from the cursor on
  char n_mos[31] = "";  // during an edit: the head, before the cursor
  i16 oz = 1;           // bytes a Backspace or Delete removes, 1 or 2

  // Scratch of the shaping; nothing carries from one key to the next.
  i16 pz = 90;                   // table position of the key (P)
  i16 qz = 90;                   // table position of the head's last byte (Q)
  i16 rz = 90;                   // table position of the byte before a final yeh (R)
  i16 hz = 0;                    // length of the head
  i16 bz = 0;                    // the byte looked up
  i16 ere = 0, ero = 0, to = 0;  // moud: value, loop bound, count

  // The name-entry dialog.  The help flag has no short global name: pf is
  // the platform's namespace.
  i16 pf = 0;  // 1 while the help page is shown
};
extern EntryState entry_state;  // in textentry/name_entry.cpp

inline auto& jos = entry_state.jos;
inline auto& trr = entry_state.trr;
inline auto& oc = entry_state.oc;
inline auto& od = entry_state.od;
inline auto& oe = entry_state.oe;
inline auto& toul = entry_state.toul;
inline auto& v = entry_state.v;
inline auto& c = entry_state.c;
inline auto& jos1 = entry_state.jos1;
inline auto& n_mos = entry_state.n_mos;
inline auto& oz = entry_state.oz;
inline auto& ere = entry_state.ere;
inline auto& ero = entry_state.ero;
inline auto& to = entry_state.to;

// The key table and the code table: position p holds a key character and
// the display byte it types; position 90 is the NUL that ends both.
extern const char engl[91];
extern const char fars[91];

int worood();  // the name-entry dialog

// The line editor.  The dialog sets v and d (the key's codes) before each
// call; the field geometry is oc, od, toul, the state jos, trr, oe.
int edit_kol();    // an ordinary key: looked up and inserted
int edit_hosh2();  // the edit (insertion, Backspace, Delete) and the redraw
int edit_housh();  // the letter shaping of an insertion
int moud();        // parity of the position in ere: 0 even, 1 odd
int case_7_5();    // cursor Left and Right

}  // namespace talo
