/*
 * Carries the limiting zones between the program's list and the main unit, one zones_part record
 * per request. zone_part_record() and apply_zone_part() are the two directions of one record
 * format and have to change together. An upload sends a zone's settings first and then its points;
 * a download empties the list and rebuilds it from the records that come back. In both, a
 * completed request calls the transfer, which starts a short timer, and the timer sends the next
 * request. The uploading_ and downloading_ flags refuse a second run and make late completions do
 * nothing.
 */
#include "map/window/zone_transfer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "devices/blocks/main_modem_guard.h"
#include "devices/blocks/network_gates.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "devices/requests/network_requests.h"

namespace vz {

namespace {

constexpr int kContinueMs = 10;
constexpr int kMaxReadLineWidth = 10;
constexpr uint8_t kNoSubmap = 255;

// Rounds to the nearest integer, since a plain cast would cut 0.29 * 100 = 28.999... down to 28.
int32_t rounded(double v) { return int32_t(std::lround(v)); }

// The requests of the main unit, handing their completions to the transfer that sent them.
using zones_part_upload = zones_write_for<tzones_transfer, &tzones_transfer::modem_uploading_confirm>;

class zones_part_download : public trobot_async_zones_item_read {
 public:
  explicit zones_part_download(trobot_vodudoduz_parameters* d) : trobot_async_zones_item_read(d) {}
  tzones_transfer* owner = nullptr;

