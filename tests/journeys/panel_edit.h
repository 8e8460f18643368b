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

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>

#include "app/panel/parameter_panel.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "journeys/journey.h"

namespace journey {

// A beacon's plain number setting with a range (10..90), written when changed, and the
// group that holds it.
inline const QString kSoakRow = "Duty, %";
inline const QString kSoakGroup = "Ultrasound";

// Where the row's value goes: the ultrasound block's register, and the byte of the data a
// write of the block carries (the block's byte 9; the write starts at its byte 7).
constexpr const char* kSoakRegister = "0301";
constexpr size_t kSoakByte = 2;
constexpr int kSoakMin = 10, kSoakMax = 90;

struct tracked_edit {
  int address = 0;
  QString row, value;
  int writes_before = 0;  // devsim's writes to the device when the edit was made
  int all_writes_before = 0;  // devsim's writes to any device then
  std::string device_name;    // as the program's messages name the device
  qint64 at_ms = 0;           // the run's clock
  QString held;               // what the cell showed before
  int asked_before = -1;      // devsim's requests of the row's register of the device then (-1: not answered)
  QString entered;            // what the editor held when Return was pressed
};

// How many requests of the register of the device devsim has seen; -1 when it did not
// answer. It counts what the program sent, answered or not, so that an edit found
// unwritten tells whether its write went out at all.
inline int devsim_asked(driver& d, int address, const std::string& reg) {
  const std::string head = "ASKED " + std::to_string(address) + " ";
  const std::string line = d.sim().ask("asked " + std::to_string(address) + " " + reg, head);
  if (line.rfind(head, 0) != 0) return -1;
  return std::atoi(line.c_str() + head.size());
}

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

// devsim's WRITES line as its words " ADDRESS:REGISTER:DATA" (the address in decimal,
// register and data in hex).
inline std::vector<std::string> write_words(const std::string& writes_line) {
  std::istringstream in(writes_line);
  std::vector<std::string> out;
  std::string word;
  in >> word;  // WRITES
  while (in >> word) out.push_back(word);
  return out;
}

// The value bytes of the writes to the device's register, in order.
inline std::vector<int> written_bytes(const std::vector<std::string>& words, int address, const std::string& reg,
                                      size_t byte) {
  std::vector<int> out;
  const std::string head = std::to_string(address) + ":" + reg + ":";
  for (const std::string& w : words) {
    if (w.rfind(head, 0) != 0 || w.size() < head.size() + 2 * (byte + 1)) continue;
    out.push_back(std::stoi(w.substr(head.size() + 2 * byte, 2), nullptr, 16));
  }
  return out;
}

// devsim's writes to the device (its WRITES line lists " ADDRESS:REGISTER:DATA", the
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
// setting is not there (a soak may try while the device is away). `opened` tells whether
// the cell's editor opened.
inline std::optional<tracked_edit> edit_setting(driver& d, int address, const QString& row, const QString& text,
                                                int wait_ms = 3000, const QString& group = kSoakGroup,
                                                bool* opened = nullptr) {
  if (opened) *opened = false;
  const auto no_edit = [](const char* why) {
    actions().add(std::string("edit: none - ") + why);
    return std::nullopt;
  };
  if (d.device_button(address).isNull() || !d.device_bar()) {
    // Why, so that a run whose edits stop reaching a device says what the bar held.
    const vz::trobot_vodudoduz_parameters* r = d.device(address);
    const std::string why = !d.device_bar() ? "no device bar"
                            : !r            ? "no record"
                            : !r->button    ? "no button"
                                            : "hidden: active " + std::to_string(int(r->active)) + ", row " +
                                       std::to_string(r->visible_row) + ", bar offset " +
                                       std::to_string(d.devices().device_bar_offset);
    return no_edit(("the device has no button shown (" + why + ")").c_str());
  }
  d.click_device(address);
  vz::Tvodudoduz_symb_form* p = parameter_panel();
  if (!p) return no_edit("no parameter panel");
  if (!p->isVisible()) return no_edit("the parameter panel is not shown");
  const bool ready = d.wait_until(
      [&] {
        open_group_of(d, row, group);
        const QString v = panel_value(row).trimmed();
        return !v.isEmpty() && v != "No data";
      },
      wait_ms);
  if (!ready) return no_edit("the panel shows no value for the row");
  const std::string writes = d.devsim_writes();
  QTableView* grid = p->grid();
  // The window is made active first: that runs the event loop, and the panel may lay its
  // rows out anew meanwhile, so the cell is found after it, just before the click.
  activate_for_click(grid);
  const int r = panel_row(row);
  if (r < 0) return no_edit("the row went from the panel");
  grid->scrollTo(grid->model()->index(r, 1));
  const QRect cell = grid->visualRect(grid->model()->index(r, 1));
  if (cell.isEmpty()) return no_edit("the row's cell is not shown");
  vz::trobot_vodudoduz_parameters* device = d.device(address);
  tracked_edit e{address, row, text, writes_to(writes, address), int(write_words(writes).size()),
                 device ? vz::device_links().rows->display_name(*device) : std::string(), 0,
                 panel_value(row).trimmed(), devsim_asked(d, address, kSoakRegister)};
  actions().add("edit device " + std::to_string(address) + " \"" + row.toStdString() + "\" = " + text.toStdString());
  QTest::mouseMove(grid->viewport(), cell.center());
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  // The panel's own editor: a box of another window that has the focus is not it. Where
  // the offscreen platform left another window active, the editor opened without the
  // focus: the keys go to it all the same, as they would after a window manager's
  // activation.
  auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  if (box && !grid->isAncestorOf(box)) box = nullptr;
  if (!box)
    for (QLineEdit* editor : grid->viewport()->findChildren<QLineEdit*>())
      if (editor->isVisible()) box = editor;
  if (!box || !box->isVisible() || !grid->isAncestorOf(box)) {
    QWidget* focus = QApplication::focusWidget();
    QWidget* modal = QApplication::activeModalWidget();
    const QModelIndex hit = grid->indexAt(cell.center());
    actions().add(std::string("edit: no editor opened; focus ") + (focus ? focus->metaObject()->className() : "none") +
                  (modal ? " under the dialog \"" + modal->windowTitle().toStdString() + "\"" : std::string()) +
                  "; clicked row " + std::to_string(hit.row()) + " column " + std::to_string(hit.column()) +
                  " for row " + std::to_string(r) + " \"" + p->cell_text(0, hit.row()) + "\" = \"" +
                  p->cell_text(1, hit.row()) + "\"");
    return std::nullopt;
  }
  if (opened) *opened = true;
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
  e.entered = box->text();
  QTest::keyClick(box, Qt::Key_Return);
  return e;
}

// The values written to the edit's register of its device since the edit, in order.
inline std::vector<int> written_since(driver& d, const tracked_edit& e) {
  const std::vector<std::string> words = write_words(d.devsim_writes());
  const std::vector<std::string> since(words.begin() + std::min<ptrdiff_t>(e.all_writes_before, ptrdiff_t(words.size())),
                                       words.end());
  return written_bytes(since, e.address, kSoakRegister, kSoakByte);
}

// Whether the operator was told, since the edit, that this device's row was not written: a
// message line or a dialog naming both.
inline bool told_not_written(driver& d, const tracked_edit& e) {
  const auto names_it = [&](const QString& text) {
    return text.contains(QString::fromStdString(e.device_name)) && text.contains(e.row.section(',', 0, 0)) &&
           d.says_failure(text);
  };
  for (const auto& [at, line] : d.messages_seen())
    if (at >= e.at_ms && names_it(line)) return true;
  for (const closed_dialog& c : d.closed_dialogs())
    if (c.at_ms >= e.at_ms && names_it(c.title + " " + c.text)) return true;
  return false;
}

// The soak's edits of its row checked exactly; one line for each edit that fails, empty
// when none. A value in the row's range must reach devsim in the row's register and byte
// (or one that a later edit of the same row put in its place, since the panel writes a
// second after the last change), unless the operator was told that the device's row was
// not written; a value out of range must be refused with a dialog and written nowhere.
// Waits (up to a minute) for the device answering again and the edits going out.
inline std::string unchecked_edits(driver& d, const std::vector<tracked_edit>& edits) {
  std::string out;
  for (size_t i = 0; i < edits.size(); ++i) {
    const tracked_edit& e = edits[i];
    const int value = e.value.toInt();
    const auto edited_before = [&](size_t k) {
      for (size_t j = 0; j < k; ++j)
        if (edits[j].address == edits[k].address && edits[j].row == edits[k].row) return true;
      return false;
    };
    std::vector<int> accepted;  // this value and those of later edits of the device's row
    for (size_t j = i; j < edits.size(); ++j)
      if (edits[j].address == e.address && edits[j].row == e.row) accepted.push_back(edits[j].value.toInt());
    const auto written = [&] { return written_since(d, e); };
    std::string fault;
    if (value < kSoakMin || value > kSoakMax) {
      bool refused = false;
      for (const closed_dialog& c : d.closed_dialogs()) refused = refused || c.at_ms >= e.at_ms;
      const std::vector<int> w = written();
      if (std::find(w.begin(), w.end(), value) != w.end())
        fault = "out of range, and written";
      else if (!refused)
        fault = "out of range, and no dialog refused it";
    } else if (e.held.toInt() == value && !edited_before(i)) {
      // The cell held the value already and no earlier edit waits: nothing to write.
    } else {
      const bool done = d.wait_until(
          [&] {
            for (int v : written())
              if (std::find(accepted.begin(), accepted.end(), v) != accepted.end()) return true;
            return told_not_written(d, e);
          },
          30000);
      if (!done) {
        const std::vector<std::string> words = write_words(d.devsim_writes());
        fault = "neither written to register " + std::string(kSoakRegister) + " nor told not written (devsim's log " +
                std::to_string(words.size()) + " writes, " + std::to_string(e.all_writes_before) +
                " at the edit); its writes since:";
        const std::string head = std::to_string(e.address) + ":";
        for (size_t k = size_t(std::min<ptrdiff_t>(e.all_writes_before, ptrdiff_t(words.size()))); k < words.size(); ++k)
          if (words[k].rfind(head, 0) == 0) fault += " " + words[k].substr(0, 40);
        // Whether the write went out at all, and whether devsim's log above is fresh: a log
        // question that devsim did not answer leaves the log as it was known before.
        const int asked = devsim_asked(d, e.address, kSoakRegister);
        fault += "; devsim's requests of " + std::to_string(e.address) + ":" + kSoakRegister + " at the edit " +
                 std::to_string(e.asked_before) + ", now " + std::to_string(asked) +
                 " (-1: not answered); the write log question answered: " +
                 (d.devsim_writes_answered() ? "yes" : "no");
        // What the operator was told of the device, of the row or of writes not made since,
        // so that a failure shows whether a message came in another form than the check
        // takes (the device named otherwise, say).
        const vz::trobot_vodudoduz_parameters* now = d.device(e.address);
        fault += "; the device is named now \"" + (now ? vz::device_links().rows->display_name(*now) : std::string()) +
                 "\" (at the edit \"" + e.device_name + "\"); told since:";
        for (const auto& [at, line] : d.messages_seen())
          if (at >= e.at_ms && (line.contains(QString::fromStdString(e.device_name)) ||
                                line.contains(e.row.section(',', 0, 0)) || line.contains("not written", Qt::CaseInsensitive)))
            fault += " [" + std::to_string(at) + " ms] " + line.left(160).toStdString();
        // A dialog may have refused what the editor held (other keys typed into it before
        // the value, say): the text entered and the dialogs since tell it apart from a
        // write that went missing.
        fault += "; the editor held \"" + e.entered.toStdString() + "\" at Return; dialogs since:";
        for (const closed_dialog& c : d.closed_dialogs())
          if (c.at_ms >= e.at_ms)
            fault += " [" + std::to_string(c.at_ms) + " ms] " + (c.title + " " + c.text).simplified().left(160).toStdString();
      }
    }
    if (!fault.empty())
      out += "device " + std::to_string(e.address) + " \"" + e.row.toStdString() + "\" = " + e.value.toStdString() +
             " (at " + std::to_string(e.at_ms) + " ms): " + fault + "\n";
  }
  return out;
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
