/*
 * Builds a window over a shared tmap_edit_file_items and turns the operator's ticks, buttons and
 * popup choices into changes of that object, followed by a refill of the lists they affect. The
 * lists keep no data of their own: a row number is an index into files, map_rows or submap_rows,
 * so a list and its row table must stay in step. Refills run with the list's signals blocked,
 * which keeps them apart from the operator's ticks. The radio edit is tied to the maps cursor by a
 * polling timer, and radio_row_ records which row its value belongs to. Saving settles the file
 * name here and leaves the writing to items_.
 */
#include "map/tools/maps_combine_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "app/widgets/edit_wrappers.h"
#include "base/strings/string_table.h"
#include "base/util/file_stamps.h"
#include "base/util/message_dlg.h"
#include "map/data/map_project_file.h"
#include "map/files/load_map_items.h"
#include "map/files/maps_combine.h"

namespace vz {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QPushButton* button(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // Enter in an edit applies the edit; it must not press a button of the window.
  b->setAutoDefault(false);
  return b;
}

QListWidget* check_list(const char* name, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  return list;
}

// Giving the item its list as parent appends it at once, so the flag and tick set afterwards
// already raise itemChanged. Callers therefore hold a QSignalBlocker on the list while they add
// rows.
void add_checked(QListWidget* list, const std::string& text, bool on) {
  auto* item = new QListWidgetItem(q(text), list);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

Tmaps_combine_form::Tmaps_combine_form(tmap_edit_file_items& items, QWidget* parent)
    : QDialog(parent), items_(items), links_(&shared_stand_in<maps_combine_form_links_stand_in>()) {
  setObjectName("maps_combine_form");
  setWindowTitle("Map files editor");
  auto* layout = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;

  auto column = [&](const char* label_name, const char* caption, QListWidget* list, QPushButton* all,
                    QPushButton* none, QWidget* extra) {
    auto* c = new QVBoxLayout;
    auto* label = new QLabel(caption, this);
    label->setObjectName(label_name);
    c->addWidget(label);
    c->addWidget(list, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(all);
    row->addWidget(none);
    c->addLayout(row);
    if (extra) c->addWidget(extra);
    columns->addLayout(c, 1);
  };

  files_listbox_ = check_list("files_listbox", this);
  // Mouse presses in a list widget arrive at its viewport, so the filter sits there and not on the
  // list itself.
  files_listbox_->viewport()->installEventFilter(this);
  auto* file_buttons = new QWidget(this);
  auto* fb = new QHBoxLayout(file_buttons);
  fb->setContentsMargins(0, 0, 0, 0);
  QPushButton* add = button("add_file_button", "Add file", file_buttons);
  QPushButton* remove = button("remove_file_button", "Remove file", file_buttons);
  fb->addWidget(add);
  fb->addWidget(remove);
  QPushButton* files_all = button("select_all_files_button", "Select all", this);
  QPushButton* files_none = button("select_all_files_button1", "Unselect all", this);
  column("files_label", "Files", files_listbox_, files_all, files_none, file_buttons);

  maps_list_ = check_list("maps_list", this);
  auto* radio_row = new QWidget(this);
  auto* rr = new QHBoxLayout(radio_row);
  rr->setContentsMargins(0, 0, 0, 0);
  radio_label_ = new QLabel("Radio", radio_row);
  radio_label_->setObjectName("radio_label");
  radio_edit_ = new QLineEdit(radio_row);
  radio_edit_->setObjectName("radio_edit");
  rr->addWidget(radio_label_);
  rr->addWidget(radio_edit_);
  // The bounds 0 to 255 match the uint8_t that radio_changed casts the value to; a wider range
  // would be cut off there.
  radio_wrap_ = std::make_unique<tintedit_wrap>(radio_edit_, false, nullptr, s_nil, 0, 255, 0, [this] { radio_changed(); });
  // Label and edit stay hidden until timer_tick finds a current row in the maps list.
  radio_label_->hide();
  radio_edit_->hide();
  QPushButton* maps_all = button("select_all_maps_button", "Select all", this);
  QPushButton* maps_none = button("unselect_all_maps_button", "Unselect all", this);
  column("maps_label", "Maps", maps_list_, maps_all, maps_none, radio_row);

  submaps_list_ = check_list("submaps_list", this);
  QPushButton* submaps_all = button("select_all_submaps_button", "Select all", this);
  QPushButton* submaps_none = button("unselect_all_submaps_button", "Unselect all", this);
  column("submaps_label", "Submaps", submaps_list_, submaps_all, submaps_none, nullptr);
  layout->addLayout(columns, 1);

  copy_roviks_check_ = new QCheckBox("Copy roviks", this);
  copy_roviks_check_->setObjectName("copy_roviks_check");
  copy_roviks_check_->setChecked(true);
  layout->addWidget(copy_roviks_check_);

  auto* bottom = new QHBoxLayout;
  QPushButton* save = button("save_button", q(ml_string(s_gen_save_h)), this);
  QPushButton* save_close = button("save_and_close_button", q(ml_string(s_gen_save_and_close)), this);
  QPushButton* close_button = button("close_button", q(ml_string(s_gen_close_h)), this);
  bottom->addStretch(1);
  bottom->addWidget(save);
  bottom->addWidget(save_close);
  bottom->addWidget(close_button);
  layout->addLayout(bottom);

  popup_menu_file_ = new QMenu(this);
  popup_menu_file_->setObjectName("popup_menu_file");
  QAction* assign = popup_menu_file_->addAction("Assign to map");
  assign->setObjectName("assign_to_map_item");
  QAction* renumber = popup_menu_file_->addAction("Renumber submaps");
  renumber->setObjectName("start_submaps_from_item");
  connect(assign, &QAction::triggered, this, [this] { assign_to_map_itemClick(); });
  connect(renumber, &QAction::triggered, this, [this] { start_submaps_from_itemClick(); });

  connect(add, &QPushButton::clicked, this, [this] { add_file_buttonClick(); });
  connect(remove, &QPushButton::clicked, this, [this] { remove_file_buttonClick(); });
  auto set_files = [this](bool on) {
    for (auto& f : items_.files) f.selected = on;
    items_.select_all_entries();
    fill_all();
  };
  connect(files_all, &QPushButton::clicked, this, [set_files] { set_files(true); });
  connect(files_none, &QPushButton::clicked, this, [set_files] { set_files(false); });
  // Works on the rows now listed, maps and submaps alike, and refills only after both loops,
  // because the refills rebuild the very tables the loops walk through.
  auto set_maps = [this](bool on) {
    for (const auto& r : items_.map_rows) items_.files[r.file].maps[r.entry].selected = on;
    for (const auto& r : items_.submap_rows) items_.files[r.file].submaps[r.entry].selected = on;
    fill_maps();
    fill_submaps();
  };
  connect(maps_all, &QPushButton::clicked, this, [set_maps] { set_maps(true); });
  connect(maps_none, &QPushButton::clicked, this, [set_maps] { set_maps(false); });
  auto set_submaps = [this](bool on) {
    for (const auto& r : items_.submap_rows) items_.files[r.file].submaps[r.entry].selected = on;
    fill_submaps();
  };
  connect(submaps_all, &QPushButton::clicked, this, [set_submaps] { set_submaps(true); });
  connect(submaps_none, &QPushButton::clicked, this, [set_submaps] { set_submaps(false); });

  // Refills the two other columns but not the files list: clearing that list here would delete the
  // item whose signal is still being handled.
  connect(files_listbox_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int i = files_listbox_->row(item);
    if (i < 0 || size_t(i) >= items_.files.size()) return;
    const bool on = item->checkState() == Qt::Checked;
    // itemChanged also comes for changes other than the tick. Going on with an unchanged tick
    // would run select_all_entries and so disturb the choices made among this file's maps and
    // submaps.
    if (items_.files[size_t(i)].selected == on) return;
    items_.files[size_t(i)].selected = on;
    items_.select_all_entries();
    fill_maps();
    fill_submaps();
  });
  connect(maps_list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int i = maps_list_->row(item);
    if (i < 0 || size_t(i) >= items_.map_rows.size()) return;
    // r refers into map_rows, which fill_submaps rebuilds, so it must not be used after that call.
    const auto& r = items_.map_rows[size_t(i)];
    items_.files[r.file].maps[r.entry].selected = item->checkState() == Qt::Checked;
    fill_submaps();
  });
  connect(submaps_list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int i = submaps_list_->row(item);
    if (i < 0 || size_t(i) >= items_.submap_rows.size()) return;
    const auto& r = items_.submap_rows[size_t(i)];
    items_.files[r.file].submaps[r.entry].selected = item->checkState() == Qt::Checked;
  });
  connect(save, &QPushButton::clicked, this, [this] { save_combined_file(); });
  // A cancelled dialog, a declined overwrite or a failed write returns false and keeps the window
  // open with its choices.
  connect(save_close, &QPushButton::clicked, this, [this] {
    if (save_combined_file()) close();
  });
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });

  // Only set up here: open_window starts the timer and closeEvent stops it, so a window not yet
  // opened does no polling.
  timer_ = new QTimer(this);
  timer_->setInterval(200);
  connect(timer_, &QTimer::timeout, this, [this] { timer_tick(); });
  items_.rebuild_rows();
  fill_all();
}

