// The speaker as sound: the renderer as a pure function on sample buffers
// (frequencies, lengths exact to the sample, silence at 18 Hz and below,
// no clicks), the program clock put on sample stamps, and one run through
// SDL's disk audio driver, which writes the samples to a file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/audio.h"
#ifdef TALO_WITH_SDL_AUDIO
#include "platform/audio_sdl.h"
#endif

namespace {

using pf::audio::Change;
using pf::audio::samples_per_ms;
using pf::audio::Speaker;

// A stretch of sound between silences of at least min_gap samples.
struct Sound {
  std::int64_t start;
  std::int64_t length;
  int crossings;  // sign changes: twice the frequency times the length
  int peak;
};

std::vector<Sound> runs(const std::vector<std::int16_t>& s, int min_gap = 8) {
  std::vector<Sound> out;
  std::int64_t i = 0;
  const auto n = static_cast<std::int64_t>(s.size());
  while (i < n) {
    while (i < n && s[i] == 0) ++i;
    if (i == n) break;
    Sound r{i, 0, 0, 0};
    std::int64_t last = i, zeros = 0;
    int sign = 0;
    for (; i < n && zeros < min_gap; ++i) {
      if (s[i] == 0) {
        ++zeros;
        continue;
      }
      zeros = 0;
      last = i;
      const int sg = s[i] > 0 ? 1 : -1;
      if (sign && sg != sign) ++r.crossings;
      sign = sg;
      r.peak = std::max(r.peak, std::abs(static_cast<int>(s[i])));
    }
    r.length = last - r.start + 1;
    out.push_back(r);
  }
  return out;
}

std::vector<std::int16_t> render(Speaker& sp, int n, int block = 480) {
  std::vector<std::int16_t> out(n);
  for (int done = 0; done < n; done += block) sp.render(out.data() + done, std::min(block, n - done));
  return out;
}

// ---- The renderer ----------------------------------------------------------

TEST(SpeakerRenderer, AKnownToneSequence) {
  Speaker sp;
  sp.set_volume(100);
  // 1000 Hz for 100 ms, a 10 Hz and an 18 Hz request (silent, 50 ms
  // each), 600 Hz for 70 ms, 19 Hz for 200 ms, then after 20 ms 5000 Hz
  // for 50 ms.
  const std::int64_t t0 = 1000;
  ASSERT_TRUE(sp.push({t0, 1000}));
  ASSERT_TRUE(sp.push({t0 + 100 * samples_per_ms, 0}));
  ASSERT_TRUE(sp.push({t0 + 120 * samples_per_ms, 10}));
  ASSERT_TRUE(sp.push({t0 + 170 * samples_per_ms, 18}));
  ASSERT_TRUE(sp.push({t0 + 220 * samples_per_ms, 600}));
  ASSERT_TRUE(sp.push({t0 + 290 * samples_per_ms, 0}));
  ASSERT_TRUE(sp.push({t0 + 300 * samples_per_ms, 19}));
  ASSERT_TRUE(sp.push({t0 + 500 * samples_per_ms, 0}));
  ASSERT_TRUE(sp.push({t0 + 520 * samples_per_ms, 5000}));
  ASSERT_TRUE(sp.push({t0 + 570 * samples_per_ms, 0}));
  const std::vector<std::int16_t> s = render(sp, 30000 + 4000, 333);

  const std::vector<Sound> r = runs(s);
  ASSERT_EQ(r.size(), 4u);
  const struct {
    std::int64_t start_ms, ms;
    int hz;
  } want[] = {{0, 100, 1000}, {220, 70, 600}, {300, 200, 19}, {520, 50, 5000}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r[i].start, t0 + want[i].start_ms * samples_per_ms) << "tone " << i;
    EXPECT_EQ(r[i].length, want[i].ms * samples_per_ms) << "tone " << i;
    const double seconds = static_cast<double>(want[i].ms) / 1000.0;
    const double hz = r[i].crossings / 2.0 / seconds;
    EXPECT_NEAR(hz, want[i].hz, 2 / seconds) << "tone " << i;
  }
  EXPECT_NEAR(r[0].peak, pf::audio::full_volume_amplitude, pf::audio::full_volume_amplitude / 20);
  EXPECT_TRUE(sp.idle());
  EXPECT_EQ(sp.position(), 34000);
}

