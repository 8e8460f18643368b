// Edit wrappers: a window wraps each numeric edit box and each enumerated combo box in a
// small object that owns the typed value, filters the keys, checks the range when the
// operator leaves the box or presses Enter, explains a bad entry in the program's
// language, moves the focus on Enter, calls the window back when the value really
// changed and can flash the box for two seconds after a change. Value lists give the
// captions of enumerated codes, as fixed texts or as string ids that follow the
// interface language. GUI thread only; wrappers live as long as their window.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/strings/enum_values.h"
#include "base/strings/string_ids.h"

class QComboBox;
class QLineEdit;
class QWidget;

namespace vz {

class tedit_wrap : public QObject {
 public:
  tedit_wrap(QLineEdit* edit, bool read_only, QWidget* next_control, tmystrings_index caption_id,
             std::function<void()> on_change);
  ~tedit_wrap() override;

  QLineEdit* edit() const;
  bool read_only() const { return read_only_; }

  // Reads the box, checks, stores, notifies. Runs on leaving the box, on Enter and when
  // the owner calls it.
  virtual void apply() = 0;
  // The box's read-only state and its background (button face read-only, window colour
  // editable).
  void set_read_only(bool flag);
  // Enter (13): the next control takes the focus when it can, then apply; true. Any
  // other key: false, nothing done.
  bool enter_to_next(int key);
  // For owners with their own key handler: Enter applies and answers true.
  bool apply_on_enter(int key);
  // The control that takes the focus on Enter.
  void set_next_control(QWidget* next);

  tmystrings_index caption_id;
  bool quiet = false;          // a bad entry is corrected without a message
  bool always_notify = false;  // on_change and the highlight follow every apply
  bool keeps_sign = false;     // a minus passes the key filter whatever the range
  bool keep_on_refusal = false;  // a refused entry keeps the value instead of the nearest limit
  uint32_t highlight_colour = 0;  // 0x00BBGGRR; 0 = no flash after a change
  double highlight_time = 0;      // monotonic seconds of the last flash; 0 = none pending
  std::function<void()> on_change;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Whether the key filter lets this character into the box.
  virtual bool accepts_char(char32_t c) const = 0;
  // The check of a typed number: explains a bad entry (unless quiet) and answers whether
  // it passes. The range message is left out when range_text is empty.
  bool check_entry(bool is_number, bool in_range, tmystrings_index must_be, const std::string& range_text);
  // Stores the number when it passed, else the nearer bound or the last good value, and
  // then gives the box the focus back.
  template <typename T, typename Store>
  void settle_entry(bool passed, T number, T min, T max, T current, Store store);
  // Runs on_change and the highlight when the value changed or always_notify is set.
  void after_apply(bool changed);
  void show_text(const std::string& text);
  std::string caption() const;

 private:
  QPointer<QLineEdit> edit_;
  QPointer<QWidget> next_control_;
  bool read_only_ = false;
};

class tintedit_wrap : public tedit_wrap {
 public:
  // The value is raised to min, then lowered to max, and shown.
  tintedit_wrap(QLineEdit* edit, bool read_only, QWidget* next_control, tmystrings_index caption_id, int32_t min,
                int32_t max, int32_t value, std::function<void()> on_change = {});

  void apply() override;
  // Stores and shows; no range check, no notification.
  void set_value(int32_t n);
  // The range the next apply checks against (the shown value is left as it is).
  void set_range(int32_t min, int32_t max) {
    min_ = min;
    max_ = max;
  }
  int32_t value() const { return value_; }
  int32_t min() const { return min_; }
  int32_t max() const { return max_; }

 protected:
  bool accepts_char(char32_t c) const override;

 private:
  int32_t min_, max_, value_;
};

class tfloatedit_wrap : public tedit_wrap {
 public:
  // The value is stored and shown with `decimals` digits as given, not clamped.
  tfloatedit_wrap(QLineEdit* edit, bool read_only, QWidget* next_control, tmystrings_index caption_id, float min,
                  float max, float value, int32_t decimals, std::function<void()> on_change = {});

  void apply() override;
  // Stores (in single precision) and shows; no range check, no notification.
  void set_value(double x);
  void set_range(float min, float max) {
    min_ = min;
    max_ = max;
  }
  void set_decimals(int32_t decimals) { decimals_ = decimals; }
  double value() const { return value_; }
  float min() const { return min_; }
  float max() const { return max_; }
  int32_t decimals() const { return decimals_; }

 protected:
  bool accepts_char(char32_t c) const override;

 private:
  float min_, max_;
  double value_;
  int32_t decimals_;
};

// The box's text as a single-precision number: the first '.' or ',' is the decimal mark
// and each of its kind becomes a point, the other kind stays (so "1,234.5" is no number).
// False when the text is no number.
bool read_decimal_text(const std::string& text, float& out);

enum class combo_style { drop_down_list, drop_down, owner_draw };

// A combo box over a value list: typed characters are swallowed (with block_keys every
// key), the index is set by code without a second notification, and a change made by
// the operator calls on_change directly.
class tenumcombo_wrap : public QObject {
 public:
  tenumcombo_wrap(QComboBox* combo, combo_style style, void* tag, const tenumsvals* values, int32_t index,
                  bool block_keys, std::function<void()> on_change);

  void set_values(const tenumsvals* values);
  virtual int32_t get_index() const;
  // Ignored outside the items; calls on_change once when the index changed, never from
  // inside its own call.
  virtual void set_index(int32_t index);
  // Re-captions every item (after a language change) and keeps the selection.
  virtual void refresh();

  QComboBox* combo() const;
  void* tag;
  std::function<void()> on_change;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QComboBox> combo_;
  const tenumsvals* values_ = nullptr;
  bool block_keys_;
  bool events_enabled_ = false;
};

// The boxes whose flash is pending, oldest first.
void edit_highlight_add(tedit_wrap* wrap);
int edit_highlight_pending();
// Subscriber 14 "Visual data editors check": ends the first flash older than two
// seconds (its box turns white); one per tick.
void edit_highlight_tick();
// Empties the list and registers subscriber 14 on timer 3.
void edit_wrappers_init();

}  // namespace vz
