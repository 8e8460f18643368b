// main() of a benchmark that needs a Qt application: the application lives in main(), so
// that it goes before Qt's own globals do at exit (a static one outlives them and crashes
// the program as it ends), and whatever the benchmarks keep across runs is let go first.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

template <class application>
int run_qt_benchmarks(int argc, char** argv, void (*before_exit)() = nullptr) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  application app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (before_exit) before_exit();
  return 0;
}
