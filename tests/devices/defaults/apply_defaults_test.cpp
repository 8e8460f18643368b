// A device's default-settings template and the apply: the name each device model gets,
// and a file loaded and taken by a simulated device through the queue, or refused with a
// message and nothing sent.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/queue/async_queue_db.h"
#include "base/util/data_folders.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/loaded_defaults_portions.h"
#include "tests/devices/defaults/cc1200_profile.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "devices/devsim_queue_fixture.h"
#include "tools/devsim/command_registers.h"

namespace vz {
namespace {

// The template test works on the naming function alone: type code, variant and IA flag go in, a
// path and a found mark come out. The other tests send portions of settings to a simulated beacon.
// Their fixture hooks its own portions and message list into the device links, apply_defaults_file
// queues the commands, and drain has to run before the simulated device is asked what it accepted.
TEST(defaults_template, each_model_gets_its_own_name) {
  struct name_case {
    uint8_t type_code;
    uint8_t variant;
    bool ia;
    const char* name;  // "" when the model has no template
  };
  // The IA flag does not settle the name by itself: type 32 with variant 22 gets an ia name
  // although the flag is off.
  const name_case cases[] = {
      {32, 0, false, "default_nia_tisk_rx"},
      {32, 8, true, "default_ia_tisk_rx_rovik"},
      {32, 22, false, "default_ia_tisk_rx_yorbin"},
      {32, 3, false, "default_ia_frenn"},
      {36, 1, false, "default_nia_tisk_tx"},
      {36, 0, true, ""},
      {42, 0, true, "default_ia_lumetor"},
      {56, 0x15, false, "default_nia_lumetor_imu"},
      {43, 0x10, false, "default_ia_robot_kubrel_rovik_left"},
      {57, 0x14, true, "default_ia_robot_q58_rovik_right"},
      {44, 3, false, "default_nia_gravik_lumetor_horn"},
      {59, 2, true, "default_ia_gravik_lumetor_rovik_omni"},
      {46, 0, false, "default_hubrex"},
      {54, 0, true, "default_hubrex"},
      {48, 0x05, false, "default_modem_hw32"},
      {48, 0x12, false, "default_modem_hw32_rhr"},
      {48, 0x31, false, "default_modem_hw32_rhu"},
      {30, 0, false, ""},
  };
  for (const name_case& c : cases) {
    trobot_vodudoduz_parameters d;
    d.type_code = c.type_code;
    d.variant = c.variant;
    d.ia_flag = c.ia;
    // Starts as true, so the check below proves that the function itself clears it when the file
    // is absent.
    bool found = true;
    const std::string path = defaults_template_name(d, found);
    SCOPED_TRACE(std::to_string(c.type_code) + "/" + std::to_string(c.variant));
    // A model without a template gives an entirely empty path, not the bare folder.
    EXPECT_EQ(path, std::string(c.name).empty() ? "" : defaults_folder() + c.name + ".ini");
    EXPECT_FALSE(found);
  }
  trobot_vodudoduz_parameters hubrex;
  hubrex.type_code = 46;
  bool found = false;
  // The first call only supplies the path; the file is then written there, and the second call has
  // to find it.
  const std::string path = defaults_template_name(hubrex, found);
  std::ofstream(path) << "; present\n";
  defaults_template_name(hubrex, found);
  EXPECT_TRUE(found);
  // A file left behind would make the hubrex rows above report it as found on the next run.
  std::filesystem::remove(path);
}

struct shown {
  std::string text;
  int seconds;
  uint32_t colour;
};

// Keeps the messages in the order they were posted, so a test can check both their text and that
// there were none.
struct left_list : map_view_stand_in {
  std::vector<shown> lines;
  void left_panel_message(const std::string& t, int s, uint32_t c) override { lines.push_back({t, s, c}); }
};

// Through the queue and the library to a simulated beacon.
class apply_defaults_devsim : public testsupport::devsim_queue_test {
 protected:
  static constexpr uint8_t kAddress = 4;

  void SetUp() override {
    devsim_queue_test::SetUp();
    device_links().defaults = &portions;
    device_links().map_view = &messages;
    devsim::identity id;
    // The type code is set twice: here for the simulated device and below for the record in the
    // list, which the test fills by hand instead of reading it from the device.
    id.type_code = 42;
    sim.net.add_device(kAddress, id);
    device = list.device(kAddress);
    device->active = true;
    device->type_code = 42;
  }
  // Code and portion id of every command the device took.
  std::vector<std::pair<int, int>> arrived() {
    std::vector<std::pair<int, int>> out;
    // A command without arguments gets -1, because 0 is a real portion id, that of the radio
    // portion.
    for (const auto& c : sim.net.behaviour<devsim::command_registers>()->accepted(kAddress))
      out.emplace_back(c.code, c.args.empty() ? -1 : c.args[0]);
    return out;
  }

