/*
 * Leads the operator through loading a map: stage_ goes from choose_file to select, loading and
 * loaded, and update_controls fits the widgets to it. The ticks in the two lists are mirrored into
 * the shared load_map_items(), which start() reads for the beacons to pass on. From then on the
 * work belongs to the shared map_load(), and the half-second timer_tick polls it for progress and
 * for the end. Beside this runs a list of beacons being woken, wake_, with the addresses given up
 * on in skipped_; wake_update fills it and wake_tick counts it down.
 */
#include "map/tools/load_map_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "base/util/mono_clock.h"
#include "base/util/text_format.h"
#include "map/data/map_project_file.h"
#include "map/files/load_map_items.h"

namespace vz {

namespace {

constexpr double kRetryAfter = 10;   // seconds without waking before a row is retried
constexpr double kSkipAfter = 120;   // seconds from the operator's retry to the skip
// The Skip button shows the seconds left once fewer than this many remain.
constexpr double kCountdownFrom = 60;

QString q(const std::string& s) { return QString::fromStdString(s); }

using erase_outcome = load_map_form_links::erase_outcome;

// The load's progress, filled column by column: blue while loading, green when done.
class progress_panel final : public QWidget {
 public:
  explicit progress_panel(const Tload_map_form& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName("panel_progress");
    setMinimumHeight(22);
  }

 protected:
  // Column i is filled when (i - 4) / (w - 4) as a percentage is below the progress. At a width of
  // 204 and 50 %, columns 0 to 103 are filled; at 0 % the first four still are. The w > 4 test
  // also keeps the division off zero.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int w = width(), progress = form_.progress();
    const QColor filled = progress >= 100 ? QColor(0, 0x80, 0) : QColor(0, 0, 0xFF);
    const QColor empty = palette().color(QPalette::Inactive, QPalette::Window);
    for (int i = 0; i < w; ++i) {
      const bool on = w > 4 && double(i - 4) / double(w - 4) * 100 < progress;
      p.setPen(on ? filled : empty);
      p.drawLine(i, 0, i, height());
    }
    // Past the middle the centred text lies on the dark fill, so it turns white.
    p.setPen(progress >= 51 ? Qt::white : Qt::black);
    p.drawText(rect(), Qt::AlignCenter, q(form_.progress_text()));
  }

