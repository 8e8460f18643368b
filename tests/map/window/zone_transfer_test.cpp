// The limiting zones to the modem and back, through the program's queue and the library
// to the simulated modem, which keeps the parts it was sent and hands them out again.
#include "map/window/zone_transfer.h"

#include <gtest/gtest.h>

#include <QTest>

#include "base/util/date_time.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/blocks/network_fixture.h"
#include "support/qt_app.h"
#include "tools/devsim/map_registers.h"
#include "wire/bytes.h"

using namespace vz;

namespace {

// The register that zone parts are written to; the tests pass it to seen() to pick those writes
// out of all the requests made.
constexpr uint16_t kRegZones = 0x1210;
// One second as a fraction of a day, because now_local_days() and upload_time count in days.
constexpr double kSecond = 1.0 / 86400.0;

// Reads a little-endian value out of a part; the caller must keep at + 4 within the vector, and at
// + 2 for i16_at below.
int32_t i32_at(const std::vector<uint8_t>& d, size_t at) { return tessaro::load_le<int32_t>(d.data() + at); }
int16_t i16_at(const std::vector<uint8_t>& d, size_t at) { return tessaro::load_le<int16_t>(d.data() + at); }

// Joins a zone list and its transfer to the simulated network. A test fills zones, starts an
// upload or a download, calls settle() to let it run to its end, then compares the list with
// modem_parts() or with the writes seen on the register.
class zone_transfer_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    network_test::SetUp();
    // With the transfer set as the list's window, calls made on the list, such as upload_due() and
    // upload_all_now(), reach the modem.
    zones.set_window(&transfer);
  }
  void TearDown() override {
    // The transfer is destroyed before the list, so the list must let go of its pointer first.
    zones.set_window(nullptr);
    network_test::TearDown();
  }
  // Runs the queue and the 10 ms continuations until the transfer rests.
  void settle() {
    // Each round empties the queue and then waits 12 ms, just over the 10 ms of a continuation, so
    // the next part can be queued. 400 rounds bound the wait at about 5 s. FAIL() leaves only this
    // helper; the test itself runs on.
    for (int i = 0; i < 400; ++i) {
      drain();
      if (!transfer.uploading() && !transfer.downloading()) return;
      QTest::qWait(12);
    }
    FAIL() << "the transfer did not come to rest";
  }
  std::vector<std::vector<uint8_t>> modem_parts() {
    return sim.net.behaviour<devsim::map_registers>()->zone_parts(sim.net.modem().address());
  }
  tlimiting_zone* zone_with_points(int kind, size_t points) {
    tlimiting_zone* z = zones.add_zone();
    z->kind = kind;
    // Gives each point its own coordinates, so a swapped or shifted point shows up. Point 0 is
    // (-2, 0.5) and point 3 is (1.75, 0.503), which covers negative values and single millimetres.
    for (size_t i = 0; i < points; ++i) z->add_point(1.25 * double(i) - 2, 0.5 + double(i) / 1000);
    return z;
  }
  void upload_all() {
    // One zone at a time: each upload has come to rest before the next one starts.
    for (int32_t i = 0; i < zones.count(); ++i) {
      transfer.start_modem_uploading(i);
      settle();
    }
  }

  // Declared before the transfer, which is built on a reference to it and so has to be destroyed
  // first.
  tlimiting_zones zones;
  tzones_transfer transfer{zones};
};

