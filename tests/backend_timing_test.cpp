// The speaker's timing on simulated time: the program runs through the
// runtime against a backend whose clock, drawing time, late wake-ups and
// sound device are all simulated, and whose speaker path is the one the
// window and the terminal use (ChangeTimes, Timeline, Speaker).  The device
// renders in chunks on a clock of its own, at a rate that differs from the
// program's, for an hour; every tone must come out exactly as long as the
// program asked, none lost, and the lead of the changes over the device
// must stay bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit/sound.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "quiz/state.h"
#ifdef TALO_WITH_SDL_AUDIO
#include "platform/audio_sdl.h"
#endif

namespace {

#ifdef TALO_WITH_SDL_AUDIO
using pf::audio::Output;
using pf::audio::samples_per_ms;

// A small deterministic generator: the same "random" run every time.
struct Lcg {
  std::uint64_t x;
  int below(int n) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((x >> 33) % static_cast<std::uint64_t>(n));
  }
};

// Stretches of sound in the rendered samples, found as the renderer goes:
// a stretch ends at the first of min_gap zero samples.
class RunFinder {
 public:
  struct Run {
    std::int64_t start, length;
  };
  void feed(const std::int16_t* s, int n) {
    for (int i = 0; i < n; ++i, ++pos_) {
      if (s[i] != 0) {
        if (!in_run_) {
          in_run_ = true;
          start_ = pos_;
        }
        last_ = pos_;
      } else if (in_run_ && pos_ - last_ >= min_gap) {
        in_run_ = false;
        runs.push_back({start_, last_ - start_ + 1});
      }
    }
  }
  std::vector<Run> runs;

 private:
  static constexpr int min_gap = 8;
  std::int64_t pos_ = 0, start_ = 0, last_ = 0;
  bool in_run_ = false;
};

// A backend on simulated time.  The program's clock is real time; the
// device renders chunk k once real time reaches k chunks of its own clock,
// which runs at device_rate times the program's.
class SimBackend : public pf::Backend {
 public:
  SimBackend(double device_rate, std::uint64_t seed) : device_rate_(device_rate), rng_{seed} {}

