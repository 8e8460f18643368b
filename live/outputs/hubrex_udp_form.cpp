/*
 * Edits the list of UDP modems in the settings through a grid and switches the modem port between
 * those modems and the automatic search. The grid mirrors the list row for row: take_edits copies
 * the cells into the settings, and refill rebuilds the cells from them. Button handlers run
 * take_edits first, so that typed text is stored before entries shift, and changed then saves and
 * redraws. updating_ is set while code fills the controls, so their signals are not taken for the
 * operator's edits. The grid's current row and udp_modem_sel are separate: the first is what the
 * buttons act on, the second the modem chosen for the connection.
 */
#include "live/outputs/hubrex_udp_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "app/shell/port_menu_hooks.h"
#include "base/settings/global_params.h"

namespace vz {

namespace {
constexpr size_t kTextSetting = 255;
}

int udp_modem_add(global_params& p) {
  if (p.udp_modems_count >= kUdpModemsMax) return -1;
  const int i = p.udp_modems_count;
  p.udp_modems[size_t(i)] = udp_modem_entry{udp_modem_default_name(i), kUdpModemDefaultIp, kUdpModemDefaultPort};
  ++p.udp_modems_count;
  p.normalize_udp_modem_list();
  return i;
}

int udp_modem_delete(global_params& p, int index) {
  // The last remaining entry is not deleted; refill relies on this, as its clamp needs an upper
  // bound of at least 0.
  if (p.udp_modems_count < 2 || index < 0 || index >= p.udp_modems_count) return -1;
  // Closes the gap by shifting: deleting index 1 of A B C D gives A C D D, and the spare last slot
  // is then reset.
  for (int i = index; i + 1 < p.udp_modems_count; ++i) p.udp_modems[size_t(i)] = p.udp_modems[size_t(i + 1)];
  --p.udp_modems_count;
  p.udp_modems[size_t(p.udp_modems_count)] = udp_modem_entry{};
  // Keeps the selection on the same modem: with 3 selected, deleting 1 makes it 2. If the selected
  // entry itself goes, the first one takes its place.
  if (p.udp_modem_sel == index)
    p.udp_modem_sel = 0;
  else if (p.udp_modem_sel > index)
    --p.udp_modem_sel;
  p.normalize_udp_modem_list();
  // The row that moved up into the gap is selected, or the new last row when the end was deleted:
  // index 3 of 4 gives 2.
  return std::min(index, p.udp_modems_count - 1);
}

int udp_modem_move(global_params& p, int index, int step) {
  const int other = index + step;
  if (index < 0 || index >= p.udp_modems_count || other < 0 || other >= p.udp_modems_count) return -1;
  std::swap(p.udp_modems[size_t(index)], p.udp_modems[size_t(other)]);
  // Either of the two swapped entries may be the selected one. Moving row 2 up turns a selection
  // of 2 into 1 and a selection of 1 into 2.
  if (p.udp_modem_sel == index)
    p.udp_modem_sel = other;
  else if (p.udp_modem_sel == other)
    p.udp_modem_sel = index;
  p.normalize_udp_modem_list();
  return other;
}

Thubrex_udp_form::Thubrex_udp_form(global_params& settings, std::string settings_path, udp_modem_port& port,
                                   QWidget* parent)
    : output_settings_form(settings, std::move(settings_path), 100, parent), port_(port) {
  setWindowTitle("hubrex via UDP");
  auto* hint = new QLabel(
      "hubrexes reachable via UDP. Edit the cells directly. The hubrex to connect is selected in the COM port menu "
      "of the status bar; while Vodudoduz works via UDP, the connected one is shown in bold.",
      this);
  hint->setWordWrap(true);
  modems_grid = new QTableWidget(this);
  modems_grid->setColumnCount(3);
  modems_grid->setHorizontalHeaderLabels({"Name", "IP address", "UDP port"});
  modems_grid->setColumnWidth(0, 180);
  modems_grid->setColumnWidth(1, 130);
  modems_grid->setColumnWidth(2, 70);
  modems_grid->verticalHeader()->setVisible(false);
  modems_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  modems_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  add_button = new QPushButton("Add", this);
  delete_button = new QPushButton("Delete", this);
  up_button = new QPushButton(QString::fromUtf8("\u25B2"), this);
  up_button->setToolTip("Move the hubrex up in the list");
  down_button = new QPushButton(QString::fromUtf8("\u25BC"), this);
  down_button->setToolTip("Move the hubrex down in the list");
  connect_button = new QPushButton("Connect", this);
  keep_check = new QCheckBox("Keep UDP connection after Vodudoduz restart", this);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {add_button, delete_button, up_button, down_button, connect_button}) buttons->addWidget(b);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(hint);
  layout->addWidget(modems_grid);
  layout->addLayout(buttons);
  layout->addWidget(keep_check);
  layout->addWidget(bottom_panel());
  resize(460, 360);
  markable_ = {keep_check};

