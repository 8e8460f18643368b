/*
 * Polls a lock file and shows a banner over the map window while somebody holds the bench. A tick
 * reads the files into a bench_lock_state, turns that into text, logs the text if it changed, and
 * then shows, lays out or hides the panel. The panel is created on the first check that finds a
 * parent for it. While the banner shows, the alarm panel is made taller by shift_ pixels, and the
 * same amount is taken back on hiding, so shift_ must match what was really added.
 */
#include "app/tools/bench_lock_banner.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_readers.h"
#include "base/strings/short_text.h"
#include "base/util/date_time.h"
#include "base/util/file_presence_probe.h"
#include "base/util/program_folder.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

constexpr int64_t kCheckPeriodMs = 2000;
constexpr double kStaleAfterDays = 0.0416666679084301;  // one hour
constexpr int32_t kRowHeight = 22;
constexpr size_t kStampLength = 19;  // yyyy-mm-dd hh:nn:ss

std::string trimmed(std::string_view s) { return std::string(trim_below_33(s)); }

// Decimal digits only: a sign or a blank inside a field makes the stamp unreadable.
std::optional<int> field(const std::string& s, size_t from, size_t count) {
  int v = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// Needs at least 19 characters, as the fields are read by fixed position and the seconds end at
// index 18; the caller tests the length first. The characters between the fields are not looked
// at. The time becomes a fraction of a day, so 06:00:00 adds 0.25.
std::optional<double> stamp_days(const std::string& s) {
  const auto y = field(s, 0, 4), mo = field(s, 5, 2), d = field(s, 8, 2);
  const auto h = field(s, 11, 2), mi = field(s, 14, 2), sec = field(s, 17, 2);
  if (!y || !mo || !d || !h || !mi || !sec || *h > 23 || *mi > 59 || *sec > 59) return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{year{*y}, month{unsigned(*mo)}, day{unsigned(*d)}};
  // Catches dates whose digits are fine but which do not exist, such as 31 February.
  if (!date.ok()) return std::nullopt;
  // sys_days counts from 1970; the added constant moves the result to the scale of now_days, from
  // which it is subtracted.
  const double days = double(sys_days(date).time_since_epoch().count()) + kUnixEpochDays;
  return days + (*h * 3600 + *mi * 60 + *sec) / 86400.0;
}

int64_t program_ms() { return ms_since_start(); }

}  // namespace

std::optional<std::string> path_inside_folder(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  if (name.empty() || folder.empty()) return std::nullopt;
  // Normalising first folds inner steps, so "a/../../x" becomes "../x" and a look at the first
  // component is enough to find a way out.
  const fs::path relative = fs::path(name).lexically_normal();
  if (relative.is_absolute() || relative.has_root_name() || relative.empty()) return std::nullopt;
  if (*relative.begin() == "..") return std::nullopt;
  std::error_code ec;
  // The weak form accepts a path whose last parts do not exist, so a missing file still gives a
  // path here and the caller's presence check decides.
  const fs::path base = fs::weakly_canonical(fs::path(folder), ec);
  if (ec) return std::nullopt;
  const fs::path full = fs::weakly_canonical(base / relative, ec);
  if (ec) return std::nullopt;
  // After links are followed the file must still lie below the folder.
  const auto [b, f] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
  // The comparison goes by whole components. The base must be used up and something must remain:
  // for /a/b, the path /a/b/c passes, while /a/bc differs in its second component and /a/b itself
  // has nothing left over.
  if (b != base.end() || f == full.end()) return std::nullopt;
  return full.string();
}

