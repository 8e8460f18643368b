// The window that sends the points of the zones the operator ticks to one device chosen on
// the map (any device, not only the modem): four points a write, the next part 10 ms after
// the device confirmed the last. Made once, shown on demand. GUI thread only.
#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>

#include "map/data/limiting_zone_model.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace vz {

class Tupload_zones_form : public QWidget {
 public:
  explicit Tupload_zones_form(tlimiting_zones& zones, QWidget* parent = nullptr);
  ~Tupload_zones_form() override;

  // Sets the device the zones go to, lists the zones all ticked and shows the window.
  void open_for_device(int32_t address);
  void upload_button_click();
  // Completion of one part's write to the target device.
  void uploading_confirm(bool ok);

  int32_t target() const { return target_; }
  bool uploading() const { return uploading_; }
  QListWidget* zones_list() const { return list_; }
  QPushButton* upload_button() const { return upload_; }
  QLabel* status_label() const { return status_; }
  QProgressBar* progress() const { return progress_; }

 private:
  void step(bool first);
  bool ticked(int32_t position) const;
  // Ends the upload with its word in the status line; a success leaves the bar full.
  void stop(const char* status, bool success = false);

  tlimiting_zones& zones_;
  QListWidget* list_;
  QPushButton* upload_;
  QLabel* status_;
  QProgressBar* progress_;
  QTimer next_;
  int32_t target_ = -1;
  bool uploading_ = false;
  int32_t zone_ = 0;         // list position of the zone going out
  int32_t point_index_ = 0;  // its next point
  bool zone_begun_ = false;  // a part of it went out (an empty zone goes as one part)
  int32_t points_sent_ = 0;
};

}  // namespace vz
