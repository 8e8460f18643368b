/*
 * Paints the row of text panels or the single simple text, composes the strings shown in the
 * panels, and draws the flash progress strip above the bar. The bar keeps texts and widths in one
 * vector, and setters that change something request a repaint, which lays the panels out from left
 * to right. Hit testing and tooltips repeat that layout arithmetic, so a change to the painting
 * has to be made there as well. The text functions and fit_panel_widths know nothing of the
 * widget: the caller passes them facts and puts the results into the bar.
 */
#include "app/shell/status_bar.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QStyleOption>

#include <algorithm>
#include <cstdio>

#include "base/util/date_time.h"

namespace vz {

namespace {

constexpr int kBarHeight = 23;
constexpr int kPanelGap = 2;
constexpr int kTextInset = 4;

// The decimal sign comes from the C numeric locale, which fix_number_format sets to a point.
std::string fixed1(double v) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%.1f", v);
  return buf;
}

std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  // Text made only of blanks has to leave here, because substr would throw on a start of npos.
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Searching backwards from position 0 tests the start alone and does not scan the rest of the
// string.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Each phrase begins with a space because it is appended straight after the closing bracket of the
// port name. States outside 1 to 6, 0 included, read as silent.
const char* rhu_stream_words(int32_t state) {
  switch (state) {
    case 1: return " hears nothing";
    case 2: return " hears";
    case 3: return " paused (oscilloscope open)";
    case 4: return " listening";
    case 5: return " idle (no awake rovik)";
    case 6: return " paused (firmware update)";
    default: return " silent (no telemetry)";
  }
}

}  // namespace

// ---- the bar ----

tstatus_bar::tstatus_bar(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  setFixedHeight(kBarHeight);
}

QString tstatus_bar::panel_text(int index) const {
  return index >= 0 && index < panel_count() ? panels_[size_t(index)].text : QString();
}

int tstatus_bar::panel_width(int index) const {
  return index >= 0 && index < panel_count() ? panels_[size_t(index)].width : 0;
}

void tstatus_bar::set_panel_text(int index, const QString& text) {
  // An unchanged text returns early, so writers may call this often without causing repaints.
  if (index < 0 || index >= panel_count() || panels_[size_t(index)].text == text) return;
  panels_[size_t(index)].text = text;
  update();
}

void tstatus_bar::set_panel_width(int index, int width) {
  if (index < 0 || index >= panel_count() || panels_[size_t(index)].width == width) return;
  panels_[size_t(index)].width = std::max(0, width);
  update();
}

void tstatus_bar::add_panel(int width) {
  panels_.push_back({QString(), std::max(0, width)});
  update();
}

// The target index is the panel's final place, counted after its removal: moving 0 to 2 in A, B, C
// gives B, C, A.
void tstatus_bar::move_panel(int from, int to) {
  if (from < 0 || from >= panel_count() || to < 0 || to >= panel_count() || from == to) return;
  // Copied first, because erase destroys the element.
  panel p = panels_[size_t(from)];
  panels_.erase(panels_.begin() + from);
  panels_.insert(panels_.begin() + to, p);
  update();
}

int tstatus_bar::panel_at(int x) const {
  int left = 0;
  for (int i = 0; i < panel_count(); ++i) {
    const int w = panels_[size_t(i)].width;
    // A panel owns its left edge but not its right one, and a panel of width 0 is never hit. With
    // widths 100, 0 and 50, x = 99 gives panel 0 and x = 100 gives panel 2.
    if (w > 0 && x >= left && x < left + w) return i;
    left += w;
  }
  return -1;
}

QString tstatus_bar::cut_text_at(int x) const {
  const QFontMetrics fm(font());
  if (simple_) {
    return fm.horizontalAdvance(simple_text_) > width() - 2 * kTextInset ? simple_text_ : QString();
  }
  const int i = panel_at(x);
  if (i < 0) return {};
  const panel& pn = panels_[size_t(i)];
  // The room the painting leaves the text inside its cell's frame.
  const int room = pn.width - kPanelGap - 2 - (kTextInset - 2);
  return fm.horizontalAdvance(pn.text) > room ? pn.text : QString();
}

bool tstatus_bar::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    // A notice longer than its panel (a settings file set aside, a port's state) is read
    // whole under the mouse.
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = cut_text_at(help->pos().x());
    if (text.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), text, this);
    // Reported as handled in both cases, so the base class does not process the tooltip request
    // again.
    return true;
  }
  return QStatusBar::event(event);
}

void tstatus_bar::set_simple_mode(bool on) {
  if (simple_ == on) return;
  simple_ = on;
  update();
}

void tstatus_bar::set_simple_text(const QString& text) {
  if (simple_text_ == text) return;
  simple_text_ = text;
  update();
}

// Only the width comes from the base class; the height repeats the fixed one set in the
// constructor.
QSize tstatus_bar::sizeHint() const { return {QStatusBar::sizeHint().width(), kBarHeight}; }