bench_lock_state read_bench_lock(const std::string& program_folder, const std::string& lock_file,
                                 const std::string& note_file, double now_days,
                                 const std::function<bool(const std::string&)>& present) {
  // The default state is a free bench, and it is returned as it is when no lock file is named, its
  // path is refused or it is not present.
  bench_lock_state s;
  if (lock_file.empty()) return s;
  const auto lock_path = path_inside_folder(program_folder, lock_file);
  if (!lock_path || !present(*lock_path)) return s;
  if (!note_file.empty())
    if (const auto note_path = path_inside_folder(program_folder, note_file); note_path && present(*note_path)) {
      std::ifstream note(*note_path, std::ios::binary);
      std::string first;
      // Only the first line of the note is used. It may be filled in even when the bench turns out
      // to be free; bench_lock_text ignores it then.
      if (note && std::getline(note, first)) s.note = trimmed(first);
    }
  std::ifstream lock(*lock_path, std::ios::binary);
  std::string line, acquired, heartbeat;
  while (lock && std::getline(lock, line)) {
    // Splits at the first equals sign, so "owner=a=b" gives the owner "a=b". Keys match in any
    // letter case, lines without a sign or with another key are skipped, and a repeated key takes
    // its last value.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = lower_ascii(trimmed(std::string_view(line).substr(0, eq)));
    const std::string value = trimmed(std::string_view(line).substr(eq + 1));
    if (key == "owner") s.owner = value;
    else if (key == "acquired") acquired = value;
    else if (key == "heartbeat") heartbeat = value;
  }
  // An absent or blank owner counts as free, just like the word "free" in any letter case.
  if (s.owner.empty() || lower_ascii(s.owner) == "free") {
    s.owner.clear();
    return s;
  }
  s.busy = true;
  // A missing or unreadable heartbeat leaves stale false, so only a stamp that can be read marks
  // the lock as old. A beat 90 minutes ago is 0.0625 days and is over the limit.
  if (heartbeat.size() >= kStampLength)
    if (const auto beat = stamp_days(heartbeat)) s.stale = now_days - *beat > kStaleAfterDays;
  // Position 11 is where the time starts: "2001-02-03 04:05:06" is shortened to "04:05:06".
  s.acquired = acquired.size() >= kStampLength ? acquired.substr(11, 8) : acquired;
  return s;
}

std::string bench_lock_text(const bench_lock_state& s) {
  if (!s.busy) return {};
  std::string text = "BENCH BUSY: agent " + s.owner + " since " + s.acquired;
  if (s.stale) text += " (heartbeat stale)";
  if (!s.note.empty())
    text += " - " + s.note;
  else
    text += " - an agent job is running (flash / deploy / measurement): a click, a wake or a write "
            "now would corrupt its result or tear a device state";
  return text;
}

tbench_lock_banner::tbench_lock_banner() = default;

QWidget* tbench_lock_banner::banner() const { return panel_; }
QLabel* tbench_lock_banner::label() const { return label_; }

int32_t tbench_lock_banner::height() const {
  // isHidden tells whether the banner itself was hidden, so its height still counts while a window
  // around it is not visible.
  return panel_ && !panel_->isHidden() ? panel_->height() : 0;
}

void tbench_lock_banner::tick() {
  const int64_t now = now_ms ? now_ms() : program_ms();
  // checked_ lets the first call through whatever the clock says; without it a tick in the first
  // two seconds would be skipped.
  if (checked_ && now - last_check_ms_ < kCheckPeriodMs) return;
  checked_ = true;
  last_check_ms_ = now;

  const auto& p = gparams();
  state_ = read_bench_lock(exe_folder(), trimmed(p.busy_lock_file), trimmed(p.busy_note_file),
                           now_days ? now_days() : now_local_days(), present ? present : file_present);
  const std::string text = bench_lock_text(state_);
  // Logs changes only, not every check. last_text_ starts empty, so a bench that is free at the
  // start writes no event.
  if (text != last_text_) {
    log_event("BENCH", cut_text(text.empty() ? "lock FREE - the operator owns the bench" : text));
    last_text_ = text;
  }
  // Tried again at each check while there is no panel, so the banner appears once the map window
  // can supply a parent. State and log are kept up to date even without it.
  if (!panel_) create_banner();
  if (!panel_) return;
  if (state_.busy) {
    const QString shown = QString::fromStdString(text);
    if (label_->text() != shown) label_->setText(shown);
    // Done at each check while busy, so the banner follows a resized window, and before show, so
    // that it first appears in its final place.
    lay_out();
    if (panel_->isHidden()) {
      panel_->show();
      panel_->raise();
    }
  } else if (!panel_->isHidden()) {
    panel_->hide();
    // Gives the alarm panel back the height that lay_out added, then forgets it, so that the next
    // showing starts from zero.
    if (QWidget* alarm = map_window->alarm_panel())
      alarm->setFixedHeight(alarm->height() - shift_);
    shift_ = 0;
  }
}

