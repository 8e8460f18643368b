/*
 * Builds the main window and keeps its caption, status panels and docking site current. The
 * constructor creates the parts, places the window from the settings and starts its timers; after
 * that, updates arrive on ticks, either through the members tied to those timers or through the
 * main_subscriber functions, which main_window_subscribers_init registers separately. Facts about
 * other parts are fetched through window_links(), turned into text and posted with
 * set_status_panel, which skips unchanged text and refits the panel widths. Subscribers that need
 * the window ask main_form() at call time and return when it is null, so they may tick before it
 * exists or after it is gone.
 */
#include "app/shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

#include <exception>

#include "base/logs/events_log.h"
#include "base/queue/exchange_worker.h"
#include "base/settings/global_params.h"
#include "base/timers/action_timer_clocks.h"
#include "base/timers/action_timers.h"
#include "base/state/build_profile.h"
#include "base/state/busy_predicates.h"
#include "app/shell/gui_heartbeat.h"
#include "app/shell/main_menu.h"
#include "app/shell/main_window_links.h"
#include "app/shell/port_menu.h"
#include "base/state/message_router.h"
#include "base/settings/settings_writer.h"
#include "app/shell/startup.h"
#include "app/shell/status_bar.h"
#include "base/strings/string_table.h"
#include "base/util/switches.h"
#include "tessaro.h"

namespace vz {

namespace {

// Not an owner: the constructor sets it and the destructor clears it.
Tmainform* g_main_form = nullptr;

constexpr int kDesignLeft = 64;
constexpr int kDesignTop = 0;
constexpr int kDesignWidth = 1019;
constexpr int kDesignHeight = 791;
// Starting widths in panel order. There are nine entries, so the last index is 8, the one the
// constructor moves to position 1.
constexpr int kDesignPanels[] = {220, 180, 120, 120, 140, 140, 50, 200, 50};
constexpr int kClockPanelWidth = 336;
constexpr int kViewMenuTimerMs = 200;
constexpr int kHintShowMs = 400;
constexpr int kHintHideMs = 25000;

// Hints come up after 400 ms and stay 25 s, long enough to read the long ones of the
// Settings and Firmware menus.
class hint_style : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return kHintShowMs;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// Shows widget hints itself, because the display time is an argument of QToolTip::showText.
// Returning true consumes the event, so the widget's own handling does not show the hint again
// with the default time.
class hint_timing : public QObject {
 public:
  explicit hint_timing(QObject* parent) : QObject(parent) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Menus are passed on because their hints belong to the actions, not to the widget. Widgets
    // without a hint text are passed on too, so views that work out a hint per position still get
    // the event.
    if (!w || qobject_cast<QMenu*>(w) || w->toolTip().isEmpty()) return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), w->toolTip(), w, QRect(), kHintHideMs);
    return true;
  }
};

// Runs once per process however many windows are built. Without an application object it returns
// before setting the flag, so a later call can still install both parts. The application takes
// ownership of the style, and the filter is its child.
void apply_hint_pauses() {
  static bool done = false;
  if (done || !qApp) return;
  done = true;
  QApplication::setStyle(new hint_style());
  qApp->installEventFilter(new hint_timing(qApp));
}

// Device 0's location update mode while the device list exists.
std::optional<int32_t> location_update_mode() {
  device_list_view& devices = *window_links().devices;
  return devices.exists() ? devices.location_update_mode() : std::nullopt;
}

// The marks the caption starts with: the firmware flash's, then the bench lock's.
std::string banner_text() {
  return window_links().firmware->flash_banner_text() + window_links().bench_lock->banner_text();
}

class tmainform_lang_updator : public tlang_updator {
 public:
  void update() override {
    // Looked up on each update instead of being stored, since the updater stays registered after
    // the window is destroyed.
    if (Tmainform* f = main_form()) {
      f->mainmenu()->retranslate();
      f->refresh_caption();
    }
  }
};

}  // namespace