void tstatus_bar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(rect(), pal.color(QPalette::Window));
  p.setPen(pal.color(QPalette::Mid));
  p.drawLine(0, 0, width(), 0);
  const QFontMetrics fm(font());
  const int baseline = (height() - fm.height()) / 2 + fm.ascent() + 1;
  if (simple_) {
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(kTextInset, baseline, fm.elidedText(simple_text_, Qt::ElideRight, width() - 2 * kTextInset));
    return;
  }
  int left = 0;
  for (const panel& pn : panels_) {
    // Hidden panels take no room, in agreement with panel_at.
    if (pn.width <= 0) continue;
    const QRect cell(left + 1, 3, pn.width - kPanelGap, height() - 5);
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(cell.topLeft(), cell.topRight());
    p.drawLine(cell.topLeft(), cell.bottomLeft());
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(cell.bottomLeft(), cell.bottomRight());
    p.drawLine(cell.topRight(), cell.bottomRight());
    p.setPen(pal.color(QPalette::WindowText));
    // Keeps a long text inside its frame. The clipping is switched off again below so that the
    // next cell's frame is drawn whole.
    p.setClipRect(cell.adjusted(1, 1, -1, -1));
    p.drawText(cell.left() + kTextInset - 1, baseline, pn.text);
    p.setClipping(false);
    left += pn.width;
  }
}

void tstatus_bar::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();  // handled, whatever is under the mouse
  // The panel index is -1 when the click lies to the right of the last panel.
  if (on_context) on_context(event->globalPos(), panel_at(event->pos().x()));
}

// ---- widths ----

void fit_panel_widths(std::vector<int>& widths, const std::vector<QString>& texts, std::vector<int32_t>& width_max,
                      bool fixed, const std::function<int(const QString&)>& measure) {
  const size_t n = std::min(widths.size(), texts.size());
  if (width_max.size() < n) width_max.resize(n, 0);
  for (size_t i = 0; i < n; ++i) {
    // Blank text asks for width 0, but with fixed widths the panel still keeps the widest value
    // recorded so far.
    int w = texts[i].trimmed().isEmpty() ? 0 : measure(texts[i]) + 16;
    if (fixed) {
      if (w > 0) {
        QString zeros = texts[i];
        for (QChar& c : zeros)
          if (c.isDigit()) c = u'0';
        // If "Rate 11" measures 40 and "Rate 00" measures 44, the panel gets 60 at once and does
        // not widen when the digits change.
        w = std::max(w, measure(zeros) + 16);
      }
      // Has to come before the maximum is taken, or the first text could shrink panel 1 below its
      // current width.
      if (i == 1 && width_max[1] == 0) width_max[1] = widths[1];
      width_max[i] = std::max(width_max[i], w);
      w = width_max[i];
    } else if (i == 1 && w > 0 && w < widths[1]) {
      continue;
    }
    if (widths[i] != w) widths[i] = w;
  }
}

// ---- texts ----

std::string connection_status_text(const std::string& source_in, const connection_facts& f) {
  // The connection manager's text for a port that is open while nothing answers there:
  // the port is named as such, not as a connected device.
  const std::string silent_suffix = ", no connection";
  // "Connected: ttyACM0, no connection" becomes "No answer: ttyACM0 - the port is open, nothing
  // answers there". The prefix and suffix cannot overlap, so the length taken out between them is
  // never negative.
  if (starts_with(source_in, "Connected: ") && source_in.ends_with(silent_suffix)) {
    const size_t head = std::string("Connected: ").size();
    return "No answer: " + source_in.substr(head, source_in.size() - head - silent_suffix.size()) +
           " - the port is open, nothing answers there";
  }
  std::string source = source_in;
  // An open port overrides a text that does not say so, which lets the unit list be added below.
  if ((trim(source).empty() || !starts_with(source, "Connected")) && f.port_open) source = "Connected";
  std::string result = source;
  if (!starts_with(source, "Connected") || !f.device_list) return result;

  std::string entries;
  int listed = 0;
  int more = 0;
  const std::string& port = f.modem_port_name;
  if (f.device0) {
    entries = f.device0_caption + " (" + port + ")";
    listed = 1;
  }
  for (const connection_unit& u : f.ext_units) {
    // Three entries are named at most, device 0 included, and the rest are counted. Device 0 with
    // four further units lists device 0 and two units, then " +2".
    if (listed >= 3) {
      ++more;
      continue;
    }
    if (!entries.empty()) entries += "; ";
    entries += u.caption + " (" + trim(u.port_name) + ")";
    if (u.is_rhu) entries += rhu_stream_words(u.stream_state);
    ++listed;
  }
  if (more > 0) entries += " +" + std::to_string(more);
  if (!entries.empty()) result = "Connected: " + entries;
  // This warning replaces the whole text built above but keeps its entries. Device types 0 and 255
  // never raise it.
  if (f.device0 && f.device0_type != 0 && f.device0_type != 255 && f.not_main_modem)
    result = "NOT the main modem on " + port + " - " + entries + " - returning to modem cpu " + f.main_modem_id;
  return result;
}

std::string system_rate_text(std::optional<int32_t> mode, double rate) {
  if (!mode || *mode != 0 || rate == 0) return {};
  return "System rate: " + fixed1(rate) + " Hz";
}

