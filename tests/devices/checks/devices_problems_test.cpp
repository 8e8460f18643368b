// The devices problems check: within each group of beacons the rows that differ from the
// group's median are marked and the devices that differ flagged; the IA and NIA lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "devices/checks/check_fixture.h"
#include "devices/checks/devices_problems.h"
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"

using namespace vz;

namespace {

class counting_window : public mismatch_window {
 public:
  void report_parameter_mismatch() override { ++reports; }
  int reports = 0;
};

class devices_problems_test : public testsupport::check_test {
 protected:
  // Beacons of the older family at addresses 1, 2, ... with the given duties and
  // firmware version numbers (major*1000 + minor*10 + build).
  void beacons(const std::vector<int32_t>& duties, const std::vector<int32_t>& versions) {
    for (size_t i = 0; i < duties.size(); ++i) {
      trobot_vodudoduz_parameters& d = device(int(i) + 1, kBeacon);
      d.rows.duty->set_value(duties[i]);
      const int32_t v = versions.empty() ? 9200 : versions[i];
      d.firmware_major = uint8_t(v / 1000);
      d.firmware_minor = uint8_t(v / 10 % 100);
      d.firmware_build = v % 10;
    }
  }
  std::vector<int32_t> marked() {
    std::vector<int32_t> out;
    for (int a = 1; a < 10; ++a)
      if (list.device(a)->consistency_mark) out.push_back(a);
    return out;
  }
  counting_window window_;
};

TEST_F(devices_problems_test, marks_who_differs_from_the_median) {
  struct row {
    std::vector<int32_t> duties;
    std::vector<int32_t> versions;
    std::vector<int32_t> marked;
  };
  const row rows[] = {
      {{40}, {}, {}},                        // one beacon is its own median
      {{40, 42}, {}, {1}},                   // median 42 (the upper middle): 2 > 1.0
      {{40, 41}, {}, {}},                    // 1.0 is tolerated
      {{40, 40, 40}, {8418, 8418, 8420}, {3}},
      {{40, 44, 40, 44}, {}, {1, 3}},        // median 44
  };
  for (const row& r : rows) {
    for (int a = 1; a < 10; ++a) list.device(a)->active = false;
    beacons(r.duties, r.versions);
    check_devices_problems(list, window_);
    EXPECT_EQ(marked(), r.marked);
  }
  EXPECT_TRUE(list.device(1)->rows.duty->mismatch);
  EXPECT_EQ(list.device(1)->rows.duty->custom_colour, 0x0158DCu);
  EXPECT_FALSE(list.device(2)->rows.duty->mismatch);
}

TEST_F(devices_problems_test, firmware_mark_lands_on_the_version_row) {
  beacons({40, 40, 40}, {8418, 8418, 8420});
  check_devices_problems(list, window_);
  EXPECT_FALSE(list.device(1)->rows.firmware_version->mismatch);
  EXPECT_TRUE(list.device(3)->rows.firmware_version->mismatch);
  EXPECT_FALSE(list.device(3)->rows.duty->mismatch);
}

// A row that does not apply shows no mark and no colour, whatever its value; a member that
// has answered its state fewer than twice stays out of its group.
TEST_F(devices_problems_test, rows_not_applicable_and_young_members_are_left_alone) {
  beacons({40, 42}, {});
  list.device(1)->rows.duty->not_applicable = true;
  check_devices_problems(list, window_);
  EXPECT_TRUE(marked().empty());
  EXPECT_FALSE(list.device(1)->rows.duty->mismatch);

  list.device(1)->rows.duty->not_applicable = false;
  list.device(2)->state_answer_count = 1;  // device 1 is alone in its group now
  check_devices_problems(list, window_);
  EXPECT_TRUE(marked().empty());
}

// A change of a device's mismatch state refreshes the mismatch window when it is selected.
TEST_F(devices_problems_test, selected_device_reports_its_change) {
  beacons({40, 42}, {});
  list.set_selected_device(list.device(1));
  check_devices_problems(list, window_);
  EXPECT_EQ(window_.reports, 1);
  check_devices_problems(list, window_);
  EXPECT_EQ(window_.reports, 1);  // no change, no report
}

TEST_F(devices_problems_test, ia_and_nia_lists) {
  device(0, kModem);
  device(3, kBeacon).ia_flag = true;
  device(7, kBeacon).ia_flag = true;
  device(9, kRovik);
  device(11, kBeacon).sleeping = true;  // only awake devices count
  check_devices_problems(list, window_);
  EXPECT_EQ(list.ia_list_text, "n3, n7");
  EXPECT_EQ(list.nia_list_text, "n9");
  EXPECT_EQ(list.modem_kind_text, "NIA modem");
  EXPECT_EQ(list.ia_modem_count, 2);
  EXPECT_EQ(list.nia_modem_count, 2);

  // The system check turns the mix into its message.
  tsystem_check check(list, links());
  check.versions = nullptr;
  check.run();
  const auto texts = left_texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "Mixed IA and NIA devices: NIA modem, IA beacons: n3, n7, NIA beacons: n9"),
            texts.end());
}

}  // namespace
