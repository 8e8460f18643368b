/*
 * Two event filters drive this code. In a numeric box, Enter or a real loss of focus leads to
 * apply(), which parses the text, has check_entry judge it and settle_entry store a value and
 * rewrite the text, and then lets after_apply compare old with new and notify the owner. Combo
 * boxes take no part in that chain and report a new selection through on_change. Flashing boxes
 * share one list: after_apply adds to it, and the timer tick and the wrapper's destructor take
 * entries out. The tick is subscribed in edit_wrappers_init, so no flash ends before that has run.
 */
#include "app/widgets/edit_wrappers.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/widgets/messages_panel.h"
#include "base/timers/action_timers.h"
#include "base/strings/short_text.h"
#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "base/util/mono_clock.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

constexpr double kHighlightSeconds = 2.0;
constexpr uint32_t kPlainBackground = 0xFFFFFF;  // white, whatever the desktop's window colour
constexpr size_t kMaxText = 255;

// The list holds bare pointers and owns nothing, so a wrapper must take itself out before it dies.
std::vector<tedit_wrap*>& highlighted() {
  static std::vector<tedit_wrap*> list;
  return list;
}

void paint_background(QLineEdit* edit, const QColor& colour) {
  if (!edit) return;
  QPalette p = edit->palette();
  p.setColor(QPalette::Base, colour);
  edit->setPalette(p);
}

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  // Blank text ends here, so the search for the last character below always finds one.
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Sign, digits, one point, an optional exponent: what a decimal box may hold. Anything
// else ("inf", hexadecimal, a second point) is no number.
bool plain_decimal(const std::string& s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Rejects an empty text, a lone sign and a lone point, while "5." and ".5" pass with one digit
  // each.
  if (digits == 0) return false;
  if (i == s.size()) return true;
  if (s[i] != 'e' && s[i] != 'E') return false;
  ++i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  size_t exp_digits = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++exp_digits;
  // An exponent mark needs at least one digit after it and nothing behind those digits: "1e3"
  // passes, "1e" and "1e3x" do not.
  return exp_digits > 0 && i == s.size();
}

bool read_int_text(const std::string& text, int32_t& out) {
  std::string s = trimmed(text);
  // std::from_chars takes a leading minus but no plus, so the plus has to go first.
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // The end pointer check refuses "12a", where the conversion stops after 12 with no error. A
  // number beyond 32 bits, such as 3000000000, comes back as an error and so counts as no number.
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// ---- tedit_wrap ----

tedit_wrap::tedit_wrap(QLineEdit* edit, bool read_only, QWidget* next_control, tmystrings_index caption_id,
                       std::function<void()> on_change)
    : caption_id(caption_id), on_change(std::move(on_change)), edit_(edit), next_control_(next_control) {
  if (edit_) edit_->installEventFilter(this);
  set_read_only(read_only);
}

tedit_wrap::~tedit_wrap() {
  // Without this the next tick would follow a pointer to a destroyed wrapper.
  auto& list = highlighted();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

QLineEdit* tedit_wrap::edit() const { return edit_; }

void tedit_wrap::set_read_only(bool flag) {
  read_only_ = flag;
  if (!edit_) return;
  edit_->setReadOnly(flag);
  const QPalette& app = QApplication::palette();
  paint_background(edit_, app.color(flag ? QPalette::Button : QPalette::Base));
}

bool tedit_wrap::enter_to_next(int key) {
  if (key != 13) return false;
  QWidget* next = next_control_;
  // The focus moves before apply because settle_entry pulls it back to the box on a refused entry;
  // the other way round, this call would undo that. The focus change can itself run apply through
  // the event filter, and the call below then works on the text already settled. That call is
  // still needed for when no next control can take the focus.
  if (next && next->isEnabled() && next->isVisible() && next->focusPolicy() != Qt::NoFocus) next->setFocus();
  apply();
  return true;
}

void tedit_wrap::set_next_control(QWidget* next) { next_control_ = next; }

bool tedit_wrap::apply_on_enter(int key) {
  if (key != 13) return false;
  apply();
  return true;
}

bool tedit_wrap::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::FocusOut && event->type() != QEvent::KeyPress) return false;
  // A box being destroyed is no longer a line edit (its focus goes out on the way).
  auto* box = qobject_cast<QLineEdit*>(watched);
  if (!box || box != edit_) return false;
  if (event->type() == QEvent::FocusOut) {
    // Leaving the box, not the window: a message box or another program taking the
    // focus is no exit from the box.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) apply();
    return false;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    // Enter is handled here but not swallowed, so the line edit still gets the key.
    enter_to_next(13);
    return false;
  }
  const QString text = key->text();
  // One refused character drops the whole key press. Only key presses are filtered, so text that
  // arrives another way, such as a paste from the context menu, is first judged in apply.
  for (const QChar ch : text) {
    const char32_t c = ch.unicode();
    if (c < U' ') continue;  // backspace and the other control characters pass
    if (!accepts_char(c)) return true;  // the character is dropped
  }
  return false;
}