Tmainform* main_form() { return g_main_form; }

// ---- docking site ----

tdock_site::tdock_site(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  setAutoFillBackground(false);
}

// Takes the window over as a child. Qt hides a widget when its parent or window flags change, so
// show() has to come last; the Qt::Widget flag makes it an embedded widget instead of a separate
// top-level one.
void tdock_site::dock(QWidget* window) {
  if (!window) return;
  window->setParent(this);
  window->setWindowFlags(Qt::Widget);
  layout()->addWidget(window);
  window->show();
}

// refresh_connection_status calls this even when nothing changed, so equal texts return before a
// repaint is asked for.
void tdock_site::set_idle_texts(const QString& product, const QString& version, const QString& connection) {
  if (product == product_ && version == version_ && connection == connection_) return;
  product_ = product;
  version_ = version;
  connection_ = connection;
  update();
}

void tdock_site::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect r = rect();
  QLinearGradient bg(r.topLeft(), r.bottomLeft());
  bg.setColorAt(0, QColor(0x2c, 0x35, 0x41));
  bg.setColorAt(1, QColor(0x1b, 0x21, 0x29));
  p.fillRect(r, bg);
  // A metre grid as the map has it, faint, so the empty site reads as the map's place.
  p.setPen(QPen(QColor(255, 255, 255, 14), 1));
  for (int x = 0; x < r.width(); x += 48) p.drawLine(x, 0, x, r.height());
  for (int y = 0; y < r.height(); y += 48) p.drawLine(0, y, r.width(), y);
  p.setPen(QPen(QColor(255, 255, 255, 30), 1));
  // Every fifth line is drawn again more strongly: 240 is 5 times 48, so the coarse lines fall
  // exactly on the fine ones. Changing one step means changing the other.
  for (int x = 0; x < r.width(); x += 240) p.drawLine(x, 0, x, r.height());
  for (int y = 0; y < r.height(); y += 240) p.drawLine(0, y, r.width(), y);
  // Once a window is docked only the background is painted, since the texts would lie beneath it.
  if (layout() && layout()->count() > 0) return;

  // The product as a mark in the lower right corner, where the map keeps its logo, and
  // the connection state in the upper left, where the map shows its notices.
  QFont title = font();
  title.setPointSizeF(title.pointSizeF() * 1.8);
  title.setBold(true);
  QFont line = font();
  line.setPointSizeF(line.pointSizeF() * 1.1);
  const QFontMetrics tm(title), lm(line);
  const int margin = 28;
  // The box is sized by the wider of the two texts. With texts of 100 and 60 pixels it is 100 + 2
  // * 28 = 156 wide; in a site 1019 wide r.right() is 1018, so the box starts at 1018 - 156 - 28 =
  // 834.
  const int mark_width = std::max(tm.horizontalAdvance(product_), lm.horizontalAdvance(version_)) + 2 * margin;
  const QRect mark(r.right() - mark_width - margin, r.bottom() - tm.height() - lm.height() - 3 * margin,
                   mark_width, tm.height() + lm.height() + 2 * margin - 8);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x0e, 0x13, 0x19, 170));
  p.drawRoundedRect(mark, 6, 6);
  p.setPen(QColor(0x4d, 0x9d, 0xe0));
  p.drawLine(mark.left() + margin, mark.top() + margin - 10, mark.left() + margin + 40, mark.top() + margin - 10);
  p.setFont(title);
  p.setPen(QColor(0xdc, 0xe4, 0xec, 230));
  p.drawText(QRect(mark.left() + margin, mark.top() + margin - 4, mark.width(), tm.height()), Qt::AlignLeft, product_);
  p.setFont(line);
  p.setPen(QColor(0x8d, 0xa2, 0xb6));
  p.drawText(QRect(mark.left() + margin, mark.top() + margin + tm.height(), mark.width(), lm.height()), Qt::AlignLeft,
             version_);
  if (!connection_.isEmpty()) {
    const QRect notice(margin, margin, lm.horizontalAdvance(connection_) + 32, lm.height() + 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0e, 0x13, 0x19, 190));
    p.drawRoundedRect(notice, 5, 5);
    p.setPen(QColor(0x7f, 0xc4, 0x8a));
    p.drawText(notice, Qt::AlignCenter, connection_);
  }
}

