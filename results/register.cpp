// The results file: the record writer of the running quiz (a full record
// when its first stage is completed, then its progress block at every later
// stage boundary), the store path of the end-of-quiz dialog, and the
// reading of all records into the list lines of the results screen.
//
// Every record stays whole and at a record boundary: a file whose length is
// not a multiple of 27 (a torn or foreign tail) counts only its whole
// records, a new record goes at the boundary after the last whole one (its
// 27 bytes cover the torn tail in the same write), and a progress block is
// only ever written inside a whole record.  file_write is all or nothing and
// file_close flushes to the disk, so a write either stands whole or leaves
// the file as it was; writ_yaz records which in yaz.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/layout.h"
#include "formats/record.h"
#include "kit/draw.h"
#include "kit/sound.h"
#include "quiz/state.h"
#include "results/state.h"
#include "textentry/entry.h"
#include "texts/results.h"

namespace talo {

ResultsState results_state;

using namespace pf;

namespace {
// Files up to this size get a full record appended; a larger file is
// searched backwards for its last record in use.  (The value is the offset
// of the preset records in the content file.)
constexpr i32 append_limit = presets_at;
constexpr int search_records = 1000;  // records the backward search looks at, at most
constexpr int block_at = progress_block_at;
constexpr int block_bytes = progress_block_bytes;
constexpr int name_bytes = record_name_bytes;
constexpr int score_cells = record_score_bytes;
// Stored byte of the score text's second character.
constexpr int score_second = record_stored_byte(record_score_at + 1);
// Written byte of the name's second character (logical order).
constexpr int name_second = record_bytes - 2;

const char fail_text[8] = " \xC4\xC4\xC4\xC4\xC4 ";  // five rule bytes between blanks

// End of the last whole record.
i32 whole_end(i32 size) { return size - size % record_bytes; }

// A position that is the progress block of a whole record.
bool block_inside(i32 at, i32 whole) {
  return at >= block_at && (at - block_at) % record_bytes == 0 && at + block_bytes <= whole;
}

bool write_at(i32 at, const char* bytes, int n) { return file_seek(stem, at) && file_write(stem, bytes, n) == n; }

bool read_at(i32 at, char* bytes, int n) { return file_seek(stem, at) && file_read(stem, bytes, n) == n; }

// Where a record for a new quiz goes: appended to a file up to the limit,
// else after the backward search's find; -1 when there is no place.
i32 new_record_place(i32 size, i32 whole);

// The place of the running quiz's record now: at, when the record there
// is still the one the quiz wrote (its name and its last progress block);
// else wherever those bytes are now (another copy of the program may have
// put the register back, or a teacher an older copy of it); -1 when they
// are nowhere, and another pupil's record is never taken for it; -2 when
// the file cannot be read (nothing is known then).
constexpr i32 unreadable = -2;
i32 own_record_at(i32 at, i32 whole) {
  char stored[record_bytes];
  if (at >= 0 && at % record_bytes == 0 && at + record_bytes <= whole) {
    if (!read_at(at, stored, record_bytes)) return unreadable;
    if (std::memcmp(stored, own_record, record_bytes) == 0) return at;
  }
  constexpr int chunk_records = 512;
  static char chunk[chunk_records * record_bytes];
  for (i32 from = 0; from < whole; from += chunk_records * record_bytes) {
    const int n = static_cast<int>(std::min<i32>(chunk_records * record_bytes, whole - from));
    if (!read_at(from, chunk, n)) return unreadable;
    for (int k = 0; k + record_bytes <= n; k += record_bytes)
      if (std::memcmp(chunk + k, own_record, record_bytes) == 0) return from + k;
  }
  return -1;
}

// The backward search of a large file: the new record goes right after the
// last record whose score has two characters (a score below 10 counts as
// free).  -1 when none of the last 1000 records qualifies.
i32 search_place(i32 whole) {
  char stored[record_bytes];
  for (int k = 1; k <= search_records; ++k) {
    e = whole - record_bytes * k;
    if (e < 0 || !read_at(e, stored, record_bytes)) break;
    if (stored[score_second] != ' ') return e + record_bytes;
  }
  return -1;
}

i32 new_record_place(i32 size, i32 whole) { return size <= append_limit ? whole : search_place(whole); }

// A list line, drawn even when empty (the cursor goes to its row), unlike
// the results screen's own moves, which leave an empty line alone.
void draw_line(int n, int row, int background) {
  tb(background);
  if (n >= 1 && n < list_lines) put_at(list_col, row, reead[n]);
}
}  // namespace

int writ_yaz() {
  yaz = 0;
  if (name_avval[0] == '\0') return 0;  // an anonymous quiz is not recorded
  if (trr < 2) std::strcpy(k_nama, name_avval);

  // Written bytes 0..6: score text, pass flag, mode letter, stages digit.
  const int done = marha - 1;
  std::snprintf(writ, sizeof writ, "%d", emt);
  const int digits = std::min(static_cast<int>(std::strlen(writ)), score_cells);
  std::memset(wrrit, ' ', score_cells);
  std::memcpy(wrrit, writ, digits);
  wrrit[record_pass_at] = emt >= pass_mark(done, stt < stepping_row) ? record_pass_flag : ' ';
  wrrit[record_mode_at] = stt == sequential_row ? record_mode1_letter : ' ';
  wrrit[record_stages_at] = static_cast<char>('0' + done);  // 0..7
  wrrit[record_name_at] = '\0';

  yaz = -1;
  // Under the stream's lock: no other copy of the program writes the file
  // between the reading of its size (and of the quiz's record) and the write.
  stem = file_open(bazkh, Mode::update);
  if (!stem || !file_seek_end(stem)) {
    if (stem) file_close(stem);
    stem = nullptr;
    result_not_stored(bazkh);
    return 0;
  }
  e = file_tell(stem);
  const i32 whole = whole_end(e);
  trr = static_cast<i16>(k_pay == 1 ? 1 : done);
  // A quiz continued from the results screen: lp is the progress block of
  // its record.  After a preset start lp is a position in the content file,
  // which is no progress block of this file.
  const bool continued = wor > 0 && block_inside(lp, whole);
  bool ok = false;
  i32 at = -1;

  if (trr < 2) {
    // A continued quiz keeps the name of its record, as the results screen
    // read it (name_avval then holds the record's progress bytes, not a name).
    if (continued) {
      for (int k = 0; k < name_bytes; ++k) k_nama[k] = own_record[name_bytes - 1 - k];
      k_nama[name_bytes] = '\0';
    }
    const int name_length = static_cast<int>(std::strlen(k_nama));
    for (int k = 0; k < name_bytes; ++k) wrrit[record_name_at + k] = k < name_length ? k_nama[k] : ' ';
    char record[record_bytes];
    for (int k = 0; k < record_bytes; ++k) record[k] = wrrit[record_bytes - 1 - k];

    if (continued && e > append_limit) at = own_record_at(lp - block_at, whole);  // in place of the continued record
    if (at == -1) at = new_record_place(e, whole);
    if (at >= 0) ok = write_at(at, record, record_bytes);
    if (ok) std::memcpy(own_record, record, record_bytes);
    // From now on the quiz's progress goes to the record just written.
    lpy = ok ? at + block_at : -1;
    if (ok && wor > 0) lp = at + block_at;
  } else {
    char block[block_bytes];
    for (int k = 0; k < block_bytes; ++k) block[k] = wrrit[block_bytes - 1 - k];
    // The record of the quiz: the continued record, or the one it wrote in
    // full (for a quiz that appended, the last record of the file), as long
    // as it is still the quiz's own; else where it went, or a new one.
    const i32 was = wor > 0 ? lp : lpy;
    // -1 when the quiz wrote no record; after a preset start, a position
    // in the content file, which is no block of this file.
    const bool known = was >= block_at && (was - block_at) % record_bytes == 0;
    if (known) {
      at = own_record_at(was - block_at, whole);
      if (at >= 0) {
        ok = write_at(at + block_at, block, block_bytes);
      } else if (at == -1 && (at = new_record_place(e, whole)) >= 0) {
        char record[record_bytes];
        std::memcpy(record, own_record, block_at);
        std::memcpy(record + block_at, block, block_bytes);
        ok = write_at(at, record, record_bytes);
      }
    }
    if (ok) {
      std::memcpy(own_record + block_at, block, block_bytes);
      if (wor > 0) lp = at + block_at;
      else lpy = at + block_at;
    }
  }

  if (file_close(stem) != 0) ok = false;  // not on the disk
  stem = nullptr;
  yaz = ok ? 1 : -1;
  if (!ok) result_not_stored(bazkh);
  return 0;
}

int nul_jos() {
  bazga = 0;
  for (int k = static_cast<int>(std::strlen(jos)) - 1; k >= 1 && jos[k] == ' '; --k) jos[k] = '\0';
  if (std::strlen(jos) > 4) {
    trr = 1;
    writ_yaz();
    if (yaz < 0) {
      // Not stored: the dialog closes as if nothing had been asked for.
      sond();
      return 0;
    }
    cas_27();
    k_pay = 0;
    bazga = 1;
  }
  return 0;
}

int namayeh2() {
  stem = file_open(bazkh, Mode::read);  // reading is all it does
  ll = 0;
  if (stem && file_seek_end(stem)) ll = file_tell(stem) / record_bytes;
  if (stem) file_seek(stem, 0);
  const i32 records = std::min<i32>(ll, list_lines - 1);
  for (i32 n = 1; stem && n <= records; ++n) {
    if (file_read(stem, namm, record_bytes) != record_bytes) break;
    std::reverse(namm, namm + record_bytes);
    namm[record_bytes] = '\0';
    if (namm[name_second] == ' ') continue;  // no line: it keeps what it held
    char* line = reead[n];
    std::memcpy(line, "  ", 2);
    std::memcpy(line + 2, namm, score_cells);
    line[6] = ' ';
    std::memcpy(line + 7, namm[record_pass_at] == record_pass_flag ? txt::res_pass : fail_text, 7);
    std::memcpy(line + 14, namm[record_mode_at] == record_mode1_letter ? txt::res_mode1 : txt::res_mode2, 9);
    line[23] = ' ';
    line[24] = namm[record_stages_at];
    line[25] = ' ';
    std::memcpy(line + 26, namm + record_name_at, name_bytes);
    line[46] = ' ';
    line[47] = '\0';
  }
  if (iu == 1) {
    tc(white);
    for (int k = 1; k <= list_shown_lines; ++k)
      draw_line(k, list_top_row - 1 + k, k == 1 ? list_highlight_bg : list_line_bg);
  }
  if (stem) {
    file_close(stem);
    stem = nullptr;
  }
  return 0;
}

}  // namespace talo