Tmaps_combine_form::~Tmaps_combine_form() = default;

void Tmaps_combine_form::set_links(maps_combine_form_links* links) {
  links_ = links ? links : &shared_stand_in<maps_combine_form_links_stand_in>();
}

void Tmaps_combine_form::open_window(const QPoint& main_corner, const QString& main_screen) {
  // With the main corner at (100, 50) the window goes to (164, 160). On a later opening on the
  // same screen it stays where the operator left it.
  if (!opened_ || main_screen != last_screen_) move(main_corner + QPoint(64, 110));
  opened_ = true;
  last_screen_ = main_screen;
  if (isMinimized()) showNormal();
  show();
  raise();
  timer_->start();
}

void Tmaps_combine_form::closeEvent(QCloseEvent* event) {
  timer_->stop();
  QDialog::closeEvent(event);
}

// A cancelled dialog or a choice that resolves to no path ends here without a message from this
// method. A file that items_ refuses is reported, and the lists are then left as they are.
void Tmaps_combine_form::add_file_buttonClick() {
  const std::optional<std::string> chosen = links_->choose_open_file(map_saver().last_map_file());
  if (!chosen) return;
  const std::optional<std::string> path = resolve_chosen_map_file(*chosen);
  if (!path) return;
  std::string error;
  if (!items_.add_file(*path, &error)) {
    message_dlg(error, dlg_error, btn_ok);
    return;
  }
  fill_all();
}