// ---- creation ----

Tmainform::Tmainform(QWidget* parent) : QMainWindow(parent) {
  // Set first, so that code reached from the rest of the constructor can find the window. The menu
  // and status bar are not built yet at this point.
  g_main_form = this;
  setObjectName("Tmainform");
  gui_heartbeat_start(program_version_text());
  apply_hint_pauses();
  last_system_rate_ = 0;
  language_updaters().add(std::make_unique<tmainform_lang_updator>());
  // Floating-point exceptions are masked on this platform already.
  resized_ = false;

  setDockNestingEnabled(true);
  dock_ = new tdock_site(this);
  setCentralWidget(dock_);
  statusbar_ = new tstatus_bar(this);
  statusbar_->setObjectName("statusbar_main");
  for (int w : kDesignPanels) statusbar_->add_panel(w);
  setStatusBar(statusbar_);
  // Only panel 0, the connection status, has a context menu. The popup is created further down,
  // which is fine because the handler reads popup_ when it is clicked, not now.
  statusbar_->on_context = [this](const QPoint& global, int panel) {
    if (panel != 0) return;
    build_port_popup()->popup(global);
  };
  popup_ = new QMenu(this);
  popup_->setObjectName("popupmenu_status");
  // Each action carries its port tag as data. The connection is to the menu, not to its actions,
  // so it survives the refilling done in build_port_popup.
  connect(popup_, &QMenu::triggered, this, [this](QAction* a) { port_popup_chosen(a->data().toInt()); });
  menu_ = new tmain_menu(menuBar(), this);
  menuBar()->setObjectName("mainmenu");

  // The heartbeat keeps a clock of its own. The action timers' intervals and subscribers are
  // the operator's to change in the timers editor, and a timer whose callback pumps events
  // does not tick again until that callback returns: on one of them the heartbeat could go
  // quiet for longer than a stall while the event loop runs on.
  auto* heartbeat = new QTimer(this);
  heartbeat->setObjectName("tim_heartbeat");
  heartbeat->setTimerType(Qt::PreciseTimer);
  heartbeat->setInterval(kGuiTickIntervalMs);
  connect(heartbeat, &QTimer::timeout, this, &gui_tick);
  heartbeat->start();
  clocks_ = new action_timer_clocks(action_timers(), this);
  clocks_->timer1_extra = [] { window_links().firmware->com_timeouts_check(); };
  clocks_->timer2_extra = [this] {
    refresh_flash_band();
    window_links().handover->tick();
  };
  clocks_->start();

  // The design geometry comes first because place_from_settings falls back to the current position
  // and size for values that are not stored.
  setGeometry(kDesignLeft, kDesignTop, kDesignWidth, kDesignHeight);
  place_from_settings();
  checks_from_settings();
  // Without a settings file the window starts maximised whatever the parameter says. The state is
  // set after the placing, so that leaving the maximised state returns to the placed geometry.
  start_maximised_ = gparams().mainwin_maximized || settings_file_missing;
  if (start_maximised_) setWindowState(windowState() | Qt::WindowMaximized);
  install_hooks();
  router_set_window(stream_data_message, this);
  if (statusbar_->panel_count() > 8) {
    // The last panel becomes the second one, where main_subscriber_status_clock writes. The width
    // is set after the move because it is addressed by the new index.
    statusbar_->move_panel(8, 1);
    statusbar_->set_panel_width(1, kClockPanelWidth);
  }
  view_menu_timer_ = new QTimer(this);
  view_menu_timer_->setInterval(kViewMenuTimerMs);
  connect(view_menu_timer_, &QTimer::timeout, this, &Tmainform::on_view_menu_timer);
  view_menu_timer_->start();
  menu_->settings_opened();
  refresh_caption();
  refresh_connection_status();
}

