// A setting edited as the operator edits it: the device chosen in the device bar, the
// setting's value cell clicked in the parameter panel, the value typed and Enter pressed.
// Each edit is kept with the writes devsim had of that device at the time, so that a run
// can tell at its end whether the edit reached the device or the operator was told it failed.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <optional>
#include <sstream>
#include <string>

#include "app/panel/parameter_panel.h"
#include "journeys/journey.h"

namespace journey {

// A beacon's plain number setting with a range (10..90), written when changed, and the
// group that holds it.
inline const QString kSoakRow = "Duty, %";
inline const QString kSoakGroup = "Ultrasound";

struct tracked_edit {
  int address = 0;
  QString row, value;
  int writes_before = 0;  // devsim's writes to the device when the edit was made
  qint64 at_ms = 0;       // the run's clock
};

inline vz::Tvodudoduz_symb_form* parameter_panel() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* p = qobject_cast<vz::Tvodudoduz_symb_form*>(top)) return p;
    if (auto* p = top->findChild<vz::Tvodudoduz_symb_form*>()) return p;
  }
  return nullptr;
}

// The grid row whose caption starts with the text; -1 when the panel shows none.
inline int panel_row(const QString& caption) {
  vz::Tvodudoduz_symb_form* p = parameter_panel();
  if (!p) return -1;
  for (int r = 0; r < p->row_count(); ++r)
    if (QString::fromStdString(p->cell_text(0, r)).trimmed().startsWith(caption)) return r;
  return -1;
}

inline QString panel_value(const QString& caption) {
  const int r = panel_row(caption);
  return r < 0 ? QString() : QString::fromStdString(parameter_panel()->cell_text(1, r));
}

// devsim's kept writes to the device (its WRITES line lists " ADDRESS:REGISTER:DATA", the
// address in decimal).
inline int writes_to(const std::string& writes_line, int address) {
  std::istringstream in(writes_line);
  std::string word;
  int n = 0;
  char head[8];
  std::snprintf(head, sizeof head, "%d:", address);
  while (in >> word)
    if (word.rfind(head, 0) == 0) ++n;
  return n;
}

// Opens the group that holds the row with a click on its header, unless the row shows.
inline void open_group_of(driver& d, const QString& row, const QString& group) {
  vz::Tvodudoduz_symb_form* p = parameter_panel();
  if (!p || panel_row(row) >= 0) return;
  for (int r = 0; r < p->row_count() && panel_row(row) < 0; ++r) {
    if (QString::fromStdString(p->cell_text(0, r)).trimmed() != group) continue;
    if (!QString::fromStdString(p->cell_text(1, r)).contains("expand")) continue;
    QTableView* grid = p->grid();
    const QRect cell = grid->visualRect(grid->model()->index(r, 0));
    grid->scrollTo(grid->model()->index(r, 0));
    const QRect shown = grid->visualRect(grid->model()->index(r, 0));
    actions().add("panel: open group \"" + group.toStdString() + "\"");
    activate_for_click(grid);
    QTest::mouseMove(grid->viewport(), shown.center());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, shown.center());
    (void)cell;
    d.wait_until([&] { return panel_row(row) >= 0; }, 2000);
  }
}

// Selects the device with a click on its button, waits until the panel shows the setting
// with a value, and enters the text into its value cell. Nothing when the device or the
// setting is not there (a soak may try while the device is away).
inline std::optional<tracked_edit> edit_setting(driver& d, int address, const QString& row, const QString& text,
                                                int wait_ms = 3000, const QString& group = kSoakGroup) {
  if (d.device_button(address).isNull() || !d.device_bar()) return std::nullopt;
  d.click_device(address);
  vz::Tvodudoduz_symb_form* p = parameter_panel();
  if (!p) return std::nullopt;
  const bool ready = d.wait_until(
      [&] {
        open_group_of(d, row, group);
        const QString v = panel_value(row).trimmed();
        return !v.isEmpty() && v != "No data";
      },
      wait_ms);
  if (!ready) return std::nullopt;
  const int r = panel_row(row);
  QTableView* grid = p->grid();
  grid->scrollTo(grid->model()->index(r, 1));
  const QRect cell = grid->visualRect(grid->model()->index(r, 1));
  if (cell.isEmpty()) return std::nullopt;
  tracked_edit e{address, row, text, writes_to(d.devsim_writes(), address), 0};
  actions().add("edit device " + std::to_string(address) + " \"" + row.toStdString() + "\" = " + text.toStdString());
  activate_for_click(grid);
  QTest::mouseMove(grid->viewport(), cell.center());
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  // The panel's own editor: a box of another window that has the focus is not it.
  auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  if (!box || !box->isVisible() || !grid->isAncestorOf(box)) {
    actions().add("edit: no editor opened");
    return std::nullopt;
  }
  if (std::getenv("VZ_JOURNEY_DEBUG")) {
    std::fprintf(stderr, "editor %s \"%s\" at row %d of %d\n", box->metaObject()->className(),
                 box->text().toStdString().c_str(), r, p->row_count());
    for (int i = 0; i < p->row_count(); ++i)
      std::fprintf(stderr, "  %s | %s\n", p->cell_text(0, i).c_str(), p->cell_text(1, i).c_str());
  }
  // Taken before the keys: a refused value's message box opens and is closed inside the
  // Return's own handling, so a time taken after it would leave that refusal out.
  e.at_ms = d.clock_ms();
  box->selectAll();
  QTest::keyClicks(box, text);
  QTest::keyClick(box, Qt::Key_Return);
  return e;
}

// The edits that neither reached devsim nor were told as failed, one line each; empty when
// none. Waits (up to a minute) for the device answering again and the edits going out.
inline std::string unreported_edits(driver& d, const std::vector<tracked_edit>& edits) {
  std::string out;
  for (const tracked_edit& e : edits) {
    const bool done = d.wait_until(
        [&] {
          if (writes_to(d.devsim_writes(), e.address) > e.writes_before) return true;
          return d.told_failure_since(e.at_ms);
        },
        60000);
    if (!done)
      out += "device " + std::to_string(e.address) + " \"" + e.row.toStdString() + "\" = " + e.value.toStdString() +
             ": neither written nor reported failed\n";
  }
  return out;
}

}  // namespace journey
