// The map loading window: the operator picks a map file, chooses which of its submaps and
// beacons to load, starts the load and follows its progress; beacons the load waits for get
// a row with "Skip" and "Retry": a row is retried once by itself after 10 s, then the
// operator may retry and the beacon is skipped 120 s later (counting down its last minute).
// A skipped beacon takes its settings from the file without a device write. One window,
// made at start-up and shown on demand. GUI thread only.
#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "map/files/map_load.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTimer;

namespace vz {

class tload_map_items;

// What the window asks of the rest of the program.
class load_map_form_links {
 public:
  virtual ~load_map_form_links() = default;
  // The file dialog, preset with a name; none when cancelled.
  virtual std::optional<std::string> choose_file(const std::string& preset) = 0;
  // "New" loads: once the operator has agreed, the chosen beacons that are asleep leave the
  // network and their submaps, the others are erased from the modem's map with it; the load
  // follows the erase. Nothing goes out before the answer.
  enum class erase_outcome { sent, declined, not_sent };
  virtual erase_outcome erase_then_load(const std::vector<uint8_t>& beacons) = 0;
  // The device's record exists and it is either inactive or asleep (still to be woken).
  virtual bool needs_waking(uint8_t address) = 0;
  virtual void use_and_wake(uint8_t address) = 0;
  // Device 0 still has a submap parameter write waiting.
  virtual bool submap_write_pending() = 0;
  // "OK": the map view fits every shown device; closing: the submaps' waiting writes go.
  virtual void center_map_view() = 0;
  virtual void clear_pending_device_writes() = 0;
};

class load_map_form_links_stand_in : public load_map_form_links, public stand_in {
 public:
  load_map_form_links_stand_in() : stand_in("map loading window -> file dialog, devices, map view") {}
  std::optional<std::string> choose_file(const std::string&) override { return std::nullopt; }
  erase_outcome erase_then_load(const std::vector<uint8_t>&) override { return erase_outcome::not_sent; }
  bool needs_waking(uint8_t) override { return false; }
  void use_and_wake(uint8_t) override {}
  bool submap_write_pending() override { return false; }
  void center_map_view() override {}
  void clear_pending_device_writes() override {}
};

// The end of a load as the operator reads it: "Map was loaded", how many of the writes the
// load planned the devices confirmed, and the beacons whose settings were not written.
std::string loaded_summary(int planned, int confirmed, const std::vector<uint8_t>& not_written);

class Tload_map_form : public QDialog, public map_load_wizard {
 public:
  enum stage_t { choose_file = 0, select = 1, loading = 2, loaded = 3, failed = 4 };

  explicit Tload_map_form(QWidget* parent = nullptr);
  ~Tload_map_form() override;
  void set_links(load_map_form_links* links);

  // load_option 0 erases the chosen beacons from the modem's map first ("New"), 1 adds the
  // file to the present map ("Merge"); file_flag 1 takes the file in without device writes.
  void open_for_map_loading(int32_t file_flag, int32_t load_option);

  // ---- the load's side ----
  bool upload_beacon_settings() override;
  bool is_skipped(uint8_t address) override;
  void restart_waking(const std::vector<uint8_t>& addresses) override;
  void update_waking(const std::vector<uint8_t>& addresses) override;
  void finish_waking() override;
  void load_finished();

  // ---- state, for the window's own painting and for tests ----
  stage_t stage() const { return stage_; }
  int progress() const { return progress_; }
  const std::string& progress_text() const { return progress_text_; }
  const std::string& status_text() const { return status_; }
  struct wake_entry {
    uint8_t address = 0;
    QPushButton* skip = nullptr;
    QPushButton* retry = nullptr;
    int wake_count = 1;
    double last_wake = 0;      // mono seconds
    bool listed = true;
    bool retry_allowed = false;
    double skip_deadline = 0;  // mono seconds, 0 none
  };
  const std::vector<wake_entry>& wake_entries() const { return wake_; }
  // One beat of the 500 ms timer.
  void timer_tick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void reset();
  void choose_map_file();
  void fill_lists();
  void read_checks();
  void update_controls();
  void set_status(const std::string& text);
  void start();
  void retry(uint8_t address);
  void skip(uint8_t address);
  void wake_update(const std::vector<uint8_t>& addresses);
  void wake_tick();
  void layout_wake_grid();
  void clear_wake_list();
  bool selection_allowed() const { return stage_ == select; }

  load_map_form_links* links_;
  stage_t stage_ = choose_file;
  int progress_ = 0;
  std::string progress_text_ = "0 %";
  std::string status_;
  std::string summary_;  // what the finished load wrote
  std::string file_;
  int32_t file_flag_ = 0, load_option_ = 1;
  // As the window was opened with them; they become the load's once a file has been chosen.
  int32_t given_file_flag_ = 0, given_load_option_ = 1;
  bool finished_ = false;
  bool finishing_ = false;
  std::vector<wake_entry> wake_;
  std::vector<uint8_t> skipped_;

  QLabel* status_label_;
  QLineEdit* map_file_edit_;
  QPushButton* map_file_select_button_;
  QWidget* panel_progress_;
  QListWidget* submaps_listbox_;
  QListWidget* beacons_listbox_;
  QCheckBox* upload_beacons_settings_check_;
  QTableWidget* wake_beacons_grid_;
  QPushButton* cancel_button_;
  QPushButton* next_button_;
  QPushButton* ok_button_;
  QTimer* timer_;
};

}  // namespace vz