 protected:
  void answered() override {
    if (owner) owner->modem_downloading_confirm(ok, record, more == 0);
  }
};

// The request is reached through the device and can outlive the transfer, so its plain owner
// pointer is cleared, but only while it still names this transfer.
template <class Item>
void forget_owner(tzones_transfer* transfer) {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d = list ? list->device0() : nullptr;
  if (!d) return;
  if (auto* item = d->find_request<Item>(); item && item->owner == transfer) item->owner = nullptr;
}

}  // namespace

uint8_t zone_points_sent(const tlimiting_zone& zone) {
  return uint8_t(std::min(zone.polygon.size(), kMaxZonePointsSent));
}

// The part is either kZoneSettingsPart or the index of the record's first point. Coordinates go
// out in thousandths (1.234 becomes 1234) and heights in hundredths; point slots past the last
// point stay zero.
zones_part zone_part_record(const tlimiting_zone& zone, uint8_t position, uint8_t zone_count, uint8_t part) {
  zones_part r{};
  const uint8_t n = zone_points_sent(zone);
  r.byte0 = position;
  r.byte1 = n;
  r.part_kind = int8_t(part);
  r.byte3 = zone.get_flags();
  r.byte4 = zone_count;
  if (part != kZoneSettingsPart) {
    for (size_t k = 0; k < kZonePointsPerPart && part + k < n; ++k) {
      r.points[k][0] = rounded(zone.polygon[part + k].x * 1000);
      r.points[k][1] = rounded(zone.polygon[part + k].y * 1000);
    }
    return r;
  }
  zones_part_header& h = r.header;
  h.kind = 0;  // settings layout
  h.value6 = rounded(zone.z_min * 100.0);
  h.value8 = rounded(zone.z_max * 100.0);
  // The same two fields carry different values for different kinds, so a reader has to know the
  // zone's kind before decoding them.
  switch (zone.kind) {
    case kZoneDrawing:
      h.long10 = int32_t(zone.own_colour);
      h.word14 = uint32_t(zone.own_line_width);
      break;
    case kZoneLidarTrack:
      h.long10 = rounded(zone.offset_m * 1000.0);
      h.word14 = uint32_t(rounded(zone.alarm_time * 10.0));
      break;
    default:
      h.long10 = rounded(zone.alarm_distance * 1000.0);
      h.word14 = uint32_t(rounded(zone.alarm_time * 10.0));
  }
  if (zone.kind == kZoneGeofencing) {
    h.name[0] = uint8_t(zone.binding_mode);
    if (zone.binding_mode == 1) {
      h.name[1] = uint8_t(zone.bound_address);
      // The radius goes low byte first: 300 is sent as 44 and 1, and apply_zone_part() joins them
      // as 44 | 1 << 8 = 300.
      h.name[2] = uint8_t(zone.radius_cm & 0xFF);
      h.name[3] = uint8_t((zone.radius_cm >> 8) & 0xFF);
    }
  } else if (zone.kind == kZoneService || zone.kind == kZoneHandover) {
    // Unused slots need 255, because a zero would be read back as submap 0.
    for (size_t k = 0; k < kMaxZoneSubmaps; ++k) h.name[k] = k < zone.submaps.size() ? zone.submaps[k] : kNoSubmap;
  }
  return r;
}

void apply_zone_part(tlimiting_zones& zones, const zones_part& r) {
  tlimiting_zone* z = zones.find_by_id(r.byte0);
  // An unknown id makes a new zone only when the record's zone count is not zero, so the answer
  // for an empty list adds nothing.
  if (!z && r.byte4 != 0) z = zones.add_zone_with_id(r.byte0);
  if (!z) return;
  z->set_flags(r.byte3);
  if (z->polygon.size() != r.byte1) z->polygon.resize(r.byte1);
  const uint8_t part = uint8_t(r.part_kind);
  if (part != kZoneSettingsPart) {
    for (size_t k = 0; k < kZonePointsPerPart && part + k < z->polygon.size(); ++k)
      z->polygon[part + k] = tvector_3d{r.points[k][0] / 1000.0, r.points[k][1] / 1000.0, 0};
    return;
  }
  const zones_part_header& h = r.header;
  if (h.kind != 0) return;
  z->z_min = float(h.value6 / 100.0);
  z->z_max = float(h.value8 / 100.0);
  if (z->kind == kZoneDrawing) {
    z->own_colour = color_t(h.long10);
    z->own_line_width = std::min(int(h.word14), kMaxReadLineWidth);
  } else if (z->kind == kZoneLidarTrack) {
    z->offset_m = h.long10 / 1000.0;
  } else {
    z->alarm_distance = float(h.long10 / 1000.0);
    z->alarm_time = float(h.word14 / 10.0);
  }
  if (z->kind == kZoneGeofencing) {
    z->binding_mode = h.name[0];
    if (z->binding_mode == 1) {
      z->bound_address = h.name[1];
      z->radius_cm = h.name[2] | h.name[3] << 8;
    }
  } else if (z->kind == kZoneService || z->kind == kZoneHandover) {
    // Emptied first, so that submaps the zone held before do not stay beside the ones just read.
    z->submaps.clear();
    for (size_t k = 0; k < kMaxZoneSubmaps; ++k)
      if (h.name[k] != kNoSubmap) z->add_submap(h.name[k]);
  }
}

tzones_transfer::tzones_transfer(tlimiting_zones& zones) : zones_(zones) {
  upload_timer_.setSingleShot(true);
  upload_timer_.setInterval(kContinueMs);
  QObject::connect(&upload_timer_, &QTimer::timeout, [this] { upload_step(false); });
  download_timer_.setSingleShot(true);
  download_timer_.setInterval(kContinueMs);
  QObject::connect(&download_timer_, &QTimer::timeout, [this] {
    if (trobot_vodudoduz_parameters* d = main_unit()) {
      auto& item = d->request<zones_part_download>();
      item.owner = this;
      if (!item.start_from(false)) downloading_ = false;
    } else {
      downloading_ = false;
    }
  });
}

tzones_transfer::~tzones_transfer() {
  forget_owner<zones_part_upload>(this);
  forget_owner<zones_part_download>(this);
}

trobot_vodudoduz_parameters* tzones_transfer::main_unit() const {
  trobots_list* list = robots_list();
  return list ? list->device0() : nullptr;
}

void tzones_transfer::start_modem_uploading(int32_t position) {
  if (uploading_) return;
  const int32_t count = zones_.count();
  // A position at or past the end is refused, except with an empty list, where 0 or below starts
  // the upload of the single zero record.
  if (!(position < count || (count == 0 && position <= 0))) return;
  uploading_ = true;
  upload_zone_ = position;
  next_part_ = kZoneSettingsPart;
  const tlimiting_zone* z = zones_.zone_at(position);
  upload_started_time_ = z ? z->upload_time : 0;
  upload_step(true);
}

// Sends at most one record, and looks up the device and the list again each time because both can
// change between two steps. The CPU check and the journal entry belong to the first step only.
void tzones_transfer::upload_step(bool first) {
  trobot_vodudoduz_parameters* d = main_unit();
  if (!d || !d->is_awake()) return break_modem_upload();
  const int32_t count = zones_.count();
  if (first) {
    const std::string cpu = netgate::cpu_text(*d);
    if (!check_block_cpu_before_write(*d, "zones upload", cpu)) return break_modem_upload();
    journal("DEVICE-WRITE zones upload: cpu=" + cpu + " zones=" + std::to_string(count));
  }
  zones_part record{};
  if (count == 0) {
    // An empty list goes out as one record of zeros: the modem drops its zones.
    if (!first) return success_modem_upload();
  } else {
    if (upload_zone_ >= count) return success_modem_upload();
    const tlimiting_zone& z = *zones_.zone_at(upload_zone_);
    const int32_t n = zone_points_sent(z);
    const int32_t p = next_part_;
    // A zone without points still sends one points record: after the settings, p = 0 with n = 0
    // passes, and the next p lies past n and ends the upload.
    if (!((p == 0 && n == 0) || p == kZoneSettingsPart || p < n)) return success_modem_upload();
    record = zone_part_record(z, uint8_t(upload_zone_), uint8_t(std::min<int32_t>(count, 255)), uint8_t(p));
    next_part_ = p == kZoneSettingsPart ? 0 : p + int32_t(kZonePointsPerPart);
  }
  auto& item = d->request<zones_part_upload>();
  item.owner = this;
  if (!item.start_with(record)) break_modem_upload();
}

void tzones_transfer::modem_uploading_confirm(bool ok) {
  if (!uploading_) return;
  if (!ok) return break_modem_upload();
  upload_timer_.start();
}

void tzones_transfer::stop_uploading() {
  uploading_ = false;
  upload_timer_.stop();
  // A zone changed again while it was going out keeps its new schedule.
  if (tlimiting_zone* z = zones_.zone_at(upload_zone_); z && z->upload_time == upload_started_time_)
    z->upload_time = 0;
}

// Without a main unit the local list stays as it is; otherwise it is emptied before the first
// request starts.
void tzones_transfer::download_from_modem() {
  if (downloading_) return;
  trobot_vodudoduz_parameters* d = main_unit();
  if (!d) return;
  downloading_ = true;
  auto& item = d->request<zones_part_download>();
  item.owner = this;
  zones_.clear();
  if (!item.start_from(true)) downloading_ = false;
}

void tzones_transfer::modem_downloading_confirm(bool ok, const zones_part& record, bool last) {
  if (!downloading_) return;
  if (!ok) {
    downloading_ = false;
    return;
  }
  apply_zone_part(zones_, record);
  zones_.select_zone(nullptr);
  zones_.window().refill_grid();  // the zones window shows what came back
  if (!last) {
    download_timer_.start();
    return;
  }
  downloading_ = false;
  // Set only after the last record, so a download that broke off does not count as read.
  if (trobot_vodudoduz_parameters* d = main_unit()) d->zones_read = true;
}

}  // namespace vz
