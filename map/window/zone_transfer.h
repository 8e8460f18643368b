// The limiting zones to and from the modem on the main port: each zone goes out as its
// settings part and its point parts, one write at a time, and the modem's zones come
// back part by part. The list's 500 ms schedule starts the upload of a changed zone; the
// device list's polling starts the read. GUI thread only.
#pragma once

#include <QTimer>

#include <cstdint>

#include "devices/requests/network_requests.h"
#include "map/data/limiting_zone_model.h"
#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;

constexpr uint8_t kZoneSettingsPart = 255;
// A part carries four points; its index travels in one byte next to the settings marker.
constexpr size_t kZonePointsPerPart = 4;
constexpr size_t kMaxZonePointsSent = 255;

// The record of one part of the zone at list position `position`: part 255 the settings,
// any other part the points from that index (places past the last point zero).
zones_part zone_part_record(const tlimiting_zone& zone, uint8_t position, uint8_t zone_count, uint8_t part);
// The zone's point count as the modem receives it.
uint8_t zone_points_sent(const tlimiting_zone& zone);
// One part read back from the modem, applied to the zone it names (added when missing).
void apply_zone_part(tlimiting_zones& zones, const zones_part& record);

// A device's zones write that hands each completion to the window that sent it (each sender
// has its own kind of request, so the modem's transfer and an upload to any device never
// take each other's answers).
template <class Owner, void (Owner::*Confirm)(bool)>
class zones_write_for : public trobot_async_zones_item_write {
 public:
  explicit zones_write_for(trobot_vodudoduz_parameters* d) : trobot_async_zones_item_write(d) {}
  Owner* owner = nullptr;

 protected:
  void answered() override {
    if (owner) (owner->*Confirm)(ok);
  }
};

class tzones_transfer : public zones_window_link {
 public:
  explicit tzones_transfer(tlimiting_zones& zones);
  ~tzones_transfer() override;

  // What the zone list asks of the window; the grid comes with the window itself.
  bool exists() override { return true; }
  bool shown() override { return false; }
  void start_upload(int32_t index) override { start_modem_uploading(index); }
  void refill_grid() override {}
  void show_selection(tlimiting_zone*) override {}

  // Starts the upload of the zone at the list position; ignored while one runs.
  void start_modem_uploading(int32_t position);
  // Completion of one part's write to the main unit.
  void modem_uploading_confirm(bool ok);
  // Empties the list and reads the modem's zones back; ignored while a read runs.
  void download_from_modem();
  // Completion of one part's read; `last` when the modem has no further part.
  void modem_downloading_confirm(bool ok, const zones_part& record, bool last);

  bool uploading() const { return uploading_; }
  bool downloading() const { return downloading_; }

 private:
  void upload_step(bool first);
  void break_modem_upload() { stop_uploading(); }
  void success_modem_upload() { stop_uploading(); }
  void stop_uploading();
  trobot_vodudoduz_parameters* main_unit() const;

  tlimiting_zones& zones_;
  bool uploading_ = false;
  int32_t upload_zone_ = 0;
  int32_t next_part_ = kZoneSettingsPart;
  double upload_started_time_ = 0;  // the zone's schedule when its upload began
  bool downloading_ = false;
  QTimer upload_timer_;
  QTimer download_timer_;
};

}  // namespace vz
