// The submaps the handover window names, read from the system's map.
#include "diagnostics/links/handover_submaps_on_submaps_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "map/data/submap_model.h"

using namespace vz;

TEST(handover_submaps_on_submaps_list, a_submap_of_the_map_has_its_frequencies_text_and_another_number_has_none) {
  main_submaps().clear(true);
  handover_submaps_on_submaps_list submaps;
  EXPECT_EQ(submaps.frequencies_text(5), std::nullopt);
  main_submaps().add_submap(5, false);
  EXPECT_EQ(submaps.frequencies_text(5), std::optional<std::string>(""));  // no member with a frequency
  EXPECT_EQ(submaps.frequencies_text(6), std::nullopt);
  main_submaps().clear(true);
}
