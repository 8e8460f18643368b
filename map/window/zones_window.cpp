/*
 * Shows the limiting zones as grid rows and writes the operator's edits straight into the shared
 * zone list. A press in the grid reaches grid_click() or grid_popup(), which change a zone,
 * schedule its upload and rebuild the grid; refill_grid() ends by loading the selected zone into
 * the settings panels. Edits in those panels come back through settings_changed(). Two flags keep
 * these paths apart: filling_ mutes the panels while they are loaded, and busy_ refuses grid
 * presses while one is being handled.
 */
#include "map/window/zones_window.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <type_traits>

#include "base/strings/string_table.h"
#include "base/util/colors.h"
#include "map/data/map_project_file.h"
#include "map/editors/map_edit_mode.h"

namespace vz {

namespace {

constexpr int kKindColumnWidth = 180;
// Pixel limits inside the kind cell, tested by grid_click(): the first value lies in 80 to 119 and
// the second in 120 to 159.
constexpr int kKindStepEnd = 80, kFirstValueEnd = 120, kSecondValueEnd = 160;
constexpr color_t kDangerous = 0x0158DC, kSelectedPlain = 0xAEAEAE;
constexpr int kSelectedLighten = 30;

// A color_t keeps red in its lowest byte: 0x0158DC becomes red 220, green 88, blue 1.
QColor qcolour(color_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
QString qs(tmystrings_index id) { return QString::fromStdString(ml_string(id)); }

std::string fixed(double v, int decimals) {
  char b[32];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// The grid hands each press to the window with the pixel offset inside the cell.
class zones_grid : public QTableWidget {
 public:
  explicit zones_grid(Tzones_form* form) : form_(form) {}

 protected:
  // The base class is not called, so the table's own press handling does not run and the form
  // alone decides what a press does. A press outside the cells is ignored.
  void mousePressEvent(QMouseEvent* e) override {
    const QModelIndex at = indexAt(e->pos());
    if (!at.isValid()) return;
    if (e->button() == Qt::LeftButton) form_->grid_click(at.row(), at.column(), e->pos().x() - visualRect(at).x());
    if (e->button() == Qt::RightButton)
      if (QMenu* menu = form_->grid_popup(at.row())) menu->popup(e->globalPosition().toPoint());
  }

 private:
  Tzones_form* form_;
};

}  // namespace

Tzones_form::Tzones_form(tlimiting_zones& zones, tzones_transfer& transfer, QWidget* parent)
    : QWidget(parent, Qt::Tool), zones_(zones), transfer_(transfer) {
  setWindowTitle(qs(s_zf_caption));
  grid_ = new zones_grid(this);
  grid_->setColumnCount(col_count);
  grid_->setHorizontalHeaderLabels({qs(s_zf_name), qs(s_ssa_zone_type), qs(s_zf_zone_mode), qs(s_zf_zone_active),
                                    qs(s_zf_zone_visible)});
  grid_->setColumnWidth(col_kind, kKindColumnWidth);
  grid_->verticalHeader()->hide();
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::NoSelection);

  drawing_panel_ = new QWidget(this);
  auto* dl = new QHBoxLayout(drawing_panel_);
  line_width_ = new QSpinBox(drawing_panel_);
  line_width_->setRange(1, 50);
  colour_ = new QPushButton(qs(s_zf_select_color), drawing_panel_);
  dl->addWidget(line_width_);
  dl->addWidget(colour_);

  geofencing_panel_ = new QWidget(this);
  auto* gl = new QFormLayout(geofencing_panel_);
  const auto metres = [this](double lo, double hi) {
    auto* e = new QDoubleSpinBox(geofencing_panel_);
    e->setRange(lo, hi);
    e->setDecimals(2);
    return e;
  };
  zmin_ = metres(-100, 100);
  zmax_ = metres(-100, 100);
  radius_ = metres(0.01, 100);
  mode_ = new QComboBox(geofencing_panel_);
  mode_->addItems({qs(s_zf_static), qs(s_zf_mobile_simple)});
  rovik_ = new QSpinBox(geofencing_panel_);
  rovik_->setRange(1, 254);
  gl->addRow(qs(s_zf_zmin), zmin_);
  gl->addRow(qs(s_zf_zmax), zmax_);
  gl->addRow(qs(s_zf_zone_mode), mode_);
  gl->addRow(qs(s_zf_rovik_address), rovik_);
  gl->addRow(qs(s_zf_zone_radius), radius_);

  save_ = new QPushButton(qs(s_gen_save_h), this);
  save_close_ = new QPushButton(qs(s_gen_save_and_close), this);
  close_ = new QPushButton(qs(s_gen_close_h), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(save_);
  buttons->addWidget(save_close_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addWidget(drawing_panel_);
  layout->addWidget(geofencing_panel_);
  layout->addLayout(buttons);

  // The box belongs to the window but to no layout, so it can float over a grid cell and survives
  // the rebuilding of the grid's items.
  value_edit_ = new QDoubleSpinBox(this);
  value_edit_->hide();
  connect(value_edit_, &QDoubleSpinBox::editingFinished, this, [this] { confirm_value_edit(); });

  connect(save_, &QPushButton::clicked, this, [this] { save(false); });
  connect(save_close_, &QPushButton::clicked, this, [this] { save(true); });
  connect(close_, &QPushButton::clicked, this, [this] { hide(); });
  // Connected only after the ranges are set: raising a minimum above the current value, as the
  // address box does from 0 to 1, emits valueChanged and would run settings_changed() during
  // construction.
  connect(line_width_, &QSpinBox::valueChanged, this, [this] { settings_changed(); });
  for (QDoubleSpinBox* e : {zmin_, zmax_, radius_})
    connect(e, &QDoubleSpinBox::valueChanged, this, [this] { settings_changed(); });
  connect(rovik_, &QSpinBox::valueChanged, this, [this] { settings_changed(); });
  connect(mode_, &QComboBox::currentIndexChanged, this, [this] { settings_changed(); });
  connect(colour_, &QPushButton::clicked, this, [this] {
    tlimiting_zone* z = zones_.selected();
    if (!z) return;
    const QColor c = QColorDialog::getColor(qcolour(z->own_colour), this);
    if (!c.isValid()) return;
    // Packs the bytes as qcolour() unpacks them: red 255, green 128, blue 0 gives 0x0080FF.
    z->own_colour = color_t(c.red() | c.green() << 8 | c.blue() << 16);
    z->schedule_upload();
  });
  // Must come last, since it ends in fill_settings(), which uses the panels and edits created
  // above.
  refill_grid();
}

void Tzones_form::open_editor() {
  show();
  refill_grid();
  set_map_edit_mode(kEditLimitingZones);
  if (zones_.count() > 0) zones_.select_zone_index(zones_.count() - 1);
  // The second refill highlights the zone just selected and loads its settings.
  refill_grid();
}

// Rebuilds all cells from the zone list, with one row more than there are zones for the "+" cell.
// setItem() hands each new item to the table, which deletes the one it replaces.
void Tzones_form::refill_grid() {
  const int n = zones_.count();
  grid_->setRowCount(n + 1);
  const tlimiting_zone* selected = zones_.selected();
  // `fill` counts only for coloured cells: a selected one gets a lighter shade of it, a selected
  // plain one the fixed grey.
  const auto put = [this](int row, int col, const std::string& text, color_t fill, bool coloured, bool selected_row) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    if (coloured) item->setForeground(Qt::white);
    if (selected_row) fill = coloured ? color_lighten(fill, kSelectedLighten) : kSelectedPlain;
    if (coloured || selected_row) item->setBackground(qcolour(fill));
    grid_->setItem(row, col, item);
  };
  for (int i = 0; i < n; ++i) {
    const tlimiting_zone& z = *zones_.zone_at(i);
    const bool sel = &z == selected;
    std::string kind = z.kind_name();
    if (z.kind == kZoneGeofencing)
      kind += "  " + fixed(z.alarm_distance, 2) + " m  " + fixed(z.alarm_time, 1) + " s";
    else if (z.kind == kZoneLidarTrack)
      kind += "  " + fixed(z.offset_m, 2) + " m";
    const bool geo = z.kind == kZoneGeofencing;
    const std::string mode = geo ? ml_string(z.inverted ? s_zf_safe : s_zf_dangerous)
                                 : ml_string(z.inverted ? s_ssa_zone_inverted : s_zf_non_inverted);
    // The name comes from the zone's id, not from its row, so the two numbers may differ.
    put(i, col_name, "Zone " + std::to_string(z.id + 1), 0, false, sel);
    put(i, col_kind, kind, 0, false, sel);
    // Only a geofencing zone that is not inverted gets the danger colour; every other mode cell is
    // green.
    put(i, col_mode, mode, geo && !z.inverted ? kDangerous : kColourGreen, true, sel);
    put(i, col_active, ml_string(z.enabled ? s_zf_enabled : s_zf_disabled), kColourGreen, z.enabled, sel);
    put(i, col_visible, ml_string(z.shown ? s_zf_enabled : s_zf_disabled), kColourGreen, z.shown, sel);
  }
  auto* plus = new QTableWidgetItem("+");
  plus->setTextAlignment(Qt::AlignCenter);
  plus->setBackground(qcolour(kColourGrey));
  grid_->setItem(n, col_name, plus);
  for (int c = 1; c < col_count; ++c) grid_->setItem(n, c, new QTableWidgetItem(""));
  fill_settings();
}

// The argument is not needed, as refill_grid() asks the list for the selection. A hidden window
// skips the work because open_editor() refills on showing.
void Tzones_form::show_selection(tlimiting_zone*) {
  if (isVisible()) refill_grid();
}

void Tzones_form::step_kind(tlimiting_zone& z) {
  // Kind 3 becomes 4, and 6 wraps to 1 because 6 % 6 is 0.
  z.kind = z.kind % 6 + 1;  // 1 .. 6 in turn; 0 is never stepped to
  // The modem must learn the new kind as it learns every other edit.
  z.schedule_upload();
}

// Lays the shared edit box over the kind cell of the row, which must be a zone's row. The zone is
// remembered by id, so confirm_value_edit() can find it again even if rows have moved.
void Tzones_form::open_value_edit(int row, value_edit what) {
  const tlimiting_zone& z = *zones_.zone_at(row);
  editing_ = what;
  editing_zone_ = z.id;
  const QRect cell = grid_->visualRect(grid_->model()->index(row, col_kind));
  // The cell rectangle is in viewport coordinates, while the box is placed in those of the window.
  value_edit_->setGeometry(QRect(grid_->viewport()->mapTo(this, cell.topLeft()), cell.size()));
  // Range and decimals come before setValue(), which clamps and rounds to them: a track offset of
  // -1.5 set under a range of 0 to 100 would turn into 0.
  switch (what) {
    case value_edit::alarm_distance: value_edit_->setRange(0, 100), value_edit_->setDecimals(2); break;
    case value_edit::alarm_time: value_edit_->setRange(0, 100), value_edit_->setDecimals(1); break;
    case value_edit::track_distance: value_edit_->setRange(-3, 3), value_edit_->setDecimals(2); break;
  }
  value_edit_->setValue(what == value_edit::alarm_distance ? z.alarm_distance
                        : what == value_edit::alarm_time   ? z.alarm_time
                                                           : z.offset_m);
  value_edit_->show();
  value_edit_->raise();
  value_edit_->setFocus();
}

void Tzones_form::confirm_value_edit() {
  // editingFinished comes on Enter and also on loss of focus, so one edit can be reported twice; a
  // report that finds the box hidden is dropped.
  if (!value_edit_->isVisible()) return;
  value_edit_->hide();
  tlimiting_zone* z = zones_.find_by_id(editing_zone_);
  if (!z) return;
  const double v = value_edit_->value();
  // Casts to the field's own type, so one lambda serves fields of different types. An equal value
  // returns early and schedules no upload.
  const auto store = [z](auto& field, double value) {
    if (double(field) == value) return;
    field = static_cast<std::remove_reference_t<decltype(field)>>(value);
    z->schedule_upload();
  };
  switch (editing_) {
    case value_edit::alarm_distance: store(z->alarm_distance, v); break;
    case value_edit::alarm_time: store(z->alarm_time, v); break;
    case value_edit::track_distance: store(z->offset_m, v); break;
  }
  refill_grid();
}

// Any press on a zone row selects that zone first, then acts on the column; the name column only
// selects. Row n is the "+" row, where only the first column adds a zone.
void Tzones_form::grid_click(int row, int col, int x_in_cell) {
  if (busy_) return;
  busy_ = true;
  const int n = zones_.count();
  if (row == n) {
    if (col == col_name) {
      zones_.add_zone()->schedule_upload();
      zones_.select_zone_index(zones_.count() - 1);
    }
  } else if (row >= 0 && row < n) {
    tlimiting_zone& z = *zones_.zone_at(row);
    zones_.select_zone(&z);
    switch (col) {
      // In a geofencing cell x = 100 opens the alarm distance, x = 130 the alarm time, and x = 170
      // steps the kind. In a lidar-track cell x = 100 opens the offset and x = 130 already steps
      // the kind.
      case col_kind:
        // The value parts of a geofencing or lidar-track cell are edited in the settings;
        // the kind steps on the name part only.
        if (z.kind == kZoneGeofencing && x_in_cell >= kKindStepEnd && x_in_cell < kFirstValueEnd)
          open_value_edit(row, value_edit::alarm_distance);
        else if (z.kind == kZoneGeofencing && x_in_cell >= kFirstValueEnd && x_in_cell < kSecondValueEnd)
          open_value_edit(row, value_edit::alarm_time);
        else if (z.kind == kZoneLidarTrack && x_in_cell >= kKindStepEnd && x_in_cell < kFirstValueEnd)
          open_value_edit(row, value_edit::track_distance);
        else
          step_kind(z);
        break;
      case col_mode: z.inverted = !z.inverted, z.schedule_upload(); break;
      case col_active: z.enabled = !z.enabled, z.schedule_upload(); break;
      case col_visible: z.shown = !z.shown, z.schedule_upload(); break;
      default: break;
    }
  }
  refill_grid();
  busy_ = false;
}

// Returns null for the "+" row and while a press is being handled. The menu deletes itself on
// closing, so the caller must not keep the pointer.
QMenu* Tzones_form::grid_popup(int row) {
  if (busy_ || row < 0 || row >= zones_.count()) return nullptr;
  auto* menu = new QMenu(this);
  menu->setObjectName("zones_grid_popup");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The menu acts on the zone it was opened on, wherever the grid has moved it since.
  const int32_t id = zones_.zone_at(row)->id;
  // Gives -1 once the zone is gone; delete_zone() rejects that row, and clear_all_points() tests
  // the pointer it gets for it.
  const auto row_of_zone = [this, id] {
    for (int r = 0; r < zones_.count(); ++r)
      if (zones_.zone_at(r)->id == id) return r;
    return -1;
  };
  connect(menu->addAction(qs(s_sdbf_menu_clear_all_points)), &QAction::triggered, this,
          [this, row_of_zone] { clear_all_points(row_of_zone()); });
  connect(menu->addAction(qs(s_ssa_delete_zone)), &QAction::triggered, this,
          [this, row_of_zone] { delete_zone(row_of_zone()); });
  return menu;
}

void Tzones_form::clear_all_points(int row) {
  if (tlimiting_zone* z = zones_.zone_at(row)) {
    z->clear_points();
    z->schedule_upload();
  }
  refill_grid();
}

// Removing row 1 of 4 moves the zones at 2 and 3 to 1 and 2. Part records carry both list position
// and zone count, so the whole list is uploaded rather than one zone. busy_ stays set until that
// call returns.
void Tzones_form::delete_zone(int row) {
  if (row < 0 || row >= zones_.count()) return;
  busy_ = true;
  zones_.delete_at(row);
  refill_grid();
  zones_.upload_all_now();
  busy_ = false;
}

// Closing only hides the window, which is made once and shown again later.
void Tzones_form::save(bool close) {
  zones_.schedule_all();
  map_saver().save_map(false, "", 0);
  if (close) hide();
}

// Loads the selected zone into the panels; each panel shows only for its own kind, and with no
// selection both are hidden.
void Tzones_form::fill_settings() {
  const tlimiting_zone* z = zones_.selected();
  // Each setValue() that changes a value emits valueChanged. Without the flag, settings_changed()
  // would run after zmin_ is loaded and write the previous zone's zmax_ into this one.
  filling_ = true;
  drawing_panel_->setVisible(z && z->kind == kZoneDrawing);
  geofencing_panel_->setVisible(z && z->kind == kZoneGeofencing);
  if (z) {
    line_width_->setValue(z->own_line_width);
    zmin_->setValue(z->z_min);
    zmax_->setValue(z->z_max);
    // Any binding mode other than 1 is shown as the first entry, and the address and radius can be
    // edited only in mode 1.
    mode_->setCurrentIndex(z->binding_mode == 1 ? 1 : 0);
    rovik_->setValue(z->bound_address);
    radius_->setValue(z->radius_cm / 100.0);
    rovik_->setEnabled(z->binding_mode == 1);
    radius_->setEnabled(z->binding_mode == 1);
  }
  filling_ = false;
}

// One handler for all the panel edits: a change in any geofencing field writes all five back,
// which is why the panel must always hold the selected zone's values. Kinds without a panel are
// left untouched.
void Tzones_form::settings_changed() {
  tlimiting_zone* z = zones_.selected();
  if (filling_ || !z) return;
  if (z->kind == kZoneDrawing) {
    if (line_width_->value() != z->own_line_width) {
      z->own_line_width = line_width_->value();
      z->schedule_upload();
    }
    return;
  }
  if (z->kind != kZoneGeofencing) return;
  z->z_min = float(zmin_->value());
  z->z_max = float(zmax_->value());
  z->binding_mode = mode_->currentIndex();
  z->bound_address = rovik_->value();
  // Rounded, not cut: 2.3 * 100 is slightly below 230 in floating point, and a plain cast would
  // store 229 cm.
  z->radius_cm = int(std::lround(radius_->value() * 100));
  z->schedule_upload();
  rovik_->setEnabled(z->binding_mode == 1);
  radius_->setEnabled(z->binding_mode == 1);
}

}  // namespace vz
