#include "firmware/fw_file_offer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/settings/global_params.h"
#include "base/state/build_profile.h"
#include "base/strings/string_table.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "firmware/fw_file_checks.h"
#include "support/temp_folder.h"

namespace {

using namespace vz;
namespace fs = std::filesystem;

struct unit {
  uint8_t type = 0;
  uint8_t variant = 0;
  bool ia = false;
  bool band_915 = true;
  uint16_t hardware_code = 0;
};

std::unique_ptr<trobot_vodudoduz_parameters> make_device(const unit& u, int32_t address = 5) {
  auto d = std::make_unique<trobot_vodudoduz_parameters>(address);
  d->type_code = u.type;
  d->variant = u.variant;
  d->ia_flag = u.ia;
  d->hardware_code = u.hardware_code;
  if (d->rows.system_profile) d->rows.system_profile->band = u.band_915 ? 1 : 0;
  return d;
}

// An installation: the program three levels below the root that holds the firmware
// package's family folders.
class fw_file_offer_test : public ::testing::Test {
 protected:
  void SetUp() override {
    strings_init();
    set_global_params_defaults();
    fw_file_checks_reset();
    program = root.path() + "/vz/bin/x64/";
    fs::create_directories(program);
  }
  void TearDown() override {
    fw_file_checks_reset();
    set_global_params_defaults();
  }
  // A file under the root; returns its full path.
  std::string put(const std::string& relative, int age_hours = 0) {
    const std::string path = root.path() + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << ":00000001FF\n";
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(age_hours));
    return path;
  }
  std::string dir(const std::string& relative) { return root.path() + "/" + relative + "/"; }

  testsupport::temp_folder root;
  std::string program;
  tvodudoduz_profile_general general;
};

