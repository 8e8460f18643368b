// The left panel's value boxes (dots timeout, map refresh rate, robot power) with the commit
// of a typed value, the dots timeout asked for by its shortcut, and the warning that
// another copy of the program runs.
#include <QApplication>
#include <QEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>

#include "app/widgets/edit_wrappers.h"
#include "base/settings/global_params.h"
#include "base/strings/string_ids.h"
#include "base/util/mono_clock.h"
#include "map/window/map_window.h"

namespace vz {

namespace {

constexpr uint32_t kChangeHighlight = 0x00FF00;

// A box taking the focus starts following its typed value.
class value_focus_watch : public QObject {
 public:
  value_focus_watch(Tvodudoduz_graph_form& form, Tvodudoduz_graph_form::value_box box)
      : QObject(&form), form_(form), box_(box) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::FocusIn) form_.track_value_edit(box_);
    return QObject::eventFilter(o, e);
  }

 private:
  Tvodudoduz_graph_form& form_;
  Tvodudoduz_graph_form::value_box box_;
};

}  // namespace

void Tvodudoduz_graph_form::create_value_edits(QWidget* left_panel, QLayout* left_layout) {
  struct box_row {
    value_box box;
    const char* name;
    const char* label;
    int32_t min, max, value;
  };
  const box_row rows[] = {
      {dots_timeout_box, "dots_timeout_edit", "Dots timeout, s", 1, 999, dots_timeout_},
      {refresh_rate_box, "map_refresh_rate_edit", "Map refresh rate", 1, 100, refresh_rate_},
      {robot_power_box, "robot_power_edit", "Robot power, %", 1, 100, 100},
  };
  for (const box_row& b : rows) {
    auto* label = new QLabel(QString::fromUtf8(b.label), left_panel);
    auto* edit = new QLineEdit(left_panel);
    edit->setObjectName(b.name);
    left_layout->addWidget(label);
    left_layout->addWidget(edit);
    auto wrap = std::make_unique<tintedit_wrap>(edit, false, nullptr, s_rp_num, b.min, b.max, b.value);
    wrap->highlight_colour = kChangeHighlight;
    tintedit_wrap* w = wrap.get();
    switch (b.box) {
      case dots_timeout_box: wrap->on_change = [this, w] { dots_timeout_change(w->value()); }; break;
      case refresh_rate_box: wrap->on_change = [this, w] { map_refresh_change(w->value()); }; break;
      case robot_power_box: wrap->on_change = [this] { robot_manual_power_changed(); }; break;
      case value_box_count: break;
    }
    edit->installEventFilter(new value_focus_watch(*this, b.box));
    value_wraps_[b.box] = std::move(wrap);
  }
}

QLineEdit* Tvodudoduz_graph_form::value_edit(value_box b) const { return value_wraps_[b]->edit(); }

int Tvodudoduz_graph_form::robot_power() const { return value_wraps_[robot_power_box]->value(); }

void Tvodudoduz_graph_form::robot_manual_power_changed() {
  // The robot window's control hands its value back through this box: one pass only.
  if (power_change_running_) return;
  power_change_running_ = true;
  const int power = robot_power();
  links_.device_windows->robot_controlled(controlled_robot_);
  if (controlled_robot_ >= 0) links_.device_windows->set_robot_manual_power(controlled_robot_, power);
  power_change_running_ = false;
}

void Tvodudoduz_graph_form::track_value_edit(value_box b) {
  if (motion_) motion_->keys_focus = false;
  typed_.track(b, value_edit(b)->text().toStdString(), mono_now());
}

void Tvodudoduz_graph_form::check_value_edit(bool force) {
  if (!typed_.tracking()) return;
  tintedit_wrap& wrap = *value_wraps_[typed_.box()];
  QLineEdit* edit = wrap.edit();
  if (!edit) return;
  switch (typed_.check(edit->text().toStdString(), edit->hasFocus(), force, mono_now())) {
    case typed_value_commit::verdict::none: break;
    case typed_value_commit::verdict::apply: wrap.apply(); break;
    case typed_value_commit::verdict::apply_and_move: wrap.enter_to_next(13); break;
  }
}

void Tvodudoduz_graph_form::dots_timeout_enter() {
  if (dots_box_open_) return;
  dots_box_open_ = true;
  bool ok = false;
  const QString text = QInputDialog::getText(this, QStringLiteral("Dots timeout"), QStringLiteral("Dots timeout"),
                                             QLineEdit::Normal, QString::number(dots_timeout_), &ok);
  dots_box_open_ = false;
  if (ok) dots_timeout_answer(text.toStdString());
}

bool Tvodudoduz_graph_form::dots_timeout_answer(const std::string& text) {
  const int value = parse_cell_value(text);
  if (value < 1 || value > 999) return false;
  // The box shows the value and the setting takes it (a value only shown would never be
  // applied: the box's own commit sees no change).
  value_wraps_[dots_timeout_box]->set_value(value);
  dots_timeout_change(value);
  return true;
}

void Tvodudoduz_graph_form::warn_second_instance() {
  if (!links_.shell->another_instance_running()) return;
  messages_left_->post_message(command_slots_[size_t(command_message::second_instance)].get(),
                               "Another vodudoduz instance executing", 5, 0x0000FF);
}

}  // namespace vz