TEST_F(zone_transfer_test, a_zone_goes_out_as_its_settings_and_point_parts_and_the_modem_keeps_them) {
  struct shape {
    size_t points;
    std::vector<uint8_t> parts;  // part numbers the modem holds, in order
  };
  // A part holds four points, so 4 points fit into part 0 while a fifth opens part 4. A zone
  // without points still sends part 0, filled with zeros.
  for (const shape& c : {shape{6, {255, 0, 4}}, shape{0, {255, 0}}, shape{4, {255, 0}}, shape{5, {255, 0, 4}}}) {
    SCOPED_TRACE(c.points);
    zones.clear();
    tlimiting_zone* z = zone_with_points(kZoneNoDriving, c.points);
    // Requests up to here belong to the earlier shapes; only writes after this mark are counted.
    const size_t before = sim.net.request_count();
    upload_all();
    EXPECT_EQ(seen(kRegZones, before).size(), c.parts.size());
    const auto parts = modem_parts();
    // Fatal, because the loops below index both vectors by the same k.
    ASSERT_EQ(parts.size(), c.parts.size());
    for (size_t k = 0; k < parts.size(); ++k) {
      // The five leading bytes of a part: the zone's place in the list, its point count, the part
      // number, its flags and the number of zones in the list.
      EXPECT_EQ(parts[k][0], 0) << k;
      EXPECT_EQ(parts[k][1], c.points) << k;
      EXPECT_EQ(parts[k][2], c.parts[k]) << k;
      EXPECT_EQ(parts[k][3], z->get_flags()) << k;
      EXPECT_EQ(parts[k][4], 1) << k;
    }
    // Each point in millimetres at its place; places past the last point are zero.
    for (size_t k = 1; k < parts.size(); ++k)
      for (size_t j = 0; j < 4; ++j) {
        // The part number is the index of its first point. With 5 points, part 4 has point 4 in
        // its first place (3000, 504) and zeros in the other three.
        const size_t p = parts[k][2] + j;
        const int32_t x = p < c.points ? int32_t(std::lround(z->polygon[p].x * 1000)) : 0;
        const int32_t y = p < c.points ? int32_t(std::lround(z->polygon[p].y * 1000)) : 0;
        // A point takes 8 bytes from offset 5, x before y, so the second point of a part has x at
        // 13 and y at 17.
        EXPECT_EQ(i32_at(parts[k], 5 + 8 * j), x) << k << "/" << j;
        EXPECT_EQ(i32_at(parts[k], 9 + 8 * j), y) << k << "/" << j;
      }
    EXPECT_EQ(z->upload_time, 0);
  }
}

// Part number 255 marks the settings and the point count is one byte, so at most 255 points go
// out. They fill 64 parts of four, the last one with three.
TEST_F(zone_transfer_test, a_zone_of_more_points_than_a_part_index_can_name_sends_its_first_255_and_ends) {
  zone_with_points(kZoneNoDriving, 300);
  transfer.start_modem_uploading(0);
  settle();
  const auto parts = modem_parts();
  ASSERT_EQ(parts.size(), 1u + 64u);  // settings, then points 0-3 ... 252-254
  EXPECT_EQ(parts.back()[2], 252);
  EXPECT_EQ(parts.back()[1], 255);
  // The polygon does have a point at index 255, with x = 316.75 m, so a zero here shows that it
  // was held back.
  EXPECT_EQ(i32_at(parts.back(), 5 + 8 * 3), 0);  // no 256th point
}

TEST_F(zone_transfer_test, settings_parts_carry_each_kinds_own_values) {
  tlimiting_zone* service = zone_with_points(kZoneService, 3);
  service->add_submap(3);
  service->add_submap(7);
  service->z_min = -1.234f;
  service->z_max = 2.5f;
  // The address is set although mode 0 makes no use of it, so the zero bytes expected below prove
  // that it is left out.
  tlimiting_zone* fixed = zone_with_points(kZoneGeofencing, 3);
  fixed->binding_mode = 0;
  fixed->bound_address = 44;
  tlimiting_zone* mobile = zone_with_points(kZoneGeofencing, 0);
  mobile->binding_mode = 1;
  mobile->bound_address = 44;
  mobile->radius_cm = 300;
  mobile->alarm_distance = 1.5f;
  mobile->alarm_time = 2.5f;
  tlimiting_zone* drawing = zone_with_points(kZoneDrawing, 2);
  drawing->own_colour = 0x123456;
  drawing->own_line_width = 7;
  tlimiting_zone* track = zone_with_points(kZoneLidarTrack, 2);
  track->offset_m = -0.75;
  upload_all();
  std::map<uint8_t, std::vector<uint8_t>> settings;
  // Only the settings parts are kept, keyed by the zone's place in the list.
  for (const auto& p : modem_parts())
    if (p[2] == 255) settings[p[0]] = p;
  ASSERT_EQ(settings.size(), 5u);
  for (const auto& [zone, p] : settings) EXPECT_EQ(p[4], 5) << int(zone);
  // z in centimetres; service: its submaps, then 255.
  EXPECT_EQ(i16_at(settings[0], 6), -123);
  EXPECT_EQ(i16_at(settings[0], 8), 250);
  // Eight places for submaps from byte 16; those not used hold 255.
  EXPECT_EQ(std::vector<uint8_t>(settings[0].begin() + 16, settings[0].begin() + 24),
            (std::vector<uint8_t>{3, 7, 255, 255, 255, 255, 255, 255}));
  // A static geofencing zone sends its mode and nothing of the binding.
  EXPECT_EQ(std::vector<uint8_t>(settings[1].begin() + 16, settings[1].begin() + 20),
            (std::vector<uint8_t>{0, 0, 0, 0}));
  // A mobile one: mode, rovik address, radius; alarm distance in mm and time in tenths.
  EXPECT_EQ(std::vector<uint8_t>(settings[2].begin() + 16, settings[2].begin() + 20),
            (std::vector<uint8_t>{1, 44, 300 & 0xFF, 300 >> 8}));
  // Bytes 10 to 15 change meaning with the kind: alarm distance and time here, colour and line
  // width for a drawing, the offset in millimetres for a lidar track (-0.75 m gives -750).
  EXPECT_EQ(i32_at(settings[2], 10), 1500);
  EXPECT_EQ(i16_at(settings[2], 14), 25);
  EXPECT_EQ(i32_at(settings[3], 10), 0x123456);
  EXPECT_EQ(i16_at(settings[3], 14), 7);
  EXPECT_EQ(i32_at(settings[4], 10), -750);
}

