/*
 * Checks which edition this build selects, what the edition classes answer through their common
 * base, and how the library interface version is judged. The edition tests only read profiles,
 * while the last test changes the version state shared through vz::tessaro_api_version() and
 * vz::tessaro_api_mismatch().
 */
#include "base/state/build_profile.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/state/global_state.h"

TEST(build_profile, this_build_is_the_imu_fusion_edition) {
  const vz::tvodudoduz_profile& p = vz::current_profile();
  // Casting a pointer gives null for another edition, where casting a reference would throw.
  EXPECT_NE(dynamic_cast<const vz::tvodudoduz_profile_imu_fusion_nia*>(&p), nullptr);
  EXPECT_EQ(p.product_name(), "Vodudoduz - IMU sensor fusion (NIA)");
  EXPECT_EQ(p.mode_name(), "");
  EXPECT_EQ(p.window_caption(), "Vodudoduz - IMU sensor fusion (NIA)");
  EXPECT_FALSE(p.is_factory_test());
  EXPECT_TRUE(p.firmware_test_switch());
  EXPECT_FALSE(p.feature(1));
  EXPECT_TRUE(p.feature(2) && p.feature(17));
  EXPECT_FALSE(p.feature(18));
  EXPECT_EQ(p.firmware_update_variant, 1);
  EXPECT_FLOAT_EQ(p.hubrex_supply_max_v(), 13.5f);
}

TEST(build_profile, editions_differ_only_where_they_override) {
  // The order matters, because the checks after the loop pick editions by index.
  std::unique_ptr<vz::tvodudoduz_profile> editions[] = {
      std::make_unique<vz::tvodudoduz_profile_general>(),
      std::make_unique<vz::tvodudoduz_profile_kubrel2>(),
      std::make_unique<vz::tvodudoduz_profile_chiness_gravik_rx_with_omni_test>(),
      std::make_unique<vz::tvodudoduz_profile_chiness_omni_test>()};
  for (const auto& p : editions) {
    EXPECT_EQ(p->default_messages_panel_height(), 53);
    EXPECT_TRUE(p->feature(1));
    EXPECT_EQ(p->firmware_update_variant, 0);
  }
  EXPECT_EQ(editions[0]->window_caption(), "Vodudoduz - indoor positioning system");
  EXPECT_EQ(editions[1]->window_caption(), "Vodudoduz - robots");
  EXPECT_EQ(editions[2]->test_folder(), "05_Gravik_RX_With_Omni");
  EXPECT_TRUE(editions[2]->is_factory_test());
  EXPECT_TRUE(editions[3]->plain_test_display());
  EXPECT_EQ(editions[3]->product_name(), "Vodudoduz");
}

TEST(global_state, library_interface_check) {
  struct {
    bool ok;
    int32_t reported, version;
    bool mismatch;
  } cases[] = {{true, 67, 67, false}, {true, 66, 66, true}, {false, 67, -1, true}};
  for (auto c : cases) {
    vz::check_tessaro_api([&](int32_t v[4]) {
      v[0] = c.reported;
      return c.ok;
    });
    EXPECT_EQ(vz::tessaro_api_version(), c.version);
    EXPECT_EQ(vz::tessaro_api_mismatch(), c.mismatch);
  }
  // An empty function is accepted and gives the same result as a failed call.
  vz::check_tessaro_api(nullptr);
  EXPECT_EQ(vz::tessaro_api_version(), -1);
  EXPECT_TRUE(vz::tessaro_api_mismatch());
}
