// The timing probe of the benchmark scripts: a stand-in program run through
// the real runner and backend (the options after the mode go to the
// runner: --video=window, --video=terminal, ...), measuring on the
// microsecond clock.
//
//   backend_bench waits N [OPTIONS]   N sequences of 50 waits of 6 ms (the
//                                     curtain's sweep), each step drawing a
//                                     column as the curtain does
//   backend_bench tones [OPTIONS]     the start-up tones, chimes 1, 2 and 5
//                                     and the warning click; with
//                                     SDL_AUDIODRIVER=disk the samples
//                                     written are measured afterwards
//   backend_bench keyed-tones [OPTIONS]
//                                     40 tones: the start-up tones, then a
//                                     key read, a whole screen drawn and
//                                     one of chimes 1 to 5, then six times
//                                     a key read, a screen and the click;
//                                     measured as tones
//   backend_bench window-phases      the window's start-up, call by call as
//                                     the window backend makes them: the
//                                     video subsystem, the window, its first
//                                     picture, the sound device
//   backend_bench quiz N [OPTIONS]    N runs of the program in this process
//                                     (a whole quiz with --keys), each
//                                     timed from start to end, on the
//                                     clock and in the process's CPU time
//
// Both print one result line a measurement.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <time.h>
#include <vector>

#ifdef TALO_WITH_WINDOW
#include <SDL2/SDL.h>

#include "platform/audio_sdl.h"
#endif

#include "app/main.h"
#include "kit/sound.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/runner.h"

namespace {

constexpr int steps = 50;           // the curtain: 50 columns
constexpr int step_ms = 6;          // 6 ms after each
constexpr int rest_ms = 300;        // between sequences: longer than the runtime keeps a running deadline
constexpr int samples_per_ms = 48;  // the speaker renders at 48 kHz

std::int64_t now_us() { return pf::steady_us(); }

// CPU time of the process (user and system, every thread) in microseconds.
std::int64_t cpu_us() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return std::int64_t{t.tv_sec} * 1'000'000 + t.tv_nsec / 1000;
}

// The probes that read no key end this way: a program that returns before
// its first key read leaves its screen until a key, as at a failed start.
constexpr char probe_done[] = "probe done";

int sequences = 0;
std::vector<double> sequence_errors_us;
std::vector<double> step_errors_us;

