/*
 * Sends the point parts of the ticked zones to one device as a chain of single writes. A button
 * press calls step(), which takes the next part from a cursor (zone_, point_index_, zone_begun_)
 * and starts one write; the answer reaches uploading_confirm(), which starts a short timer that
 * calls step() again. The cursor moves on before the answer comes, so a failed part is not
 * repeated: a failure ends the upload and the next press starts over. Ticks are looked up by list
 * position, so rows and zone positions must match.
 */
#include "map/window/zones_upload_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "devices/records/robots_list.h"
#include "map/window/zone_transfer.h"

namespace vz {

namespace {

constexpr int kContinueMs = 10;

using zones_device_upload = zones_write_for<Tupload_zones_form, &Tupload_zones_form::uploading_confirm>;

// Null for a negative address, such as the initial target_ of -1, and while there is no robots
// list; callers test the result.
trobot_vodudoduz_parameters* device_at(int32_t address) {
  trobots_list* list = robots_list();
  return list && address >= 0 ? list->find_device_by_address(address) : nullptr;
}

}  // namespace

Tupload_zones_form::Tupload_zones_form(tlimiting_zones& zones, QWidget* parent)
    : QWidget(parent, Qt::Tool), zones_(zones) {
  setObjectName("Tupload_zones_form");
  list_ = new QListWidget(this);
  upload_ = new QPushButton("Upload", this);
  status_ = new QLabel(this);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(progress_);
  auto* row = new QHBoxLayout;
  row->addWidget(status_, 1);
  row->addWidget(upload_);
  layout->addLayout(row);
  // Single shot, so each confirmation allows exactly one more step; a repeating timer would send
  // parts without waiting for the device.
  next_.setSingleShot(true);
  next_.setInterval(kContinueMs);
  connect(&next_, &QTimer::timeout, this, [this] { step(false); });
  connect(upload_, &QPushButton::clicked, this, [this] { upload_button_click(); });
}

// The owner is compared first, so a request now held by another window keeps its receiver.
Tupload_zones_form::~Tupload_zones_form() {
  // A write still under way answers nobody.
  if (trobot_vodudoduz_parameters* d = device_at(target_))
    if (auto* item = d->find_request<zones_device_upload>(); item && item->owner == this) item->owner = nullptr;
}

void Tupload_zones_form::open_for_device(int32_t address) {
  target_ = address;
  setWindowTitle("Upload zones to device " + QString::number(address));
  list_->clear();
  for (int32_t i = 0; i < zones_.count(); ++i) {
    auto* item = new QListWidgetItem("Zone " + QString::number(zones_.zone_at(i)->id + 1), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  status_->clear();
  show();
  raise();
}

bool Tupload_zones_form::ticked(int32_t position) const {
  const QListWidgetItem* item = list_->item(position);
  return item && item->checkState() == Qt::Checked;
}

void Tupload_zones_form::upload_button_click() {
  if (uploading_) return;
  uploading_ = true;
  list_->setEnabled(false);
  upload_->setEnabled(false);
  status_->clear();
  point_index_ = points_sent_ = 0;
  zone_begun_ = false;
  zone_ = 0;
  for (int32_t i = 0; i < list_->count(); ++i)
    if (ticked(i)) {
      zone_ = i;
      break;
    }
  step(true);
}

// Sends one part or ends the upload. A zone of 6 points goes out as parts 0 and 4, counting 4 and
// then 2 points; at index 8 the loop moves to the next ticked zone.
void Tupload_zones_form::step(bool first) {
  trobot_vodudoduz_parameters* d = device_at(target_);
  if (!d || !d->is_awake()) return stop("Broken");
  // The ticks count over the zones the list still shows: a zone added since is not sent.
  const int32_t shown = std::min(zones_.count(), int32_t(list_->count()));
  int32_t ticks = 0, last = -1, total_points = 0;
  for (int32_t i = 0; i < shown; ++i) {
    if (!ticked(i)) continue;
    ++ticks;
    last = i;
    total_points += zone_points_sent(*zones_.zone_at(i));
  }
  zones_part record{};
  if (ticks == 0) {
    // Nothing ticked goes out as one record of zeros: the device drops its zones.
    if (!first) return stop("Success", true);
  } else {
    for (;; ++zone_, point_index_ = 0, zone_begun_ = false) {
      if (zone_ > last) return stop("Success", true);
      if (!ticked(zone_)) continue;
      const int32_t n = zone_points_sent(*zones_.zone_at(zone_));
      if (point_index_ < n || (n == 0 && !zone_begun_)) break;
    }
    const tlimiting_zone& z = *zones_.zone_at(zone_);
    const int32_t n = zone_points_sent(z);
    // The part index is a multiple of four below a count of at most 255, so it stops at 252 and
    // cannot be mistaken for the settings marker 255.
    record = zone_part_record(z, uint8_t(zone_), uint8_t(std::min<int32_t>(ticks, 255)), uint8_t(point_index_));
    points_sent_ += std::clamp<int32_t>(n - point_index_, 0, int32_t(kZonePointsPerPart));
    point_index_ += int32_t(kZonePointsPerPart);
    zone_begun_ = true;
  }
  // The maximum is at least 1 because QProgressBar shows a range of 0 to 0 as a busy indicator.
  progress_->setRange(0, std::max(total_points, 1));
  progress_->setValue(std::min(points_sent_, progress_->maximum()));
  auto& item = d->request<zones_device_upload>();
  item.owner = this;
  if (!item.start_with(record)) stop("Error");
}

void Tupload_zones_form::uploading_confirm(bool ok) {
  // Hiding the window does not stop the upload at once; the next answer does.
  if (!isVisible()) return stop("Broken");
  if (!uploading_) return;
  if (!ok) return stop("Error");
  next_.start();
}

void Tupload_zones_form::stop(const char* status, bool success) {
  uploading_ = false;
  next_.stop();
  list_->setEnabled(true);
  upload_->setEnabled(true);
  status_->setText(status);
  if (success) {
    progress_->setValue(progress_->maximum());
  } else {
    progress_->setRange(0, 100);
    progress_->setValue(0);
  }
}

}  // namespace vz