  std::int64_t now_ms() override { return real_us_ / 1000; }
  void present(const pf::Screen&) override { pass_us(draw_us); }
  void wait_until(std::int64_t deadline_ms) override {
    // Woken up to 3 ms late, as a loaded machine does.
    pass_us(std::max<std::int64_t>(0, deadline_ms * 1000 - real_us_) + rng_.below(3000));
    changes_.waited(deadline_ms);
  }
  void wait_for_key() override {
    changes_.key_waited();
    // The user thinks for a while, up to a minute now and then.
    pass_us(rng_.below(20) == 0 ? 60'000'000 : 300'000 + rng_.below(4'000'000));
    pf::push_key(13);
  }
  void key_read() override { changes_.key_read(); }
  void speaker(std::int64_t t_ms, int hz) override {
    // Queuing a change takes a while: now and then the clock passes into
    // the next millisecond before the program's next call.
    pass_us(speaker_us);
    const std::int64_t at = device_.at(real_us_);
    const pf::audio::ChangeTime c = changes_.change(t_ms);
    const std::int64_t s = timeline_.stamp(c.t_ms, at, speaker_.sounds(hz) ? hz : 0, c.after_pause);
    max_lead_error = std::max(max_lead_error, std::abs(s - at - Output::latency_samples));
    EXPECT_GE(s, speaker_.position()) << "a change landed in sound already rendered";
    speaker_.push({s, hz});
    stamps.push_back({s, hz});
  }

  // The program draws between its calls: time passes.
  void pass_us(std::int64_t us) {
    real_us_ += us;
    catch_up();
  }
  // Let the device play what is queued.
  void drain() { pass_us(1'000'000); }

  static constexpr int draw_us = 1500;
  static constexpr int speaker_us = 150;
  std::vector<pf::audio::Change> stamps;
  std::int64_t max_lead_error = 0;
  RunFinder found;

 private:
  void catch_up() {
    // Chunk k is rendered when the device's clock reaches its start.
    const std::int64_t chunks_due =
        static_cast<std::int64_t>(static_cast<double>(real_us_) * device_rate_ * pf::audio::sample_rate_hz / 1e6) /
            Output::chunk_samples +
        1;
    std::int16_t buf[Output::chunk_samples];
    for (; chunks_done_ < chunks_due; ++chunks_done_) {
      speaker_.render(buf, Output::chunk_samples);
      found.feed(buf, Output::chunk_samples);
      // Now and then the audio thread is woken up to 30 ms late.
      const auto due_us = static_cast<std::int64_t>(static_cast<double>(chunks_done_) * Output::chunk_samples * 1e6 /
                                                    (device_rate_ * pf::audio::sample_rate_hz));
      device_.rendered(speaker_.position(), Output::chunk_samples,
                       std::min(real_us_, due_us + (rng_.below(10) == 0 ? rng_.below(30'000) : 0)));
    }
  }

  double device_rate_;
  Lcg rng_;
  std::int64_t real_us_ = 0;
  std::int64_t chunks_done_ = 0;
  pf::audio::DevicePosition device_;
  pf::audio::ChangeTimes changes_;
  pf::audio::Timeline timeline_{Output::latency_samples, Output::slack_samples, Output::tolerance_samples,
                                Output::guard_samples};
  pf::audio::Speaker speaker_;
};

struct Tone {
  int hz, ms;
};

// The sound as the program plays it: runs of tones that follow each other
// without a gap (the opening tones, a chime's notes) and short pauses
// between runs, then a key read, the key typed ahead or waited for.
struct Played {
  std::vector<Tone> tones;
  std::vector<std::int64_t> run_ms;    // lengths of the stretches of sound
  std::vector<std::size_t> run_first;  // the first tone of each
};

Played play_for(SimBackend& b, std::int64_t program_ms, std::uint64_t seed) {
  Lcg rng{seed};
  Played p;
  while (pf::now_ms() < program_ms) {
    const int runs = 1 + rng.below(4);
    for (int r = 0; r < runs; ++r) {
      const int count = 1 + rng.below(8);
      std::int64_t run = 0;
      p.run_first.push_back(p.tones.size());
      for (int i = 0; i < count; ++i) {
        const Tone t{200 + rng.below(3000), 5 + rng.below(60)};
        pf::tone(t.hz, t.ms);
        p.tones.push_back(t);
        run += t.ms;
      }
      p.run_ms.push_back(run);
      pf::wait_ms(20 + rng.below(100));  // a pause between runs
    }
    if (rng.below(2)) pf::push_key(13);  // typed ahead: found queued
    pf::kbd_read();
    b.pass_us(rng.below(8000));  // the next screen is drawn
  }
  b.drain();
  return p;
}

// Every tone as long as asked, to the sample, in the stamps and in the
// rendered samples; none lost.
void expect_exact(const SimBackend& b, const Played& p) {
  std::vector<Tone> heard;
  std::vector<std::int64_t> starts;
  for (std::size_t i = 0; i + 1 < b.stamps.size(); ++i) {
    const auto& c = b.stamps[i];
    if (c.hz == 0) continue;
    const std::int64_t samples = b.stamps[i + 1].sample - c.sample;
    heard.push_back({c.hz, static_cast<int>(samples)});
    starts.push_back(c.sample);
  }
  ASSERT_EQ(heard.size(), p.tones.size());
  int wrong = 0;
  for (std::size_t i = 0; i < heard.size(); ++i) {
    if (heard[i].ms != p.tones[i].ms * samples_per_ms && ++wrong <= 5)
      ADD_FAILURE() << "tone " << i << ": " << heard[i].ms << " samples, not " << p.tones[i].ms * samples_per_ms;
  }
  EXPECT_EQ(wrong, 0);

  // In the samples: each stretch of sound starts on its first tone's stamp
  // and lasts as long as its tones together.  Its very last sample, the
  // bottom of the fade, may round to 0 on a step of the wave.
  ASSERT_EQ(b.found.runs.size(), p.run_ms.size());
  int wrong_runs = 0;
  for (std::size_t i = 0; i < p.run_ms.size(); ++i) {
    const auto& r = b.found.runs[i];
    const std::int64_t want = p.run_ms[i] * samples_per_ms;
    if ((r.start != starts[p.run_first[i]] || r.length > want || r.length < want - 1) && ++wrong_runs <= 5)
      ADD_FAILURE() << "run " << i << ": " << r.length << " samples from " << r.start << ", not " << want << " from "
                    << starts[p.run_first[i]];
  }
  EXPECT_EQ(wrong_runs, 0);
}

// The lead never leaves latency +- (twice the tolerance + a chunk): the
// runs of tones here last up to half a second, in which a drift of 2 %
// grows by 10 ms, a chunk.
constexpr std::int64_t lead_bound_samples = 2 * Output::tolerance_samples + Output::chunk_samples;

class SpeakerTiming : public ::testing::TestWithParam<double> {};

TEST_P(SpeakerTiming, AnHourOfTonesOnADeviceClockOfItsOwnKeepsEveryLength) {
  SimBackend b(GetParam(), 7);
  pf::Setup setup;
  setup.backend = &b;
  pf::start(setup);
  const Played p = play_for(b, 60LL * 60 * 1000, 11);
  pf::finish(0, "exit");
  EXPECT_GT(p.tones.size(), 10000u);
  expect_exact(b, p);
  EXPECT_LE(b.max_lead_error, lead_bound_samples);
}

// The rate of SDL's disk driver, measured; a device that runs 2 % fast;
// one that keeps the program's pace.
INSTANTIATE_TEST_SUITE_P(DeviceRates, SpeakerTiming, ::testing::Values(0.9807, 1.02, 1.0));

// A tone after a key read lasts its length, not its length plus the
// drawing time between the last wait's deadline and the tone.  After a key
// found queued it goes on from the tone before, as in the headless trace,
// unless the drawing took longer than the sound queued ahead; after a key
// waited for it starts after the wait and the drawing.
TEST(SpeakerTiming, AToneAfterAKeyReadKeepsItsLength) {
  struct Case {
    bool typed_ahead;
    int draw_ms;
    bool joined;
  };
  for (const Case c : {Case{true, 20, true}, Case{true, 80, false}, Case{false, 20, false}}) {
    SCOPED_TRACE(std::string(c.typed_ahead ? "key typed ahead, " : "key waited for, ") + std::to_string(c.draw_ms) +
                 " ms drawing");
    SimBackend b(1.0, 3);
    pf::Setup setup;
    setup.backend = &b;
    pf::start(setup);
    pf::tone(1000, 20);
    if (c.typed_ahead) pf::push_key(13);
    pf::kbd_read();
    b.pass_us(c.draw_ms * 1000);  // a screen that takes long to draw
    pf::tone(600, 30);
    pf::finish(0, "exit");
    b.drain();
    ASSERT_EQ(b.stamps.size(), 4u);
    EXPECT_EQ(b.stamps[1].sample - b.stamps[0].sample, 20 * samples_per_ms);
    EXPECT_EQ(b.stamps[3].sample - b.stamps[2].sample, 30 * samples_per_ms);
    if (c.joined) {
      EXPECT_EQ(b.stamps[2].sample, b.stamps[1].sample);
      EXPECT_EQ(b.found.runs.size(), 1u);
    } else {
      EXPECT_GE(b.stamps[2].sample - b.stamps[1].sample, c.draw_ms * samples_per_ms);
      EXPECT_EQ(b.found.runs.size(), 2u);
    }
  }
}

// In a run of sound nothing moves, however far the lead has drifted; a run
// starting after a silence takes the correction.
TEST(SpeakerTimeline, DriftIsTakenUpInSilenceOnly) {
  pf::audio::Timeline tl(1440, 4800, 480);
  EXPECT_EQ(tl.stamp(0, 0, 500), 1440);
  // A long run of pitch changes on a device that fell 2000 samples behind:
  // every change keeps its distance.
  EXPECT_EQ(tl.stamp(100, 4800 - 2000, 600), 1440 + 4800);
  EXPECT_EQ(tl.stamp(200, 9600 - 2000, 0), 1440 + 9600);
  // After 20 ms of silence the next sound is pulled in, by no more than
  // half the silence.
  EXPECT_EQ(tl.stamp(220, 10560 - 2000, 700), 1440 + 9600 + 480);
  EXPECT_EQ(tl.stamp(250, 12000 - 2000, 0), 1440 + 9600 + 480 + 30 * samples_per_ms);
  // The next silence takes what is left: the lead is back on the latency.
  EXPECT_EQ(tl.stamp(400, 19200 - 2000, 800), 19200 - 2000 + 1440);
  // The device then runs 1200 samples ahead of the program in a silence:
  // the silence grows instead.
  EXPECT_EQ(tl.stamp(420, 18160, 0), 19200 - 2000 + 1440 + 20 * samples_per_ms);
  EXPECT_EQ(tl.stamp(500, 18160 + 80 * samples_per_ms + 1200, 900), 18160 + 80 * samples_per_ms + 1200 + 1440);
}
// The quiz's own sounds, its keys typed ahead as a key script gives them:
// a lost question's animation (its marker's tones, the last 41 of them, 20
// ms each, in one run), the key that its prompt takes, the next card drawn,
// then a first wrong attempt's tone or the card answered right and its
// chime, the chimes in their turn.  The headless trace has no time between
// the animation's last tone and the tone after the keys: in the window and
// the terminal that is one run of sound too, however long the drawing and
// the key reads between them take.
struct QuizSounds {
  std::function<void()> drawn;  // a card drawn after a key read
  void key() {
    pf::push_key(13);
    pf::kbd_read();
    drawn();
  }
  void play(int rounds) {
    talo::f = 25;
    talo::ff = 10;
    talo::gard = 1;
    for (int r = 0; r < rounds; ++r) {
      talo::tix = static_cast<talo::i16>(1 + r % 4);
      std::strcpy(talo::nam[talo::tix], "an option of the card");
      talo::navar();
      key();  // the lost question's prompt
      if (r % 3 == 1) {
        pf::tone(talo::f * 50, 100);  // a first wrong attempt on the next card
        pf::wait_ms(1500);            // and its notice
      }
      key();  // the card answered right
      talo::zang();
      pf::wait_ms(talo::ff * 100);
    }
  }
};

// The speaker as the headless backend sees it: the changes on its virtual
// clock.
class HeadlessSpeaker : public pf::Headless {
 public:
  void speaker(std::int64_t t_ms, int hz) override { changes.push_back({t_ms, hz}); }
  std::vector<pf::audio::Change> changes;  // sample = the program's ms
};

// The stretches of sound in the headless changes, in samples: a tone that
// starts at the instant the one before ended continues its run.
std::vector<std::int64_t> run_lengths(const std::vector<pf::audio::Change>& changes) {
  std::vector<std::int64_t> runs;
  std::int64_t on_at = -1, last_off = -1;
  for (const auto& c : changes) {
    if (c.hz != 0 && on_at < 0) {
      on_at = c.sample;
      if (!runs.empty() && c.sample == last_off) {
        on_at -= runs.back();
        runs.pop_back();
      }
    } else if (c.hz == 0 && on_at >= 0) {
      runs.push_back(c.sample - on_at);
      last_off = c.sample;
      on_at = -1;
    }
  }
  for (auto& r : runs) r *= samples_per_ms;
  return runs;
}

class QuizSoundTiming : public ::testing::TestWithParam<double> {};

TEST_P(QuizSoundTiming, EveryRunOfTheQuizsSoundsAsLongAsInTheHeadlessTrace) {
  constexpr int rounds = 40;  // about two minutes
  HeadlessSpeaker headless;
  {
    pf::Setup setup;
    setup.backend = &headless;
    pf::start(setup);
    QuizSounds{[] {}}.play(rounds);
    pf::finish(0, "exit");
  }
  const std::vector<std::int64_t> want = run_lengths(headless.changes);
  // Each round has the animation's entry (9 runs), its descent (one run a
  // row) and the run of its last tones with what follows the keys.
  ASSERT_GT(want.size(), rounds * 10u);
  ASSERT_TRUE(std::count(want.begin(), want.end(), (820 + 300) * samples_per_ms) > 0);

  SimBackend b(GetParam(), 5);
  Lcg draw_rng{9};
  pf::Setup setup;
  setup.backend = &b;
  pf::start(setup);
  // A card takes 0.2 to 4 ms to draw, now and then 12 ms (a busy machine).
  QuizSounds{[&] { b.pass_us(draw_rng.below(8) == 0 ? 12'000 : 200 + draw_rng.below(3800)); }}.play(rounds);
  pf::finish(0, "exit");
  b.drain();

  // Run by run: a run broken in two shows as the first run of a wrong
  // length.  The very last sample, the bottom of the fade, may round to 0.
  const std::size_t n = std::min(want.size(), b.found.runs.size());
  std::size_t i = 0;
  for (; i < n; ++i) {
    const std::int64_t got = b.found.runs[i].length;
    if (got > want[i] || got < want[i] - 1) break;
  }
  if (i < n)
    ADD_FAILURE() << "run " << i << " of " << want.size() << ": " << b.found.runs[i].length << " samples, not "
                  << want[i];
  EXPECT_EQ(b.found.runs.size(), want.size());
}

INSTANTIATE_TEST_SUITE_P(DeviceRates, QuizSoundTiming, ::testing::Values(0.98, 1.0, 1.02));
#endif

}  // namespace