// The language updater and the triple-cases listener are not removed here; they go through
// main_form(), so clearing the pointer is what stops them. The comparison keeps the pointer of
// another window that has registered itself since.
Tmainform::~Tmainform() {
  gui_heartbeat_stop();
  if (g_main_form == this) g_main_form = nullptr;
}

// Applies the stored position and size; -1 means no stored position, and a size of 0 or less means
// no stored size.
void Tmainform::place_from_settings() {
  const auto& p = gparams();
  const QScreen* primary = QGuiApplication::primaryScreen();
  const QRect screen = primary ? primary->geometry() : QRect(0, 0, kDesignWidth, kDesignHeight);
  const bool several = QGuiApplication::screens().size() > 1;
  int left = x(), top = y();
  // With a single screen, a position past its edge is ignored: 2500 on a screen 1920 wide keeps
  // the current x. With several screens it is accepted here and judged by the check at the end.
  if ((several || p.mainwin_left < screen.width()) && p.mainwin_left != -1) left = p.mainwin_left;
  if ((several || p.mainwin_top < screen.height()) && p.mainwin_top != -1) top = p.mainwin_top;
  move(left, top);
  resize(p.mainwin_width > 0 ? p.mainwin_width : width(), p.mainwin_height > 0 ? p.mainwin_height : height());
  // Catches a position on a screen that is no longer connected. The probe lies 30 pixels inside
  // the corner, so a window at -8, -8 is tested at 22, 22 and stays where it is.
  if (!QGuiApplication::screenAt(QPoint(x() + 30, y() + 30))) move(0, 0);
}

// Copies the loaded parameters into the menu's check marks. item() returns null for an unknown
// name and the result is used directly, so each name here must exist in the menu tree.
void Tmainform::checks_from_settings() {
  const auto& p = gparams();
  menu_->item("activate_bootloader_item")->setChecked(p.activate_bootloader);
  menu_->item("flash_band_legacy_item")->setChecked(p.flash_band_legacy);
  // The firmware part keeps its own copy of this switch, so it is told along with the menu item.
  window_links().firmware->set_flash_band_legacy(p.flash_band_legacy);
  menu_->item("radio_tx_auto_read_item")->setChecked(p.radio_tx_auto_read);
  menu_->item("rhu_stream_item")->setChecked(p.rhu_fusion_without_state_poll());
  menu_->item("menu_show_logo_item")->setChecked(p.show_logo_on_full_screen);
  menu_->item("menu_lang_rus_item")->setChecked(current_language() == 0);
  menu_->item("menu_lang_eng_item")->setChecked(current_language() == 1);
}

void Tmainform::install_hooks() {
  add_triple_cases_listener([](bool on, bool) {
    if (Tmainform* f = main_form()) f->mainmenu()->mirror_triple_cases(on);
  });
}

// ---- status bar ----

void Tmainform::set_status_panel(int index, const QString& text) {
  // Several timers post the same texts every tick: measuring them again would shape text
  // for nothing.
  if (index < 0 || index >= statusbar_->panel_count() || statusbar_->panel_text(index) == text) return;
  // The text goes in first, because fit_status_panels reads all texts back from the bar. One
  // longer text can change the widths of the other panels, so all are fitted together.
  statusbar_->set_panel_text(index, text);
  fit_status_panels();
}

// Collects widths and texts, lets fit_panel_widths adjust the widths in place and writes them
// back. Text is measured with the bar's own font, so the result matches what is drawn.
void Tmainform::fit_status_panels() {
  const int n = statusbar_->panel_count();
  std::vector<int> widths(static_cast<size_t>(n));
  std::vector<QString> texts(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    widths[size_t(i)] = statusbar_->panel_width(i);
    texts[size_t(i)] = statusbar_->panel_text(i);
  }
  const QFontMetrics fm(statusbar_->font());
  fit_panel_widths(widths, texts, status_width_max_, gparams().status_fixed_widths,
                   [&](const QString& t) { return fm.horizontalAdvance(t); });
  for (int i = 0; i < n; ++i) statusbar_->set_panel_width(i, widths[size_t(i)]);
}

