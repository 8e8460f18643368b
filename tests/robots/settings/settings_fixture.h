// Robot records with their settings rows built by a robot model's handler, and a way to
// give every row of a tree a value of its own that is no default.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "base/strings/string_table.h"
#include "devices/params/choice_rows.h"
#include "devices/params/group_rows.h"
#include "devices/params/number_rows.h"
#include "devices/records/device_record.h"
#include "robots/payload/user_payload.h"
#include "robots/settings/settings_rows.h"

namespace testsupport {

// The captions come from the program's string table, which a test run alone has not built.
inline bool strings_ready() {
  if (vz::string_entry_count() == 0) vz::build_string_table();
  return true;
}

struct robot_with_rows {
  explicit robot_with_rows(vz::payload_class model, int32_t address = 3)
      : strings(strings_ready()),
        record(std::make_unique<vz::trobot_vodudoduz_parameters_robot>(address)),
        handler(vz::make_user_payload(model)) {
    handler->configure_device_rows(*record);
  }
  bool strings;
  vz::trobot_settings_rows& rows() { return *vz::settings_rows_of(*record); }

  std::unique_ptr<vz::trobot_vodudoduz_parameters_robot> record;
  std::shared_ptr<vz::tuser_payload> handler;
};

// A value inside the row's range that differs from what it holds: integers and floats move
// to about two thirds of the range (one decimal), choices to the next entry, on/off rows
// and check boxes flip.
inline void perturb(vz::tvodudoduz_parameter& row) {
  using namespace vz;
  if (auto* boxed = dynamic_cast<tvodudoduz_parameters_group_with_checkbox*>(&row)) {
    boxed->set_checked(!boxed->checked());
  } else if (auto* choice = dynamic_cast<tvodudoduz_parameter_enum*>(&row)) {
    if (choice->entry_count() > 1) choice->set_value((choice->value() + 1) % choice->entry_count());
  } else if (auto* real = dynamic_cast<tvodudoduz_parameter_float_abstract*>(&row)) {
    if (!std::isfinite(real->min) || !std::isfinite(real->max)) return;
    double v = std::round((real->min + (real->max - real->min) * 0.67) * 10) / 10;
    if (v < real->min || v > real->max || std::fabs(v - real->value()) < 0.01) v = real->max;
    real->set_value(v);
  } else if (auto* whole = dynamic_cast<tvodudoduz_parameter_int_abstract*>(&row)) {
    int32_t v = whole->min + int32_t((int64_t(whole->max) - whole->min) * 2 / 3);
    if (v == whole->value()) v = whole->min;
    whole->set_value(v);
    if (auto* boxed = dynamic_cast<tvodudoduz_parameter_int_with_checkbox*>(&row))
      boxed->set_checked(!boxed->checked());
  }
}

// A row's caption without the indent of its depth in the tree.
inline std::string caption_of(vz::tvodudoduz_parameter& row) {
  std::string text = row.caption();
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

inline void perturb_tree(vz::tvodudoduz_parameters_group& group) {
  for (auto& slot : group.children) {
    if (slot.placed) continue;
    perturb(*slot.row);
    if (auto* g = dynamic_cast<vz::tvodudoduz_parameters_group*>(slot.row)) perturb_tree(*g);
  }
}

// Every robot setting of the record: the robot groups and the speed rows of the top level.
inline void perturb_robot(vz::trobot_vodudoduz_parameters& record) {
  vz::tdevice_rows& t = record.rows;
  perturb(*t.robot_speed);
  perturb(*t.acceleration_time);
  for (vz::tvodudoduz_parameters_group* g :
       {t.motors, t.ekf, t.odometry, t.robot_imu, t.buttons, t.main_computer,
        static_cast<vz::tvodudoduz_parameters_group*>(t.lidars),
        static_cast<vz::tvodudoduz_parameters_group*>(t.sound), t.leds}) {
    perturb(*g);
    perturb_tree(*g);
  }
}

}  // namespace testsupport
