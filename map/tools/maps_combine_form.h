// The map files editor: the operator adds map files, ticks the files, maps and submaps that
// take part, gives a file's submaps one map or new numbers from a start (the files list's
// popup), edits the radio channel of the map under the cursor, and saves the combined map
// file. One window, made at start-up and shown on demand; its files stay listed for the
// whole run. GUI thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/state/stand_ins.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;

namespace vz {

class tintedit_wrap;
class tmap_edit_file_items;

// What the window asks of the rest of the program.
class maps_combine_form_links {
 public:
  virtual ~maps_combine_form_links() = default;
  // The open and save dialogs, preset with a name; none when cancelled.
  virtual std::optional<std::string> choose_open_file(const std::string& preset) = 0;
  virtual std::optional<std::string> choose_save_file(const std::string& preset) = 0;
  // Asks for an integer in the range; on_accept runs with it when the operator accepts.
  virtual void ask_int(const std::string& caption, int32_t value, int32_t min, int32_t max,
                       std::function<void(int32_t)> on_accept) = 0;
};

class maps_combine_form_links_stand_in : public maps_combine_form_links, public stand_in {
 public:
  maps_combine_form_links_stand_in() : stand_in("map files editor -> file dialogs, input box") {}
  std::optional<std::string> choose_open_file(const std::string&) override { return std::nullopt; }
  std::optional<std::string> choose_save_file(const std::string&) override { return std::nullopt; }
  void ask_int(const std::string&, int32_t, int32_t, int32_t, std::function<void(int32_t)>) override {}
};

class Tmaps_combine_form : public QDialog {
 public:
  explicit Tmaps_combine_form(tmap_edit_file_items& items, QWidget* parent = nullptr);
  ~Tmaps_combine_form() override;
  void set_links(maps_combine_form_links* links);

  // Shown from the menu; placed at the main window's corner + (64, 110) the first time and
  // whenever the main window is on another screen than at the last opening.
  void open_window(const QPoint& main_corner, const QString& main_screen);

  void add_file_buttonClick();
  void remove_file_buttonClick();
  void assign_to_map_itemClick();
  void start_submaps_from_itemClick();
  // The save shared by "Save" and "Save and close"; false when nothing was written.
  bool save_combined_file();
  // One beat of the 200 ms timer: the radio channel edit follows the maps list's cursor.
  void timer_tick();

  QListWidget* files_list() const { return files_listbox_; }
  QListWidget* maps_list() const { return maps_list_; }
  QListWidget* submaps_list() const { return submaps_list_; }
  QMenu* file_popup() const { return popup_menu_file_; }
  QLineEdit* radio_edit() const { return radio_edit_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fill_files();
  void fill_maps();
  void fill_submaps();
  void fill_all();
  void radio_changed();

  tmap_edit_file_items& items_;
  maps_combine_form_links* links_;
  QListWidget* files_listbox_;
  QListWidget* maps_list_;
  QListWidget* submaps_list_;
  QMenu* popup_menu_file_;
  QLabel* radio_label_;
  QLineEdit* radio_edit_;
  std::unique_ptr<tintedit_wrap> radio_wrap_;
  QCheckBox* copy_roviks_check_;
  QTimer* timer_;
  int radio_row_ = -1;  // the maps list's row the radio edit shows; -1 none
  bool opened_ = false;
  QString last_screen_;
};

}  // namespace vz