int waits_program() {
  pf::con_cursor_hidden();
  for (int s = 0; s < sequences; ++s) {
    pf::con_attr(s % 2 ? 0x1E : 0x2F);
    const std::int64_t t0 = now_us();
    std::int64_t prev = t0;
    for (int k = 0; k < steps; ++k) {
      for (int row = 4; row <= 22; ++row) {
        pf::con_goto(9 + k, row);
        pf::con_write("\xB1");
      }
      pf::wait_ms(step_ms);
      const std::int64_t t = now_us();
      step_errors_us.push_back(static_cast<double>(t - prev - step_ms * 1000));
      prev = t;
    }
    sequence_errors_us.push_back(static_cast<double>(prev - t0 - steps * step_ms * 1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(rest_ms));
  }
  throw pf::ProgramEnd{probe_done};
}

struct Expect {
  int start_ms;  // from the first tone's start
  int ms;
};
std::vector<Expect> expected_runs;

int tones_program() {
  int t = 0;
  auto tone = [&](int hz, int ms) {
    pf::con_goto(1 + t / 20 % 80, 1);
    pf::con_write("\xDB");
    pf::tone(hz, ms);
    t += ms;
  };
  auto pause = [&](int ms) {
    pf::wait_ms(ms);
    t += ms;
  };
  auto run = [&](int start, int ms) { expected_runs.push_back({start, ms}); };
  pf::con_cursor_hidden();
  // The start-up's seven rising tones, 20 ms each: one run of 140 ms.
  run(t, 140);
  for (int right = 45; right <= 75; right += 5) tone(25 * right, 20);
  pause(200);
  // Chime 1: six falling tones of 50 ms.
  run(t, 300);
  for (int step = 200; step >= 150; step -= 10) tone(25 * step, 50);
  pause(200);
  // Chime 2: three 1500 Hz tones, 60 ms after each.
  for (int i = 0; i < 3; ++i) {
    run(t, 50);
    tone(1500, 50);
    pause(60);
  }
  pause(200);
  // Chime 5: 250, 500, 750 Hz, twice, 30 ms after each run.
  for (int i = 0; i < 2; ++i) {
    run(t, 150);
    for (int step = 10; step <= 30; step += 10) tone(25 * step, 50);
    pause(30);
  }
  pause(200);
  // The warning click.
  run(t, 70);
  tone(600, 70);
  pause(200);
  throw pf::ProgramEnd{probe_done};
}

// A whole screen drawn, as a new window after a key does.
void draw_screen(int pass) {
  pf::con_attr(pass % 2 ? 0x1E : 0x2F);
  for (int row = 1; row <= 25; ++row) {
    pf::con_goto(1, row);
    for (int col = 1; col <= 80; ++col) pf::con_write("\xB1");
  }
}

int keyed_tones_program() {
  constexpr int chime_tone_ms = 50;  // ff x 5 ms at the chimes' start value
  pf::con_cursor_hidden();
  expected_runs.push_back({0, 140});
  for (int right = 45; right <= 75; right += 5) pf::tone(25 * right, 20);
  // Chimes 1 to 5 and their runs of sound.
  const std::vector<std::vector<int>> chime_runs = {{6}, {1, 1, 1}, {4}, {4, 4}, {3, 3}};
  for (int chime = 0; chime < 5; ++chime) {
    pf::kbd_read();
    draw_screen(chime);
    for (int tones : chime_runs[chime]) expected_runs.push_back({-1, tones * chime_tone_ms});
    talo::zang();
  }
  for (int i = 0; i < 6; ++i) {
    pf::kbd_read();
    draw_screen(i);
    expected_runs.push_back({-1, 70});
    talo::sond();
  }
  pf::wait_ms(100);
  return 0;
}

#ifdef TALO_WITH_WINDOW
int window_phases() {
  std::int64_t t = now_us();
  const std::int64_t t0 = t;
  auto mark = [&](const char* what) {
    const std::int64_t n = now_us();
    std::printf("window-phases: %-58s %6.2f ms\n", what, static_cast<double>(n - t) / 1000.0);
    t = n;
  };
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  ::setenv("XCOMPOSEFILE", "/dev/null", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::printf("window-phases: no window: %s\n", SDL_GetError());
    return 1;
  }
  mark("video subsystem (display connection, extensions, input)");
  SDL_Rect usable{0, 0, 1280, 800};
  SDL_GetDisplayUsableBounds(0, &usable);
  mark("the screen's usable bounds");
  SDL_Window* w = SDL_CreateWindow("probe", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  mark("the window made, not shown");
  SDL_ShowWindow(w);
  mark("the window shown (mapped)");
  SDL_Surface* surface = SDL_GetWindowSurface(w);
  mark("its pixel surface");
  SDL_FillRect(surface, nullptr, 0);
  SDL_UpdateWindowSurface(w);
  mark("a whole picture sent");
  {
    pf::audio::Output out(false, 50);
    mark(out.playing() ? "the sound device opened" : "no sound device found");
  }
  t = now_us();
  SDL_DestroyWindow(w);
  SDL_Quit();
  std::printf("window-phases: %-58s %6.2f ms\n", "in all, before the end", static_cast<double>(t - t0) / 1000.0);
  return 0;
}
#endif

int quiz_runs = 0;
std::vector<double> quiz_run_ms, quiz_cpu_ms;

double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / static_cast<double>(v.size());
}

double max_abs(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

int run_with(int argc, char** argv, int first_option, int (*program)()) {
  std::vector<char*> args{argv[0]};
  for (int i = first_option; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  return pf::run_main(static_cast<int>(args.size()) - 1, args.data(), program);
}

int measure_disk_audio() {
  const char* file = std::getenv("SDL_DISKAUDIOFILE");
  if (!file) {
    std::printf("tones: no SDL_DISKAUDIOFILE, nothing to measure\n");
    return 0;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<std::int16_t> s;
  for (std::int16_t v; in.read(reinterpret_cast<char*>(&v), sizeof v);) s.push_back(v);
  // Runs of sound between silences of 8 samples or more.
  struct Run {
    std::int64_t start, length;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < s.size();) {
    while (i < s.size() && s[i] == 0) ++i;
    if (i == s.size()) break;
    std::size_t last = i, zeros = 0;
    const std::size_t start = i;
    for (; i < s.size() && zeros < 8; ++i) {
      if (s[i] == 0) {
        ++zeros;
      } else {
        zeros = 0;
        last = i;
      }
    }
    runs.push_back({static_cast<std::int64_t>(start), static_cast<std::int64_t>(last - start + 1)});
  }
  // Runs that the program played with no time between them (a key found
  // queued and a screen drawn within the same millisecond) sound as one:
  // each run found is matched with as many expected runs in a row as make
  // up its length.
  std::int64_t worst_length = 0, worst_start = 0;
  int wrong_runs = 0, merged = 0;
  std::size_t e = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (e == expected_runs.size()) {
      std::printf("tones: %zu runs of sound, more than the %zu expected\n", runs.size(), expected_runs.size());
      return 1;
    }
    const Expect& first = expected_runs[e];
    std::int64_t want = std::int64_t{first.ms} * samples_per_ms;
    for (++e; e < expected_runs.size() && want < runs[i].length && expected_runs[e].start_ms < 0; ++e, ++merged)
      want += std::int64_t{expected_runs[e].ms} * samples_per_ms;
    const std::int64_t dl = runs[i].length - want;
    const std::int64_t ds =
        first.start_ms < 0 ? 0 : runs[i].start - runs[0].start - std::int64_t{first.start_ms} * samples_per_ms;
    if (dl != 0) ++wrong_runs;
    worst_length = std::max(worst_length, static_cast<std::int64_t>(std::llabs(dl)));
    worst_start = std::max(worst_start, static_cast<std::int64_t>(std::llabs(ds)));
  }
  if (e != expected_runs.size()) {
    std::printf("tones: %zu runs of sound, %zu expected runs missing\n", runs.size(), expected_runs.size() - e);
    return 1;
  }
  std::printf(
      "tones: %zu runs of sound; largest length error %lld samples, largest start error %lld samples "
      "(1 sample = %.1f us); runs of a wrong length %d; runs played without a gap %d\n",
      runs.size(), static_cast<long long>(worst_length), static_cast<long long>(worst_start), 1000.0 / samples_per_ms,
      wrong_runs, merged);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && !std::strcmp(argv[1], "waits")) {
    sequences = std::max(1, std::atoi(argv[2]));
    const int status = run_with(argc, argv, 3, waits_program);
    std::printf(
        "waits: %d sequences of %d x %d ms: sequence error mean %+.0f us, largest %.0f us; "
        "single wait error mean %+.0f us, largest %.0f us\n",
        sequences, steps, step_ms, mean(sequence_errors_us), max_abs(sequence_errors_us), mean(step_errors_us),
        max_abs(step_errors_us));
    return status;
  }
  if (argc >= 2 && !std::strcmp(argv[1], "tones")) {
    const int status = run_with(argc, argv, 2, tones_program);
    if (status != 0) return status;
    return measure_disk_audio();
  }
  if (argc >= 2 && !std::strcmp(argv[1], "keyed-tones")) {
    const int status = run_with(argc, argv, 2, keyed_tones_program);
    if (status != 0) return status;
    return measure_disk_audio();
  }
#ifdef TALO_WITH_WINDOW
  if (argc >= 2 && !std::strcmp(argv[1], "window-phases")) return window_phases();
#endif
  if (argc >= 3 && !std::strcmp(argv[1], "quiz")) {
    quiz_runs = std::max(2, std::atoi(argv[2]));
    for (int i = 0; i < quiz_runs; ++i) {
      talo::reset_program_state();
      const std::int64_t t0 = now_us(), c0 = cpu_us();
      const int status = run_with(argc, argv, 3, talo::main);
      quiz_run_ms.push_back(static_cast<double>(now_us() - t0) / 1000.0);
      quiz_cpu_ms.push_back(static_cast<double>(cpu_us() - c0) / 1000.0);
      if (status != 0) return status;
    }
    // The first run also pays for what stays (the loaded pages, the kept
    // folder listings): the later ones are the cost of one more quiz.
    const std::vector<double> later(quiz_run_ms.begin() + 1, quiz_run_ms.end());
    const std::vector<double> later_cpu(quiz_cpu_ms.begin() + 1, quiz_cpu_ms.end());
    std::printf(
        "quiz: %d runs in one process: first %.2f ms, later ones %.2f ms each on average, "
        "CPU %.2f ms each\n",
        quiz_runs, quiz_run_ms[0], mean(later), mean(later_cpu));
    return 0;
  }
  std::fprintf(stderr,
               "usage: backend_bench waits N [OPTIONS] | tones [OPTIONS] | keyed-tones [OPTIONS] | window-phases | "
               "quiz N [OPTIONS]\n");
  return 2;
}