rovik_rate_view rovik_rate_text(std::optional<int32_t> mode, double rate, double last_system_rate, double stream_rate) {
  rovik_rate_view v;
  double g = std::min(rate, 100500.0);
  // touch_row stays false here, so the caller leaves the row as it is.
  if (!mode || *mode != 0) return v;
  v.touch_row = true;
  if (g != 0) {
    // A rate within 20 % of the last system rate is shown as that rate. With a last rate of 10, a
    // rate of 9 differs by 1/9, about 0.11, and shows 10.0; a rate of 8 differs by 2/8 = 0.25 and
    // stays 8.0.
    if (std::abs(last_system_rate - g) / g < 0.2) g = last_system_rate;
    v.text = "Rovik rate: " + fixed1(g) + " Hz";
    if (stream_rate > 0) {
      char buf[64];
      std::snprintf(buf, sizeof(buf), "%.0f", stream_rate);
      v.text = "Rovik: ultrasound " + fixed1(g) + " Hz, fusion " + buf + " Hz";
    }
    v.row_rate = g;
    v.row_no_data = false;
  } else {
    v.text = "Rovik rate: n/a";
    v.row_no_data = true;
  }
  return v;
}

// Three decimals in high resolution, otherwise two: plane 1 with y = 1.5 and z = 2 gives "Y: 1.50,
// Z: 2.00". An unlisted plane gives an empty text.
std::string cursor_position_text(bool high_resolution, int32_t plane, double x, double y, double z) {
  const int decimals = high_resolution ? 3 : 2;
  auto part = [&](const char* name, double v) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%s%.*f", name, decimals, v);
    return std::string(buf);
  };
  switch (plane) {
    case 0:
    case 3: return part("X: ", x) + ", " + part("Y: ", y);
    case 1: return part("Y: ", y) + ", " + part("Z: ", z);
    case 2: return part("X: ", x) + ", " + part("Z: ", z);
    default: return {};
  }
}

std::string udp_server_text(int32_t port) {
  if (port == 0) return {};
  if (port < 0) return "UDP port not opened";
  return "UDP port: " + std::to_string(port);
}

std::string modem_clock_text(std::optional<int64_t> modem_ms, const std::string& timing, bool no_rovik_text) {
  if (!modem_ms) return no_rovik_text ? "no data from rovik" : "no modem time";
  const calendar_time c = decode_date_time(unix_ms_to_datetime(*modem_ms));
  char buf[320];
  // The digit after the point is tenths of a second, cut and not rounded: 790 ms shows as 7. A
  // timing text too long for the buffer is cut off.
  std::snprintf(buf, sizeof(buf), "Modem %.2d:%.2d:%.2d.%d; %s", c.hour, c.minute, c.second, c.ms / 100,
                timing.c_str());
  return buf;
}

// ---- the flash progress strip ----

int flash_fill_width(int percent, int width) {
  if (percent <= 0 || width <= 0) return 0;
  // Multiplied in 64 bits so that a large percent cannot overflow. 50 % of 1280 gives 640, and 150
  // % stops at 1280.
  return int(std::clamp<int64_t>(int64_t(percent) * width / 100, 0, width));
}

namespace {
void colour_widget(QWidget& w, const QColor& colour) {
  QPalette pal = w.palette();
  pal.setColor(QPalette::Window, colour);
  w.setPalette(pal);
}
}  // namespace

tflash_strip::tflash_strip(QWidget& window, QStatusBar& bar) : QWidget(&window), window_(window), bar_(bar) {
  setObjectName("flash_strip");
  setAutoFillBackground(true);
  progress_ = new QWidget(this);
  progress_->setObjectName("flash_strip_progress");
  progress_->setAutoFillBackground(true);
  // Both are watched because the strip takes its width from the window and its height above the
  // bottom from the bar, which can move after the window has been resized.
  window.installEventFilter(this);
  bar.installEventFilter(this);
  hide();
}

// The strip is a child of the window, and its lower edge touches the bar's top. A fill of zero
// width is hidden.
void tflash_strip::place() {
  setGeometry(0, bar_.geometry().top() - kHeight, window_.width(), kHeight);
  const int w = flash_fill_width(percent_, width());
  progress_->setGeometry(0, 0, w, kHeight);
  progress_->setVisible(w > 0);
}

void tflash_strip::show_progress(const QColor& background, const QColor& fill, int percent) {
  // The palette is set only when the colour differs, so repeated progress calls do not restyle the
  // widgets.
  if (palette().color(QPalette::Window) != background) colour_widget(*this, background);
  if (progress_->palette().color(QPalette::Window) != fill) colour_widget(*progress_, fill);
  percent_ = percent;
  place();
  show();
  raise();
}

void tflash_strip::hide_strip() {
  percent_ = -1;
  hide();
}

bool tflash_strip::eventFilter(QObject* watched, QEvent* event) {
  // A hidden strip ignores size changes, because show_progress places it anew before showing it.
  if (isVisible() && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) place();
  return QWidget::eventFilter(watched, event);
}

}  // namespace vz