// The family table: which images each family looks for and where.
TEST_F(fw_file_offer_test, the_family_table) {
  struct row_case {
    const char* what;
    unit u;
    std::string primary, alternative, folder, alternative_folder;
  };
  const std::vector<row_case> cases = {
      {"old modem IA", {24, 0, true}, "IA*.hex", "", "15_Modem_hw27", ""},
      {"old modem NIA 915", {24, 0, false}, "*915*NIA.hex", "", "15_Modem_hw27", ""},
      {"old modem NIA 433", {24, 0, false, false}, "*433*NIA.hex", "", "15_Modem_hw27", ""},
      {"beacon hw27 IA", {31, 0, true}, "*IA*.hex", "", "16_Beacon_hw27", ""},
      {"tisk rx NIA", {32, 0, false}, "*Tisk_RX_915*NIA.hex", "*Tisk_RX_915*IA.hex", "06_Beacon_Tisk_RX", ""},
      {"tisk rx model 4 IA", {32, 4, true}, "*.hex", "", "14_Orbalt", ""},
      {"tisk rx model 7 IA", {32, 7, true}, "*.hex", "", "11_Nuvrin", ""},
      {"tisk rx model NIA keeps the defaults", {32, 3, false}, "*.hex", "", "", ""},
      {"tisk tx 2", {36, 1}, "*Tisk_TX_2_915*NIA.hex", "", "07_Beacon_Tisk_TX", ""},
      {"tisk tx unknown model", {36, 2}, "*.hex", "", "", ""},
      {"lumetor IA", {42, 0, true}, "Lumetor_1_2_3*_915_IA*.hex", "Lumetor_1_2_3*_915_NIA*.hex", "04_Lumetor",
       "lumetor_firmware"},
      {"lumetor right", {43, 17}, "*Right*.hex", "", "03_Kubrel_SW/02_Kubrel_Roviks", ""},
      {"lumetor IMU NIA", {43, 21}, "*.hex", "", "02_Ultrasound_IMU_post_processing/lumetor_IMU_nia", ""},
      {"lumetor robot slave", {42, 24}, "*Kubrel2_Slave*.hex", "", "04_Kubrel2_SW/02_Kubrel_Roviks",
       "rovik_slave_firmware"},
      {"lumetor distance RX", {42, 30}, "*Lumetor_915*IA*.hex", "", "03_Lumetor_RX", ""},
      {"gravik lumetor NIA", {44, 0}, "*Gravik_Lumetor_1_2_3_915*NIA*.hex", "*Gravik_Lumetor_1_2_3_915*IA*.hex",
       "05_Gravik", ""},
      {"gravik rx omni", {45, 2, true, true, 0x40}, "*Gravik_RX_1_2_3_with_Omni_915*IA*.hex",
       "*Gravik_RX_1_2_3_with_Omni_915*NIA*.hex", "05_Gravik", ""},
      {"gravik rx", {45, 1, true, true, 0x40}, "*Gravik_RX_1_2_3_915*IA*.hex", "*Gravik_RX_1_2_3_915*NIA*.hex",
       "05_Gravik", ""},
      {"hubrex", {46}, "*.hex", "", "03_Hubrex", ""},
      {"plain modem NIA", {48, 0x00}, "Modem_hw32*_915_NIA*.hex", "Modem_hw32*_915_IA*.hex", "02_Modem_HW32",
       "modem_firmware"},
      {"odometer", {50}, "*kubrel2_odo_*.hex", "", "odo_firmware", "odo_firmware"},
      {"lumetor-4 rovik IA", {57, 0, true}, "Lumetor_4*_915_IA*rovik*.hex", "Lumetor_4*_915_IA*.hex", "04_Lumetor",
       "lumetor_firmware"},
      {"lumetor-4 stationary NIA", {56, 22}, "Lumetor_4*_915_NIA*stationary*.hex", "Lumetor_4*_915_NIA*.hex",
       "04_Lumetor", "lumetor_firmware"},
      {"lumetor-4 other model", {56, 9}, "*.hex", "", "", "lumetor_firmware"},
      {"gravik-4 horn NIA", {59, 3, false, true, 0x40}, "*Gravik__RX_4_with_Horn_915*NIA*.hex",
       "*Gravik__RX_4_with_Horn_915*IA*.hex", "05_Gravik", ""},
      {"gravik-4 rx IA", {58, 0, true, true, 0x40}, "IA*Gravik__RX_4_915.hex", "*Gravik__RX_4_915*NIA*.hex",
       "05_Gravik", ""},
      {"gravik-4 lumetor", {58, 2, true}, "*Gravik__Lumetor_4_915*IA*.hex", "*Gravik__Lumetor_4_915*NIA*.hex",
       "05_Gravik", ""},
      {"unknown type", {77}, "*.hex", "", "", ""},
  };
  fw_file_offer offer(program, general);
  for (const row_case& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = make_device(c.u);
    const fw_offer_patterns p = offer.patterns(*d);
    EXPECT_EQ(p.primary, c.primary);
    EXPECT_EQ(p.alternative, c.alternative);
    EXPECT_EQ(p.device_folder, c.folder);
    EXPECT_EQ(p.alternative_folder, c.alternative_folder);
    EXPECT_FALSE(p.cannot);
  }
  // Without the class rule a lumetor-4 takes any image of its kind.
  gparams().fw_offer_class_strict = false;
  EXPECT_EQ(offer.patterns(*make_device({57, 0, true})).primary, "Lumetor_4*_915_IA*.hex");
}