TEST(SpeakerRenderer, SwitchingOnAndOffFadesInsteadOfClicking) {
  Speaker sp;
  sp.set_volume(100);
  sp.push({0, 440});
  sp.push({20 * samples_per_ms, 0});
  const std::vector<std::int16_t> s = render(sp, 25 * samples_per_ms);
  const int a = pf::audio::full_volume_amplitude;
  EXPECT_NE(s[0], 0) << "the tone sounds from its first sample";
  EXPECT_LT(std::abs(s[0]), a / 40) << "but softly";
  EXPECT_LT(std::abs(s[20 * samples_per_ms - 1]), a / 40) << "and its last";
  // The first and the last quarter millisecond stay low: no jump between
  // silence and full height.
  auto peak = [&](int from, int to) {
    int m = 0;
    for (int i = from; i < to; ++i) m = std::max(m, std::abs(static_cast<int>(s[i])));
    return m;
  };
  EXPECT_LT(peak(0, 12), a / 4);
  EXPECT_LT(peak(20 * samples_per_ms - 12, 20 * samples_per_ms), a / 4);
  EXPECT_GT(peak(5 * samples_per_ms, 10 * samples_per_ms), a * 9 / 10) << "full height between";
}

TEST(SpeakerRenderer, OffAndOnAtOneInstantIsAChangeOfPitchWithoutAGap) {
  Speaker sp;
  sp.set_volume(100);
  const std::int64_t edge = 20 * samples_per_ms;
  sp.push({0, 1500});
  sp.push({edge, 0});
  sp.push({edge, 1250});  // replaces the off at the same stamp
  sp.push({40 * samples_per_ms, 0});
  const std::vector<std::int16_t> s = render(sp, 45 * samples_per_ms);
  const std::vector<Sound> r = runs(s);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].length, 40 * samples_per_ms);
  int peak = 0;  // full height on both sides of the change
  for (std::int64_t i = edge - 40; i < edge + 40; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
  EXPECT_GT(peak, pf::audio::full_volume_amplitude * 9 / 10);
}

TEST(SpeakerRenderer, VolumeLateChangesAndAFullQueue) {
  Speaker quiet;
  quiet.set_volume(0);
  quiet.push({0, 1000});
  for (std::int16_t v : render(quiet, 2000)) ASSERT_EQ(v, 0);

  // A change stamped before what is rendered takes effect at once.
  Speaker sp;
  render(sp, 1000);
  sp.push({10, 1000});
  sp.push({1000 + 10 * samples_per_ms, 0});
  const std::vector<Sound> r = runs(render(sp, 1000));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].start, 0);
  EXPECT_EQ(r[0].length, 10 * samples_per_ms);

  Speaker full;
  for (int i = 0; i < Speaker::queue_capacity; ++i) ASSERT_TRUE(full.push({i, i % 2 ? 0 : 1000}));
  EXPECT_FALSE(full.push({Speaker::queue_capacity, 1000}));
}

// ---- Program clock to sample stamps ----------------------------------------

TEST(SpeakerTimeline, ChangesKeepTheirDistancesWhileTheRendererKeepsPace) {
  pf::audio::Timeline tl(1440, 4800);
  // The first change lands a latency ahead of the renderer.
  EXPECT_EQ(tl.stamp(5000, 100000), 101440);
  // Later ones keep their distance in milliseconds, exactly, while the
  // renderer moves on by whole chunks around them.
  EXPECT_EQ(tl.stamp(5020, 100480), 101440 + 20 * samples_per_ms);
  EXPECT_EQ(tl.stamp(5050, 102400), 101440 + 50 * samples_per_ms);
  EXPECT_EQ(tl.stamp(5050, 102400), 101440 + 50 * samples_per_ms);  // two changes at one instant
  // A pause of a second keeps its length too.
  EXPECT_EQ(tl.stamp(6050, 150400), 101440 + 1050 * samples_per_ms);
  // The renderer overtook the clock (the process was held up): the next
  // change lands a latency ahead again, and the following ones keep their
  // distances from there.
  EXPECT_EQ(tl.stamp(6100, 160000), 161440);
  EXPECT_EQ(tl.stamp(6110, 160480), 161440 + 10 * samples_per_ms);
  // The renderer stalled far behind: set again rather than queue far ahead.
  EXPECT_EQ(tl.stamp(6500, 160960), 160960 + 1440);
  // Stamps never go back, whatever the clock says.
  EXPECT_EQ(tl.stamp(6400, 160960), 160960 + 1440);
}