// Removes the file under the cursor, whatever its tick says. fill_files adds one row per file in
// order, so the row number is the index into files.
void Tmaps_combine_form::remove_file_buttonClick() {
  const int i = files_listbox_->currentRow();
  if (i < 0 || size_t(i) >= items_.files.size()) return;
  items_.remove_file(size_t(i));
  fill_all();
}

void Tmaps_combine_form::assign_to_map_itemClick() {
  const int i = files_listbox_->currentRow();
  if (i < 0 || size_t(i) >= items_.files.size()) return;
  const auto& maps = items_.files[size_t(i)].maps;
  // Offers the number of the file's first map, or 0 when it has none. The answer comes through a
  // callback, when the list of files may have become shorter, so the index is checked again there
  // along with the range before the cast to uint8_t.
  links_->ask_int("Assign file data to the map", maps.empty() ? 0 : maps.front().number, 0, 254,
                  [this, i](int32_t v) {
                    if (size_t(i) >= items_.files.size() || v < 0 || v > 254) return;
                    items_.assign_to_map(size_t(i), uint8_t(v));
                    fill_maps();
                    fill_submaps();
                  });
}

void Tmaps_combine_form::start_submaps_from_itemClick() {
  const int i = files_listbox_->currentRow();
  if (i < 0 || size_t(i) >= items_.files.size()) return;
  const auto& submaps = items_.files[size_t(i)].submaps;
  // Offers the first submap's present new_number, or 0 for a file without submaps. As with the map
  // question, the index is tested again once the answer arrives.
  links_->ask_int("Start file submaps numbering from", submaps.empty() ? 0 : submaps.front().new_number, 0, 254,
                  [this, i](int32_t v) {
                    if (size_t(i) >= items_.files.size() || v < 0 || v > 254) return;
                    items_.renumber_submaps(size_t(i), v);
                    fill_maps();
                    fill_submaps();
                  });
}