bool tedit_wrap::check_entry(bool is_number, bool in_range, tmystrings_index must_be, const std::string& range_text) {
  // This test has to come first: for unreadable text the callers pass 0 as the number, so in_range
  // then says nothing about what was typed.
  if (!is_number) {
    // Shown at once: the operator is looking at the box.
    if (!quiet) message_box_hook()(ml_string(s_numb_errent) + caption() + "\r\n\r\n" + ml_string(must_be), dlg_error, btn_ok);
    return false;
  }
  if (!in_range) {
    if (!quiet && !range_text.empty()) message_dlg(ml_string(s_msg_badnum1) + caption() + range_text, dlg_error, btn_ok);
    return false;
  }
  return true;
}

// With a range of 10 to 50, a typed 70 stores 50 and a typed 5 stores 10. Unreadable text arrives
// as 0, so it gives 10 in that range, but in a range of -5 to 5 the 0 lies inside and the current
// value is kept. Even store(current) has work to do, as it writes the old value back over the
// refused text. The body stands in this source file, so only callers here can instantiate the
// template.
template <typename T, typename Store>
void tedit_wrap::settle_entry(bool passed, T number, T min, T max, T current, Store store) {
  if (passed) {
    store(number);
    return;
  }
  if (keep_on_refusal) {
    store(current);
  } else if (number < min) {
    store(min);
  } else if (number > max) {
    store(max);
  } else {
    store(current);
  }
  if (edit_ && edit_->isEnabled() && edit_->isVisible()) edit_->setFocus();
}

void tedit_wrap::after_apply(bool changed) {
  if (!changed && !always_notify) return;
  // The callback runs before the highlight fields are read, so it may still choose or cancel the
  // flash for this very change. It must not destroy the wrapper, whose members are used right
  // after it.
  if (on_change) on_change();
  if (highlight_colour != 0) {
    paint_background(edit_, to_qcolor(highlight_colour));
    // A further change during a flash renews this time and so prolongs the flash.
    highlight_time = mono_now();
    edit_highlight_add(this);
  }
}

void tedit_wrap::show_text(const std::string& text) {
  if (edit_) edit_->setText(QString::fromStdString(text));
}

std::string tedit_wrap::caption() const { return ml_string(caption_id); }

// ---- tintedit_wrap ----

tintedit_wrap::tintedit_wrap(QLineEdit* edit, bool read_only, QWidget* next_control, tmystrings_index caption_id,
                             int32_t min, int32_t max, int32_t value, std::function<void()> on_change)
    : tedit_wrap(edit, read_only, next_control, caption_id, std::move(on_change)), min_(min), max_(max), value_(0) {
  // With a reversed range the upper limit wins: min 10, max 5 and value 7 give 10 here and 5 on
  // the next line.
  value = std::max(value, min);
  value = std::min(value, max);
  set_value(value);
}

void tintedit_wrap::set_value(int32_t n) {
  value_ = n;
  show_text(std::to_string(n));
}

