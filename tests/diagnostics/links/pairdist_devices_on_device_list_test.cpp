// The pair window's view of the device list: each unit's facts by radio address, the modem
// family told apart (it hears no ultrasound), and the CPU-id text only for a known unit.
#include "diagnostics/links/pairdist_devices_on_device_list.h"

#include <gtest/gtest.h>

#include "devices/params/text_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

using namespace vz;

namespace {

trobots_list* g_list = nullptr;
trobots_list* the_list() { return g_list; }

}  // namespace

TEST(pairdist_devices_on_device_list, each_unit_is_told_by_its_facts_and_the_modem_family_hears_nothing) {
  pairdist_devices_on_device_list devices(&the_list);
  EXPECT_FALSE(devices.list_exists());
  EXPECT_FALSE(devices.unit_at(7).found);
  EXPECT_EQ(devices.cpu_id_text(7), "");

  trobots_list list;
  g_list = &list;
  EXPECT_TRUE(devices.list_exists());
  struct unit_case {
    int32_t address;
    uint8_t type;
    bool active, sleeping, modem;
  };
  const unit_case cases[] = {
      {7, 30, true, false, false},  // a beacon
      {9, 48, true, false, true},   // a modem
      {11, 54, false, true, true},  // the modem's family
      {12, 57, true, true, false},  // a newer beacon, asleep
  };
  for (const unit_case& c : cases) {
    trobot_vodudoduz_parameters* d = list.device(c.address);
    d->type_code = c.type;
    d->active = c.active;
    d->sleeping = c.sleeping;
  }
  for (const unit_case& c : cases) {
    const pair_unit u = devices.unit_at(c.address);
    EXPECT_TRUE(u.found) << c.address;
    EXPECT_EQ(u.active, c.active) << c.address;
    EXPECT_EQ(u.sleeping, c.sleeping) << c.address;
    EXPECT_EQ(u.modem, c.modem) << c.address;
    EXPECT_EQ(u.address, c.address);
  }
  EXPECT_FALSE(devices.unit_at(300).found);
  EXPECT_FALSE(devices.unit_at(-1).found);

  trobot_vodudoduz_parameters* d = list.device(7);
  ASSERT_NE(d->rows.cpu_id, nullptr);
  d->rows.cpu_id->cpu_id = {0x11, 0, 0x22, 0, 0x33, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(devices.cpu_id_text(7), d->rows.cpu_id->cpu_id_text());
  EXPECT_FALSE(devices.cpu_id_text(7).empty());
  g_list = nullptr;
}
