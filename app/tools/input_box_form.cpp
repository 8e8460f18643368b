/*
 * Runs one dialog that serves three kinds of question by showing one of its three edits and hiding
 * the other two. An ask function loads its edit and passes the callback to show_mode, which resets
 * the confirmed flag and shows the box. Closing hides the box, and the hide runs the callback, so
 * flag and value must be final before the box closes. The free functions below add placing and a
 * whole-number question that reports confirmed answers only.
 */
#include "app/tools/input_box_form.h"

#include <QHideEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/edit_wrappers.h"
#include "app/tools/window_instance.h"

namespace vz {

Tinputbox_adv_form::Tinputbox_adv_form(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  auto* layout = new QVBoxLayout(this);
  text_edit = new QLineEdit(this);
  fval_edit = new QLineEdit(this);
  int_edit = new QLineEdit(this);
  layout->addWidget(text_edit);
  layout->addWidget(fval_edit);
  layout->addWidget(int_edit);
  auto* buttons = new QHBoxLayout;
  ok_button = new QPushButton("OK", this);
  cancel_button = new QPushButton("Cancel", this);
  buttons->addWidget(ok_button);
  buttons->addWidget(cancel_button);
  layout->addLayout(buttons);
  // The limits given here are only a start: ask_float and ask_int set their own range and value
  // before each showing.
  fval = std::make_unique<tfloatedit_wrap>(fval_edit, false, ok_button, s_rp_num, 0.0f, 100.0f, 1.0f, 3);
  ival = std::make_unique<tintedit_wrap>(int_edit, false, nullptr, s_rp_num, 0, 100, 1);
  connect(ok_button, &QPushButton::clicked, this, [this] { ok_click(); });
  connect(cancel_button, &QPushButton::clicked, this, [this] { close(); });
  fval_edit->hide();
  int_edit->hide();
}

// Defined here because the header only declares the two wrapper types, and unique_ptr needs the
// complete types to delete them.
Tinputbox_adv_form::~Tinputbox_adv_form() = default;

void Tinputbox_adv_form::show_mode(mode m, const QString& caption, std::function<void()> on_close) {
  mode_ = m;
  text_edit->setVisible(m == mode::text);
  fval_edit->setVisible(m == mode::number);
  int_edit->setVisible(m == mode::integer);
  setWindowTitle(caption);
  // Reset before the box is shown, so a close by any way other than OK reads as not confirmed.
  confirmed = false;
  on_close_ = std::move(on_close);
  show();
}

void Tinputbox_adv_form::ask_text(const QString& caption, const QString& text, std::function<void()> on_close) {
  text_edit->setText(text);
  show_mode(mode::text, caption, std::move(on_close));
}

void Tinputbox_adv_form::ask_int(const QString& caption, int32_t value, int32_t min, int32_t max,
                                 std::function<void()> on_close) {
  // The value is shown as given; the range applies when the editor applies it.
  ival->set_range(min, max);
  ival->set_value(value);
  show_mode(mode::integer, caption, std::move(on_close));
}

void Tinputbox_adv_form::ask_float(const QString& caption, float value, float min, float max, int32_t decimals,
                                   std::function<void()> on_close) {
  fval->set_range(min, max);
  fval->set_decimals(decimals);
  fval->set_value(value);
  show_mode(mode::number, caption, std::move(on_close));
}

// close() hides the box and so runs the callback before it returns. The typed number must
// therefore be applied and the flag set first, or the callback would see the old value or a
// refusal.
void Tinputbox_adv_form::ok_click() {
  if (mode_ == mode::number) fval->apply();
  if (mode_ == mode::integer) ival->apply();
  confirmed = true;
  close();
  QCoreApplication::processEvents();
}

QString Tinputbox_adv_form::text() const { return text_edit->text(); }
int32_t Tinputbox_adv_form::int_value() const { return ival->value(); }
double Tinputbox_adv_form::float_value() const { return fval->value(); }

// Every way of closing the box (OK, Cancel, Escape, the title bar) ends in a hide.
void Tinputbox_adv_form::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // A spontaneous hide comes from the window system, for example when the window is minimized. The
  // question is then still open, so the callback waits.
  if (!event->spontaneous() && on_close_) on_close_();
}

void form_set_pos(QWidget* control, int64_t packed_point) {
  if (control)
    control->move(int32_t(uint32_t(uint64_t(packed_point) & 0xFFFFFFFFu)), int32_t(uint64_t(packed_point) >> 32));
}

// The casts to uint32_t keep a negative left from spreading its sign bits over top. Left -10 and
// top 20 give 0x00000014FFFFFFF6, and form_set_pos turns the low half back into -10.
int64_t pack_point(int32_t left, int32_t top) {
  return int64_t(uint64_t(uint32_t(top)) << 32 | uint32_t(left));
}

Tinputbox_adv_form* inputbox_adv_form() { return window_instance<Tinputbox_adv_form>::get(); }
void create_inputbox_adv_form() { window_instance<Tinputbox_adv_form>::create(); }

void ask_confirmed_int(Tinputbox_adv_form* box, const std::string& caption, int32_t value, int32_t min, int32_t max,
                       std::function<void(int32_t)> confirmed) {
  if (!box) return;
  // Two things are called confirmed here: the box's flag and the caller's callback. The box stores
  // this lambda itself, so the captured pointer is valid when a hide runs it.
  box->ask_int(QString::fromStdString(caption), value, min, max, [box, confirmed = std::move(confirmed)] {
    if (box->confirmed) confirmed(box->int_value());
  });
}

void integer_box_at_pointer::ask_int(const std::string& caption, int32_t value, int32_t min, int32_t max,
                                     std::function<void(int32_t)> confirmed) {
  Tinputbox_adv_form* box = box_();
  if (!box) return;
  const QPoint at = QCursor::pos();
  // Placed before asking, since asking shows the box. A pointer at (300, 200) puts it at (302,
  // 202).
  form_set_pos(box, pack_point(at.x() + 2, at.y() + 2));
  ask_confirmed_int(box, caption, value, min, max, std::move(confirmed));
}

}  // namespace vz