  connect(modems_grid, &QTableWidget::itemChanged, this, [this] {
    // refill replaces the cells and so raises this signal itself; without the check it would read
    // a half-filled grid back into the settings.
    if (!updating_) take_edits();
  });
  connect(modems_grid, &QTableWidget::itemSelectionChanged, this, [this] { update_buttons(); });
  connect(add_button, &QPushButton::clicked, this, [this] {
    take_edits();
    const int row = udp_modem_add(settings_);
    // A refused operation answers -1 and left the list as it was, so there is nothing to save or
    // redraw.
    if (row >= 0) changed(row);
  });
  connect(delete_button, &QPushButton::clicked, this, [this] {
    take_edits();
    const int row = udp_modem_delete(settings_, selected_entry());
    if (row >= 0) changed(row);
  });
  connect(up_button, &QPushButton::clicked, this, [this] {
    take_edits();
    const int row = udp_modem_move(settings_, selected_entry(), -1);
    if (row >= 0) changed(row);
  });
  connect(down_button, &QPushButton::clicked, this, [this] {
    take_edits();
    const int row = udp_modem_move(settings_, selected_entry(), +1);
    if (row >= 0) changed(row);
  });
  connect(connect_button, &QPushButton::clicked, this, [this] {
    take_edits();
    const int entry = selected_entry();
    if (entry < 0) return;
    // On the connected modem the button means disconnect, which is done by choosing the automatic
    // port search. Otherwise the menu tag carries the entry as an offset, so entry 2 is
    // kPortTagUdpFirst + 2; an entry without an address is ignored.
    if (port_.modem_via_udp() && entry == settings_.udp_modem_sel)
      port_.port_menu_choose(kPortTagAutoSearch);
    else if (!settings_.udp_modems[size_t(entry)].ip.empty())
      port_.port_menu_choose(kPortTagUdpFirst + entry);
    refill(entry);
  });
  connect(keep_check, &QCheckBox::toggled, this, [this](bool on) {
    if (updating_) return;
    settings_.udp_modem_keep = on;
    save();
    mark(keep_check);
  });
  connect(apply_button(), &QPushButton::clicked, this, [this] {
    take_edits();
    // The edits are stored first, so the reopening comes after the new address is in the settings.
    // A port that is not on UDP is left alone.
    if (port_.modem_via_udp()) port_.reopen_modem_port();
  });
  connect(apply_and_close_button(), &QPushButton::clicked, this, [this] {
    take_edits();
    if (port_.modem_via_udp()) port_.reopen_modem_port();
  });
}

void Thubrex_udp_form::after_creation() {
  // setChecked emits toggled when the state changes; the flag keeps loading the setting from
  // saving it again.
  updating_ = true;
  keep_check->setChecked(settings_.udp_modem_keep);
  updating_ = false;
  refill(settings_.udp_modem_sel);
}

void Thubrex_udp_form::open_window() {
  refill(selected_entry() >= 0 ? selected_entry() : settings_.udp_modem_sel);
  output_settings_form::open_window();
}

int Thubrex_udp_form::selected_entry() const {
  // currentRow is -1 when no cell is current, and it can lie past the list's end until the grid is
  // refilled.
  const int row = modems_grid->currentRow();
  return row >= 0 && row < settings_.udp_modems_count ? row : -1;
}

