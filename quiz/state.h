// The state of the running quiz and of its taker, shared by the quiz menu,
// the quiz run, the card, the stages, the animation, the study advice, the
// end-of-quiz dialog, the results register and the name entry.
//
// The one circle among the program's layers: quiz, results and textentry
// call each other, and their libraries are linked (and layer-checked) as
// one group.  The quiz runs the name entry (worood) before a named quiz and
// from the end-of-quiz dialog, and writes the results record (writ_yaz,
// nul_jos) and opens the results screen (bazkhany) from its menu; the
// results screen continues a stored quiz (porsesh) and opens the name entry
// for a new taker; the name entry starts a preset quiz (porsesh) and puts
// the results window back (put_back_results_area).  Every other call goes
// down the layers: kit, content, reading, quiz/results/textentry, browser,
// app (cmake/program_folders.cmake).
#pragma once

#include "formats/layout.h"
#include "kit/rect.h"
#include "kit/sound.h"
#include "kit/state.h"

namespace talo {

// The quiz menu's rows, which stand for the question orders: st (and stt
// during a run) holds one of them.  A run from the sequential row goes
// through the bank in order and is mode 1 in the results register; one from
// the subject-stepping row takes question tik of every subject in turn and
// pays double (mode 2).  The results row opens the results screen; a quiz
// started from there (continued or preset) runs with its own order's row.
inline constexpr int sequential_row = 14;
inline constexpr int stepping_row = 16;
inline constexpr int results_row = 18;

// The rows of the quiz window's counters: the bank's and the run's question
// numbers and the stage banner on the top row, the score and the lost
// points below the card, the count of lost questions beside them.
inline constexpr int quiz_top_row = 5;
inline constexpr int score_row = 17;
inline constexpr int lost_row = 19;

struct QuizState {
  // Order and position in the question bank.
  i16 mor = 1;              // 1 sequential, 2 subject-stepping
  i16 tok = 0;              // bank index of the run's first question
  i32 tek = 0;              // bank index of the question on the card
  i16 moro = 0;             // subject-stepping: subject of the current question
  i16 tik = 0;              // subject-stepping: question row within each subject
  i16 moroh = 0, tikh = 0;  // moro and tik of the current stage's first question
  i16 ter = 0;              // cards drawn in the run
  i16 tix = 0;              // number of the correct option of the card
  i16 fx = 0;               // wrong attempts on the card

  // Score.
  i16 emt = 0;     // the score
  i16 emtt = 0;    // points of the current correct answer
  i16 emtm = 0;    // points lost in the current stage
  i16 he_emt = 0;  // the score at the last stage boundary, before its deduction
  i16 kalat = 0;   // questions lost in the current stage

  // Stages and subject marks.
  i16 marha = 1;                 // current stage, 1..7, 8 after the last question
  i16 marr = 0;                  // stages completed before the current one
  i16 mood[subject_count] = {};  // 1 when a question of that subject was lost
  i16 md = 0, mdd = 0;           // mod: question index in, subject out

  // Flags.
  i16 wor = 0;    // the run continues a stored result or a preset slot
  i16 worr = 0;   // the taker has a name
  i16 khor = 0;   // the run got past the name entry
  i16 keet = 0;   // the next card does not start a stage
  i16 bazga = 0;  // the end dialog recorded the result and closed the run
  i16 ch_18 = 0;  // the next boundary is the first of a continued run

  // Quiz card lines as drawn.
  char nam[5][50] = {};

  // The quiz taker.
  char name_avval[22] = "";  // 20 characters, blanks first, display order; or empty
  char k_nama[60] = "";      // the name written into full records
  i16 number = 0;            // length of the name last entered
  i32 lp = 0;                // file position of the record being continued
  i16 po = 0, d = 0;         // the key that ended the name entry: 13 accepted, 27 cancelled

  // 1 while the end-of-quiz dialog runs the name entry and store path;
  // the shadows drawn then are drawn over that dialog (say_nav).
  i16 k_pay = 0;
};
extern QuizState quiz_state;  // in quiz/run.cpp

inline auto& mor = quiz_state.mor;
inline auto& tok = quiz_state.tok;
inline auto& tek = quiz_state.tek;
inline auto& moro = quiz_state.moro;
inline auto& tik = quiz_state.tik;
inline auto& moroh = quiz_state.moroh;
inline auto& tikh = quiz_state.tikh;
inline auto& ter = quiz_state.ter;
inline auto& tix = quiz_state.tix;
inline auto& fx = quiz_state.fx;
inline auto& emt = quiz_state.emt;
inline auto& emtt = quiz_state.emtt;
inline auto& emtm = quiz_state.emtm;
inline auto& he_emt = quiz_state.he_emt;
inline auto& kalat = quiz_state.kalat;
inline auto& marha = quiz_state.marha;
inline auto& marr = quiz_state.marr;
inline auto& mood = quiz_state.mood;
inline auto& md = quiz_state.md;
inline auto& mdd = quiz_state.mdd;
inline auto& wor = quiz_state.wor;
inline auto& worr = quiz_state.worr;
inline auto& khor = quiz_state.khor;
inline auto& keet = quiz_state.keet;
inline auto& bazga = quiz_state.bazga;
inline auto& ch_18 = quiz_state.ch_18;
inline auto& nam = quiz_state.nam;
inline auto& name_avval = quiz_state.name_avval;
inline auto& k_nama = quiz_state.k_nama;
inline auto& number = quiz_state.number;
inline auto& lp = quiz_state.lp;
inline auto& po = quiz_state.po;
inline auto& d = quiz_state.d;
inline auto& k_pay = quiz_state.k_pay;

// Whether a shadow drawn now lies over the end-of-quiz dialog.
inline bool over_end_dialog() { return k_pay == 1; }

// Quiz run (porsesh and its helpers).
int porsesh();
int emtez();
int mod();
int moodd();
int cas_27();
// Question card.
int soal();
int pansoal();
// The cells of option 1..4 of the card: its number and its line.
Rect option_cells(int option);
// Stages.
int marhale();
// Wrong-answer animation.
int navar();
// Study advice.
int motal();
// End-of-quiz dialog.
int payan();
// Quiz menu.
int morattab();

}  // namespace talo
