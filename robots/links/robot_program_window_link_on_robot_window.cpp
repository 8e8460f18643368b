/*
 * Connects the robot window and its program piece in both directions, using the two pointers given
 * to attach. Clicks need the piece, and the check box, caption and button calls need the window,
 * so each is tested on its own. window_ is a QPointer and turns null when the window is destroyed;
 * area_ is a plain pointer, valid only as long as the piece lives.
 */
#include "robots/links/robot_program_window_link_on_robot_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "robots/program/robot_program_area.h"

namespace vz {

void robot_program_window_link_on_robot_window::run_pause_continue_clicked() {
  if (area_) area_->on_run_pause_continue_click();
}

void robot_program_window_link_on_robot_window::stop_clicked() {
  if (area_) area_->on_stop_click();
}

bool robot_program_window_link_on_robot_window::run_forever_checked() {
  return window_ && window_->run_forever();
}

void robot_program_window_link_on_robot_window::set_run_forever_checked(bool checked) {
  if (!window_) return;
  // The blocker holds back the check box's signals until the method returns, so setting it from
  // the program is not taken for a user's click. It has to be made before setChecked.
  QSignalBlocker quiet(window_->run_forever_check);
  window_->run_forever_check->setChecked(checked);
}

bool robot_program_window_link_on_robot_window::run_after_upload_checked() {
  return window_ && window_->run_after_upload();
}

bool robot_program_window_link_on_robot_window::clear_after_start_checked() {
  return window_ && window_->clear_after_start();
}

void robot_program_window_link_on_robot_window::release_run_state_guard() {
  if (window_) window_->release_run_state_guard();
}

void robot_program_window_link_on_robot_window::set_program_caption(const std::string& text) {
  if (window_) window_->label_caption_left->setText(QString::fromStdString(text));
}

bool robot_program_window_link_on_robot_window::run_button_held() {
  return window_ && window_->run_pause_continue_button->isDown();
}

}  // namespace vz
