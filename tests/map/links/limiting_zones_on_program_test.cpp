// Device 0's polling reads the modem's limiting zones back through the zone transfer, the
// program's queue and the library from the simulated modem: the zones sent before come back
// into the program's list, and the zones count as read only once the last part arrived.
// Without a zone reader the step only marks them read.
#include "map/links/limiting_zones_on_program.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "devices/blocks/network_fixture.h"
#include "devices/links/device_links.h"
#include "devices/polling/poll_request_items.h"
#include "map/data/limiting_zone_model.h"
#include "map/window/zone_transfer.h"
#include "support/qt_core_app.h"

using namespace vz;

namespace {

// The device code's zone reader, as the map data's link for the devices plugs it.
struct zones_reader : map_data_stand_in {
  bool read_zones_from_modem() override { return read_modem_zones(); }
};

class limiting_zones_on_program_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    testsupport::qt_core_app();
    network_test::SetUp();
    saved_ = device_links().map_data;
    device_links().map_data = &reader;
    zones_list().clear();
  }
  void TearDown() override {
    zones_list().clear();
    device_links().map_data = saved_;
    network_test::TearDown();
  }
  // The queue and the transfer's 10 ms continuations, until the condition holds.
  template <class F>
  bool run_until(F done) {
    for (int i = 0; i < 400; ++i) {
      drain();
      if (done()) return true;
      QThread::msleep(12);
      QCoreApplication::processEvents();
    }
    return false;
  }

  zones_reader reader;
  map_data_link* saved_ = nullptr;
};

}  // namespace

TEST_F(limiting_zones_on_program_test, the_polling_step_brings_the_modems_zones_back_into_the_list) {
  for (size_t points : {6u, 3u}) {
    tlimiting_zone* z = zones_list().add_zone();
    z->kind = kZoneNoDriving;
    for (size_t i = 0; i < points; ++i) z->add_point(0.5 * double(i), 1.25 - double(i));
  }
  // The modem learns them as the zones window's transfer sends them.
  tzones_transfer uploader(zones_list());
  zones_list().set_window(&uploader);
  zones_list().upload_all_now();
  ASSERT_TRUE(run_until([&] {
    zones_list().upload_due();
    return !uploader.uploading() && !zones_list().upload_pending();
  }));
  zones_list().set_window(nullptr);
  zones_list().clear();
  zones_list().add_zone();  // the program's own copy, replaced by the modem's
  d0->zones_read = false;

  item_poll_requests polling;
  const size_t before = sim.net.request_count();
  // Every beat asks again while the zones are not read; a read under way goes on.
  ASSERT_TRUE(run_until([&] {
    if (!d0->zones_read) polling.start(*d0, poll_request::zones_read, 0, 0);
    return d0->zones_read;
  }));
  EXPECT_EQ(sim.net.request_count() - before, 5u) << "one read a part: three of the first zone, two of the second";
  ASSERT_EQ(zones_list().count(), 2);
  EXPECT_EQ(zones_list().zone_at(0)->polygon.size(), 6u);
  ASSERT_EQ(zones_list().zone_at(1)->polygon.size(), 3u);
  EXPECT_NEAR(zones_list().zone_at(1)->polygon[2].x, 1.0, 1e-9);
  EXPECT_NEAR(zones_list().zone_at(1)->polygon[2].y, -0.75, 1e-9);
}

TEST_F(limiting_zones_on_program_test, without_a_zone_reader_the_step_only_marks_the_zones_read) {
  device_links().map_data = &shared_stand_in<map_data_stand_in>();
  d0->zones_read = false;
  const size_t before = sim.net.request_count();
  item_poll_requests().start(*d0, poll_request::zones_read, 0, 0);
  drain();
  EXPECT_TRUE(d0->zones_read);
  EXPECT_EQ(sim.net.request_count(), before);
}
