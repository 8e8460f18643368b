// The robot control window off screen beside a program area on its fakes, every robot
// control link a stand-in until the test plugs its own.
#pragma once

#include <gtest/gtest.h>

#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "robots/control/robot_control_links.h"
#include "robots/control/window/robot_odo_form.h"
#include "support/qt_app.h"
#include "tests/robots/program/program_fakes.h"

namespace robotwindowtest {

class robot_window_with_program : public ::testing::Test {
 protected:
  ~robot_window_with_program() override { vz::reset_robot_control_links(); }

  // The application, the texts and the settings before the window.
  static int prepared() {
    testsupport::qt_app();
    if (vz::string_entry_count() == 0) vz::build_string_table();
    vz::gparams() = vz::global_params();
    vz::reset_robot_control_links();
    return 0;
  }
  int prepared_ = prepared();
  programtest::program_world world;
  vz::Trobot_odo_form window{nullptr, false};
};

}  // namespace robotwindowtest