// The build and the unit's state change the row.
TEST_F(fw_file_offer_test, adjustments_of_the_build_and_the_unit) {
  // A lumetor-4 in its bootloader at 8.11.0 is looked up as a gravik-4.
  auto loader = make_device({56, 0, true}, 0);
  loader->hardware_code = 0x10;
  loader->firmware_major = 8;
  loader->firmware_minor = 11;
  fw_file_offer offer(program, general);
  EXPECT_EQ(offer.patterns(*loader).primary, "*Gravik__Lumetor_4_915*IA*.hex");
  loader->firmware_minor = 12;
  EXPECT_EQ(offer.patterns(*loader).primary, "Lumetor_4*_915_IA*stationary*.hex");

  // An RHU takes the RHU row whatever its family row.
  const fw_offer_patterns rhu = offer.patterns(*make_device({48, 0x20, true}));
  EXPECT_EQ(rhu.primary, "*RHU*.hex");
  EXPECT_EQ(rhu.alternative, "");
  EXPECT_EQ(rhu.device_folder, "03_RHU");
  EXPECT_EQ(rhu.alternative_folder, "02_Modem_HW32");

  // The build's IA override: 1 forces NIA, 2 forces IA.
  tvodudoduz_profile_general forced;
  fw_file_offer forced_offer(program, forced);
  forced.firmware_update_variant = 1;
  EXPECT_EQ(forced_offer.patterns(*make_device({42, 0, true})).primary, "Lumetor_1_2_3*_915_NIA*.hex");
  forced.firmware_update_variant = 2;
  EXPECT_EQ(forced_offer.patterns(*make_device({42, 0, false})).primary, "Lumetor_1_2_3*_915_IA*.hex");

  // The distance meter's two halves alternate; its own variants stay.
  tvodudoduz_profile_distance_meter meter;
  fw_file_offer meter_offer(program, meter);
  std::vector<std::string> folders;
  for (int i = 0; i < 3; ++i) folders.push_back(meter_offer.patterns(*make_device({42, 0})).device_folder);
  EXPECT_EQ(folders, (std::vector<std::string>{"02_Lumetor_TX", "03_Lumetor_RX", "02_Lumetor_TX"}));
  EXPECT_EQ(meter_offer.patterns(*make_device({42, 30})).device_folder, "03_Lumetor_RX");

  // The factory builds: the modem test searches the package base itself for lumetor-4
  // images; a test folder replaces the gravik-4 folder.
  tvodudoduz_profile_chiness_modem_32_test modem_test;
  EXPECT_EQ(fw_file_offer(program, modem_test).patterns(*make_device({57})).alternative_folder, ".");
  tvodudoduz_profile_chiness_gravik_rx_with_omni_test omni_test;
  EXPECT_EQ(fw_file_offer(program, omni_test).patterns(*make_device({58, 2, true, true, 0x40})).device_folder,
            "05_Gravik_RX_With_Omni");
  tvodudoduz_profile_chiness_lumetor_test beacon_test;
  EXPECT_EQ(fw_file_offer(program, beacon_test).patterns(*make_device({44})).device_folder, root.path() + "/vz/bin/");
}

// The guessed folder: the family's folder under the package base, else its alternative
// folder beside the program, else the last folder.
TEST_F(fw_file_offer_test, the_guessed_folder_follows_the_build) {
  fs::create_directories(dir("04_Lumetor"));
  fs::create_directories(dir("vz/bin/lumetor_firmware"));
  fw_file_offer offer(program, general);
  EXPECT_EQ(offer.patterns(*make_device({42})).guessed_folder, dir("04_Lumetor"));
  EXPECT_EQ(offer.patterns(*make_device({56, 9})).guessed_folder, dir("vz/bin/lumetor_firmware"));
  EXPECT_EQ(offer.patterns(*make_device({30})).guessed_folder, program);
  // A build that keeps the package beside the program looks one level up only.
  tvodudoduz_profile_distance_meter meter;
  fs::create_directories(dir("vz/bin/02_Lumetor_TX"));
  EXPECT_EQ(fw_file_offer(program, meter).patterns(*make_device({42, 29})).guessed_folder, dir("vz/bin/02_Lumetor_TX"));
}

TEST_F(fw_file_offer_test, units_that_are_offered_nothing) {
  fw_file_offer offer(program, general);
  offer.last_folder = program + "somewhere";

  const fw_offer_result none = offer.offer_file(nullptr);
  EXPECT_EQ(none.reason, "no target device - nothing can be offered");
  EXPECT_EQ(none.folder, program + "somewhere/");

  put("16_Beacon_hw27/Beacon_hw23_v2100.hex");
  const fw_offer_result oldest = offer.offer_file(make_device({22}).get());
  EXPECT_TRUE(oldest.cannot);
  EXPECT_EQ(oldest.file, "");
  EXPECT_EQ(oldest.reason, "this device cannot be updated from the Vodudoduz");
  EXPECT_EQ(oldest.info_box, "Beacon HW v2.3 software can't be uploaded via Vodudoduz. Please use DFU.");

  // A HW3.2 modem that has not said whether it is the modem or an RHU; once it reports the
  // RHU role the RHU row decides.
  put("03_RHU/Modem_hw32_RHU_v8470.hex");
  auto unit = make_device({48, 0x10, true});
  const fw_offer_result unsure = offer.offer_file(unit.get());
  EXPECT_EQ(unsure.file, "");
  EXPECT_FALSE(unsure.cannot);
  EXPECT_EQ(unsure.reason.rfind("nothing is offered yet: this unit has not reported whether it is the Modem or the RHU", 0),
            0u);
  unit->variant = 0x20;
  EXPECT_EQ(offer.offer_file(unit.get()).file, dir("03_RHU") + "Modem_hw32_RHU_v8470.hex");
}