bool Tmaps_combine_form::save_combined_file() {
  const std::string last = map_saver().last_map_file();
  // The dialog opens in the folder of the last map file, or in the general map folder when there
  // is no such file yet.
  const std::filesystem::path folder =
      last.empty() ? std::filesystem::path(map_saver().map_folder()) : std::filesystem::path(last).parent_path();
  const std::optional<std::string> chosen =
      links_->choose_save_file((folder / ("map_" + file_stamp_minutes() + ".ini")).string());
  if (!chosen) return false;
  // Takes the name just as the dialog returned it, before ".ini" is added and before the overwrite
  // question, so it also runs for a save that is then declined.
  map_saver().note_map_file(*chosen);
  // Written where the operator chose it: a new file is not looked for elsewhere.
  std::string path = *chosen;
  // Looks for a dot in the last path part only, so a dot in a folder name does not count: "north"
  // becomes "north.ini", while "north.txt" stays. This has to come before the existence test,
  // which must look at the final name.
  if (std::filesystem::path(path).filename().string().find('.') == std::string::npos) path += ".ini";
  std::error_code ec;
  // The error_code form does not throw; a path that cannot be examined counts as absent and no
  // question is asked. Any answer but yes leaves the existing file untouched.
  if (std::filesystem::exists(path, ec) &&
      message_dlg(ml_string(s_msg_file_already_exist_overwrite), dlg_confirmation, btn_yes | btn_no) != res_yes)
    return false;
  std::string error;
  if (!items_.save_combined_file(path, copy_roviks_check_->isChecked(), &error)) {
    message_dlg(error, dlg_error, btn_ok);
    return false;
  }
  return true;
}

void Tmaps_combine_form::timer_tick() {
  const int row = maps_list_->currentRow();
  const bool valid = row >= 0 && size_t(row) < items_.map_rows.size();
  radio_label_->setVisible(valid);
  radio_edit_->setVisible(valid);
  if (!valid) {
    // Forgetting the row makes the next valid cursor position count as new, even if it is the same
    // row as before.
    radio_row_ = -1;
    return;
  }
  // The edit is loaded only when the cursor has moved. Loading it on every beat would overwrite
  // what the operator is typing five times a second.
  if (row != radio_row_) {
    radio_row_ = row;
    const auto& r = items_.map_rows[size_t(row)];
    radio_wrap_->set_value(items_.files[r.file].maps[r.entry].channel);
  }
}

void Tmaps_combine_form::radio_changed() {
  const int row = maps_list_->currentRow();
  // Between a cursor move and the next beat the edit still shows the earlier row's channel. If the
  // cursor went from row 2 to row 3 and radio_row_ is still 2, the value belongs to row 2 and must
  // not be stored in row 3.
  if (row < 0 || size_t(row) >= items_.map_rows.size() || row != radio_row_) return;
  const auto& r = items_.map_rows[size_t(row)];
  items_.files[r.file].maps[r.entry].channel = uint8_t(radio_wrap_->value());
  fill_maps();
  // fill_maps cleared the list and with it the cursor. Without this line the next beat would find
  // no current row and hide the edit in the middle of the operator's work.
  maps_list_->setCurrentRow(row);
}

bool Tmaps_combine_form::eventFilter(QObject* watched, QEvent* event) {
  if (watched == files_listbox_->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() == Qt::RightButton) {
      if (QListWidgetItem* item = files_listbox_->itemAt(e->position().toPoint())) {
        // The popup's actions work on the current row, so the clicked file has to become current
        // before the menu opens.
        files_listbox_->setCurrentItem(item);
        popup_menu_file_->popup(e->globalPosition().toPoint());
      }
      // A right press is consumed on empty space too, so the list does not handle it and no menu
      // appears.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void Tmaps_combine_form::fill_files() {
  // Without the block, each row's set-up would reach the itemChanged handler as if the operator
  // had ticked it.
  QSignalBlocker block(files_listbox_);
  const int current = files_listbox_->currentRow();
  files_listbox_->clear();
  for (const auto& f : items_.files) add_checked(files_listbox_, f.display_name, f.selected);
  // The cursor keeps its row number, not its file: after removing row 1 of 3 it stands on the file
  // that followed, and after removing row 2 of 3 there is no such row and none is current.
  if (current >= 0 && current < files_listbox_->count()) files_listbox_->setCurrentRow(current);
}

void Tmaps_combine_form::fill_maps() {
  QSignalBlocker block(maps_list_);
  // The row table is rebuilt right before the list is filled from it, so that list row n is
  // map_rows[n], as the tick handler and the radio edit assume.
  items_.rebuild_rows();
  maps_list_->clear();
  for (const auto& r : items_.map_rows)
    add_checked(maps_list_, items_.map_row_text(r), items_.files[r.file].maps[r.entry].selected);
}

void Tmaps_combine_form::fill_submaps() {
  QSignalBlocker block(submaps_list_);
  items_.rebuild_rows();
  submaps_list_->clear();
  for (const auto& r : items_.submap_rows)
    add_checked(submaps_list_, items_.submap_row_text(r), items_.files[r.file].submaps[r.entry].selected);
}

void Tmaps_combine_form::fill_all() {
  fill_files();
  fill_maps();
  fill_submaps();
}

}  // namespace vz