bool tintedit_wrap::accepts_char(char32_t c) const {
  if (c == U'-') return min_ < 0 || keeps_sign;
  return c >= U'0' && c <= U'9';
}

void tintedit_wrap::apply() {
  const int32_t old = value_;
  int32_t number = 0;
  const bool is_number = edit() && read_int_text(edit()->text().toStdString(), number);
  // A failed read may have left a partial result, such as 12 from "12a", and settle_entry counts
  // on 0.
  if (!is_number) number = 0;
  const bool passed =
      check_entry(is_number, number >= min_ && number <= max_, s_numb_mustbeint,
                  ml_string(s_msg_badnum2) + std::to_string(min_) + ml_string(s_msg_badnum3) + std::to_string(max_));
  settle_entry(passed, number, min_, max_, value_, [this](int32_t n) { set_value(n); });
  // The comparison uses the settled value: with a maximum of 50 already stored, typing 70 ends at
  // 50 again and counts as no change.
  after_apply(value_ != old);
}

// ---- tfloatedit_wrap ----

bool read_decimal_text(const std::string& text, float& out) {
  std::string s = text.substr(0, kMaxText);
  // The first mark found decides: "1,5" becomes 1.5, while "1,234,5" becomes "1.234.5" and fails
  // on its second point.
  const auto mark = s.find_first_of(".,");
  if (mark != std::string::npos) {
    const char decides = s[mark];
    std::replace(s.begin(), s.end(), decides, '.');
  }
  s = trimmed(s);
  // This check keeps out "inf" and "nan", which std::from_chars would accept, and guarantees that
  // s[0] exists below.
  if (!plain_decimal(s)) return false;
  if (s[0] == '+') s.erase(0, 1);
  float v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // A number too large for single precision, such as 1e50, fails here, and out is left untouched
  // on every refusal.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

tfloatedit_wrap::tfloatedit_wrap(QLineEdit* edit, bool read_only, QWidget* next_control, tmystrings_index caption_id,
                                 float min, float max, float value, int32_t decimals, std::function<void()> on_change)
    : tedit_wrap(edit, read_only, next_control, caption_id, std::move(on_change)),
      min_(min),
      max_(max),
      value_(0),
      decimals_(decimals) {
  set_value(value);
}

void tfloatedit_wrap::set_value(double x) {
  // The detour through float gives the stored value the same precision as a number read from the
  // box, so the two can be compared exactly in apply.
  value_ = double(float(x));
  show_text(float_to_text(value_, decimals_, false));
}

bool tfloatedit_wrap::accepts_char(char32_t c) const {
  if (c == U'-') return min_ < 0 || keeps_sign;
  return (c >= U'0' && c <= U'9') || c == U'.' || c == U',';
}

void tfloatedit_wrap::apply() {
  const float old = float(value_);
  float number = 0;
  const bool is_number = edit() && read_decimal_text(edit()->text().toStdString(), number);
  if (!is_number) number = 0;
  // A range open on one side is corrected without a word.
  const bool bounded = std::isfinite(min_) && std::isfinite(max_);
  const std::string range_text = bounded ? ml_string(s_msg_badnum2) + float_to_text(min_, decimals_, false) +
                                               ml_string(s_msg_badnum3) + float_to_text(max_, decimals_, false)
                                         : std::string();
  const bool passed = check_entry(is_number, number >= min_ && number <= max_, s_numb_mustbefloat, range_text);
  settle_entry(passed, number, min_, max_, float(value_), [this](float x) { set_value(x); });
  after_apply(float(value_) != old);
}

// ---- tenumcombo_wrap ----

tenumcombo_wrap::tenumcombo_wrap(QComboBox* combo, combo_style style, void* tag, const tenumsvals* values,
                                 int32_t index, bool block_keys, std::function<void()> on_change)
    : tag(tag), on_change(std::move(on_change)), combo_(combo), block_keys_(block_keys) {
  if (combo_) {
    combo_->setEditable(style == combo_style::drop_down);
    combo_->installEventFilter(this);
    // The inner line edit exists only once the combo box is editable, hence after setEditable, and
    // it receives the typed keys itself.
    if (combo_->lineEdit()) combo_->lineEdit()->installEventFilter(this);
    // The operator's own choice reaches the owner directly.
    QObject::connect(combo_, &QComboBox::activated, this, [this] {
      // The this-> is needed, as the bare name would mean the constructor's parameter.
      if (this->on_change) this->on_change();
    });
  }
  set_values(values);
  set_index(index);
  // Switched on last, so that the initial selection above does not call on_change.
  events_enabled_ = true;
}

void tenumcombo_wrap::set_values(const tenumsvals* values) {
  // Only the pointer is kept and refresh reads it again, so the list must outlive its use here.
  values_ = values;
  if (!combo_) return;
  combo_->clear();
  if (!values_) return;
  for (int32_t i = 0; i < values_->count(); ++i) combo_->addItem(QString::fromStdString(values_->caption(i)));
}

QComboBox* tenumcombo_wrap::combo() const { return combo_; }

int32_t tenumcombo_wrap::get_index() const { return combo_ ? combo_->currentIndex() : -1; }

void tenumcombo_wrap::set_index(int32_t index) {
  if (!combo_ || index < 0 || index >= combo_->count()) return;
  const int32_t old = combo_->currentIndex();
  combo_->setCurrentIndex(index);
  // The operator's view of an editable box is its text, which is set again even when the index
  // stays the same.
  if (combo_->isEditable()) combo_->setEditText(combo_->itemText(index));
  if (old != index && events_enabled_) {
    // While on_change runs, a nested set_index still moves the selection but makes no call, which
    // stops endless recursion. The guard restores the flag even if the callback throws, and it
    // writes to this object, so the callback must not destroy the wrapper.
    events_enabled_ = false;
    struct enable_again {
      bool& flag;
      ~enable_again() { flag = true; }
    } guard{events_enabled_};
    if (on_change) on_change();
  }
}

void tenumcombo_wrap::refresh() {
  if (!combo_ || !values_) return;
  for (int i = 0; i < combo_->count(); ++i) combo_->setItemText(i, QString::fromStdString(values_->caption(i)));
  const int32_t selected = combo_->currentIndex();
  if (selected >= 0 && combo_->isEditable()) combo_->setEditText(combo_->itemText(selected));
  // The index is unchanged, so this base version notifies nobody, but both calls are virtual and a
  // derived class gets its own handling run.
  set_index(get_index());
}

bool tenumcombo_wrap::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  // This swallows arrows and Tab as well; without block_keys_ those carry no printable text and
  // pass the loop below.
  if (block_keys_) return true;
  auto* key = static_cast<QKeyEvent*>(event);
  for (const QChar ch : key->text())
    if (ch.unicode() >= u' ') return true;  // typed characters never reach the box
  (void)watched;
  return false;
}

// ---- highlight expiry ----

void edit_highlight_add(tedit_wrap* wrap) {
  auto& list = highlighted();
  if (std::find(list.begin(), list.end(), wrap) == list.end()) list.push_back(wrap);
}

int edit_highlight_pending() { return int(highlighted().size()); }

void edit_highlight_tick() {
  auto& list = highlighted();
  if (list.empty()) return;
  const double now = mono_now();
  for (auto it = list.begin(); it != list.end(); ++it) {
    tedit_wrap* w = *it;
    // A flash set at 100.0 seconds is still kept at 102.0 and ends on the first tick after that.
    if (w->highlight_colour == 0 || w->highlight_time == 0 || w->highlight_time + kHighlightSeconds >= now) continue;
    w->highlight_time = 0;
    paint_background(w->edit(), to_qcolor(kPlainBackground));
    // Erasing invalidates the loop's iterator, so the loop must not go on after it.
    list.erase(it);
    return;  // one box per tick
  }
}

void edit_wrappers_init() {
  // Flashes pending at this moment are forgotten without their boxes being repainted.
  highlighted().clear();
  action_timers().subscribe(3, &edit_highlight_tick, 14, timer_subscriber_name(14));
}

}  // namespace vz