// The package's family folder is found above the program, its best image offered; images
// of the other kind, the other role and "old" folders are left alone.
TEST_F(fw_file_offer_test, the_best_image_of_the_family_folder) {
  put("02_Modem_HW32/Modem_hw32_v7100_915_NIA.hex");
  put("02_Modem_HW32/Modem_hw32_v7220_915_NIA.hex");
  put("02_Modem_HW32/Modem_hw32_v7300_915_IA.hex");       // the other kind
  put("02_Modem_HW32/Modem_hw32_RHU_v9000_915_NIA.hex");  // the other role
  put("02_Modem_HW32/old/Modem_hw32_v9900_915_NIA.hex");
  put("old/02_Modem_HW32/Modem_hw32_v9901_915_NIA.hex");
  auto modem = make_device({48, 0x00});
  fw_file_offer offer(program, general);
  const fw_offer_result r = offer.offer_file(modem.get());
  EXPECT_EQ(r.file, dir("02_Modem_HW32") + "Modem_hw32_v7220_915_NIA.hex");
  EXPECT_EQ(r.folder, dir("02_Modem_HW32"));
  EXPECT_EQ(r.reason, "");
  EXPECT_EQ(offer.last_folder, dir("02_Modem_HW32"));
  EXPECT_EQ(offer.family_key, "02_Modem_HW32");

  // Without an image of its own kind the other kind is offered.
  auto ia_modem = make_device({48, 0x00, true});
  fs::remove(dir("02_Modem_HW32") + "Modem_hw32_v7300_915_IA.hex");
  EXPECT_EQ(offer.offer_file(ia_modem.get()).file, dir("02_Modem_HW32") + "Modem_hw32_v7220_915_NIA.hex");
}

// Folders differ in case from the table, and an unpacked package lies beside the program;
// of several the greatest name wins.
TEST_F(fw_file_offer_test, family_folders_found_by_any_case_and_beside) {
  put("05_GRAVIK/Gravik_Lumetor_1_2_3_915_NIA_v7000.hex");
  fw_file_offer offer(program, general);
  EXPECT_EQ(offer.offer_file(make_device({44}).get()).file, dir("05_GRAVIK") + "Gravik_Lumetor_1_2_3_915_NIA_v7000.hex");

  put("vz/inst_2024/04_Lumetor/Lumetor_1_2_3_x_915_NIA_v7000.hex");
  put("vz/inst_2025/04_Lumetor/Lumetor_1_2_3_x_915_NIA_v6000.hex");
  put("vz/Old/04_Lumetor/Lumetor_1_2_3_x_915_NIA_v9000.hex");
  EXPECT_EQ(offer.find_folder_upwards("04_Lumetor"), dir("vz/inst_2025/04_Lumetor"));
  EXPECT_EQ(offer.find_folder_upwards("04_lumetor"), dir("vz/inst_2025/04_Lumetor"));
  EXPECT_EQ(offer.find_folder_upwards("02_Modem_HW32"), "");
  EXPECT_EQ(offer.find_folder_upwards(""), "");
  // Only the package found is asked, although another one holds a newer image.
  EXPECT_EQ(offer.offer_file(make_device({42}).get()).file,
            dir("vz/inst_2025/04_Lumetor") + "Lumetor_1_2_3_x_915_NIA_v6000.hex");
}

