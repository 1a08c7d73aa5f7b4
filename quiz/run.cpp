// The quiz run: 168 questions in seven stages of 24, answered with the
// digits 1 to 4, with its score counters, notices, chimes, penalties, the
// restart of a stage after its third lost question, the two question orders,
// and the closing of the run.

#include <cstring>

#include "kit/draw.h"
#include "kit/keys.h"
#include "kit/sound.h"
#include "quiz/state.h"
#include "textentry/entry.h"
#include "texts/quiz.h"

namespace talo {

QuizState quiz_state;

using namespace pf;

namespace {
constexpr int pitch_top = 25;     // f at the start of every run
constexpr int chime_factor = 10;  // ff at the start of every run

// Points by attempt; the subject-stepping order (stt stepping_row or more)
// pays double.
constexpr int first_points = 10, second_points = 5;
constexpr int lost_points = 10;   // added to emtm for every lost question

constexpr int key_pitch = key_f3;  // or "="
constexpr int key_one = '1', key_four = '4';

// Tone of a first wrong attempt: step 50 of the pitch multiplier.
constexpr int wrong_step = 50;
constexpr int wrong_tone_ms = 100;
// The first-attempt notice stays this long, then the card is answered again.
constexpr int notice_ms = 1500;
// Pause before the study advice of a third lost question.
constexpr int third_loss_ms = 2000;

constexpr const char blanks20[] = "                    ";
constexpr const char blanks15[] = "               ";

void intro_popup() {
  con_save(14, 6, 53, 18, worrod);
  tb(5);
  pan(14, 6, 53, 18);
  tc(15);
  panj(14, 6, 53, 18);
  tc(0);
  tb(1);
  say_nav(14, 6, 53, 18, over_end_dialog());
  tb(5);
  tc(11);
  put_at(23, 9, txt::intro_title);
  tc(15);
  put_at(18, 11, txt::intro_line);
  tc(14);
  put_at(19, 13, txt::intro_keys);
  tc(15);
  put_at(26, 15, txt::intro_wish);
  put_at(24, 17, txt::press_key);
  kbd_read();
  con_restore(14, 6, 53, 18, worrod);
}

void quiz_window() {
  tb(1);
  pan(10, 3, 57, 22);
  tc(15);
  panj(10, 3, 57, 22);
  tc(8);
  tb(3);
  say_nav(10, 3, 57, 22, over_end_dialog());
}

void captions() {
  tb(1);
  tc(10);
  put_at(40, 17, txt::cap_score);
  tc(14);
  put_at(41, 19, txt::cap_lost_points);
  tc(11);
  put_at(16, 19, txt::cap_lost_count);
  emtez();
  tc(14);
  put_at(19, 5, txt::cap_bank);
  put_at(51, 5, txt::cap_ordinal);
}

// The pitch bar of the pitch dialog: f cells of the upper half block.
void full_pitch_bar() {
  bla[0] = static_cast<char>(0xDF);
  x3 = pitch_top;
  blanky();
  std::strcpy(blook, blank);
  bla[0] = ' ';
}

// The next question in the run's order.
void advance() {
  if (mor == 1) {
    ++tek;
  } else {
    if (moro < subject_count - 1) {
      ++moro;
    } else {
      moro = 0;
      ++tik;
    }
    tek = subject_questions * moro + tik;
  }
}

// After the 168th question: the last stage is settled and recorded, the end
// dialog shown and the run closed.
void end_of_run() {
  ++marha;
  marhale();
  set_stage_running(false);  // recorded: nothing is lost now
  payan();
  cas_27();
}

void next_card() {
  pansoal();
  soal();
}

void correct_answer() {
  const bool stepping = stt >= stepping_row;
  const int points = fx == 0 ? first_points : second_points;
  emtt = static_cast<i16>(stepping ? 2 * points : points);
  emt = emt + emtt;
  emtez();
  tc(10);
  tb(1);
  put_at(13, 17, txt::praise);
  zang();
  tc(14);
  wait_ms(ff * 100);
  put_at(13, 17, blanks15);
  advance();
}

void first_wrong_attempt() {
  fx = 1;
  tone(f * wrong_step, wrong_tone_ms);
  // The notice's frame takes the text colour in force: yellow, or light
  // cyan on the first card of a stage that the stage logic has left.
  tb(6);
  con_save(17, 8, 50, 18, bufff);
  pan(17, 8, 50, 18);
  panj(17, 8, 50, 18);
  tc(8);
  tb(1);
  say_nav(17, 8, 50, 18, over_end_dialog());
  tc(15);
  tb(6);
  put_at(23, 13, txt::notice_first);
  wait_ms(notice_ms);
  con_restore(17, 8, 50, 18, bufff);
  tb(1);
}

void lost_question() {
  md = static_cast<i16>(tek);  // a bank index, 0..167
  mod();
  mood[mdd] = 1;
  fx = 0;
  ++kalat;
  advance();
  emtm = emtm + lost_points;
  emtez();
  tb(5);
  navar();
  if (kalat != 3) {
    tc(15);
    tb(6);
    put_at(13, 17, txt::press_key);
    tb(1);
    kbd_read();
  } else {
    wait_ms(third_loss_ms);
    motal();
    if (mor == 2) {
      moro = moroh;
      tik = tikh;
      tek = subject_questions * moro + tik;
    }
  }
  put_at(13, 17, blanks20);
  if (kalat > 2) {
    // The stage starts again from its first card, the score as it stood at
    // the stage's start; the repeated card does not start a stage (keet).
    emt = (marr > 0 && emt >= emtm) ? he_emt : 0;
    if (mor == 1) tek = stage_questions * marr;
    ter = stage_questions * marr;
    emtm = 0;
    kalat = 0;
    tc(10);
    tb(1);
    emtez();
  }
}

// While the stage's loop runs, the machine asks before it closes.
struct StageRunning {
  StageRunning() { set_stage_running(true); }
  ~StageRunning() { set_stage_running(false); }
  StageRunning(const StageRunning&) = delete;
  StageRunning& operator=(const StageRunning&) = delete;
};

void leave_with_esc() {
  set_stage_running(false);  // the pupil chose to leave
  motal();
  bazga = 0;
  if (name_avval[0] == '\0' && marha > 1) {
    emt = he_emt;
    emtm = 0;
    number = 0;
    payan();
  }
  if (bazga < 1) cas_27();
}
}  // namespace

int porsesh() {
  khor = 0;
  if (wor < 1) {
    worood();
    if (d == key_esc) {
      d = 0;
      return 0;
    }
  }
  worr = name_avval[0] != '\0' ? 1 : 0;
  khor = 1;
  kalat = 0;
  tek = tok;
  if (wor < 1) {
    emt = 0;
    marha = 0;
  }
  emtm = 0;
  fx = 0;
  stt = st;
  xxt = xx;

  quiz_window();
  keet = 0;
  soal();
  captions();
  if (emt < 1) intro_popup();

  tc(14);
  tb(1);
  ff = chime_factor;
  f = pitch_top;
  full_pitch_bar();
  gard = 1;

  const StageRunning running;
  for (;;) {
    a = kbd_read();
    if (a == key_esc) {
      leave_with_esc();
      return 0;
    }
    if (a == key_pitch) {
      sonnd();
      continue;
    }
    if (a < key_one || a > key_four) continue;

    if (a - 48 == tix) {
      correct_answer();
    } else if (fx == 0) {
      first_wrong_attempt();
      continue;
    } else {
      lost_question();
    }
    if (ter == question_count) {
      end_of_run();
      return 0;
    }
    next_card();
  }
}

int emtez() {
  tb(1);
  tc(10);
  put_at(35, 17, "    ");
  put_num(35, 17, emt);
  tc(14);
  put_at(35, 19, "  ");
  put_num(35, 19, emtm);
  tc(11);
  put_at(13, 19, " ");
  put_num(13, 19, kalat);
  return 0;
}

int mod() {
  mdd = 0;
  while (md > subject_questions - 1) {
    md = md - subject_questions;
    ++mdd;
  }
  return 0;
}

int moodd() {
  for (auto& mark : mood) mark = 0;
  return 0;
}

int cas_27() {
  ter = 0;
  marha = 1;
  ker_ker();
  st = stt;
  xx = xxt;
  con_goto(so, st);
  tc(14);
  return 0;
}

}  // namespace talo