// Combines the last text given to set_connection_status with facts fetched now, so the shown
// status can change although no new text was posted.
void Tmainform::refresh_connection_status() {
  connection_facts facts;
  window_links().connection->fill_connection(facts);
  const std::string text = connection_status_text(connection_status_source_, facts);
  dock_->set_idle_texts(QString::fromStdString(current_profile().product_name()),
                        QString::fromStdString("v" + program_version_text()), QString::fromStdString(text));
  // The docking site was already served above, because product and version can change while the
  // connection text stays the same.
  if (text == last_connection_text_) return;
  last_connection_text_ = text;
  set_status_panel(0, QString::fromStdString(text));
}

void Tmainform::set_connection_status(const std::string& text) {
  connection_status_source_ = text;
  refresh_connection_status();
}

void Tmainform::refresh_caption() {
  const tvodudoduz_profile& profile = current_profile();
  setWindowTitle(QString::fromStdString(banner_text() + profile.product_name() + " v" + program_version_text() + " " +
                                        profile.mode_name()));
}

void Tmainform::set_system_rate(double rate) {
  const std::optional<int32_t> mode = location_update_mode();
  const std::string text = system_rate_text(mode, rate);
  // Also kept for set_rovik_rate, which reads it. When both rates change, call this method first,
  // or the other text is built from the old system rate.
  last_system_rate_ = rate;
  window_links().devices->set_system_rate_row(rate);
  set_status_panel(6, QString::fromStdString(text));
}

void Tmainform::set_rovik_rate(double rate) {
  const auto& links = window_links();
  // With this source the given rate is not used; panel 5 shows the fix rates instead.
  if (gparams().rovik_only_source) {
    show_fix_rates();
    return;
  }
  const std::optional<int32_t> mode = location_update_mode();
  const rovik_rate_view v = rovik_rate_text(mode, rate, last_system_rate_, links.live->rovik_stream_rate_hz());
  // The formatting function also decides whether the device list's row is written; without
  // touch_row the row keeps its previous value.
  if (v.touch_row) links.devices->set_rovik_rate_row(v.row_rate, v.row_no_data);
  set_status_panel(5, QString::fromStdString(v.text));
}

// Writes panel 5 from the fix rates. An unknown update mode leaves the panel as it is, mode 0
// shows the summary and updates the list's row, and another mode clears the panel, because text
// stays empty.
void Tmainform::show_fix_rates() {
  const auto& links = window_links();
  const std::optional<int32_t> mode = location_update_mode();
  if (!mode) return;
  std::string text;
  if (*mode == 0) {
    const fix_rate_summary s = links.live->fix_rates();
    text = s.text;
    links.devices->show_rovik_fix_rate_row(s.has_result, s.rate_hz);
  }
  if (statusbar_->panel_text(5) != QString::fromStdString(text)) set_status_panel(5, QString::fromStdString(text));
}

void Tmainform::show_cursor_position(double x, double y, double z) {
  const auto& links = window_links();
  // The resolution that shapes the text comes from the device list, so without the list the panel
  // keeps its last text.
  if (!links.devices->exists()) return;
  set_status_panel(2, QString::fromStdString(
                          cursor_position_text(links.devices->high_resolution_mode(), links.map->view_plane(), x, y, z)));
}

void Tmainform::set_status_text8(const QString& text) { set_status_panel(8, text); }

// Called both from the second action timer and from the 200 ms view menu timer, so its calls do
// not come at one fixed rate and must not be counted as time.
void Tmainform::refresh_flash_band() {
  firmware_update_view& firmware = *window_links().firmware;
  // An exception from the flash tick is written to the journal and goes no further, so the bench
  // lock's tick and the marks below still run.
  try {
    firmware.flash_tick();
  } catch (const std::exception& e) {
    firmware.flash_journal("refresh", e.what());
  }
  window_links().bench_lock->tick();
  show_flash_marks();
}

