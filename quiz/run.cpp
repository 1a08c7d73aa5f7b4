// The quiz run: 168 questions in seven stages of 24, answered with the
// digits 1 to 4, with its score counters, notices, chimes, penalties, the
// restart of a stage after its third lost question, the two question orders,
// and the closing of the run.

#include <cstring>

#include "formats/record.h"
#include "kit/draw.h"
#include "kit/keys.h"
#include "kit/panel.h"
#include "kit/sound.h"
#include "kit/targets.h"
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
constexpr int lost_points = 10;  // added to emtm for every lost question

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

// The quiz window, over the middle of the main window under the quiz menu's
// curtain; the popups of the run over it.
const Panel quiz_panel{
    .name = "the quiz window", .box = {10, 3, 57, 22}, .fill = blue, .frame = white, .shadow = Shadow{.on = cyan}};
const Panel intro_panel{.name = "the quiz intro",
                        .box = {14, 6, 53, 18},
                        .buffer = &worrod,
                        .fill = magenta,
                        .frame = white,
                        .shadow = Shadow{.colour = black, .on = blue}};
// The first-attempt notice: its frame takes the text colour in force,
// yellow, or light cyan on the first card of a stage that the stage logic
// has left.
const Panel notice_panel{.name = "the first-attempt notice",
                         .box = {17, 8, 50, 18},
                         .buffer = &bufff,
                         .fill = brown,
                         .shadow = Shadow{.on = blue}};

// Where praise, a notice and the key prompt show, left of the score.
constexpr int message_col = 13, message_row = score_row;

void intro_popup() {
  intro_panel.open(over_end_dialog());
  tb(magenta);
  tc(light_cyan);
  put_at(23, 9, txt::intro_title);
  tc(white);
  put_at(18, 11, txt::intro_line);
  tc(yellow);
  put_at(19, 13, txt::intro_keys);
  tc(white);
  put_at(26, 15, txt::intro_wish);
  put_at(24, 17, txt::press_key);
  any_key_targets();
  kbd_read();
  intro_panel.close();
}

void captions() {
  tb(blue);
  tc(light_green);
  put_at(40, score_row, txt::cap_score);
  tc(yellow);
  put_at(41, lost_row, txt::cap_lost_points);
  tc(light_cyan);
  put_at(16, lost_row, txt::cap_lost_count);
  emtez();
  tc(yellow);
  put_at(19, quiz_top_row, txt::cap_bank);
  put_at(51, quiz_top_row, txt::cap_ordinal);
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
  tc(light_green);
  tb(blue);
  put_at(message_col, message_row, txt::praise);
  zang();
  tc(yellow);
  wait_ms(ff * 100);
  put_at(message_col, message_row, blanks15);
  advance();
}

void first_wrong_attempt() {
  fx = 1;
  tone(f * wrong_step, wrong_tone_ms);
  notice_panel.open(over_end_dialog());
  tc(white);
  tb(brown);
  put_at(23, 13, txt::notice_first);
  wait_ms(notice_ms);
  notice_panel.close();
  tb(blue);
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
  tb(magenta);
  navar();
  if (kalat != 3) {
    tc(white);
    tb(brown);
    put_at(message_col, message_row, txt::press_key);
    tb(blue);
    any_key_targets();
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
  put_at(message_col, message_row, blanks20);
  if (kalat > 2) {
    // The stage starts again from its first card, the score as it stood at
    // the stage's start; the repeated card does not start a stage (keet).
    emt = (marr > 0 && emt >= emtm) ? he_emt : 0;
    if (mor == 1) tek = stage_questions * marr;
    ter = stage_questions * marr;
    emtm = 0;
    kalat = 0;
    tc(light_green);
    tb(blue);
    emtez();
  }
}

// A click on an option answers with its digit.
void card_targets() {
  std::vector<PointerTarget> targets;
  for (int option = 1; option <= 4; ++option)
    targets.push_back(click_target(option_cells(option), {key_one + option - 1}));
  set_click_targets(std::move(targets));
}

// While the stage's loop runs, the machine asks before it closes.
struct StageRunning {
  StageRunning() { set_stage_running(true); }
  ~StageRunning() { set_stage_running(false); }
  StageRunning(const StageRunning&) = delete;
  StageRunning& operator=(const StageRunning&) = delete;
};

// The answer told to the class server, if the run has one.  A continued
// quiz's name_avval holds the progress bytes of its record, not a name
// (its answers go without one).
void answer_scored(int option) {
  const bool continued = wor > 0 && std::strlen(name_avval) == progress_block_bytes;
  class_event_answer(continued ? "" : name_avval, mor, static_cast<int>(tek) + 1, marha, fx + 1, option, option == tix);
}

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

  quiz_panel.open(over_end_dialog());
  keet = 0;
  soal();
  captions();
  if (emt < 1) intro_popup();

  tc(yellow);
  tb(blue);
  ff = chime_factor;
  f = pitch_top;
  full_pitch_bar();
  gard = 1;

  const StageRunning running;
  for (;;) {
    card_targets();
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

    answer_scored(a - 48);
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
  tb(blue);
  tc(light_green);
  put_at(35, score_row, "    ");
  put_num(35, score_row, emt);
  tc(yellow);
  put_at(35, lost_row, "  ");
  put_num(35, lost_row, emtm);
  tc(light_cyan);
  put_at(13, lost_row, " ");
  put_num(13, lost_row, kalat);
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
  tc(yellow);
  return 0;
}

}  // namespace talo
