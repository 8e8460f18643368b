/*
 * Lets the operator change the intervals of the action timers and choose which timer each
 * subscriber uses. Edits live in the two grids only, where colours mark them and dependent cells
 * preview them, until Apply checks the intervals and passes the values to the live timers. The
 * differences from the defaults are then stored in the parameters and saved, and the grids are
 * filled again from the live objects. Grid rows follow the order of the timer and subscriber
 * lists, and the filling_ flag keeps the code's own cell changes from being handled as edits.
 */
#include "app/tools/timers_editor_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <charconv>

#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/timers/action_timers.h"
#include "app/tools/window_instance.h"

namespace vz {

namespace {

constexpr int kRowHeight = 20;
const QColor kChangedColour(0xFF, 0xFF, 0x00);    // yellow: edited, not applied yet
const QColor kOverriddenColour(0xFF, 0xC0, 0xC9);  // light pink: differs from the default

// A cell's text, trimmed, as a decimal integer; `fallback` when it is no number.
int32_t cell_int(const QTableWidgetItem* item, int32_t fallback) {
  if (!item) return fallback;
  const std::string t = item->text().trimmed().toStdString();
  int32_t v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text must be used up, so "12x" gives the fallback, and so do an empty cell, "+5" and
  // a number too large for 32 bits.
  return r.ec == std::errc() && r.ptr == t.data() + t.size() && !t.empty() ? v : fallback;
}

QString cell_text(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

// The pick list of timer ids in the subscribers' "Timer" column.
class timer_pick_delegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* combo = new QComboBox(parent);
    // The list offers just the ids from 1 to kActionTimerCount, so the operator picks a timer and
    // cannot type one.
    for (int i = 1; i <= kActionTimerCount; ++i) combo->addItem(QString::number(i));
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* combo = static_cast<QComboBox*>(editor);
    // A text that is not in the list gives index -1, which leaves the combo box without a
    // selection.
    combo->setCurrentIndex(combo->findText(index.data().toString().trimmed()));
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // This changes the cell, so the grid's cellChanged signal leads to subscribers_cell_changed,
    // which updates the interval shown in that row.
    model->setData(index, static_cast<QComboBox*>(editor)->currentText());
  }
};

QTableWidget* make_grid(QWidget* parent, const QStringList& titles, const QList<int>& widths) {
  auto* grid = new QTableWidget(0, int(titles.size()), parent);
  grid->setHorizontalHeaderLabels(titles);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
  for (int c = 0; c < widths.size(); ++c) grid->setColumnWidth(c, widths[c]);
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  return grid;
}

// The new item has no owner until setItem hands it to a grid. Without the editable flag, the
// grid's edit triggers do not open an editor on it.
QTableWidgetItem* cell(const QString& text, bool editable) {
  auto* item = new QTableWidgetItem(text);
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (editable) flags |= Qt::ItemIsEditable;
  item->setFlags(flags);
  return item;
}

}  // namespace