void Tmainform::show_flash_marks() {
  firmware_update_view& firmware = *window_links().firmware;
  // The band covers the whole status bar through its simple mode. The text is fitted to the bar's
  // width less 12 pixels.
  const std::string band = firmware.flash_band_text(statusbar_->font(), statusbar_->width() - 12);
  if (!band.empty()) {
    const QString text = QString::fromStdString(band);
    // The text is set before the mode is switched on, and cleared only after it is switched off,
    // so the bar does not show a stale or empty band in between.
    if (statusbar_->simple_text() != text) statusbar_->set_simple_text(text);
    if (!statusbar_->simple_mode()) statusbar_->set_simple_mode(true);
  } else if (statusbar_->simple_mode()) {
    statusbar_->set_simple_mode(false);
    statusbar_->set_simple_text({});
  }
  try {
    const std::string banner = banner_text();
    // Only a changed mark rebuilds the title. The new value is stored before refresh_caption, so
    // if that throws, the same failure is not journalled again on each tick.
    if (banner != last_banner_text_) {
      last_banner_text_ = banner;
      refresh_caption();
    }
  } catch (const std::exception& e) {
    firmware.flash_journal("main window mark", e.what());
  }
}

// With apply false the language itself is not set; only the check marks, the caption and the
// parameter panels are brought in line with the given value.
void Tmainform::main_window_set_language(int language, bool apply) {
  if (apply) set_language(language);
  menu_->item("menu_lang_rus_item")->setChecked(language == 0);
  menu_->item("menu_lang_eng_item")->setChecked(language != 0);
  refresh_caption();
  refresh_parameter_panels();
}

void Tmainform::on_view_menu_timer() {
  // Comes before the early return because it has to run on each tick. For the same reason the
  // timer is not stopped once the menu bar has been rebuilt.
  refresh_flash_band();
  // The rebuild waits for the View menu, a visible window and its native handle, and then happens
  // once per window.
  if (!menu_->view_menu_exists() || menu_rebuilt_ || !isVisible() || !windowHandle()) return;
  // Set before the attempt, so a failed rebuild is logged once and not repeated every 200 ms.
  menu_rebuilt_ = true;
  try {
    // Detach and attach the menu bar again, so that it lays out the inserted View menu.
    QMenuBar* bar = menuBar();
    setMenuBar(bar);
    bar->adjustSize();
    bar->update();
    events_logger().log_event("VIEW MENU", "menu bar rebuilt with View");
  } catch (const std::exception& e) {
    events_logger().log_event("VIEW MENU", std::string("menu bar rebuild FAILED: ") + e.what());
  }
}

// ---- port popup ----

QMenu* Tmainform::build_port_popup() {
  // Refilled at each opening, so the list shows the ports as they are now. The menu object stays
  // the same and belongs to the window.
  fill_port_menu(*popup_, *window_links().ports);
  return popup_;
}

void Tmainform::port_popup_chosen(int32_t tag) { port_menu_chosen(tag, *window_links().ports); }

// ---- events ----

void Tmainform::closeEvent(QCloseEvent* event) {
  // A refusal must be passed on with ignore(), otherwise Qt would close the window. main_close
  // runs only after consent and before the event is accepted.
  if (!main_close_query()) {
    event->ignore();
    return;
  }
  main_close();
  event->accept();
  if (quit_on_close_) QCoreApplication::quit();
}

void Tmainform::resizeEvent(QResizeEvent* event) {
  // Read by main_subscriber_position_save, which compares only the position itself and learns of a
  // new size from this flag.
  resized_ = true;
  QMainWindow::resizeEvent(event);
}

// ---- subscribers of the main window's module ----

