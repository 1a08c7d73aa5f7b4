// The results register: the results file of 27-byte records and the list
// the results screen shows.
//
// A record is built in its written form (score text of 4, pass flag "Z",
// mode letter "M", stages digit, the 20-character name in display order)
// and stored with its byte order reversed, so the file holds the name in
// logical order first and the 7-byte progress block (stored bytes 20..26)
// last.  Record n (from 1) starts at (n - 1) x 27.
#pragma once

#include "formats/program_files.h"
#include "formats/record.h"
#include "kit/colours.h"
#include "kit/state.h"

namespace talo {

// The results file on drive C: (formats/program_files.h).
using ::results_file;

struct ResultsState {
  char bazkh[50] = "";  // the results file's path

  // The record writer.
  char wrrit[30] = "";                 // the record being built, written form
  char writ[30] = "";                  // the score text
  i32 e = 0;                           // file size, then the search position
  i32 lpy = -1;                        // progress block of the record the running quiz
                                       // last wrote in full; -1 when it wrote none
  i16 yaz = 0;                         // outcome of the last writ_yaz: 1 on disk, 0 nothing
                                       // due (anonymous), -1 due but not written
  char own_record[record_bytes] = {};  // the stored bytes of the running quiz's record as
                                       // it last wrote it (or as it was continued):
                                       // how the quiz knows its record wherever it went

  // The list of the results screen: line n shows record n; line 0 unused.
  char reead[500][52] = {};
  char namm[30] = "";  // a record read into a list line
  i16 iu = 0;          // 1: namayeh2 also draws the first nine lines

  // The results screen.
  i16 i = 1;      // line number of the highlighted line
  i16 ster = 11;  // its screen row, 11..19
  i16 se = 0;     // the first line shown after a scroll
};
extern ResultsState results_state;  // in results/register.cpp

inline auto& bazkh = results_state.bazkh;
inline auto& wrrit = results_state.wrrit;
inline auto& writ = results_state.writ;
inline auto& e = results_state.e;
inline auto& lpy = results_state.lpy;
inline auto& yaz = results_state.yaz;
inline auto& own_record = results_state.own_record;
inline auto& reead = results_state.reead;
inline auto& namm = results_state.namm;
inline auto& iu = results_state.iu;
inline auto& i = results_state.i;
inline auto& ster = results_state.ster;
inline auto& se = results_state.se;

inline constexpr int list_lines = 500;  // reead: lines 1..499 hold records

// The results window's area, saved in worrod while the window is open, is
// put back by whatever closes it, the results screen or the name entry it
// opened.
void put_back_results_area();

// The list in the window: nine lines from column 11 of rows 11 to 19, on
// blue, the highlighted one on green.
inline constexpr int list_col = 11;
inline constexpr int list_top_row = 11;
inline constexpr int list_shown_lines = 9;
inline constexpr Colour list_line_bg = blue, list_highlight_bg = green;

int bazkhany();  // the results screen
int writ_yaz();  // writes the running quiz's record
int nul_jos();   // stores an anonymous quiz's result under the name just entered
int namayeh2();  // reads the records into the list lines

}  // namespace talo