 private:
  const Tload_map_form& form_;
};

QPushButton* button(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

Tload_map_form::Tload_map_form(QWidget* parent)
    : QDialog(parent), links_(&shared_stand_in<load_map_form_links_stand_in>()) {
  setObjectName("load_map_form");
  setWindowTitle("Map loading");
  auto* layout = new QVBoxLayout(this);
  status_label_ = new QLabel(this);
  status_label_->setObjectName("load_map_status_label");
  layout->addWidget(status_label_);

  auto* file_row = new QHBoxLayout;
  map_file_edit_ = new QLineEdit(this);
  map_file_edit_->setObjectName("map_file_edit");
  map_file_edit_->setReadOnly(true);
  map_file_edit_->setAlignment(Qt::AlignRight);
  map_file_select_button_ = button("map_file_select_button", "Open file", this);
  file_row->addWidget(map_file_edit_, 1);
  file_row->addWidget(map_file_select_button_);
  layout->addLayout(file_row);

  // The panel stores a reference to this half-built form, which is fine because it reads it only
  // when painting.
  panel_progress_ = new progress_panel(*this, this);
  layout->addWidget(panel_progress_);

  auto* lists = new QHBoxLayout;
  auto list_column = [&](const char* label_name, const char* caption, const char* list_name, const char* all_name,
                         const char* none_name, QListWidget*& list) {
    auto* column = new QVBoxLayout;
    auto* label = new QLabel(caption, this);
    label->setObjectName(label_name);
    list = new QListWidget(this);
    list->setObjectName(list_name);
    auto* buttons = new QHBoxLayout;
    QPushButton* all = button(all_name, "Select all", this);
    QPushButton* none = button(none_name, "Unselect all", this);
    buttons->addWidget(all);
    buttons->addWidget(none);
    column->addWidget(label);
    column->addWidget(list, 1);
    column->addLayout(buttons);
    lists->addLayout(column, 1);
    // The handlers below outlive this call, so they need a copy of the pointer; list is a
    // reference parameter that ends with it.
    QListWidget* target = list;
    // Each changed item also fires itemChanged, so read_checks runs along the way; the call at the
    // end covers the whole list once more.
    auto set_all = [this, target](bool on) {
      for (int i = 0; i < target->count(); ++i) target->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
      read_checks();
    };
    connect(all, &QPushButton::clicked, this, [set_all] { set_all(true); });
    connect(none, &QPushButton::clicked, this, [set_all] { set_all(false); });
    // Outside the selection stage a click changes nothing: every item is ticked again.
    connect(list, &QListWidget::itemChanged, this, [this, target](QListWidgetItem* item) {
      if (!selection_allowed()) {
        // Ticking the item fires itemChanged again; the check on its state ends that second round.
        if (item->checkState() != Qt::Checked) item->setCheckState(Qt::Checked);
        return;
      }
      read_checks();
    });
  };
  list_column("submaps_list_label", "Submaps list", "submaps_listbox", "select_all_submaps_button",
              "unselect_all_submaps_button", submaps_listbox_);
  list_column("beacons_list_label", "Beacons list", "beacons_listbox", "select_all_beacons_button",
              "unselect_all_beacons_button", beacons_listbox_);
  layout->addLayout(lists, 1);

  upload_beacons_settings_check_ = new QCheckBox("Upload beacons setting", this);
  upload_beacons_settings_check_->setObjectName("upload_beacons_settings_check");
  upload_beacons_settings_check_->setToolTip("Upload saved beacons settings from the map file to beacons");
  upload_beacons_settings_check_->setChecked(true);
  layout->addWidget(upload_beacons_settings_check_);

  auto* waking = new QLabel("Waking beacons", this);
  waking->setObjectName("waking_beacons_label");
  layout->addWidget(waking);
  wake_beacons_grid_ = new QTableWidget(1, 3, this);
  wake_beacons_grid_->setObjectName("wake_beacons_grid");
  wake_beacons_grid_->horizontalHeader()->hide();
  wake_beacons_grid_->verticalHeader()->hide();
  layout->addWidget(wake_beacons_grid_);

  auto* bottom = new QHBoxLayout;
  cancel_button_ = button("cancel_button", q(ml_string(s_gen_cancel_h)), this);
  next_button_ = button("next_button", "Next -->", this);
  ok_button_ = button("ok_button", "OK", this);
  ok_button_->setStyleSheet("background-color: #008000; color: white;");
  bottom->addWidget(cancel_button_);
  bottom->addStretch(1);
  bottom->addWidget(next_button_);
  bottom->addWidget(ok_button_);
  layout->addLayout(bottom);

  connect(map_file_select_button_, &QPushButton::clicked, this, [this] { choose_map_file(); });
  connect(next_button_, &QPushButton::clicked, this, [this] {
    if (stage_ == select) start();
  });
  connect(ok_button_, &QPushButton::clicked, this, [this] {
    // closeEvent reads this flag: set, the load is left as it is; clear, as after Cancel or the
    // title bar's close button, the pending load is closed.
    finished_ = true;
    links_->center_map_view();
    close();
  });
  connect(cancel_button_, &QPushButton::clicked, this, [this] {
    finished_ = false;
    close();
  });
  timer_ = new QTimer(this);
  timer_->setInterval(500);
  connect(timer_, &QTimer::timeout, this, [this] { timer_tick(); });
  // Comes last because it uses the widgets made above, some of them looked up by object name.
  update_controls();
}

Tload_map_form::~Tload_map_form() {
  // Unregisters only if this window is still the registered one, so a newer window is not cut off.
  if (map_load().wizard_is(this)) map_load().set_wizard(nullptr);
}

void Tload_map_form::set_links(load_map_form_links* links) {
  links_ = links ? links : &shared_stand_in<load_map_form_links_stand_in>();
}

// The flag and option are parked in given_ fields and take effect only when a file is really
// chosen. reset() has to come first, since it clears the items and the stage that choose_map_file
// then sets.
void Tload_map_form::open_for_map_loading(int32_t file_flag, int32_t load_option) {
  setWindowTitle("Map loading");
  upload_beacons_settings_check_->setEnabled(true);
  given_file_flag_ = file_flag;
  given_load_option_ = load_option;
  reset();
  choose_map_file();
}

void Tload_map_form::reset() {
  show();
  finished_ = false;
  stage_ = choose_file;
  // These items are shared and not owned by the window; they are emptied together with the lists
  // because read_checks pairs the two by position.
  load_map_items().clear();
  submaps_listbox_->clear();
  beacons_listbox_->clear();
  update_controls();
  progress_text_ = "0 %";
  progress_ = 0;
  if (isMinimized()) showNormal();
  timer_->start();
}

// A cancelled dialog or a path that cannot be resolved returns before anything changes, so an
// earlier choice stays valid. After that the summary must be read before the lists are filled from
// it, and the stage set before update_controls.
void Tload_map_form::choose_map_file() {
  const std::optional<std::string> chosen = links_->choose_file(map_saver().last_map_file());
  if (!chosen) return;
  const std::optional<std::string> resolved = resolve_chosen_map_file(*chosen);
  if (!resolved) return;
  const std::string& path = *resolved;
  map_file_edit_->setText(q(path));
  map_file_edit_->setCursorPosition(int(path.size()));
  progress_text_ = "0 %";
  progress_ = 0;
  read_map_summary(path, load_map_items(), false);
  fill_lists();
  file_ = path;
  file_flag_ = given_file_flag_;
  load_option_ = given_load_option_;
  stage_ = select;
  update_controls();
}

void Tload_map_form::fill_lists() {
  // Without the blockers each setCheckState would fire itemChanged. As stage_ may not be select
  // yet, that handler would tick every unselected item again.
  QSignalBlocker b1(beacons_listbox_), b2(submaps_listbox_);
  beacons_listbox_->clear();
  submaps_listbox_->clear();
  for (const auto& b : load_map_items().beacons) {
    auto* item = new QListWidgetItem("Beacon " + QString::number(b.address), beacons_listbox_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(b.selected ? Qt::Checked : Qt::Unchecked);
  }
  for (const auto& s : load_map_items().submaps) {
    auto* item = new QListWidgetItem("Submap" + QString::number(s.number), submaps_listbox_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(s.selected ? Qt::Checked : Qt::Unchecked);
  }
}

// Row i of a list stands for element i of its vector, so the lists must keep the order in which
// fill_lists made them. The double bound keeps a list and vector of different lengths from being
// overrun.
void Tload_map_form::read_checks() {
  tload_map_items& items = load_map_items();
  for (int i = 0; i < beacons_listbox_->count() && i < int(items.beacons.size()); ++i)
    items.beacons[size_t(i)].selected = beacons_listbox_->item(i)->checkState() == Qt::Checked;
  for (int i = 0; i < submaps_listbox_->count() && i < int(items.submaps.size()); ++i)
    items.submaps[size_t(i)].selected = submaps_listbox_->item(i)->checkState() == Qt::Checked;
}

// Call it after each change of stage_. It writes a status for the first two stages only; the texts
// for loading and loaded come from start() and timer_tick.
void Tload_map_form::update_controls() {
  next_button_->setEnabled(stage_ == select);
  next_button_->setStyleSheet(stage_ <= select ? "background-color: #008000; color: white;" : "");
  const bool selecting = selection_allowed();
  // These buttons are not kept as members, so they are found by the object names given in the
  // constructor.
  for (const char* name : {"select_all_submaps_button", "unselect_all_submaps_button", "select_all_beacons_button",
                           "unselect_all_beacons_button"})
    if (auto* b = findChild<QPushButton*>(name)) b->setEnabled(selecting);
  for (QListWidget* list : {submaps_listbox_, beacons_listbox_}) {
    list->setFocusPolicy(selecting ? Qt::StrongFocus : Qt::NoFocus);
    list->setStyleSheet(selecting ? "" : "background-color: palette(mid);");
  }
  if (stage_ == choose_file) set_status("Open map file");
  else if (stage_ == select) set_status("Select submap and beacons and press \"Next\" to continue");
  ok_button_->setVisible(stage_ == loaded);
  cancel_button_->setEnabled(stage_ != loaded);
}

void Tload_map_form::set_status(const std::string& text) {
  // Kept without the leading dash that the label shows.
  status_ = text;
  status_label_->setText(q("- " + text));
}

// A non-zero load_option_ loads and uploads straight away; zero asks for an erase first and loads
// after it. If the erase is not sent, stage_ stays at select, so Next can be pressed again.
void Tload_map_form::start() {
  read_checks();
  map_load().set_wizard(this);
  if (load_option_ != 0) {
    map_load().load_map_and_upload(file_, file_flag_ != 0, true, true);
  } else {
    std::vector<uint8_t> chosen;
    for (const auto& b : load_map_items().beacons)
      if (b.selected) chosen.push_back(b.address);
    const erase_outcome erase = links_->erase_then_load(chosen);
    if (erase != erase_outcome::sent) {
      set_status(erase == erase_outcome::declined
                     ? "The map in the modem was not erased and nothing was written. Press \"Next\" to be asked again"
                     : "The erase did not reach the modem: nothing was written");
      // Returns without update_controls, which at the select stage would overwrite the reason just
      // shown.
      return;
    }
    // Armed once the erase is queued: armed while the question stood, the periodic check
    // found no erase waiting and started the load before the answer.
    map_load().arm_reload(file_, file_flag_);
  }
  stage_ = loading;
  set_status("Load map starting...");
  update_controls();
}

bool Tload_map_form::upload_beacon_settings() { return upload_beacons_settings_check_->isChecked(); }

bool Tload_map_form::is_skipped(uint8_t address) {
  return std::find(skipped_.begin(), skipped_.end(), address) != skipped_.end();
}

// Drops the addresses that no longer need waking; wake_update then removes their rows, as it keeps
// only rows named in the list it is given.
void Tload_map_form::update_waking(const std::vector<uint8_t>& addresses) {
  std::vector<uint8_t> still;
  for (uint8_t a : addresses)
    if (links_->needs_waking(a)) still.push_back(a);
  wake_update(still);
}

// Clearing also forgets the skipped addresses, so a beacon skipped earlier is waited for again.
// Unlike update_waking, it takes the addresses unfiltered.
void Tload_map_form::restart_waking(const std::vector<uint8_t>& addresses) {
  clear_wake_list();
  wake_update(addresses);
}

void Tload_map_form::finish_waking() {
  // Guards against being entered again while finish_pending_load is still running.
  if (finishing_) return;
  finishing_ = true;
  map_load().finish_pending_load();
  clear_wake_list();
  finishing_ = false;
}

void Tload_map_form::load_finished() {
  tmap_load& load = map_load();
  // A load refused before it wrote anything (the wrong unit on the port, a file that does
  // not hold together) is no loaded map.
  summary_ = load.refusal().empty() ? loaded_summary(load.expected_total, load.finished_count, load.not_loaded())
                                    : "Map was not loaded: " + load.refusal();
  load.expected_total = 0;
  load.finished_count = 0;
  stage_ = loaded;
  update_controls();
}

// With 10 planned and 7 confirmed it reports "7 of 10" and adds that the others may not have
// arrived. Confirmations beyond the plan are capped, so 12 of 10 reads "10 of 10". Nothing planned
// gets its own wording, and beacons not written are appended in either case.
std::string loaded_summary(int planned, int confirmed, const std::vector<uint8_t>& not_written) {
  std::string text = "Map was loaded";
  if (planned > 0) {
    text += ": " + std::to_string(std::min(confirmed, planned)) + " of " + std::to_string(planned) +
            " writes to the devices confirmed";
    if (confirmed < planned) text += "; the others may not have reached the devices";
  } else {
    text += ": nothing needed writing to the devices";
  }
  if (!not_written.empty()) {
    text += "; beacons not written: ";
    for (size_t i = 0; i < not_written.size(); ++i) text += (i ? ", " : "") + int_to_str_pad3(not_written[i]);
  }
  return text;
}

void Tload_map_form::timer_tick() {
  if (!isVisible()) return;
  tmap_load& load = map_load();
  const double now = mono_now();
  if (stage_ == loading) {
    // A submap write still pending counts as writing too, so the load is not declared finished
    // before it is through.
    const bool writing = load.writing() || links_->submap_write_pending();
    if (load.expected_total > 0 && writing) {
      // Confirmed writes fill the bar to 90 %; 100 % is left for the loaded stage. With 5 of 20
      // confirmed, 22.5 rounds to 23 %.
      progress_ = int(std::lround(double(load.finished_count) / load.expected_total * 90));
      std::string text = "Loading map: " + std::to_string(progress_) + " %";
      // The text of the current write has precedence until its time runs out; after that the
      // beacons being woken are named.
      if (now < load.current_text_until) {
        text += ". Writing " + load.current_text;
      } else {
        std::string waking;
        for (const wake_entry& e : wake_)
          if (e.listed) waking += (waking.empty() ? "" : ", ") + int_to_str_pad3(e.address);
        if (!waking.empty()) text += ". Waking beacons: " + waking;
      }
      set_status(text);
      progress_text_ = std::to_string(progress_) + " %";
    } else if (!writing && !load.running()) {
      load_finished();
    }
  }
  // A separate test, not an else, so that the tick which finds the load finished also shows the
  // summary and 100 %.
  if (stage_ == loaded) {
    set_status(summary_);
    progress_text_ = "100 %";
    progress_ = 100;
  }
  panel_progress_->update();
  wake_tick();
}

// Brings wake_ in line with the given addresses: new ones get a row, absent ones lose theirs, and
// rows quiet for over 10 s are retried or offered to the operator. Zero, skipped and already
// listed addresses add no row.
void Tload_map_form::wake_update(const std::vector<uint8_t>& addresses) {
  const double now = mono_now();
  for (uint8_t a : addresses) {
    if (a == 0 || is_skipped(a)) continue;
    if (std::any_of(wake_.begin(), wake_.end(), [&](const wake_entry& e) { return e.address == a; })) continue;
    wake_entry e;
    e.address = a;
    // Counting from now gives a new row the full 10 s before its first retry from here.
    e.last_wake = now;
    // The grid's viewport is the parent because layout_wake_grid places the buttons by cell
    // rectangles, which are in viewport coordinates.
    e.skip = button("wake_skip_button", "Skip", wake_beacons_grid_->viewport());
    e.retry = button("wake_retry_button", "Retry", wake_beacons_grid_->viewport());
    // The handlers hold the address, not the entry, since entries move when the vector grows, is
    // sorted or loses a row.
    connect(e.skip, &QPushButton::clicked, this, [this, a] { skip(a); });
    connect(e.retry, &QPushButton::clicked, this, [this, a] { retry(a); });
    wake_.push_back(e);
  }
  for (auto it = wake_.begin(); it != wake_.end();) {
    if (std::find(addresses.begin(), addresses.end(), it->address) != addresses.end()) {
      ++it;
      continue;
    }
    // deleteLater rather than delete, as this may run inside the click handler of the very button
    // being removed.
    it->skip->deleteLater();
    it->retry->deleteLater();
    it = wake_.erase(it);
  }
  std::vector<uint8_t> retry_now;
  for (wake_entry& e : wake_) {
    if (now - e.last_wake <= kRetryAfter) continue;
    if (e.wake_count > 1) {
      e.retry_allowed = true;
      // Set once, while still zero; setting it at each call would push the deadline away for ever.
      // Offered at 500 s, the row is skipped at about 620 s.
      if (e.skip_deadline == 0) e.skip_deadline = now + kSkipAfter;
    } else {
      retry_now.push_back(e.address);
    }
  }
  // Retries run after the loop because they call out through links_, and wake_ should not be
  // walked meanwhile.
  for (uint8_t a : retry_now) retry(a);
  std::sort(wake_.begin(), wake_.end(), [](const wake_entry& x, const wake_entry& y) { return x.address < y.address; });
  layout_wake_grid();
}

// One row per entry: the address, then its buttons laid over the next two cells (the
// buttons stay the window's own; the grid only gives them their places).
void Tload_map_form::layout_wake_grid() {
  QTableWidget& grid = *wake_beacons_grid_;
  grid.clearContents();
  // An empty list still keeps one blank row.
  grid.setRowCount(std::max<int>(1, int(wake_.size())));
  for (size_t r = 0; r < wake_.size(); ++r) {
    const int row = int(r);
    grid.setItem(row, 0, new QTableWidgetItem(q(int_to_str_pad3(wake_[r].address))));
    for (int column : {1, 2}) {
      // The empty item is needed: visualItemRect finds the cell's rectangle through its item.
      grid.setItem(row, column, new QTableWidgetItem(QString()));
      QPushButton* b = column == 1 ? wake_[r].skip : wake_[r].retry;
      b->setGeometry(grid.visualItemRect(grid.item(row, column)).adjusted(2, 2, -2, -2));
      b->show();
    }
  }
}

// Serves both the Retry button and the automatic retries. It restarts the 10 s wait and withdraws
// the offer and its deadline together, so a beacon that stays silent is later offered again with a
// fresh 120 s.
void Tload_map_form::retry(uint8_t address) {
  auto it = std::find_if(wake_.begin(), wake_.end(), [&](const wake_entry& e) { return e.address == address; });
  if (it == wake_.end()) return;
  it->last_wake = mono_now();
  it->retry->setEnabled(false);
  it->retry_allowed = false;
  it->skip_deadline = 0;
  ++it->wake_count;
  links_->use_and_wake(address);
}

// Records the address but leaves the row in place; wake_tick drops it on its next pass. The waking
// is finished here only if the list is already empty.
void Tload_map_form::skip(uint8_t address) {
  if (!is_skipped(address)) skipped_.push_back(address);
  map_load().apply_beacon_offline(address, address, true);
  if (wake_.empty()) finish_waking();
}

void Tload_map_form::wake_tick() {
  const double now = mono_now();
  for (wake_entry& e : wake_) {
    // Has to come before the countdown loop below, which reads the Retry button's enabled state.
    e.retry->setEnabled(e.listed && e.retry_allowed);
    e.skip->setEnabled(e.listed);
  }
  std::vector<uint8_t> expired;
  for (auto it = wake_.begin(); it != wake_.end();) {
    if (!is_skipped(it->address)) {
      ++it;
      continue;
    }
    it->skip->deleteLater();
    it->retry->deleteLater();
    it = wake_.erase(it);
  }
  for (wake_entry& e : wake_) {
    // retry_allowed and skip_deadline are set and cleared together, so an enabled Retry comes with
    // a real deadline; a zero one would count as long expired.
    if (!e.retry->isEnabled() && e.skip_deadline == 0) {
      e.skip->setText("Skip");
      continue;
    }
    // With a deadline of 620 s, 575.4 s gives 44.6, shown as "Skip:45", while 540 s leaves 80 and
    // a plain "Skip". Rounding lets the skip fire up to half a second early.
    const long s = std::lround(e.skip_deadline - now);
    if (s < kCountdownFrom) e.skip->setText("Skip:" + QString::number(s));
    else e.skip->setText("Skip");
    if (s <= 0) expired.push_back(e.address);
  }
  // skip() can end in clear_wake_list, so the expired addresses are collected first and handled
  // outside the loop over wake_.
  for (uint8_t a : expired) skip(a);
  layout_wake_grid();
}

void Tload_map_form::clear_wake_list() {
  for (wake_entry& e : wake_) {
    e.skip->deleteLater();
    e.retry->deleteLater();
  }
  wake_.clear();
  // The skips belong to one round of waking and go with its rows.
  skipped_.clear();
  layout_wake_grid();
}

// Whatever way the window closes, pending device writes are cleared and the timer stops; reset()
// starts it again at the next opening.
void Tload_map_form::closeEvent(QCloseEvent* event) {
  if (!finished_) {
    clear_wake_list();
    map_load().close_pending_load();
  }
  links_->clear_pending_device_writes();
  timer_->stop();
  QDialog::closeEvent(event);
}

}  // namespace vz