// The timers and parameters are held by reference, so both must outlive the form. The form has no
// parent widget; the main window serves only to place it.
Ttimers_editor_form::Ttimers_editor_form(taction_timers& timers, global_params& params, QWidget* main_window)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), timers_(timers), params_(params),
      main_window_(main_window) {
  setWindowTitle("Timers editor");
  auto* layout = new QVBoxLayout(this);
  status_label = new QLabel(this);
  layout->addWidget(status_label);
  layout->addWidget(new QLabel("Timers", this));
  timers_grid = make_grid(this, {"Timer", "Interval, ms", "Default, ms"}, {80, 100, 100});
  layout->addWidget(timers_grid);
  layout->addWidget(new QLabel("Subscribers", this));
  subscribers_grid = make_grid(this, {"#", "Name", "Timer", "Default timer", "Timer interval, ms"},
                               {36, 240, 60, 90, 110});
  // A view does not take ownership of its delegate, so the grid is made its parent to have it
  // deleted.
  subscribers_grid->setItemDelegateForColumn(2, new timer_pick_delegate(subscribers_grid));
  layout->addWidget(subscribers_grid, 1);
  auto* buttons = new QHBoxLayout;
  apply_button = new QPushButton("Apply", this);
  default_button = new QPushButton("Default", this);
  close_button = new QPushButton("Close", this);
  buttons->addWidget(apply_button);
  buttons->addWidget(default_button);
  buttons->addStretch();
  buttons->addWidget(close_button);
  layout->addLayout(buttons);

  connect(apply_button, &QPushButton::clicked, this, [this] { apply_click(); });
  connect(default_button, &QPushButton::clicked, this, [this] { default_click(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });
  connect(timers_grid, &QTableWidget::cellChanged, this, [this](int r, int c) { timers_cell_changed(r, c); });
  connect(subscribers_grid, &QTableWidget::cellChanged, this,
          [this](int r, int c) { subscribers_cell_changed(r, c); });
  fill_grids();
}

// Rebuilds both grids from the live timers and subscribers, so edits that were not applied are
// lost. Row r shows entry r of its list, which refresh_colours and apply_click rely on.
void Ttimers_editor_form::fill_grids() {
  // Each setItem below raises cellChanged. Without the flag the handlers would run on half-filled
  // rows.
  filling_ = true;
  timers_grid->setRowCount(int(timers_.timers.size()));
  int row = 0;
  for (const auto& t : timers_.timers) {
    timers_grid->setItem(row, 0, cell(QString::number(t->id()), false));
    timers_grid->setItem(row, 1, cell(QString::number(t->interval_ms()), true));
    timers_grid->setItem(row, 2, cell(QString::number(t->default_interval_ms()), false));
    ++row;
  }
  subscribers_grid->setRowCount(int(timers_.subscribers.size()));
  row = 0;
  for (const auto& s : timers_.subscribers) {
    const taction_timer* bound = find_action_timer(timers_, s.timer_id);
    subscribers_grid->setItem(row, 0, cell(QString::number(s.index), false));
    subscribers_grid->setItem(row, 1, cell(QString::fromStdString(s.name), false));
    subscribers_grid->setItem(row, 2, cell(QString::number(s.timer_id), true));
    subscribers_grid->setItem(row, 3, cell(QString::number(s.default_timer_id), false));
    // A subscriber bound to an id that no timer has shows "?" as its interval.
    subscribers_grid->setItem(row, 4, cell(bound ? QString::number(bound->interval_ms()) : "?", false));
    ++row;
  }
  filling_ = false;
  refresh_colours();
}

void Ttimers_editor_form::set_status(const QString& text, bool error) {
  status_label->setText(text);
  QPalette p = status_label->palette();
  // A normal message takes the form's own text colour again, so the red of an earlier error does
  // not stay.
  p.setColor(QPalette::WindowText, error ? QColor(0xFF, 0, 0) : palette().color(QPalette::WindowText));
  status_label->setPalette(p);
}

void Ttimers_editor_form::timers_cell_changed(int row, int column) {
  // Only the interval column can be edited; changes made by the code itself are skipped through
  // the flag.
  if (filling_ || column != 1) return;
  filling_ = true;
  const QString timer = cell_text(timers_grid, row, 0);
  const QString interval = cell_text(timers_grid, row, 1).trimmed();
  // Previews the typed interval in the rows of the subscribers that currently choose this timer,
  // even if their choice is not applied yet. The text is copied unchecked, as the check belongs to
  // Apply.
  for (int r = 0; r < subscribers_grid->rowCount(); ++r)
    if (cell_text(subscribers_grid, r, 2) == timer) subscribers_grid->item(r, 4)->setText(interval);
  filling_ = false;
  refresh_colours();
}

void Ttimers_editor_form::subscribers_cell_changed(int row, int column) {
  if (filling_ || column != 2) return;
  filling_ = true;
  const QString chosen = cell_text(subscribers_grid, row, 2);
  QString interval = "?";
  // The interval is taken from the timers grid and not from the live timer, so an edit still
  // waiting there shows here too.
  for (int r = 0; r < timers_grid->rowCount(); ++r)
    if (cell_text(timers_grid, r, 0) == chosen) interval = cell_text(timers_grid, r, 1).trimmed();
  subscribers_grid->item(row, 4)->setText(interval);
  filling_ = false;
  refresh_colours();
}

void Ttimers_editor_form::refresh_colours() {
  // The earlier state is put back at the end instead of plain false, so a call made during a
  // filling would not end it early.
  const bool was_filling = filling_;
  filling_ = true;  // a background change is a cell change too
  const QColor face = palette().color(QPalette::Button);
  const QColor plain = palette().color(QPalette::Base);
  for (int r = 0; r < timers_grid->rowCount() && r < int(timers_.timers.size()); ++r) {
    const taction_timer& t = *timers_.timers[size_t(r)];
    for (int c : {0, 2}) timers_grid->item(r, c)->setBackground(face);
    QColor colour = plain;
    // An unapplied edit takes precedence over a difference from the default. With a live interval
    // of 50 and a default of 100, the cell "50" is pink, "70" is yellow, and "100" is yellow too
    // until it is applied, after which it is plain.
    if (cell_text(timers_grid, r, 1).trimmed() != QString::number(t.interval_ms())) colour = kChangedColour;
    else if (t.interval_ms() != t.default_interval_ms()) colour = kOverriddenColour;
    timers_grid->item(r, 1)->setBackground(colour);
  }
  for (int r = 0; r < subscribers_grid->rowCount() && r < int(timers_.subscribers.size()); ++r) {
    const taction_subscriber& s = timers_.subscribers[size_t(r)];
    for (int c : {0, 1, 3, 4}) subscribers_grid->item(r, c)->setBackground(face);
    QColor colour = plain;
    if (cell_text(subscribers_grid, r, 2).trimmed() != QString::number(s.timer_id)) colour = kChangedColour;
    else if (s.timer_id != s.default_timer_id) colour = kOverriddenColour;
    subscribers_grid->item(r, 2)->setBackground(colour);
  }
  filling_ = was_filling;
}

// Writes the live state into the parameters, where 0 stands for no override. Ids start at 1 and
// slots at 0: timer 3 with default 100 running at 250 puts 250 into slot 2, and back at 100 it
// puts 0 there.
void Ttimers_editor_form::store_overrides() {
  for (int32_t id = 1; id <= kActionTimerCount; ++id)
    if (const taction_timer* t = find_action_timer(timers_, id))
      params_.action_timer_interval[size_t(id - 1)] =
          t->interval_ms() == t->default_interval_ms() ? 0 : t->interval_ms();
  // Cleared first, because the loop below writes only the subscribers that differ from their
  // default; an old override would otherwise remain.
  params_.timer_subscriber_timer.fill(0);
  for (const auto& s : timers_.subscribers)
    if (s.index >= 1 && s.index <= kTimerSubscriberCount && s.timer_id != s.default_timer_id)
      params_.timer_subscriber_timer[size_t(s.index - 1)] = s.timer_id;
}

void Ttimers_editor_form::apply_click() {
  // All intervals are checked before the first one is set, so a bad entry leaves the timers
  // untouched and the operator's text in the grid. Unreadable text counts as -1, which is refused
  // as long as kMinTimerInterval lies above it.
  for (int r = 0; r < timers_grid->rowCount(); ++r) {
    const int32_t v = cell_int(timers_grid->item(r, 1), -1);
    if (v < kMinTimerInterval || v > kMaxTimerInterval) {
      set_status("Invalid interval for timer " + cell_text(timers_grid, r, 0) + ": \"" +
                     cell_text(timers_grid, r, 1) + "\" (allowed " + QString::number(kMinTimerInterval) + "..." +
                     QString::number(kMaxTimerInterval) + " ms)",
                 true);
      return;
    }
  }
  for (int r = 0; r < timers_grid->rowCount() && r < int(timers_.timers.size()); ++r) {
    taction_timer& t = *timers_.timers[size_t(r)];
    const int32_t v = cell_int(timers_grid->item(r, 1), -1);
    // Timers whose interval is unchanged are left alone.
    if (v > 0 && v != t.interval_ms()) t.set_interval(v);
  }
  for (int r = 0; r < subscribers_grid->rowCount(); ++r) {
    // The subscriber is named by the number in its "#" cell, not by its row. A cell without a
    // readable number gives 0 and the row is skipped.
    const int32_t index = cell_int(subscribers_grid->item(r, 0), 0);
    const int32_t timer = cell_int(subscribers_grid->item(r, 2), 0);
    if (index > 0 && timer > 0) timers_.rebind_subscriber(index, timer);
  }
  // Reads the live timers and subscribers, so it must follow the changes above and come before the
  // saving.
  store_overrides();
  apply_timer_overrides(params_);
  // When save is set it takes the place of writing the settings file, and its result decides the
  // message. A failed save does not undo the values already applied.
  const bool saved = save ? save() : write_settings_file();
  // Shows what the timers really hold now, which also clears the yellow of applied edits.
  fill_grids();
  set_status(saved ? "Settings applied and saved" : "Settings applied, not saved", !saved);
}

// Takes effect at once, without Apply, and drops edits still waiting in the grids. The overrides
// are stored after the reset, since they are worked out from the live values.
void Ttimers_editor_form::default_click() {
  timers_.reset_to_defaults();
  store_overrides();
  const bool saved = save ? save() : write_settings_file();
  fill_grids();
  set_status(saved ? "Defaults restored" : "Defaults restored, not saved", !saved);
}

void Ttimers_editor_form::place() {
  const QRect now = geometry();
  // A geometry other than the one recorded at the last placing means the window was moved or
  // resized since. From then on it keeps its place, as the flag is not cleared here.
  if (window_placed_ && !window_moved_ && now != placed_) window_moved_ = true;
  if (window_moved_ || !main_window_) return;
  const QScreen* screen = main_window_->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  int left = main_window_->x() + 100;
  // QRect::right() is the last pixel inside, hence the + 1. On an area 1920 wide starting at 0, a
  // main window at x = 1500 and an editor 600 wide, 1600 would end at 2200, so left becomes 1320.
  // The left edge is checked last and wins when the editor is wider than the area.
  if (left + width() > area.right() + 1) left = area.right() + 1 - width();
  if (left < area.left()) left = area.left();
  // Starting 24 pixels down and 64 pixels shorter than the area leaves 40 free at the bottom: an
  // area 1040 high gives a height of 976.
  setGeometry(left, area.top() + 24, width(), area.height() - 64);
  window_placed_ = true;
  // Read back from the window rather than taken from the numbers above, so the next comparison
  // uses what was really set.
  placed_ = geometry();
}

void Ttimers_editor_form::show_window() {
  place();
  // Each opening starts from the live values, so edits left from an earlier showing do not
  // reappear.
  fill_grids();
  set_status("", false);
  show();
  raise();
  activateWindow();
}

using timers_editor_instance = window_instance<Ttimers_editor_form>;

Ttimers_editor_form* timers_editor_form() { return timers_editor_instance::get(); }

// Binds the form to the program-wide timers and parameters. Until this has run, timers_editor_show
// finds no form to show.
void create_timers_editor_form(QWidget* main_window) {
  timers_editor_instance::create(action_timers(), gparams(), main_window);
}

void timers_editor_show() {
  if (auto* f = timers_editor_instance::get()) f->show_window();
}

}  // namespace vz