// Two folders with matching images: the higher version in the name, then the newer file,
// then the earlier folder of the search.
TEST_F(fw_file_offer_test, the_best_of_several_folders) {
  auto beacon = make_device({42});
  fw_file_offer offer(program, general);
  put("04_Lumetor/Lumetor_1_2_3_915_NIA_v7100.hex", 5);
  put("vz/bin/x64/firmware/Lumetor_1_2_3_915_NIA_v7200.hex", 9);
  EXPECT_EQ(offer.offer_file(beacon.get()).file, program + "firmware/Lumetor_1_2_3_915_NIA_v7200.hex");
  put("04_Lumetor/Lumetor_1_2_3_915_NIA_v7200.hex", 1);
  EXPECT_EQ(offer.offer_file(beacon.get()).file, dir("04_Lumetor") + "Lumetor_1_2_3_915_NIA_v7200.hex");
  // The same date: the family's folder comes first in the search.
  fs::last_write_time(program + "firmware/Lumetor_1_2_3_915_NIA_v7200.hex",
                      fs::last_write_time(dir("04_Lumetor") + "Lumetor_1_2_3_915_NIA_v7200.hex"));
  EXPECT_EQ(offer.offer_file(beacon.get()).file, dir("04_Lumetor") + "Lumetor_1_2_3_915_NIA_v7200.hex");
}

// Nothing found: the reason names the device, the patterns and every folder searched.
TEST_F(fw_file_offer_test, nothing_found_says_where_it_looked) {
  fs::create_directories(dir("04_Lumetor"));
  put("04_Lumetor/Lumetor_1_2_3_915_IA_v7100.hex");  // an IA image only, for an NIA unit
  put("04_Lumetor/notes.hex");
  fw_file_offer offer(program, general);
  gparams().fw_offer_class_strict = true;
  auto beacon = make_device({42});
  const fw_offer_result r = offer.offer_file(beacon.get(), root.path() + "/chosen/x.hex");
  // The other kind is the alternative pattern, so make it unavailable.
  EXPECT_EQ(r.file, dir("04_Lumetor") + "Lumetor_1_2_3_915_IA_v7100.hex");
  fs::remove(dir("04_Lumetor") + "Lumetor_1_2_3_915_IA_v7100.hex");

  const fw_offer_result none = offer.offer_file(beacon.get(), root.path() + "/chosen/x.hex");
  EXPECT_EQ(none.file, "");
  EXPECT_EQ(none.folder, dir("04_Lumetor"));
  const std::string parent = root.path() + "/vz/bin/";
  const std::vector<std::string> searched = {dir("04_Lumetor"),
                                             root.path() + "/chosen/",
                                             program,
                                             program + "firmware/",
                                             parent + "firmware/",
                                             parent + "03_RHU/",
                                             parent + "02_Modem_hw32/",
                                             parent + "04_Lumetor/",
                                             parent + "07_Beacon_Tisk_TX/",
                                             parent + "02_Ultrasound_IMU_post_processing/05_modem_hw32_RHU/"};
  EXPECT_EQ(none.searched, searched);
  std::string joined;
  for (const std::string& s : searched) joined += (joined.empty() ? "" : " ; ") + s;
  EXPECT_EQ(none.reason, "no matching firmware found for " + device_display_name(beacon.get()) +
                             " (pattern Lumetor_1_2_3*_915_NIA*.hex or Lumetor_1_2_3*_915_IA*.hex). Searched: " +
                             joined +
                             ". Nothing is offered rather than something of the wrong kind - choose the file with "
                             "the button.");

  // Without the class rule any image of the folder will do.
  gparams().fw_offer_class_strict = false;
  EXPECT_EQ(offer.offer_file(beacon.get()).file, dir("04_Lumetor") + "notes.hex");
}

