// The input box: asks for a text, an integer or a number without blocking its caller. The
// caller places it, asks, and reads the confirmed flag and the value in its on-close
// callback; a second ask replaces the callback of the first.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "devices/blocks/address_dialogs.h"

class QLineEdit;
class QPushButton;

namespace vz {

class tintedit_wrap;
class tfloatedit_wrap;

class Tinputbox_adv_form : public QDialog {
 public:
  enum class mode { text, integer, number };

  explicit Tinputbox_adv_form(QWidget* parent = nullptr);
  ~Tinputbox_adv_form() override;

  void ask_text(const QString& caption, const QString& text, std::function<void()> on_close);
  void ask_int(const QString& caption, int32_t value, int32_t min, int32_t max, std::function<void()> on_close);
  void ask_float(const QString& caption, float value, float min, float max, int32_t decimals,
                 std::function<void()> on_close);

  void ok_click();

  bool confirmed = false;
  QString text() const;
  int32_t int_value() const;
  double float_value() const;
  mode current_mode() const { return mode_; }

  QLineEdit* text_edit;
  QLineEdit* fval_edit;
  QLineEdit* int_edit;
  QPushButton* ok_button;
  QPushButton* cancel_button;
  std::unique_ptr<tfloatedit_wrap> fval;
  std::unique_ptr<tintedit_wrap> ival;

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void show_mode(mode m, const QString& caption, std::function<void()> on_close);

  mode mode_ = mode::text;
  std::function<void()> on_close_;
};

// Places a window: Left from the low and Top from the high 32 bits of the packed point.
void form_set_pos(QWidget* control, int64_t packed_point);
int64_t pack_point(int32_t left, int32_t top);

// Asks the box for a whole number: the callback gets it only when the operator confirms.
// Nothing is asked without the box.
void ask_confirmed_int(Tinputbox_adv_form* box, const std::string& caption, int32_t value, int32_t min, int32_t max,
                       std::function<void(int32_t)> confirmed);

// The device dialogs' questions for a whole number, in the box placed beside the pointer.
// The box is looked up at every question: it is made after the devices' links are set.
class integer_box_at_pointer final : public integer_input_box {
 public:
  explicit integer_box_at_pointer(Tinputbox_adv_form* (*box)()) : box_(box) {}
  void ask_int(const std::string& caption, int32_t value, int32_t min, int32_t max,
               std::function<void(int32_t)> confirmed) override;

 private:
  Tinputbox_adv_form* (*box_)();
};

Tinputbox_adv_form* inputbox_adv_form();
void create_inputbox_adv_form();

}  // namespace vz