void tbench_lock_banner::create_banner() {
  QWidget* parent = map_window->map_panel();
  if (!parent) return;
  panel_ = new QWidget(parent);
  panel_->setAutoFillBackground(true);
  QPalette palette = panel_->palette();
  palette.setColor(QPalette::Window, QColor(0xC0, 0x00, 0xC0));
  panel_->setPalette(palette);
  panel_->setFixedHeight(kRowHeight);
  // An explicit hide keeps the panel from appearing together with its parent before a lock is
  // found.
  panel_->hide();
  label_ = new QLabel(panel_);
  // The agent writes these texts: never let them be read as markup or links.
  label_->setTextFormat(Qt::PlainText);
  label_->setTextInteractionFlags(Qt::NoTextInteraction);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label_->setIndent(8);
  label_->setWordWrap(true);
  // Lets the panel's magenta show through behind the text.
  label_->setAttribute(Qt::WA_TranslucentBackground);
  QFont font = label_->font();
  font.setBold(true);
  label_->setFont(font);
  QPalette text_palette = label_->palette();
  text_palette.setColor(QPalette::WindowText, Qt::white);
  label_->setPalette(text_palette);
}

void tbench_lock_banner::lay_out() {
  QWidget* alarm = map_window->alarm_panel();
  // The width the banner is about to get, so that the first showing already has its rows.
  const int width = alarm ? alarm->width() : panel_->parentWidget()->width();
  const QFontMetrics metrics(label_->font());
  const int text_width = metrics.horizontalAdvance(label_->text()) + 16;
  // At most two rows, even for a longer text. A width of 50 or less is taken as one row.
  const int rows = width > 50 && width < text_width ? 2 : 1;
  const int h = rows * kRowHeight;
  if (alarm && h != shift_) {
    // Replaces the old share by the new one instead of adding to it: an alarm panel of 100 becomes
    // 122 with one row, and 122 - 22 + 44 = 144 when the text needs two.
    alarm->setFixedHeight(alarm->height() - shift_ + h);
    shift_ = h;
  }
  int height = h;
  QWidget* splitter = map_window->top_splitter();
  if (splitter && splitter->isVisible()) height += splitter->height();
  // The banner takes the strip just added at the bottom of the alarm panel and runs on over the
  // splitter below. With the alarm at y 0 and 122 high, one row and a splitter of 5, it starts at
  // y 100 and is 27 high.
  QRect bounds = alarm ? QRect(alarm->x(), alarm->y() + alarm->height() - h, alarm->width(), height)
                       : QRect(0, 0, panel_->parentWidget()->width(), height);
  panel_->setFixedHeight(height);
  panel_->setGeometry(bounds);
  // The label is a child of the panel, so its position is relative to the panel and starts at 0,
  // 0.
  label_->setGeometry(0, 0, bounds.width(), bounds.height());
}

// One banner for the whole program, made on first use; the functions below all act on it, so
// map_window has to be set on this object.
tbench_lock_banner& bench_lock_banner() {
  static tbench_lock_banner instance;
  return instance;
}

void bench_lock_tick() { bench_lock_banner().tick(); }
std::string bench_lock_text() { return bench_lock_banner().text(); }
int32_t bench_banner_height() { return bench_lock_banner().height(); }

}  // namespace vz