imu_hints imu_hint_texts(const imu_hint_facts& f) {
  // Raw data needs imu_via_modem 2 and orientation needs 1, so when a raw view and the orientation
  // are shown together at least one hint results. With accelerometer and orientation shown and the
  // value 0, both are set.
  imu_hints h;
  if (f.accel_shown || f.gyro_shown) {
    // One raw hint is given at a time, accelerometer first. With value 2, both views shown and
    // both switches off, the text names the accelerometer; once raw_acceleration is on, the next
    // call names the gyro.
    if (f.imu_via_modem != 2) {
      h.raw = std::string("Enable 'Interfaces/IMU via modem/Raw IMU data' to see ") + (f.accel_shown ? "accelerometer" : "gyro");
    } else if (f.accel_shown && !f.raw_acceleration) {
      h.raw = "Enable 'Interfaces/IMU via modem/Raw IMU data/IMU raw acceleration' to see accelerometer";
    } else if (f.gyro_shown && !f.raw_gyroscope) {
      h.raw = "Enable 'Interfaces/IMU via modem/Raw IMU data/IMU raw gyroscope' to see gyro";
    }
  }
  if (f.orientation_shown) {
    if (f.imu_via_modem == 1 && !f.fusion_quaternion)
      h.orientation = "Enable 'Interfaces/IMU via modem/IMU fusion data/IMU fusion quaternion' to see orientation";
    else if (f.imu_via_modem != 1)
      h.orientation = "Enable 'Interfaces/IMU via modem/IMU fusion data' to see orientation";
  }
  return h;
}

void main_subscriber_request_monitor() { window_links().side_windows->request_monitor_check(); }

void main_subscriber_delayed_map_save() {
  // The check is skipped while firmware work is running; a later tick makes it again.
  if (!window_links().firmware->busy()) window_links().map_data->delayed_map_save_check();
}

void main_subscriber_caption() {
  if (Tmainform* f = main_form()) f->refresh_caption();
}

void main_subscriber_imu_3d_verify() {
  Tmainform* f = main_form();
  if (!f) return;
  QAction* item = f->mainmenu()->item("imu_3d_view_item");
  // Brings the check mark back in line after the 3D window was closed by other means than the menu
  // item. It only clears the mark and never sets it.
  if (item->isChecked() && !window_links().imu_windows->imu_3d_window_shown()) item->setChecked(false);
}

void main_subscriber_imu_hints() {
  const auto& links = window_links();
  if (!main_form()) return;
  const std::optional<imu_hint_facts> facts = links.imu_windows->imu_hints();
  // The hints make sense only for a modem as device 0 with a rovik selected; for other pairs
  // nothing is posted.
  if (!facts || !device_type_is_modem(facts->device0_type) || !device_type_is_rovik(facts->selected_type))
    return;
  constexpr uint32_t kHintColour = 0x1158B8;
  const imu_hints h = imu_hint_texts(*facts);
  // The two hints go out under different numbers, 1 and 2, so both can be posted in the same tick.
  if (h.raw) links.map->post_message(1, *h.raw, 3, kHintColour);
  if (h.orientation) links.map->post_message(2, *h.orientation, 3, kHintColour);
}

// Deactivates the devices after the link is lost. Each guard only skips the current tick, and the
// state is judged afresh on the next.
void main_subscriber_deactivation() {
  const auto& links = window_links();
  Tmainform* f = main_form();
  if (!f || !links.devices->exists()) return;
  if (gparams().self_stall_guard && gui_stalled_recently()) return;
  if (busy_any()) return;
  // Inside a call on the exchange worker the library may be reopening the port: a port
  // closed for that moment is no lost link, so the port is looked at once the call is over.
  static bool deferred = false;
  // The flag is static because it has to outlive this call. The deferred callback enters the
  // function from the top, so the window, stall and busy checks are made again before anything is
  // deactivated.
  if (defer_while_exchanging(deferred, [] { main_subscriber_deactivation(); })) return;
  device_list_view& devices = *links.devices;
  // Stale data alone is not enough: the port must be closed and device 0 still active. The last
  // condition keeps the clearing below from repeating on each tick.
  if (devices.device0_link_stale() && !devices.port_opened() && devices.device0_active()) {
    devices.deactivate_all();
    links.map_data->submaps_clear();
    // The system rate is zeroed first because set_rovik_rate builds its text from the stored
    // system rate.
    f->set_system_rate(0);
    f->set_rovik_rate(0);
  }
}

