/*
 * Turns the text of a line edit into a checked whole or decimal number. The event filter drops
 * typed characters that cannot belong to the number and runs apply() when the box loses the focus
 * or Enter is pressed. apply() parses the text and passes the number, or a fallback, to
 * set_value(), which stores it and rewrites the box. on_change comes last, so the callback already
 * sees the new value. The limits are read afresh on each apply(), so changing min or max takes
 * effect at the next one.
 */
#include "app/util/edit_wrappers.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/strings/string_table.h"
#include "app/util/message_dlg.h"
#include "app/util/text_format.h"

namespace vz {

namespace {

std::string box_text(const QLineEdit* edit) { return edit ? edit->text().toStdString() : std::string{}; }

// Text of nothing but blanks and tabs gives an empty string, which parse_whole() then refuses.
std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Succeeds when the number takes up the whole trimmed text: " 12 " gives 12, but "12a" stops at
// the letter and fails. A number too large for T fails as well. from_chars() ignores the locale
// and knows no leading plus sign, so that is stepped over first.
template <typename T>
bool parse_whole(const std::string& text, T& out) {
  const std::string t = trimmed(text);
  const char* first = t.data();
  const char* last = first + t.size();
  if (first != last && *first == '+') ++first;
  const auto r = std::from_chars(first, last, out);
  return r.ec == std::errc() && r.ptr == last && first != last;
}

}  // namespace

// ---- Base ----

tedit_wrap::tedit_wrap(QLineEdit* edit, bool read_only_flag, QWidget* next, tmystrings_index caption,
                       std::function<void()> change)
    : QObject(edit), next_control(next), caption_id(caption), on_change(std::move(change)), edit_(edit) {
  // The box is also this object's QObject parent, so Qt deletes the wrapper together with it.
  if (edit_) edit_->installEventFilter(this);
  set_read_only(read_only_flag);
}

QLineEdit* tedit_wrap::edit() const { return edit_; }

void tedit_wrap::set_read_only(bool flag) {
  read_only = flag;
  if (!edit_) return;
  edit_->setReadOnly(flag);
  // Starts from the box's own palette so that its other colours survive. The background comes from
  // the application palette, which lets a box that was read-only get its normal colour back.
  QPalette p = edit_->palette();
  const QPalette system = QApplication::palette();
  p.setColor(QPalette::Base, system.color(flag ? QPalette::Button : QPalette::Base));
  edit_->setPalette(p);
}

bool tedit_wrap::enter_to_next(int key) {
  if (key != 13) return false;
  // Taking the focus away sends the box a FocusOut, and the event filter answers that with
  // apply(). The call below then meets text that is already rewritten; it does the real work when
  // the focus could not move.
  if (next_control && next_control->isEnabled() && next_control->isVisible() &&
      next_control->focusPolicy() != Qt::NoFocus)
    next_control->setFocus();
  apply();
  return true;
}

bool tedit_wrap::apply_on_enter(int key) {
  if (key != 13) return false;
  apply();
  return true;
}

void tedit_wrap::refocus() {
  if (edit_ && edit_->isEnabled() && edit_->isVisible()) edit_->setFocus();
}

// Calls the box hook directly, so neither the dialogs_enabled_source() test nor the 255-byte cut
// of message_dlg() applies here, unlike the range messages in apply().
void tedit_wrap::report_not_a_number(tmystrings_index kind_id) const {
  if (quiet) return;
  // Shown at once: the operator is typing in an open window.
  message_box_hook()(ml_string(s_numb_errent) + ml_string(caption_id) + "\r\n\r\n" + ml_string(kind_id),
                     dlg_error, btn_ok);
}

// Returning true swallows the event, false lets the box handle it as usual. Pasted text is not
// filtered character by character, so apply() has to cope with any content.
bool tedit_wrap::eventFilter(QObject* watched, QEvent* event) {
  if (watched != edit_) return false;
  if (event->type() == QEvent::FocusOut) {
    apply();
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    enter_to_next(13);
    return false;
  }
  const QString text = key->text();
  if (text.isEmpty()) return false;  // editing keys
  return !accepts_char(text[0].unicode());
}

bool tedit_wrap::accepts_char(char16_t c) const {
  if (c < 32) return true;
  if (c == '-') return negative_allowed();
  if (c >= '0' && c <= '9') return true;
  return decimal_keys() && (c == '.' || c == ',');
}

// ---- Integer ----

tintedit_wrap::tintedit_wrap(QLineEdit* edit, bool read_only, QWidget* next, tmystrings_index caption,
                             int32_t min_value, int32_t max_value, int32_t v, std::function<void()> change)
    : tedit_wrap(edit, read_only, next, caption, std::move(change)), min(min_value), max(max_value), value(0) {
  set_value(std::min(std::max(v, min), max));
}

void tintedit_wrap::set_value(int32_t n) {
  value = n;
  if (edit_) edit_->setText(QString::number(n));
}

void tintedit_wrap::apply() {
  const int32_t old = value;
  int32_t n = 0;
  const bool is_number = parse_whole(box_text(edit_), n);
  bool passed = is_number && n >= min && n <= max;
  // A number that does not fit 32 bits, such as 99999999999, lands here too and not in the range
  // message.
  if (!is_number) {
    n = 0;
    report_not_a_number(s_numb_mustbeint);
  } else if (!passed && !quiet) {
    message_dlg(ml_string(s_msg_badnum1) + ml_string(caption_id) + ml_string(s_msg_badnum2) +
                    std::to_string(min) + ml_string(s_msg_badnum3) + std::to_string(max),
                dlg_error, btn_ok);
  }
  if (passed) {
    set_value(n);
  } else {
    // With 1..10 and a stored 5, "12" gives 10 and "0" gives 1. Text that is no number counts as
    // 0, so it gives 1 here, while with -5..10 the 0 lies in range and the stored 5 comes back.
    set_value(n < min ? min : n > max ? max : value);
    refocus();
  }
  // Compares values, not texts: "007" over a stored 7 is rewritten as 7 without a notification,
  // unless always_notify is set.
  if ((value != old || always_notify) && on_change) on_change();
}

// ---- Decimal ----

tfloatedit_wrap::tfloatedit_wrap(QLineEdit* edit, bool read_only, QWidget* next, tmystrings_index caption,
                                 float min_value, float max_value, float v, int32_t digits,
                                 std::function<void()> change)
    : tedit_wrap(edit, read_only, next, caption, std::move(change)),
      min(min_value), max(max_value), value(0), decimals(digits) {
  set_value(v);
}

void tfloatedit_wrap::set_value(double x) {
  value = double(float(x));
  if (edit_) edit_->setText(QString::fromStdString(float_to_text(value, decimals, false)));
}

void tfloatedit_wrap::apply() {
  const float old = float(value);
  std::string text = box_text(edit_).substr(0, 255);
  // The first mark typed decides which one is the decimal mark; the other one stays and
  // makes the text no number.
  const size_t mark = text.find_first_of(".,");
  // from_chars() accepts just the point as decimal mark. "1,5" becomes 1.5, while "1,234.5" turns
  // into "1.234.5" and is refused at the second point.
  if (mark != std::string::npos) {
    const char m = text[mark];
    for (char& c : text)
      if (c == m) c = '.';
  }
  float x = 0;
  // from_chars() also reads words such as "inf" and "nan"; the finite test keeps them out of the
  // value.
  const bool is_number = parse_whole(text, x) && std::isfinite(x);
  if (!is_number) x = 0;
  const bool passed = is_number && x >= min && x <= max;
  // The range message names both limits, so it is left out when either is infinite. The value is
  // still clamped or restored below.
  const bool bounded = min != -std::numeric_limits<float>::infinity() &&
                       max != std::numeric_limits<float>::infinity();
  if (!is_number) {
    report_not_a_number(s_numb_mustbefloat);
  } else if (!passed && !quiet && bounded) {
    message_dlg(ml_string(s_msg_badnum1) + ml_string(caption_id) + ml_string(s_msg_badnum2) +
                    float_to_text(min, decimals, false) + ml_string(s_msg_badnum3) +
                    float_to_text(max, decimals, false),
                dlg_error, btn_ok);
  }
  if (passed) {
    set_value(x);
  } else {
    set_value(x < min ? double(min) : x > max ? double(max) : value);
    refocus();
  }
  // Compared in single precision, the precision in which set_value() keeps the number, so widening
  // to double cannot look like a change.
  if ((float(value) != old || always_notify) && on_change) on_change();
}

}  // namespace vz
