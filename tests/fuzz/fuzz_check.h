// A target's own checks: a check that fails names its line and ends the run, so that the
// input libFuzzer keeps comes with the rule it broke.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

inline void check_at(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

}  // namespace fuzzsupport

#define check(ok) ::fuzzsupport::check_at((ok), __LINE__)
