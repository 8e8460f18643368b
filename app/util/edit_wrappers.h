// Edit wrappers: a window wraps each number box in a small object that owns the typed
// value, filters the keys, checks the range when the operator leaves the box or presses
// Enter, reports a bad entry in the program's language, moves the focus on Enter and calls
// the window back when the value really changed. A bad entry never stores a value outside
// min..max: it is clamped to the nearer bound, or the last good value comes back.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

#include "app/strings/string_ids.h"

class QLineEdit;
class QWidget;

namespace vz {

class tedit_wrap : public QObject {
 public:
  tedit_wrap(QLineEdit* edit, bool read_only, QWidget* next_control, tmystrings_index caption_id,
             std::function<void()> on_change);

  // Reads the box, checks, stores, notifies.
  virtual void apply() = 0;
  void set_read_only(bool flag);
  // Enter: the next control (when enabled, visible and focusable) takes the focus, then the
  // value is applied; true. Any other key: false.
  bool enter_to_next(int key);
  bool apply_on_enter(int key);
  // The key filter: whether a typed character may reach the box (control characters do).
  bool accepts_char(char16_t c) const;

  QLineEdit* edit() const;

  bool read_only = false;
  QPointer<QWidget> next_control;
  tmystrings_index caption_id;
  bool quiet = false;
  std::function<void()> on_change;
  bool always_notify = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  virtual bool decimal_keys() const = 0;
  virtual bool negative_allowed() const = 0;
  // After a failed check: the box takes the focus back when it can.
  void refocus();
  void report_not_a_number(tmystrings_index kind_id) const;

  QPointer<QLineEdit> edit_;
};

class tintedit_wrap : public tedit_wrap {
 public:
  tintedit_wrap(QLineEdit* edit, bool read_only, QWidget* next_control, tmystrings_index caption_id,
                int32_t min, int32_t max, int32_t value, std::function<void()> on_change = {});
  void apply() override;
  // Stores and shows the value: no range check, no notification.
  void set_value(int32_t n);

  int32_t min, max, value;

 protected:
  bool decimal_keys() const override { return false; }
  bool negative_allowed() const override { return min < 0; }
};

class tfloatedit_wrap : public tedit_wrap {
 public:
  tfloatedit_wrap(QLineEdit* edit, bool read_only, QWidget* next_control, tmystrings_index caption_id,
                  float min, float max, float value, int32_t decimals, std::function<void()> on_change = {});
  void apply() override;
  void set_value(double x);  // kept in single precision

  float min, max;
  double value;
  int32_t decimals;

 protected:
  bool decimal_keys() const override { return true; }
  bool negative_allowed() const override { return min < 0; }
};

}  // namespace vz
