// A journey that fails today for a known fault waits for its mend: it is skipped unless
// VZ_JOURNEYS_ALL=1 (which runs it, to see the fault) until the line is taken out.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace journey {

#define JOURNEY_WAITS_FOR_MEND(fault)                                              \
  do {                                                                         \
    const char* all_ = std::getenv("VZ_JOURNEYS_ALL");                         \
    if (!all_ || std::strcmp(all_, "1") != 0) GTEST_SKIP() << "waits for the mend of " fault; \
  } while (0)

}  // namespace journey