// A mobile lumetor-4 is never offered a stationary image while the class rule holds.
TEST_F(fw_file_offer_test, a_rovik_is_never_offered_a_stationary_image) {
  put("04_Lumetor/Lumetor_4_x_915_NIA_stationary_v7300.hex");
  fw_file_offer offer(program, general);
  auto rovik = make_device({57});
  EXPECT_EQ(offer.offer_file(rovik.get()).file, "");
  put("04_Lumetor/Lumetor_4_x_915_NIA_v7100.hex");
  EXPECT_EQ(offer.offer_file(rovik.get()).file, dir("04_Lumetor") + "Lumetor_4_x_915_NIA_v7100.hex");
  put("04_Lumetor/Lumetor_4_x_915_NIA_rovik_v7000.hex");
  EXPECT_EQ(offer.offer_file(rovik.get()).file, dir("04_Lumetor") + "Lumetor_4_x_915_NIA_rovik_v7000.hex");
}

// Switching to another family moves the last folder to that family's folder; the folder
// the operator chose for a family is kept for it and asked first.
TEST_F(fw_file_offer_test, the_folder_follows_the_family) {
  put("04_Lumetor/Lumetor_4_x_915_NIA_rovik_v7000.hex");
  put("02_Modem_HW32/Modem_hw32_x_915_NIA_v7000.hex");
  put("mine/Lumetor_4_x_915_NIA_rovik_v6000.hex");
  fw_file_offer offer(program, general);
  auto rovik = make_device({57});
  auto other_rovik = make_device({57}, 9);
  auto modem = make_device({48});

  fw_file_button_plan plan = offer.file_button(rovik.get(), "", true);
  EXPECT_TRUE(plan.open_dialog);
  EXPECT_EQ(plan.dialog_folder, dir("04_Lumetor"));
  EXPECT_EQ(plan.dialog_file_name, "Lumetor_4_x_915_NIA_rovik_v7000.hex");
  EXPECT_EQ(plan.dialog_filter, " Intel Hex (Hex-386) (*.hex);;*.* (*)");
  offer.dialog_accepted(dir("mine") + "Lumetor_4_x_915_NIA_rovik_v6000.hex", plan.dialog_folder);
  EXPECT_EQ(offer.last_folder, dir("mine"));

  // The same family: the operator's folder stays and is asked first, although older.
  plan = offer.file_button(other_rovik.get(), "", true);
  EXPECT_EQ(offer.last_folder, dir("mine"));
  EXPECT_EQ(plan.dialog_folder, dir("mine"));
  EXPECT_EQ(plan.offer.file, dir("mine") + "Lumetor_4_x_915_NIA_rovik_v6000.hex");

  // Another family moves the folder; back again, the family's own choice returns.
  EXPECT_EQ(offer.offer_file(modem.get()).file, dir("02_Modem_HW32") + "Modem_hw32_x_915_NIA_v7000.hex");
  EXPECT_EQ(offer.last_folder, dir("02_Modem_HW32"));
  EXPECT_EQ(offer.file_button(rovik.get(), "", true).dialog_folder, dir("mine"));
  EXPECT_EQ(offer.last_folder, dir("04_Lumetor"));

  // With the setting off the folder stays where the operator left it.
  gparams().fw_folder_by_class = false;
  offer.offer_file(modem.get());
  EXPECT_EQ(offer.last_folder, dir("04_Lumetor"));
}

// Without the operator the offered file is selected at once, or the reason shown.
TEST_F(fw_file_offer_test, the_offer_without_the_dialog) {
  put("03_Hubrex/hubrex_v0512.gz");
  fw_file_offer offer(program, general);
  auto hubrex = make_device({46});

  fw_file_button_plan plan = offer.file_button(hubrex.get(), "", false);
  EXPECT_FALSE(plan.open_dialog);
  EXPECT_EQ(plan.selection.file, "");  // a hubrex package is no "*.hex"
  EXPECT_EQ(plan.selection.refusal, plan.offer.reason);
  EXPECT_EQ(plan.selection.hint, plan.offer.reason);
  EXPECT_EQ(plan.selection.short_error, "No firmware offered - see the reason below");
  EXPECT_FALSE(plan.selection.clear_selection);
  EXPECT_EQ(offer.file_button(hubrex.get(), "", true).dialog_filter,
            " Hubrex SW (*.hex; *.gz) (*.hex *.gz);;Any file (*.*) (*)");

  put("03_Hubrex/hubrex_v0513.hex");
  plan = offer.file_button(hubrex.get(), "", false);
  EXPECT_EQ(plan.selection.file, dir("03_Hubrex") + "hubrex_v0513.hex");
  EXPECT_EQ(plan.selection.kind, 0);
  EXPECT_EQ(plan.selection.refusal, "");
  EXPECT_EQ(plan.selection.short_error, "");

  // The next unit of a chain: nothing found clears the selection; the short error only
  // when the operator is there.
  auto lonely = make_device({30});
  fw_offer_selection chain = offer.auto_offer(lonely.get(), "", false);
  EXPECT_TRUE(chain.clear_selection);
  EXPECT_NE(chain.refusal, "");
  EXPECT_EQ(chain.short_error, "");
  EXPECT_EQ(offer.auto_offer(lonely.get(), "", true).short_error, "No firmware offered - see the reason below");

  // The oldest beacons: the button refuses at once.
  plan = offer.file_button(make_device({23}).get(), "", true);
  EXPECT_TRUE(plan.refused);
  EXPECT_FALSE(plan.open_dialog);
  EXPECT_EQ(plan.offer.reason, "this device cannot be updated from the Vodudoduz");
}

