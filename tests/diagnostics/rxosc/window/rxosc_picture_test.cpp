// The oscilloscope's picture: the texts of its band for each pairing of the units, the
// marks on faults, the file name, and the file itself written off screen with the band
// painted below the window.
#include <QImage>
#include <QPushButton>
#include <filesystem>

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/file_stamps.h"
#include "devices/records/device_identity_texts.h"
#include "diagnostics/rxosc/rxosc_picture.h"
#include "diagnostics/selftest/selftest_pictures.h"
#include "rxosc_window_fixture.h"
#include "support/temp_folder.h"

using namespace vz;
using namespace rxosc_test;

namespace {

// Every character as wide as the next: positions in the band are countable.
class fixed_measure : public text_measure {
 public:
  int32_t width(const std::string& text) const override { return int32_t(text.size()) * 6; }
};

class rxosc_picture : public rxosc_window {
 protected:
  void SetUp() override {
    rxosc_window::SetUp();
    bench.folder = pictures.path();
    rxosc_links().benches = &bench;
    picture_counter() = 0;
  }
  oscilloscope_picture_units units(int32_t mode, int32_t kind) {
    oscilloscope_picture_units u;
    u.mode = mode;
    u.kind = kind;
    u.selected = device;
    u.beacon = beacon;
    u.modem = d0;
    u.filter_text = "Auto";
    u.program_version = "9.9.9";
    u.date_time = "2026.12.15, 04:30:00";
    return u;
  }
  // The band's texts in a column, line by line.
  std::vector<std::string> column(const picture_band& band, int32_t x) {
    std::vector<std::string> out;
    for (int32_t line = 0; line < 20; ++line)
      for (const picture_text& t : band.texts())
        if (t.x == x && t.line == line) out.push_back(t.text);
    return out;
  }
  const picture_text* find(const picture_band& band, const std::string& start) {
    for (const picture_text& t : band.texts())
      if (t.text.rfind(start, 0) == 0) return &t;
    return nullptr;
  }

  fixed_measure measure;
  bench_fake bench;
  testsupport::temp_folder pictures;
};

}  // namespace

TEST_F(rxosc_picture, the_band_names_receiver_and_transmitter_by_mode_and_kind) {
  for (size_t c = 0; c < 4; ++c) device->us_sensor[11 + c] = c == 1 ? 1 : 0;  // the device hears on RX2
  for (size_t c = 0; c < 5; ++c) beacon->us_sensor[1 + c] = c == 2 ? 1 : 0;   // the beacon sends on TX3
  beacon->rows.ultrasound_frequency->set_value(37000);
  beacon->rows.number_of_periods->set_value(20);
  struct row {
    int32_t mode, kind;
    const char* device_label;
    const char* beacon_label;
    bool tx_tested;  // the transmitter n-channel test: no channel states
  };
  const row rows[] = {
      {1, 0, "N012 (receiver): ", "N007 (transmitter): ", false},
      {2, 0, "N012 (transmitter): ", "N007 (receiver): ", false},
      {3, 1, "N012 (transmitter): ", "N007 (receiver): ", true},
      {3, 2, "N012 (receiver): ", "N007 (transmitter): ", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode << " kind " << r.kind);
    picture_band band(measure);
    put_oscilloscope_band(band, units(r.mode, r.kind));
    const std::vector<std::string> units_col = column(band, kUnitsColumn);
    ASSERT_GE(units_col.size(), 3u);
    EXPECT_EQ(units_col[0], r.device_label);
    EXPECT_EQ(units_col[1], r.beacon_label);
    EXPECT_EQ(units_col[2], device_button_caption(*d0) + ": ");
    const std::vector<std::string> rx = column(band, kReceiverColumn);
    ASSERT_EQ(rx.size(), 8u);
    EXPECT_EQ(rx[0], "Receiver:");
    const bool device_receives = std::string(r.device_label).find("receiver") != std::string::npos;
    EXPECT_EQ(rx[2], device_receives ? "RX2= Enabled" : "RX2= Disabled");
    EXPECT_EQ(rx[7], "Filter= Auto");
    const std::vector<std::string> tx = column(band, kTransmitterColumn);
    ASSERT_EQ(tx.size(), 8u);
    EXPECT_EQ(tx[3], r.tx_tested ? "TX3= n/a" : device_receives ? "TX3= Enabled" : "TX3= Disabled");
    const picture_text* tx3 = find(band, "TX3=");
    EXPECT_EQ(tx3->look, tx3->text == "TX3= Enabled" ? picture_look::enabled : picture_look::plain);
    EXPECT_EQ(tx[6], device_receives ? "TX frequency= 37000 Hz" : "TX frequency= " +
                                                                      std::to_string(int32_t(device->rows.ultrasound_frequency->value())) + " Hz");
    // The units' CPU ids carry who is who.
    EXPECT_TRUE(find(band, "    CPU ID= " + uid_short_hex(device->cpu_id.data()) + "   DUT"));
    EXPECT_TRUE(find(band, "    CPU ID= " + uid_short_hex(beacon->cpu_id.data()) + "   Ref."));
    EXPECT_TRUE(find(band, "Vodudoduz:"));
    EXPECT_TRUE(find(band, "Date/time: 2026.12.15, 04:30:00"));
  }
}

