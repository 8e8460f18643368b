// The robot window as its program piece reaches it: the run and stop buttons' clicks go to
// the piece; the piece reads the window's check boxes, sets "Run forever" without its
// change handler acting, ends the run-state guard, writes the editor's caption and asks
// whether the run button is held. The position rate is the main window's. Until the window
// and its piece are attached the clicks go nowhere and the answers are neutral.
#pragma once

#include <QPointer>
#include <string>

#include "robots/control/robot_control_links.h"
#include "robots/control/window/robot_odo_form.h"
#include "robots/program/robot_program_links.h"

namespace vz {

class robot_program_area;

class robot_program_window_link_on_robot_window final : public robot_run_buttons,
                                                        public robot_program_window_link {
 public:
  explicit robot_program_window_link_on_robot_window(double (*position_rate_hz)())
      : rate_(position_rate_hz) {}
  void attach(Trobot_odo_form* window, robot_program_area* area) {
    window_ = window;
    area_ = area;
  }

  void run_pause_continue_clicked() override;
  void stop_clicked() override;
  bool run_forever_checked() override;
  void set_run_forever_checked(bool checked) override;
  bool run_after_upload_checked() override;
  bool clear_after_start_checked() override;
  void release_run_state_guard() override;
  void set_program_caption(const std::string& text) override;
  bool run_button_held() override;
  double position_rate_hz() override { return rate_(); }

 private:
  QPointer<Trobot_odo_form> window_;
  robot_program_area* area_ = nullptr;
  double (*rate_)();
};

}  // namespace vz
