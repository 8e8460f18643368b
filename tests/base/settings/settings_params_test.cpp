/*
 * Checks the settings object first on its own and then through the program file. The first two
 * tests work on a local vz::global_params and leave the shared object behind vz::gparams() alone.
 * The last one uses that shared object and a file in a temporary folder named by VODUDODUZ_HOME,
 * and a reload shows what the setters wrote.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/settings/global_params.h"
#include "support/temp_folder.h"

TEST(udp_modem_list, captions_and_selection_follow_the_entries) {
  vz::global_params p;
  p.udp_modems_count = 2;
  p.udp_modems[1] = {"lab", "10.0.0.7", 50001};
  p.select_udp_modem(1);
  EXPECT_EQ(p.udp_modem_ip, "10.0.0.7");
  EXPECT_EQ(p.udp_modem_port, 50001);
  EXPECT_EQ(p.udp_modem_menu_caption(1), "lab via UDP (10.0.0.7:50001)");
  EXPECT_EQ(p.udp_modem_menu_caption(0), "hubrex 1 via UDP (192.168.100.10:49300)");
  EXPECT_EQ(p.udp_modem_menu_caption(2), "hubrex via UDP...");
  EXPECT_EQ(p.udp_modem_menu_caption(-1), "hubrex via UDP...");
  p.udp_modems[1].ip = "";
  EXPECT_EQ(p.udp_modem_menu_caption(1), "lab via UDP...");

  // With a count of 2 only indexes 0 and 1 are valid, so 7 falls back to entry 0 and udp_modem_ip
  // takes that entry's address.
  p.select_udp_modem(7);  // outside the list
  EXPECT_EQ(p.udp_modem_sel, 0);
  EXPECT_EQ(p.udp_modem_ip, "192.168.100.10");

  p.reset_udp_modem_list();
  EXPECT_EQ(p.udp_modems_count, 1);
  EXPECT_EQ(p.udp_modem_port, 49300);
}

TEST(settings_queries, post_track_and_address_slots) {
  struct row {
    int post_track;
    bool view_advanced, post_off_client, enabled;
  };
  // With post_track at 0, either of the other two flags alone turns the answer to false; with 1 it
  // stays true even when both are set.
  for (const row& c : {row{1, true, true, true}, row{0, false, false, true}, row{0, true, false, false},
                       row{0, false, true, false}}) {
    vz::global_params p;
    p.post_track = c.post_track;
    p.view_advanced = c.view_advanced;
    p.post_off_client = c.post_off_client;
    EXPECT_EQ(p.post_track_enabled(), c.enabled) << c.post_track << c.view_advanced << c.post_off_client;
  }
  vz::global_params p;
  EXPECT_EQ(p.rovik_settings_slot(256), nullptr);
  EXPECT_EQ(p.rovik_settings_slot(255), &p.rovik_settings[255]);
  EXPECT_EQ(p.robot_settings_slot(-1), nullptr);
}

TEST(program_settings, the_program_file_is_read_once_and_rewritten_by_setters) {
  testsupport::temp_folder dir;
  // Copied into a string at once, because the pointer from getenv may no longer hold after setenv.
  const std::string old = getenv("VODUDODUZ_HOME") ? getenv("VODUDODUZ_HOME") : "";
  setenv("VODUDODUZ_HOME", dir.path().c_str(), 1);

  vz::set_global_params_defaults();
  EXPECT_FALSE(vz::load_global_params(false));
  EXPECT_TRUE(vz::settings_file_missing);

  vz::set_rhu_fusion_to_map(true);
  EXPECT_TRUE(vz::gparams().rhu_fusion_without_state_poll());
  vz::set_rhu_fusion_to_map(false);
  EXPECT_TRUE(vz::gparams().rhu_state_poll);
  vz::set_twin_guard_expel_pre8(false);

  // Clears what the setters left in memory, so the checks below see what the load brings back.
  vz::set_global_params_defaults();
  EXPECT_TRUE(vz::load_global_params(false));
  EXPECT_FALSE(vz::settings_file_missing);
  EXPECT_FALSE(vz::gparams().rhu_fusion_to_map);
  EXPECT_TRUE(vz::gparams().rhu_state_poll);
  EXPECT_FALSE(vz::gparams().twin_guard_expel_pre8);

  vz::set_global_params_defaults();
  setenv("VODUDODUZ_HOME", old.c_str(), 1);
}
