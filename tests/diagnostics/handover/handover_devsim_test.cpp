// A mobile beacon in the simulated network sends its handover records: they travel through
// the modem's position pack on a pseudo-terminal to the beacon's record, whose handler
// becomes the handover one and hands each record to the window.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTableWidget>

#include <vector>

#include "app/widgets/edit_wrappers.h"
#include "base/strings/string_table.h"
#include "devices/blocks/network_fixture.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "diagnostics/handover/handover_links.h"
#include "diagnostics/handover/window/rovik_info_form.h"
#include "handover_bytes.h"
#include "robots/payload/record_payloads.h"
#include "robots/payload/robot_payload_links.h"
#include "robots/robot_links.h"
#include "support/qt_app.h"
#include "tessaro.h"
#include "tests/robots/payload/record_through_pack.h"

using namespace vz;

namespace {

constexpr uint8_t kBeacon = 21;

// No submap list and no table window: the test reads the window's own rows.
struct no_submaps : handover_submaps {
  std::optional<std::string> frequencies_text(int32_t) override { return std::nullopt; }
};
struct no_table : hard_handover_table {
  void set_rows(const std::vector<std::array<std::string, 19>>&) override {}
  void set_shown(bool) override {}
};

struct devices_of : robot_device_list_stand_in {
  trobots_list* list = nullptr;
  trobot_vodudoduz_parameters* find_device_by_address(uint8_t a) override { return list->find_device_by_address(a); }
};

struct to_window : rovik_info_sink {
  Trovik_info_form* form = nullptr;
  void rovik_info(uint8_t a, const rovik_info_record& r) override { form->rovik_info(a, r); }
};

class handover_sim : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    testsupport::qt_app();
    if (string_entry_count() == 0) build_string_table();
    device_links().payloads = &payloads;
    devices.list = &list;
    robot_links().devices = &devices;
    beacon = confirmed(kBeacon, 23);
    beacon->user_payload = make_user_payload(payload_class::plain);
    form = std::make_unique<Trovik_info_form>(submaps, hard_handover);
    sink.form = form.get();
    rovik_info_link() = &sink;
  }
  void TearDown() override {
    rovik_info_link() = &shared_stand_in<rovik_info_sink_stand_in>();
    form.reset();
    reset_robot_links();
    network_test::TearDown();
  }
  // The beacon sends the record (type code first); the next position read of the modem
  // brings it along and the payload area is handed on.
  void beacon_sends(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> record = {0x01, 0x32};
    record.insert(record.end(), body.begin(), body.end());
    testsupport::record_through_pack(sim, kBeacon, record);
  }

  record_payloads payloads;
  devices_of devices;
  no_submaps submaps;
  no_table hard_handover;
  trobot_vodudoduz_parameters* beacon = nullptr;
  std::unique_ptr<Trovik_info_form> form;
  to_window sink;
};

}  // namespace

TEST_F(handover_sim, the_entered_beacons_records_reach_the_window_through_the_modem) {
  form->beacon_address_edit->setText(QString::number(kBeacon));
  form->beacon_address_wrap().apply();
  beacon_sends(handover_bytes(255, 1500, {1, 9, 9, 9, 9}, {321}));
  beacon_sends(handover_bytes(255, 2750, {2, 9, 9, 9, 9}, {654}));
  ASSERT_NE(dynamic_cast<tuser_payload_rovik_info*>(beacon->user_payload.get()), nullptr);
  QTableWidget* grid = form->rovik_stat_grid;
  ASSERT_GE(grid->rowCount(), 3);
  EXPECT_EQ(grid->item(1, handover_col::time)->text(), "2.750");
  EXPECT_EQ(grid->item(1, handover_col::f1)->text(), "31");
  EXPECT_EQ(grid->item(2, handover_col::f1)->text(), "654");
}
