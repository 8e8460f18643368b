// The rolling median of the stream's interval grids: the values it holds and the one it
// answers, as values come in past the ring's length.
#include "live/stream/rolling_median.h"

#include <gtest/gtest.h>

#include <vector>

using vz::rolling_median;

namespace {

struct median_case {
  const char* what;
  std::vector<double> values;
  double median;
  int32_t held;
};

TEST(rolling_median, answers_the_median_of_the_values_it_holds) {
  const median_case cases[] = {
      {"nothing yet", {}, 0, 0},
      {"one value", {7}, 7, 1},
      {"an even count gives the upper middle", {4, 1, 3, 2}, 3, 4},
      {"an odd count", {9, 1, 5}, 5, 3},
      {"the oldest values give way once the ring is full", {100, 100, 100, 1, 2, 3, 4, 5}, 3, 5},
      {"a change of rate takes over after half the ring", {10, 10, 10, 10, 10, 20, 20, 20}, 20, 5},
  };
  for (const median_case& c : cases) {
    rolling_median<5> m;
    double last = 0;
    for (double v : c.values) last = m.add(v);
    EXPECT_EQ(m.median(), c.median) << c.what;
    if (!c.values.empty()) {
      EXPECT_EQ(last, c.median) << c.what;
    }
    EXPECT_EQ(m.filled(), c.held) << c.what;
  }
}

TEST(rolling_median, starts_afresh_when_cleared) {
  rolling_median<5> m;
  for (double v : {50.0, 60.0, 70.0, 80.0, 90.0, 99.0}) m.add(v);
  m.clear();
  EXPECT_EQ(m.median(), 0);
  EXPECT_EQ(m.filled(), 0);
  EXPECT_EQ(m.add(3), 3);
}

}  // namespace