void Thubrex_udp_form::changed(int select_entry) {
  save();
  // The redraw has to follow each change of the list. After a move the row count still matches, so
  // take_edits would otherwise write the old rows over the moved entries.
  refill(select_entry);
  mark(nullptr);
}

void Thubrex_udp_form::take_edits() {
  // Before the first refill the grid has no rows, and reading its missing cells would blank the
  // stored entries.
  if (updating_ || modems_grid->rowCount() != settings_.udp_modems_count) return;
  bool any = false;
  for (int i = 0; i < settings_.udp_modems_count; ++i) {
    udp_modem_entry& e = settings_.udp_modems[size_t(i)];
    auto cell = [&](int column) {
      const QTableWidgetItem* item = modems_grid->item(i, column);
      return item ? item->text().trimmed().toStdString() : std::string();
    };
    std::string name = cell(0);
    // The limit counts UTF-8 bytes, not characters.
    if (name.size() > kTextSetting) name.resize(kTextSetting);
    if (name.empty()) name = udp_modem_default_name(i);
    std::string ip = cell(1);
    if (ip.size() > kTextSetting) ip.resize(kTextSetting);
    bool number = false;
    const int port = QString::fromStdString(cell(2)).toInt(&number);
    // Text that is no number, or one outside 0 to 65535 such as 70000, leaves the stored port
    // unchanged.
    const int32_t new_port = number && port >= 0 && port <= 65535 ? port : e.port;
    // Only a real difference leads to a save, since this runs on every button click and on closing
    // too.
    if (name != e.name || ip != e.ip || new_port != e.port) {
      e.name = name;
      e.ip = ip;
      e.port = new_port;
      any = true;
    }
  }
  if (any) {
    settings_.normalize_udp_modem_list();
    save();
    mark(nullptr);
  }
  // Runs even without changes, so a rejected port or an emptied name is replaced by the stored
  // value on screen.
  refill(selected_entry());
}

void Thubrex_udp_form::refill(int select_entry) {
  updating_ = true;
  modems_grid->setRowCount(settings_.udp_modems_count);
  connected_ = port_.modem_via_udp() ? settings_.udp_modem_sel : -1;
  for (int i = 0; i < settings_.udp_modems_count; ++i) {
    const udp_modem_entry& e = settings_.udp_modems[size_t(i)];
    const QString texts[3] = {QString::fromStdString(e.name), QString::fromStdString(e.ip), QString::number(e.port)};
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem(texts[c]);
      QFont f = item->font();
      f.setBold(i == connected_);
      item->setFont(f);
      modems_grid->setItem(i, c, item);
    }
  }
  // A request of -1 selects row 0, and one past the end selects the last row.
  const int row = std::clamp(select_entry, 0, settings_.udp_modems_count - 1);
  modems_grid->setCurrentCell(row, std::max(0, modems_grid->currentColumn()));
  updating_ = false;
  // Called directly because the selection signal may not come when the same row stays current,
  // although the count or the connection has changed.
  update_buttons();
}

void Thubrex_udp_form::update_buttons() {
  const int n = settings_.udp_modems_count;
  const int row = selected_entry();
  add_button->setEnabled(n < kUdpModemsMax);
  // The limits here match the refusals in the list operations, so an enabled button has something
  // to act on.
  delete_button->setEnabled(n > 1);
  up_button->setEnabled(row > 0);
  down_button->setEnabled(row >= 0 && row < n - 1);
  if (port_.modem_via_udp() && row == settings_.udp_modem_sel) {
    connect_button->setText("Disconnect");
    connect_button->setEnabled(true);
  } else {
    connect_button->setText("Connect");
    connect_button->setEnabled(row >= 0 && !settings_.udp_modems[size_t(row)].ip.empty());
  }
}

void Thubrex_udp_form::on_tick(bool visible) {
  if (!visible) return;
  const int now_connected = port_.modem_via_udp() ? settings_.udp_modem_sel : -1;
  // The connection can change outside this window; the grid is rebuilt only when the connected
  // entry differs from the one last drawn in bold.
  if (now_connected != connected_) refill(selected_entry());
}

void Thubrex_udp_form::closeEvent(QCloseEvent* event) {
  take_edits();
  output_settings_form::closeEvent(event);
}

}  // namespace vz