  loaded_defaults_portions portions;
  left_list messages;
  trobot_vodudoduz_parameters* device = nullptr;
};

TEST_F(apply_defaults_devsim, a_loaded_file_is_taken_by_the_device_under_code_41) {
  // A tolerant load takes a file that sets little beside the radio channel.
  const std::string file = defaults_folder() + "apply_test_beacon.ini";
  std::ofstream(file) << "[beacon]\nRADIO_PROFILE_DEFAULT=1\n";
  // With false as the last argument the file is read first; with true the settings already in
  // memory are sent and the file name plays no part.
  const bool applied = apply_defaults_file(*device, file, false);
  drain();
  // Removed before the first assertion, so a failing test leaves no file in the defaults folder.
  std::filesystem::remove(file);
  ASSERT_TRUE(applied);
  const auto took = arrived();
  ASSERT_FALSE(took.empty());
  for (const auto& [code, id] : took) EXPECT_EQ(code, 41);
  EXPECT_EQ(took.front().second, portion_modes);
  EXPECT_TRUE(messages.lines.empty());
}

// The upload ends with the radio channel's data-rate slot of the selected profile.
TEST_F(apply_defaults_devsim, the_upload_ends_with_the_profiles_data_rate) {
  testsupport::start_cc1200_profile();
  set_chip_kind(*device, chip_cc1200);
  // The profile has registers for slots 1 and 3 only. Slot 2 is therefore passed over and slot 3
  // taken, and as 255 picks no channel from the list, the slot's own CHANNR goes out: 0x40 + 3 =
  // 0x43.
  device->beacon_defaults.bytes[kBeaconChannel1] = 2;      // not in the profile
  device->beacon_defaults.bytes[kBeaconChannel1 + 1] = 3;  // the fallback is
  device->beacon_defaults.bytes[kBeaconChannel1 + 2] = 255;  // no channel from the list
  ASSERT_TRUE(apply_defaults_file(*device, "", true));
  drain();
  // Reads the accepted commands directly, since arrived() keeps only the first argument and the
  // slot and channel are at positions 5 and 6.
  const auto took = sim.net.behaviour<devsim::command_registers>()->accepted(kAddress);
  ASSERT_FALSE(took.empty());
  const auto& last = took.back();
  EXPECT_EQ(last.code, 41);
  // Stops the test here if the command is too short, as args[6] needs at least seven arguments.
  ASSERT_GE(last.args.size(), 7u);
  EXPECT_EQ(last.args[0], 0) << "the radio portion, not applied at once";
  EXPECT_EQ(last.args[5], 3) << "the fallback slot";
  EXPECT_EQ(last.args[6], 0x43) << "the slot's channel";
}

TEST_F(apply_defaults_devsim, a_failed_load_sends_nothing_and_says_which_file) {
  struct fail_case {
    uint8_t type_code;
    const char* file;
  };
  const fail_case cases[] = {
      {42, "missing_beacon.ini"},  // the file is not there
      {12, "any.ini"},             // a model without defaults
  };
  for (const fail_case& c : cases) {
    // Cleared for each case, so the count of one below belongs to this case alone.
    messages.lines.clear();
    device->type_code = c.type_code;
    EXPECT_FALSE(apply_defaults_file(*device, defaults_folder() + "nowhere/" + c.file, false));
    drain();
    ASSERT_EQ(messages.lines.size(), 1u) << c.file;
    // The message carries the bare file name, without the folders that were passed in.
    EXPECT_EQ(messages.lines[0].text, std::string("Failed load defaults from file: ") + c.file);
    EXPECT_EQ(messages.lines[0].seconds, 10);
  }
  // One look after the loop covers both cases, because the simulated device keeps its accepted
  // commands from one to the next.
  EXPECT_TRUE(arrived().empty());
}

TEST_F(apply_defaults_devsim, defaults_already_loaded_go_out_without_a_file) {
  // No file of this name is written, so success without a message shows that it was not opened.
  ASSERT_TRUE(apply_defaults_file(*device, "not read.ini", true));
  drain();
  EXPECT_TRUE(messages.lines.empty());
  const auto took = arrived();
  ASSERT_FALSE(took.empty());
  EXPECT_EQ(took.front(), std::make_pair(41, int(portion_modes)));
}

}  // namespace
}  // namespace vz
