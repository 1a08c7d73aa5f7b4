// One record of the results file, and of the preset records at the end of
// the content file: 27 bytes, built in its written form and stored with its
// byte order reversed.
//
// Written form, byte by byte:
//   0..3   the score text, left-aligned, blank-padded
//   4      the pass flag: 'Z' when the score reaches the pass mark, else blank
//   5      the mode letter: 'M' for mode 1 (the sequential order), else blank
//   6      the stages digit, '0'..'7' (stages completed)
//   7..26  the name in display order, blanks first
// Stored form: written byte w is stored byte 26 - w, so a file holds the
// name in logical order first (stored bytes 0..19) and the 7-byte progress
// block (written bytes 0..6) last (stored bytes 20..26).  Record n (from 1)
// of a results file starts at (n - 1) x 27.
//
// Only constants: the program, the register printer and the content tools
// all read and write records by these.
#pragma once

inline constexpr int record_bytes = 27;

// Written form.
inline constexpr int record_score_at = 0;
inline constexpr int record_score_bytes = 4;
inline constexpr int record_pass_at = 4;
inline constexpr int record_mode_at = 5;
inline constexpr int record_stages_at = 6;
inline constexpr int record_name_at = 7;
inline constexpr int record_name_bytes = 20;

inline constexpr char record_pass_flag = 'Z';
inline constexpr char record_mode1_letter = 'M';
inline constexpr int record_stages_most = 7;

// The stored byte of written byte w.
inline constexpr int record_stored_byte(int written) { return record_bytes - 1 - written; }

// The progress block: written bytes 0..6 (score, pass flag, mode letter,
// stages digit), rewritten at every stage boundary of a recorded quiz.
inline constexpr int progress_block_bytes = record_name_at;
inline constexpr int progress_block_at = record_stored_byte(progress_block_bytes - 1);  // stored 20..26

// Pass marks: points per completed stage, mode 1 and mode 2.
inline constexpr int mode1_pass_mark = 210;
inline constexpr int mode2_pass_mark = 380;
inline constexpr int pass_mark(int stages, bool mode1) {
  return stages * (mode1 ? mode1_pass_mark : mode2_pass_mark);
}

static_assert(record_name_at + record_name_bytes == record_bytes);
static_assert(progress_block_at == 20);