TEST_F(zone_transfer_test, zones_read_back_from_the_modem_equal_those_sent) {
  tlimiting_zone* a = zone_with_points(kZoneService, 6);
  a->add_submap(9);
  a->z_min = -2;
  a->z_max = 4.5f;
  a->inverted = true;
  tlimiting_zone* b = zone_with_points(kZoneGeofencing, 3);
  b->binding_mode = 1;
  b->bound_address = 12;
  b->radius_cm = 450;
  b->alarm_distance = 0.25f;
  b->alarm_time = 1.5f;
  b->enabled = false;
  tlimiting_zone* c = zone_with_points(kZoneDrawing, 1);
  c->own_colour = 0xFF0000;
  c->own_line_width = 20;  // more than the modem's copy takes back
  tlimiting_zone* d = zone_with_points(kZoneLidarTrack, 5);
  d->offset_m = 1.125;
  upload_all();

  // The download rebuilds the list under test, so full copies under the same ids are kept to
  // compare with.
  tlimiting_zones sent;
  for (int32_t i = 0; i < zones.count(); ++i) {
    tlimiting_zone* z = sent.add_zone_with_id(zones.zone_at(i)->id);
    *z = *zones.zone_at(i);
  }
  transfer.download_from_modem();
  settle();
  EXPECT_FALSE(transfer.downloading());
  EXPECT_TRUE(d0->zones_read);
  EXPECT_EQ(zones.selected(), nullptr);
  ASSERT_EQ(zones.count(), sent.count());
  for (int32_t i = 0; i < sent.count(); ++i) {
    SCOPED_TRACE(i);
    const tlimiting_zone& w = *sent.zone_at(i);
    const tlimiting_zone& r = *zones.zone_at(i);
    EXPECT_EQ(r.id, w.id);
    EXPECT_EQ(r.get_flags(), w.get_flags());
    ASSERT_EQ(r.polygon.size(), w.polygon.size());
    for (size_t p = 0; p < w.polygon.size(); ++p) {
      // Coordinates travel as whole millimetres, so rounding may move them by up to half of one;
      // the z limits below travel in centimetres and get half a centimetre.
      EXPECT_NEAR(r.polygon[p].x, w.polygon[p].x, 0.0005) << p;
      EXPECT_NEAR(r.polygon[p].y, w.polygon[p].y, 0.0005) << p;
    }
    EXPECT_NEAR(r.z_min, w.z_min, 0.005);
    EXPECT_NEAR(r.z_max, w.z_max, 0.005);
    EXPECT_EQ(r.submaps, w.submaps);
  }
  EXPECT_EQ(zones.zone_at(1)->binding_mode, 1);
  EXPECT_EQ(zones.zone_at(1)->bound_address, 12);
  EXPECT_EQ(zones.zone_at(1)->radius_cm, 450);
  EXPECT_FLOAT_EQ(zones.zone_at(1)->alarm_distance, 0.25f);
  EXPECT_FLOAT_EQ(zones.zone_at(1)->alarm_time, 1.5f);
  EXPECT_EQ(zones.zone_at(2)->own_colour, 0xFF0000u);
  // Sent as 20, read back limited to 10.
  EXPECT_EQ(zones.zone_at(2)->own_line_width, 10);
  EXPECT_DOUBLE_EQ(zones.zone_at(3)->offset_m, 1.125);
}