TEST_F(fw_file_offer_test, the_load_kind_and_the_name_match_of_a_chosen_file) {
  struct kind_case {
    uint8_t type;
    std::string path;
    int32_t kind;
  };
  for (const kind_case& c : std::vector<kind_case>{{46, "/a/hubrex.GZ", 1},
                                                   {54, "/a/hubrex.hex", 0},
                                                   {54, "/a/hubrex.bin", 2},
                                                   {46, "/a.gz/hubrex", 2},
                                                   {42, "/a/lumetor.gz", 0}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fw_offer_file_kind(make_device({c.type}).get(), c.path), c.kind);
  }
  EXPECT_EQ(fw_offer_file_kind(nullptr, "/a/x.gz"), 0);

  auto beacon = make_device({42});
  EXPECT_EQ(fw_name_mismatch_detail("/fw/Lumetor_1_2_3_915_NIA.hex", beacon.get()), "");
  EXPECT_EQ(fw_name_mismatch_detail("/fw/Gravik_Lumetor_1_2_3_915_NIA.hex", beacon.get()),
            "Gravik_Lumetor_1_2_3_915_NIA.hex  <->  " + device_display_name(beacon.get()));
}

// The first folder near the program that holds an image for the family: the program
// folder, its parent, then the parent's subfolders by name - never an "old" one.
TEST_F(fw_file_offer_test, a_folder_near_the_program) {
  fw_file_offer offer(program, general);
  auto beacon = make_device({31});
  const fw_offer_patterns p = offer.patterns(*beacon);
  EXPECT_EQ(offer.find_folder_near(p, beacon.get()), "");
  put("vz/bin/old/beacon_hw27_915_NIA.hex");
  put("vz/bin/zz/beacon_hw27_915_NIA.hex");
  put("vz/bin/b/beacon_hw27_915_NIA.hex");
  put("vz/bin/a/readme.txt");
  EXPECT_EQ(offer.find_folder_near(p, beacon.get()), dir("vz/bin/b"));
  put("vz/bin/beacon_hw27_915_NIA.hex");
  EXPECT_EQ(offer.find_folder_near(p, beacon.get()), dir("vz/bin"));
  put("vz/bin/x64/beacon_hw27_915_NIA.hex");
  EXPECT_EQ(offer.find_folder_near(p, beacon.get()), program);
}

TEST(fw_folder_usable, named_existing_and_not_old) {
  testsupport::temp_folder root;
  fs::create_directories(root.path() + "/Firmware/old/x");
  struct usable_case {
    std::string folder, usable;
  };
  for (const usable_case& c : std::vector<usable_case>{
           {"", ""},
           {root.path() + "/Firmware", root.path() + "/Firmware/"},
           {root.path() + "/firmware/", root.path() + "/Firmware/"},
           {root.path() + "/Firmware/OLD/x", ""},
           {root.path() + "/Firmware/old", ""},
           {root.path() + "/missing", ""},
       }) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(fw_folder_usable(c.folder), c.usable);
  }
}

}  // namespace
