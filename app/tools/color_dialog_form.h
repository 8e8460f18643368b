// The colour dialog: a colour picker, a swatch of the chosen colour, "Save and close",
// "Close" and "Default" (the caller's default colour). Colours are 0x00BBGGRR values.
#pragma once

#include <QDialog>

#include "base/messages/messages_list.h"

class QColorDialog;
class QFrame;
class QPushButton;

namespace vz {

class Tmy_color_dialog_form : public QDialog {
 public:
  explicit Tmy_color_dialog_form(QWidget* parent = nullptr);

  // Runs modally; true when "Save and close" ended it.
  bool execute(tcolor colour, tcolor default_colour);
  // Sets the dialog up for execute without running it.
  void begin(tcolor colour, tcolor default_colour);
  tcolor selected_color() const { return shown_; }
  bool default_chosen() const { return default_chosen_; }
  // The device whose colour the dialog picks (-1: none), or with `robot` the robot record
  // of the robot address; while the dialog is open that record shows the pick.
  void set_picked_device(int32_t address, bool robot = false) {
    picked_device_ = address;
    picked_robot_ = robot;
  }
  int32_t picked_device() const { return in_dialog_ ? picked_device_ : -1; }
  bool picked_robot() const { return picked_robot_; }

  QColorDialog* HexaColorPicker1;
  QFrame* Shape1;
  QPushButton* Button1;  // Save and close
  QPushButton* Button2;  // Close
  QPushButton* Button4;  // Default

 private:
  void show_colour(tcolor c);

  tcolor shown_ = 0;
  tcolor default_ = 0;
  bool default_chosen_ = false;
  bool saved_ = false;
  bool in_dialog_ = false;
  int32_t picked_device_ = -1;
  bool picked_robot_ = false;
};

QColor qcolor_of(tcolor c);
tcolor tcolor_of(const QColor& c);

Tmy_color_dialog_form* my_color_dialog_form();
void create_my_color_dialog_form();

}  // namespace vz