void main_subscriber_udp_status() {
  if (Tmainform* f = main_form()) {
    f->set_status_panel(4, QString::fromStdString(udp_server_text(window_links().live->udp_position_server_port())));
  }
}

void main_subscriber_position_save() {
  Tmainform* f = main_form();
  if (!f || window_links().firmware->busy()) return;
  auto& p = gparams();
  // Nothing is written while the window stays put. After a save the parameters equal the current
  // position, so the settings file is written once per change, not once per tick.
  if (!f->resized() && f->x() == p.mainwin_left && f->y() == p.mainwin_top) return;
  f->clear_resized();
  p.mainwin_left = f->x();
  p.mainwin_top = f->y();
  p.mainwin_width = f->width();
  p.mainwin_height = f->height();
  write_settings_file();
}

void main_subscriber_test_finish() {
  // A bench's check is made only while its window is shown.
  side_windows_view& windows = *window_links().side_windows;
  if (windows.beacon_bench_shown()) windows.beacon_bench_check();
  if (windows.robot_bench_shown()) windows.robot_bench_check();
}

void main_subscriber_usb_ports() {
  device_list_view& devices = *window_links().devices;
  // The port list is read under the library's transaction lock, which an exchange on the
  // worker holds until its answer or its time-out: taken now, the GUI thread would wait that
  // out (most of a second while a device is silent). The list stays marked changed, so the
  // next tick reads it.
  if (exchange_call_running()) return;
  if (devices.exists() && devices.usb_ports_list_changed()) devices.refresh_ext_usb_units();
}

void main_subscriber_status_clock() {
  Tmainform* f = main_form();
  if (!f) return;
  const auto& links = window_links();
  const auto& p = gparams();
  // In this mode panel 5 is refreshed from here on each tick, without waiting for a call to
  // set_rovik_rate.
  if (p.rovik_only_source) f->show_fix_rates();
  if (f->statusbar_main()->panel_count() <= 1) return;
  const std::optional<int64_t> ms = links.live->modem_clock_now_ms();
  const std::string timing = links.live->stream_timing_text();
  // The mobile beacons streaming without a modem clock: the clock is what is missing.
  const bool no_rovik_text = p.clock_no_rovik_data_text && !links.live->rovik_positions_streaming();
  // An absent clock value is passed on as it is, so modem_clock_text chooses the wording for a
  // missing clock.
  f->set_status_panel(1, QString::fromStdString(modem_clock_text(ms, timing, no_rovik_text)));
}

void main_window_subscribers_init() {
  auto& t = action_timers();
  // Each row gives the subscriber's index, the timer it runs on and its callback. The index also
  // selects the name through timer_subscriber_name, so it must agree with that table.
  const struct {
    int index;
    int timer;
    action_callback cb;
  } subs[] = {
      {16, 1, &main_subscriber_request_monitor}, {17, 1, &main_subscriber_delayed_map_save},
      {18, 1, &main_subscriber_caption},         {19, 1, &main_subscriber_imu_3d_verify},
      {20, 1, &main_subscriber_imu_hints},       {21, 1, &main_subscriber_deactivation},
      {24, 1, &main_subscriber_udp_status},      {29, 1, &main_subscriber_position_save},
      {37, 3, &main_subscriber_test_finish},     {38, 3, &main_subscriber_usb_ports},
      {45, 2, &main_subscriber_status_clock},
  };
  for (const auto& s : subs) t.subscribe(s.timer, s.cb, s.index, timer_subscriber_name(s.index));
}

}  // namespace vz