TEST(SpeakerTimeline, AChangeAfterAWaitTakesTheWaitsDeadline) {
  pf::audio::ChangeTimes ct;
  EXPECT_EQ(ct.at(1003), 1003);  // no wait yet
  ct.waited(1000);
  EXPECT_EQ(ct.at(1000), 1000);
  EXPECT_EQ(ct.at(1003), 1000);  // woke 3 ms late: the tone still ends on time
  EXPECT_EQ(ct.at(1000 + pf::audio::ChangeTimes::snap_ms), 1000);
  EXPECT_EQ(ct.at(1001 + pf::audio::ChangeTimes::snap_ms), 1001 + pf::audio::ChangeTimes::snap_ms);
  ct.key_read();  // a key read starts a new timeline
  EXPECT_EQ(ct.at(1003), 1003);
}

// Whether the program paused since the change before: only a wait that
// ends after that change, or a key waited for, is a pause; drawing and a
// key found queued are not, nor is a wait of no length.
TEST(SpeakerTimeline, APauseIsAWaitPastTheLastChangeOrAKeyWaitedFor) {
  pf::audio::ChangeTimes ct;
  ct.waited(1000);                           // a tone's own wait
  EXPECT_TRUE(ct.change(1001).after_pause);  // its end, on the deadline
  ct.waited(1060);                           // a pause after the tone
  const pf::audio::ChangeTime after_pause = ct.change(1062);
  EXPECT_EQ(after_pause.t_ms, 1060);
  EXPECT_TRUE(after_pause.after_pause);
  ct.waited(1080);
  ct.change(1080);  // that tone ends
  ct.key_read();    // a key found queued, then a screen drawn
  const pf::audio::ChangeTime after_key = ct.change(1084);
  EXPECT_EQ(after_key.t_ms, 1084);
  EXPECT_FALSE(after_key.after_pause);
  ct.waited(1084);  // a wait of no length
  EXPECT_FALSE(ct.change(1085).after_pause);
  ct.key_waited();
  ct.key_read();
  EXPECT_TRUE(ct.change(5000).after_pause);
}

// ---- Through SDL's disk audio driver ---------------------------------------

#ifdef TALO_WITH_SDL_AUDIO
TEST(SpeakerDevice, ADiskAudioRunHasTheLengthsToTheSample) {
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / ("talo-disk-audio-" + std::to_string(::getpid()) + ".raw");
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    pf::audio::Output out(false, 100);
    ASSERT_TRUE(out.playing());
    // The program's clock, as a backend would report it: changes come at
    // the right times, give or take the scheduler.
    const auto t0 = std::chrono::steady_clock::now();
    auto at = [&](int ms) { std::this_thread::sleep_until(t0 + std::chrono::milliseconds(ms)); };
    out.change({10000, true}, 1000);
    at(100);
    out.change({10100, true}, 0);
    at(120);
    out.change({10120, true}, 10);  // silent, keeps its time
    at(170);
    out.change({10170, true}, 600);
    at(240);
    out.change({10240, true}, 0);
    at(300);
  }  // the device plays what is queued, then closes
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("SDL_DISKAUDIOFILE");

  std::ifstream in(file, std::ios::binary);
  std::vector<std::int16_t> s;
  for (std::int16_t v; in.read(reinterpret_cast<char*>(&v), sizeof v);) s.push_back(v);
  fs::remove(file);
  const std::vector<Sound> r = runs(s);
  ASSERT_EQ(r.size(), 2u) << s.size() << " samples";
  EXPECT_EQ(r[0].length, 100 * samples_per_ms);
  EXPECT_EQ(r[1].start - r[0].start, 170 * samples_per_ms);
  EXPECT_EQ(r[1].length, 70 * samples_per_ms);
  EXPECT_NEAR(r[0].crossings, 200, 2);
  EXPECT_NEAR(r[1].crossings, 84, 2);
}
#endif

}  // namespace