TEST_F(rxosc_picture, stereo_receivers_and_faults_are_marked) {
  // Stereo: which receivers pair depends on the variant; the newer beacon is not basic.
  device->us_sensor_mode = 5;
  picture_band band(measure);
  put_oscilloscope_band(band, units(1, 0));
  const std::vector<std::string> rx = column(band, kReceiverColumn);
  ASSERT_GE(rx.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(rx.begin() + 1, rx.begin() + 5),
            (std::vector<std::string>{"RX1= Disabled", "RX2= stereo", "RX3= stereo", "RX4= Disabled"}));
  EXPECT_EQ(find(band, "RX2= stereo")->look, picture_look::enabled);

  // A battery at 4.40 V on a unit without the wide supply, a quartz fault, a modem whose
  // firmware differs from the unit's, a signal without a value.
  device->rows.supply_voltage->set_value(4.40);
  device->rows.power_voltage_3v3->set_value(3.3);
  device->hardware_error_bits = 2;
  device->raw_rssi = -1;
  d0->firmware_minor = 12;
  picture_band faults(measure);
  put_oscilloscope_band(faults, units(1, 0));
  EXPECT_EQ(find(faults, "4.400")->look, picture_look::bad);
  EXPECT_EQ(find(faults, "3.300")->look, picture_look::plain);
  EXPECT_EQ(find(faults, "LSE error")->look, picture_look::bad);
  const picture_text* modem = find(faults, " " + firmware_version_status_text(*d0));
  ASSERT_TRUE(modem);
  EXPECT_EQ(modem->look, picture_look::bad);
  EXPECT_EQ(find(faults, device->rows.rssi->caption() + "= n/d ")->look, picture_look::bad);
}

TEST(rxosc_picture_name, the_view_and_both_addresses_follow_the_date) {
  EXPECT_EQ(oscilloscope_picture_name("", "1A2B3C", "2026_03_05", true, 5, 17, 0),
            "oscilloscope_1A2B3C_2026_03_05_o_n05_n17_000.png");
  EXPECT_EQ(oscilloscope_picture_name("bench1_", "1A2B3C", "2026_03_05", false, 123, 7, 1234),
            "bench1_oscilloscope_1A2B3C_2026_03_05_n_n123_n07_1234.png");
  // The oscilloscope's pictures take 13 V as the wide supply's top, the self-test's 13.5 V.
  EXPECT_TRUE(battery_voltage_out_of_range(true, 13.2, 3.3, 13));
  EXPECT_FALSE(battery_voltage_out_of_range(true, 13.2, 3.3));
}

TEST_F(rxosc_picture, the_picture_file_is_the_window_above_its_painted_band) {
  capture_at(kDevice, 60);
  window->open_window(0, false);
  ASSERT_TRUE(window->request_signal_data(device));
  drain();
  device->rows.supply_voltage->set_value(4.40);  // drawn on red
  device->us_sensor[11] = 1;                     // RX1 in use: drawn on green

  ASSERT_TRUE(window->save_picture());
  ASSERT_TRUE(window->save_picture());
  const std::string stem = bench.folder + "/oscilloscope_" + uid_short_hex(device->cpu_id.data()) + "_" +
                           file_stamp_date() + "_o_n12_n07_";
  EXPECT_TRUE(std::filesystem::exists(stem + "000.png"));
  EXPECT_EQ(window->last_picture_name, stem + "001.png");
  EXPECT_TRUE(window->picture_saved);
  EXPECT_EQ(picture_counter(), 2);

  QImage saved(QString::fromStdString(window->last_picture_name));
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.width(), window->width());
  ASSERT_EQ(saved.height(), window->height() + kPictureBand);
  // The band is painted: dark text, the green of an enabled item, the red of the battery.
  int dark = 0, green = 0, red = 0;
  for (int y = window->height(); y < saved.height(); ++y)
    for (int x = 0; x < saved.width(); ++x) {
      const QColor c = saved.pixelColor(x, y);
      dark += c.red() < 60 && c.green() < 60 && c.blue() < 60;
      green += c == QColor(0, 128, 0);
      red += c == QColor(255, 0, 0);
    }
  EXPECT_GT(dark, 200);
  EXPECT_GT(green, 50);
  EXPECT_GT(red, 50);
}

TEST_F(rxosc_picture, no_picture_without_a_device_or_a_folder_and_the_window_stays_open) {
  window->open_window(0, false);
  devices.selected = nullptr;
  EXPECT_FALSE(window->save_picture());
  EXPECT_EQ(picture_counter(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(bench.folder));

  devices.selected = device;
  bench.folder = pictures.path() + "/missing/";
  window->save_and_close_buttonClick();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->picture_saved);
  EXPECT_EQ(picture_counter(), 0);
}

TEST_F(rxosc_picture, a_bench_window_saves_its_picture_and_closes_by_itself) {
  bench.device_visible = true;
  capture_at(kBeacon, 60);
  window->open_window(0, true);
  window->set_signal_direction(kToBeacon);
  window->bench_stage = 5;
  ASSERT_TRUE(window->request_signal_data(device));
  drain();
  ASSERT_TRUE(window->frame_shown);
  window->timer_500Timer();
  // Outside mode 1 the stage is reported as soon as the conditions hold.
  ASSERT_EQ(bench.results.size(), 1u);
  EXPECT_EQ(bench.results[0].kind, 5);
  EXPECT_TRUE(bench.results[0].passed);
  EXPECT_EQ(bench.done, std::vector<int32_t>{5});
  EXPECT_TRUE(window->picture_saved);
  EXPECT_FALSE(window->save_button->isEnabled());  // "Save" is the bench's
  for (int i = 0; i < 40 && window->isVisible(); ++i) window->timer_500Timer();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(bench.results.size(), 1u);  // closing does not report it again
  EXPECT_EQ(picture_counter(), 2);      // the closing save writes the last picture
}
