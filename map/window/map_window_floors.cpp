// The map window's floor panel: one check box per floor (floor 1 at the bottom), its popup
// menu with the floor-plan items and the floor settings, and the all / none / full-view
// buttons.
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/file_dialogs.h"
#include "base/strings/string_table.h"
#include "base/util/data_folders.h"
#include "map/window/map_window.h"

namespace vz {

namespace {

// Draws a column of floor boxes, turns clicks on them into calls on the floor-plan object, and
// opens a popup menu for one floor. A box keeps no look of its own: it asks for the floor's state
// whenever it is painted. After a click, a button or most menu outcomes the form compares the
// current looks with those last shown and repaints the panel if they differ. The map itself is
// redrawn separately, through the repaint_requested flag. The popup floor has to be set before the
// menu's plan calls, which carry no floor number.
constexpr int kBoxWidth = 30, kBoxHeight = 20, kBoxPitch = 19;
constexpr QRgb kVisible = 0xFF008000, kHidden = 0xFF808080, kSelected = 0xFF00FF00;

class floor_check_box : public QWidget {
 public:
  floor_check_box(Tvodudoduz_graph_form& form, map_floor_plans& floors, int floor, QWidget* parent)
      : QWidget(parent), form_(form), floors_(floors), floor_(floor) {
    setObjectName(QString("floor_check_%1").arg(floor));
    setFixedSize(kBoxWidth, kBoxHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const map_floor_plans::floor_look look = floors_.floor_state(floor_);
    QPainter p(this);
    // drawRect paints its outline one pixel past the rectangle's width and height, so the last
    // column and row are taken off to keep the border inside the widget.
    const QRect box = rect().adjusted(0, 0, -1, -1);
    // Selection wins over visibility: a floor that is both gets the bright green, and the next
    // line then gives it black text.
    p.fillRect(box, QColor::fromRgb(look.selected ? kSelected : look.visible ? kVisible : kHidden));
    p.setPen(look.visible && !look.selected ? Qt::white : Qt::black);
    p.drawRect(box);
    p.drawText(box, Qt::AlignCenter, QString::number(floor_));
    const QString hint = QString::fromStdString(look.hint);
    // The tooltip is renewed only when painting, and only on a difference, so ordinary repaints
    // raise no tooltip change events.
    if (toolTip() != hint) setToolTip(hint);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    floors_.floor_click(floor_);
    changed();
  }
  // Qt delivers the first press of a double click to mousePressEvent, so floor_click has already
  // run for this floor when floor_double_click is called.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    floors_.floor_double_click(floor_);
    changed();
  }
  void contextMenuEvent(QContextMenuEvent* e) override { form_.open_floor_menu(floor_, e->globalPos()); }

