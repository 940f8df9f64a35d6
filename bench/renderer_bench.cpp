// Bytes written and time per frame for our renderer, a naive full redraw and
// ncurses, on three workloads of real frames. Run:
//   cmake --preset bench && cmake --build build-bench -j4 && build-bench/bench/renderer_bench
#include <benchmark/benchmark.h>

#include <string>

#include "curses_renderer.h"
#include "naive_renderer.h"
#include "renderer.h"
#include "workloads.h"

namespace {

using pc::term::ColourMode;
using pc::term::Renderer;

// All three workloads are recorded on the first call, whichever is asked for, and then kept, so
// the benchmarks replay the same frames. Callers fetch theirs before the timed loop, which keeps
// the recording out of the measurement.
const bench::Workload& workload(int which) {
  static const bench::Workload fade = bench::fade_workload();
  static const bench::Workload marquee = bench::marquee_workload();
  static const bench::Workload typing = bench::typing_workload();
  return which == 0 ? fade : which == 1 ? marquee : typing;
}

// bytes must be the total of one pass over w.frames, since it is divided by the frame count and
// not by the iterations.
void report(benchmark::State& state, const bench::Workload& w, size_t bytes) {
  auto frames = static_cast<double>(w.frames.size());
  state.counters["frames"] = frames;
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / frames;
  // Comes out as seconds per frame: 100 frames and 10 iterations in 2 s give 0.002.
  state.counters["time_per_frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate |
                                     benchmark::Counter::kInvert);
}

void Ours(benchmark::State& state, ColourMode mode) {
  const bench::Workload& w = workload(static_cast<int>(state.range(0)));
  Renderer r(mode);
  r.resize(80, 25);
  std::string out;
  // Draws the starting screen first; the clear below drops its bytes, so the count covers only the
  // frames that follow.
  r.render(w.before, out);
  size_t bytes = 0;
  for (const auto& f : w.frames) {
    out.clear();
    r.render(f, out);
    bytes += out.size();
  }
  // The same renderer carries on, so each later pass starts from the last frame of the pass
  // before, not from w.before.
  for (auto _ : state) {
    for (const auto& f : w.frames) {
      out.clear();
      r.render(f, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  report(state, w, bytes);
}

void Naive(benchmark::State& state, ColourMode mode) {
  const bench::Workload& w = workload(static_cast<int>(state.range(0)));
  std::string out;
  size_t bytes = 0;
  // No starting screen is needed here, because naive_render keeps no state from one frame to the
  // next.
  for (const auto& f : w.frames) {
    out.clear();
    bench::naive_render(f, mode, out);
    bytes += out.size();
  }
  for (auto _ : state) {
    for (const auto& f : w.frames) {
      out.clear();
      bench::naive_render(f, mode, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  report(state, w, bytes);
}

void Curses(benchmark::State& state) {
  const bench::Workload& w = workload(static_cast<int>(state.range(0)));
  bench::CursesRenderer c;
  c.render(w.before);
  size_t bytes = 0;
  for (const auto& f : w.frames) bytes += c.render(f);
  // The time includes the flush and lseek that render does on its in-memory file, besides ncurses'
  // own work.
  for (auto _ : state)
    for (const auto& f : w.frames) benchmark::DoNotOptimize(c.render(f));
  report(state, w, bytes);
}

// Argument: 0 fade, 1 marquee, 2 typing.
BENCHMARK_CAPTURE(Ours, truecolor, ColourMode::truecolor)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Ours, xterm256, ColourMode::xterm256)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Naive, xterm256, ColourMode::xterm256)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
// Takes no mode: CursesRenderer is fixed at 256 colours, so its results compare with the xterm256
// ones.
BENCHMARK(Curses)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