TEST_F(zone_transfer_test, an_empty_list_sends_one_record_of_zeros_and_the_modem_drops_its_zones) {
  zone_with_points(kZoneNoDriving, 5);
  zone_with_points(kZoneNoDriving, 2);
  upload_all();
  // Makes sure the modem held zones before, or finding none at the end would prove nothing.
  ASSERT_FALSE(modem_parts().empty());
  zones.clear();
  const size_t before = sim.net.request_count();
  zones.upload_all_now();
  settle();
  const auto writes = seen(kRegZones, before);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].data, std::vector<uint8_t>(writes[0].data.size(), 0));
  EXPECT_TRUE(modem_parts().empty());
  // Read back, the modem's answer of no zones leaves none.
  transfer.download_from_modem();
  settle();
  EXPECT_EQ(zones.count(), 0);
}

TEST_F(zone_transfer_test, a_changed_zone_goes_out_once_a_second_after_the_change_from_the_timer) {
  tlimiting_zone* z = zone_with_points(kZoneNoDriving, 2);
  z->schedule_upload();
  // Taken after the zone was scheduled, so the offsets below count from the change. The time is
  // handed to upload_due(), so the test need not wait out real seconds.
  const double changed = now_local_days();
  const size_t before = sim.net.request_count();
  for (double after : {0.0, 0.5, 0.9}) {
    zones.upload_due(changed + after * kSecond);
    settle();
  }
  EXPECT_TRUE(seen(kRegZones, before).empty());
  for (double after : {1.1, 1.6, 2.1, 5.0}) {
    zones.upload_due(changed + after * kSecond);
    settle();
  }
  // Four passes after the delay, yet one upload: the first pass uses up the schedule.
  EXPECT_EQ(seen(kRegZones, before).size(), 2u);  // settings and one point part
  EXPECT_EQ(z->upload_time, 0);
}

TEST_F(zone_transfer_test, a_zone_changed_while_it_goes_out_keeps_its_new_schedule) {
  tlimiting_zone* z = zone_with_points(kZoneNoDriving, 9);
  transfer.start_modem_uploading(0);
  // drain() runs what is queued but does not wait for the continuations, so the point parts are
  // still to come when the zone changes.
  drain();  // the settings part is out
  z->add_point(7, 7);
  z->schedule_upload();
  settle();
  // The end of the running upload must not clear a schedule made while it ran, or the new point
  // would never reach the modem.
  EXPECT_NE(z->upload_time, 0);
  const size_t before = sim.net.request_count();
  zones.upload_due(z->upload_time + kSecond);
  settle();
  EXPECT_EQ(seen(kRegZones, before).size(), 4u);  // settings and points 0-3, 4-7, 8-9
  EXPECT_EQ(modem_parts().back()[1], 10);
}

TEST_F(zone_transfer_test, an_upload_that_cannot_reach_the_modem_ends_without_retrying) {
  enum class cause { asleep, other_main_modem, silent };
  struct fault {
    // Shown by SCOPED_TRACE when a case fails.
    const char* name;
    cause what;
    bool settings_tried;  // the settings part went out (and failed); no part after it
  };
  for (const fault& f : {fault{"main unit asleep", cause::asleep, false},
                         fault{"another modem is the main one", cause::other_main_modem, false},
                         fault{"modem silent", cause::silent, true}}) {
    SCOPED_TRACE(f.name);
    zones.clear();
    tlimiting_zone* z = zone_with_points(kZoneNoDriving, 6);
    z->schedule_upload();
    if (f.what == cause::asleep) d0->sleeping = true;
    if (f.what == cause::other_main_modem) main_modem_guard().main_modem_cpu = "0BADC0DE";
    if (f.what == cause::silent) sim.net.inject(devsim::fault::silence, 1000);
    const size_t before = sim.net.request_count();
    zones.upload_due(z->upload_time + kSecond);
    settle();
    // The faults are undone before the checks, so the next case starts from a working network.
    sim.net.clear_faults();
    d0->sleeping = false;
    reset_main_modem_guard();
    EXPECT_FALSE(transfer.uploading());
    // The schedule is dropped on failure too; left in place, it would start the upload again at
    // the next timer pass.
    EXPECT_EQ(z->upload_time, 0);
    const auto writes = seen(kRegZones, before);
    EXPECT_EQ(!writes.empty(), f.settings_tried);
    // How many writes the silent modem gets is left open, but each must be the settings part: no
    // point part follows a failed one.
    for (const auto& w : writes) EXPECT_EQ(w.data[2], 255);
  }
}

}  // namespace