 private:
  void changed() {
    form_.refresh_floor_panel();
    form_.repaint_requested = true;
  }
  Tvodudoduz_graph_form& form_;
  // Bound once at construction, while the form's methods read links_.floors anew; the link must be
  // set before the panel is created and its object must outlive the boxes.
  map_floor_plans& floors_;
  int floor_;
};

}  // namespace

void Tvodudoduz_graph_form::create_floor_panel(QWidget* parent, QVBoxLayout* layout) {
  map_floor_plans& floors = *links_.floors;
  const int count = floors.floor_count();
  // Without floors neither the boxes nor the three buttons are made, and refresh_floor_panel stops
  // at its null check.
  if (count <= 0) return;
  floor_panel_ = new QWidget(parent);
  floor_panel_->setObjectName("floors_list_panel");
  floor_panel_->setFixedSize(kBoxWidth, (count - 1) * kBoxPitch + kBoxHeight);
  for (int id = 1; id <= count; ++id) {
    auto* box = new floor_check_box(*this, floors, id, floor_panel_);
    // The pitch is one pixel less than the box height, so neighbours share a border line. With 3
    // floors the panel is 2 * 19 + 20 = 58 high; floor 3 sits at y = 0 and floor 1 at y = 38.
    box->move(0, (count - id) * kBoxPitch);
  }
  layout->addWidget(floor_panel_);
  auto* row = new QHBoxLayout();
  row->setSpacing(2);
  struct button {
    const char* name;
    const char* text;
    void (Tvodudoduz_graph_form::*click)();
  };
  for (const button& b : {button{"floors_all_button", "All", &Tvodudoduz_graph_form::floors_all_click},
                          button{"floors_none_button", "None", &Tvodudoduz_graph_form::floors_none_click},
                          button{"floors_full_view_button", "Full", &Tvodudoduz_graph_form::floors_full_view_click}}) {
    auto* push = new QPushButton(b.text, parent);
    push->setObjectName(b.name);
    // The style's least button width would make the row wider than the panel's view on a
    // small screen, cutting every button in the panel: the three keep only their captions.
    push->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    push->setMinimumWidth(push->fontMetrics().horizontalAdvance(push->text()) + 8);
    // Copied out because b refers to a temporary list that is gone by the time the button is
    // clicked.
    const auto click = b.click;
    connect(push, &QPushButton::clicked, this, [this, click] {
      (this->*click)();
      refresh_floor_panel();
    });
    row->addWidget(push);
  }
  layout->addLayout(row);
}

// The floors' looks are read again on every call (the 500 ms beat among them); the boxes
// are redrawn only when one of them changed.
void Tvodudoduz_graph_form::refresh_floor_panel() {
  if (!floor_panel_) return;
  map_floor_plans& floors = *links_.floors;
  std::vector<map_floor_plans::floor_look> looks;
  for (int id = 1; id <= floors.floor_count(); ++id) looks.push_back(floors.floor_state(id));
  if (looks == shown_floor_looks_) return;
  shown_floor_looks_ = std::move(looks);
  floor_panel_->update();
}

void Tvodudoduz_graph_form::open_floor_menu(int floor, const QPoint& at) {
  map_floor_plans& floors = *links_.floors;
  // Must come before popup_floor_has_plan, which takes no floor and decides whether saving and
  // removing are enabled.
  floors.set_popup_floor(floor);
  const bool has_plan = floors.popup_floor_has_plan();
  QMenu menu(this);
  menu.setObjectName("floor_popup_menu");
  QAction* load = menu.addAction(QString::fromStdString(ml_string(s_mf_menu_load_floorplan)));
  QAction* save_as = menu.addAction(QString::fromStdString(ml_string(s_mf_menu_saveas_floorplan)));
  QAction* remove = menu.addAction(QString::fromStdString(ml_string(s_mf_menu_remove_floorplan)));
  QAction* settings = menu.addAction(QString::fromStdString(ml_string(s_gdbf_floor_settings_menu_item)));
  save_as->setEnabled(has_plan);
  remove->setEnabled(has_plan);
  // Blocks until the menu closes; a dismissed menu gives null, which matches no branch and leaves
  // only the refresh.
  QAction* chosen = menu.exec(at);
  if (chosen == load) {
    if (floorplan_folder_.empty()) floorplan_folder_ = floorplans_folder();
    const QString name = open_file_name(this, QString::fromStdString(ml_string(s_mf_menu_load_floorplan)),
                                        QString::fromStdString(floorplan_folder_),
                                        "Floor plans (*.png *.jpg *.jpeg *.bmp *.gif *.dsf);;* (*)");
    // Cancelling keeps the remembered folder as it was.
    if (name.isEmpty()) return;
    floorplan_folder_ = QFileInfo(name).absolutePath().toStdString() + "/";
    load_floorplan_file(name.toStdString());
  } else if (chosen == save_as) {
    bool ok = false;
    const QString text = QInputDialog::getText(this, "save", "Description of floorplan", QLineEdit::Normal, {}, &ok);
    // The flag, not the text, tells a cancel from a confirmed empty description, which is passed
    // on.
    if (ok) floors.save_floorplan_as(text.toStdString());
  } else if (chosen == remove) {
    floors.remove_floorplan();
    repaint_requested = true;
  } else if (chosen == settings) {
    open_floor_settings(floor, at);
  }
  refresh_floor_panel();
}

void Tvodudoduz_graph_form::open_floor_settings(int floor, const QPoint& at) {
  map_floor_plans& floors = *links_.floors;
  double base = 0, height = 0;
  if (!floors.floor_levels(floor, base, height)) return;
  QDialog dialog(this);
  dialog.setObjectName("floor_form");
  dialog.setWindowTitle(QString("Settings of floor %1").arg(floor));
  auto* form = new QFormLayout(&dialog);
  // The order of the setters matters: a new spin box has two decimals and a range of 0 to 99.99,
  // so setting the value first would turn 1.234 into 1.23 and -3 into 0. A value outside the given
  // range is clamped, for example a base of 12000 to 10000.
  auto edit = [&](double lo, double hi, double value) {
    auto* box = new QDoubleSpinBox(&dialog);
    box->setDecimals(3);
    box->setRange(lo, hi);
    box->setValue(value);
    return box;
  };
  QDoubleSpinBox* base_box = edit(-10000, 10000, base);
  QDoubleSpinBox* height_box = edit(-100, 100, height);
  base_box->setObjectName("base_level_edit");
  height_box->setObjectName("height_edit");
  form->addRow("Base level, meters", base_box);
  form->addRow("Height of floor, meters", height_box);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  dialog.move(at);
  if (dialog.exec() != QDialog::Accepted) return;
  // Both levels are written on OK, even untouched ones, as the boxes hold them: clamped and
  // rounded to three decimals.
  floors.set_floor_levels(floor, base_box->value(), height_box->value());
  refresh_floor_panel();
  repaint_requested = true;
}

}  // namespace vz
