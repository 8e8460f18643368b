/*
 * Builds the statistics window and keeps it in step with the log player it owns. The window hands
 * itself to the player as its view, so the player's results come back through show_time_range and
 * show_statistics, while the mode buttons go the other way through mode_clicked. For a report, the
 * statistics panel is rendered into an image, which print_report then scales onto a page, either
 * for a printer chosen in a dialog or for a PDF file.
 */
#include "live/player/play_log_form.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

#include "app/widgets/messages_panel.h"
#include "base/util/date_time.h"
#include "base/util/file_stamps.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

// Movement, inactivity, hold-up, charging.
constexpr std::array<uint32_t, 4> kSliceColours{0x008000, 0xFF0000, 0x0000FF, 0x00FFFF};
const char* const kReportTitle = "Korvane robot driving statistics";

}  // namespace

statistics_pie::statistics_pie(QWidget* parent) : QWidget(parent) {
  setObjectName("chart_timings");
  setMinimumSize(160, 160);
}

// Each call counts as a fill, even with equal shares, so callers compare first with pie_changed.
// update() only schedules the repaint.
void statistics_pie::set_shares(const statistics_shares& s) {
  shares_ = s;
  ++fills_;
  update();
}

void statistics_pie::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int side = std::min(width(), height()) - 8;
  const QRect r((width() - side) / 2, (height() - side) / 2, side, side);
  double total = 0;
  for (double v : shares_.values) total += v;
  // With no shares at all, as for a total of 0 hours, a grey outline stands in for the slices and
  // the division by total below is avoided.
  if (total <= 0) {
    p.setPen(Qt::gray);
    p.drawEllipse(r);
    return;
  }
  // Qt counts pie angles in sixteenths of a degree, counter-clockwise from three o'clock. Starting
  // at 90 * 16 puts the first slice at the top, and the negative span runs clockwise.
  int at = 90 * 16;
  for (size_t i = 0; i < 4; ++i) {
    // Dividing by the sum of the shares fills the circle even when they do not add up to 100. For
    // shares 30, 10, 10, 10 the first gets 30 / 60 * 5760 = 2880 units, half the circle.
    const int span = int(std::lround(shares_.values[i] / total * 360.0 * 16.0));
    p.setBrush(to_qcolor(kSliceColours[i]));
    p.setPen(Qt::white);
    p.drawPie(r, at, -span);
    at -= span;
  }
}

Tplay_log_form::Tplay_log_form(Tplayer_new_form* player_window, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName("Tplay_log_form");
  setWindowTitle("Robot statistics");
  auto* layout = new QVBoxLayout(this);

  auto* speeds = new QGridLayout();
  const char* speed_captions[3] = {"Max. speed, km/h", "Average speed, km/h", "Total path passed, km"};
  for (int i = 0; i < 3; ++i) {
    speeds->addWidget(new QLabel(speed_captions[i], this), i, 0);
    auto* e = new QLineEdit("0", this);
    e->setReadOnly(true);
    speeds->addWidget(e, i, 1);
  }
  layout->addLayout(speeds);

  // report_image renders this panel alone, so the speed rows above it and the buttons below it do
  // not appear in the report.
  panel_ = new QWidget(this);
  panel_->setObjectName("stat_panel2");
  panel_->setAutoFillBackground(true);
  auto* grid = new QGridLayout(panel_);
  player_mode_ = new QPushButton("Player mode", panel_);
  player_mode_->setToolTip("Time from T1 to TC");
  analytics_mode_ = new QPushButton("Analytics mode", panel_);
  analytics_mode_->setToolTip("Time from T1 to T2");
  for (QPushButton* b : {player_mode_, analytics_mode_}) b->setCheckable(true);
  grid->addWidget(player_mode_, 0, 0);
  grid->addWidget(analytics_mode_, 0, 1);
  start_date_ = new QDateEdit(panel_);
  end_date_ = new QDateEdit(panel_);
  start_time_ = new QTimeEdit(panel_);
  end_time_ = new QTimeEdit(panel_);
  for (QTimeEdit* t : {start_time_, end_time_}) t->setDisplayFormat("HH:mm");
  for (QDateEdit* d : {start_date_, end_date_}) d->setDisplayFormat("yyyy.MM.dd");
  start_text_ = new QLineEdit(panel_);
  end_text_ = new QLineEdit(panel_);
  auto* start_apply = new QPushButton("Apply", panel_);
  auto* end_apply = new QPushButton("Apply", panel_);
  grid->addWidget(start_date_, 1, 0);
  grid->addWidget(start_time_, 1, 1);
  grid->addWidget(start_apply, 1, 2);
  grid->addWidget(start_text_, 1, 3);
  grid->addWidget(end_date_, 2, 0);
  grid->addWidget(end_time_, 2, 1);
  grid->addWidget(end_apply, 2, 2);
  grid->addWidget(end_text_, 2, 3);
  const char* rows[5] = {"Total, h", "Movement, h", "Hold-up, h", "Inactivity, h", "Charging, h"};
  const char* firsts[5] = {"100 %", "0 %", "0 %", "100 %", "0 %"};
  // Beside the last four rows: movement green, hold-up red, inactivity blue, charging yellow.
  const uint32_t squares[5] = {0, 0x008000, 0x0000FF, 0xFF0000, 0x00FFFF};
  for (int i = 0; i < 5; ++i) {
    grid->addWidget(new QLabel(rows[i], panel_), 3 + i, 0);
    hours_[size_t(i)] = new QLineEdit(panel_);
    percents_[size_t(i)] = new QLineEdit(firsts[i], panel_);
    for (QLineEdit* e : {hours_[size_t(i)], percents_[size_t(i)]}) {
      e->setReadOnly(true);
      e->setFocusPolicy(Qt::NoFocus);
    }
    grid->addWidget(hours_[size_t(i)], 3 + i, 1);
    grid->addWidget(percents_[size_t(i)], 3 + i, 2);
    // The total has no slice in the pie and so gets no colour square.
    if (i > 0) {
      auto* square = new QLabel(panel_);
      square->setFixedSize(14, 14);
      square->setStyleSheet("background: " + to_qcolor(squares[i]).name());
      grid->addWidget(square, 3 + i, 3);
    }
  }
  for (QLineEdit* e : {start_text_, end_text_}) {
    e->setReadOnly(true);
    e->setMinimumWidth(64);
  }
  pie_ = new statistics_pie(panel_);
  // Spans rows 0 to 7: the mode buttons, the two time rows and the five statistics rows.
  grid->addWidget(pie_, 0, 4, 8, 1);
  layout->addWidget(panel_);

  auto* bottom = new QHBoxLayout();
  auto* print = new QPushButton("Print", this);
  auto* close = new QPushButton("Close", this);
  bottom->addStretch();
  bottom->addWidget(print);
  bottom->addWidget(close);
  layout->addLayout(bottom);

  // The two buttons exclude each other by hand, because both may also be up: clicking the pressed
  // one releases it and gives mode 0. The clicked signal is not sent by setChecked, so raising the
  // other button does not run its handler.
  connect(player_mode_, &QPushButton::clicked, this, [this] {
    if (player_mode_->isChecked()) analytics_mode_->setChecked(false);
    mode_clicked();
  });
  connect(analytics_mode_, &QPushButton::clicked, this, [this] {
    if (analytics_mode_->isChecked()) player_mode_->setChecked(false);
    mode_clicked();
  });
  connect(start_apply, &QPushButton::clicked, this, [this] { apply_clicked(true); });
  connect(end_apply, &QPushButton::clicked, this, [this] { apply_clicked(false); });
  connect(close, &QPushButton::clicked, this, [this] { QDialog::close(); });
  connect(print, &QPushButton::clicked, this, [this] {
    report_image();
    // Taken before the dialog opens, so figures that change while the dialog is up do not alter
    // the printed report.
    const QImage image = report_image();
    QPrinter printer;
    printer.setDocName(QString::fromStdString("Korvane_Robot_driving_statistics_" + file_stamp_minutes()));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) print_report(printer, image);
  });

  // Created after the widgets, because the player's calls to this view write into the pickers,
  // fields and pie.
  player_ = std::make_unique<tlog_roviks_general>(player_window, this);
  player_->show_range(true);
  player_->set_playing(false);
  player_->select_all();
  start_time_->setTime(QTime(8, 0));
  end_time_->setTime(QTime(18, 0));
  // Setting a picker does not by itself change the text beside it or the stored time of day;
  // apply_clicked copies the value over.
  apply_clicked(true);
  apply_clicked(false);
  start_date_->setDate(QDate::currentDate());
  end_date_->setDate(QDate::currentDate());
  statistics_shares first;
  first.values = {0, 100, 0, 0};
  pie_->set_shares(first);
  // No share of a real result rounds to -1, so the first statistics to arrive always replace the
  // starting pie of 100 % inactivity.
  last_drawn_.values = {-1, -1, -1, -1};
}

// The members go before the QDialog base deletes its child widgets, so the player is destroyed
// while the widgets still exist.
Tplay_log_form::~Tplay_log_form() = default;

void Tplay_log_form::open_window() {
  show();
  if (isMinimized()) showNormal();
  // Brings the time labels up to the player's current position each time the window is opened.
  player_->show_position_time();
  raise();
}

void Tplay_log_form::mode_clicked() {
  player_->set_statistics_mode(player_mode_->isChecked() ? 1 : analytics_mode_->isChecked() ? 2 : 0);
}

// The time is kept as a fraction of a day: 18:00 is 64800000 ms, which gives 0.75.
void Tplay_log_form::apply_clicked(bool is_start) {
  QTimeEdit* picker = is_start ? start_time_ : end_time_;
  (is_start ? start_of_day_ : end_of_day_) = double(picker->time().msecsSinceStartOfDay()) / 86400000.0;
  (is_start ? start_text_ : end_text_)->setText(picker->text());
}

void Tplay_log_form::show_time_range(double start, double end) {
  for (bool is_start : {true, false}) {
    const double when = is_start ? start : end;
    // The arguments are in days, with the time of day in the fraction: 0.75 * 1440 = 1080 minutes,
    // or 18:00. floor keeps the fraction from going negative for a value below zero.
    const double frac = when - std::floor(when);
    // Rounding can reach 1440, which would make the invalid time 24:00; the remainder turns it
    // into 00:00.
    const int minutes = int(std::lround(frac * 1440.0)) % 1440;
    (is_start ? start_time_ : end_time_)->setTime(QTime(minutes / 60, minutes % 60));
    apply_clicked(is_start);
    (is_start ? start_date_ : end_date_)->setDate(date_of_days(when));
  }
}

// The address is not used: each call overwrites the same fields, so the last device reported is
// the one on view.
void Tplay_log_form::show_statistics(int32_t, const driving_statistics& s) {
  const double hours[5] = {s.total, s.movement, s.hold_up, s.inactivity, s.charging};
  for (size_t i = 0; i < 5; ++i) hours_[i]->setText(QString::fromStdString(hours_text(hours[i])));
  percents_[0]->setText("100.0 %");
  const statistics_shares now = shares_of(s);
  // Fields in row order: movement, hold-up, inactivity, charging.
  const double by_row[4] = {now.values[0], now.values[2], now.values[1], now.values[3]};
  for (size_t i = 0; i < 4; ++i) percents_[i + 1]->setText(QString::fromStdString(percent_text(by_row[i])));
  // last_drawn_ moves only when the pie is refilled. Small steps therefore add up against the
  // drawn state: from a drawn 12.6, a share going to 13.2 and then 13.6 refills the pie at the
  // second step.
  if (pie_changed(last_drawn_, now)) {
    pie_->set_shares(now);
    last_drawn_ = now;
  }
}

QImage Tplay_log_form::report_image() {
  // The panel can be smaller than its contents need, for instance before its first layout, so it
  // is enlarged to its size hint at least.
  const int w = std::max(panel_->width(), panel_->sizeHint().width());
  const int h = std::max(panel_->height(), panel_->sizeHint().height());
  if (panel_->size() != QSize(w, h)) panel_->resize(w, h);
  QImage image(w + 60, h + 60, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter p(&image);
  // The grey block starts 30 pixels above the panel, which then covers all but that strip; the
  // strip becomes the title row.
  p.fillRect(QRect(30, 30, w, h), QColor(0xC0, 0xC0, 0xC0));
  panel_->render(&p, QPoint(30, 60), QRegion(0, 0, w, h));
  QFont f("Arial");
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::black);
  // The point given to drawText is on the baseline, so half the ascent is added to centre the
  // letters at about y 40.
  p.drawText(QPoint(50, 40 + QFontMetrics(f).ascent() / 2), kReportTitle);
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(30, 30, w + 30, 30);
  p.drawLine(w + 30, 30, w + 30, h + 60);
  p.drawLine(30, 30, 30, h + 60);
  p.drawLine(30, h + 60, w + 30, h + 60);
  p.drawLine(30, 60, w + 30, 60);
  return image;
}

QRectF report_target(const QSize& page, const QSize& image) {
  if (image.isEmpty()) return {};
  // A page smaller than the image shrinks it rather than staying blank.
  double k = std::min(double(page.width()) / image.width(), double(page.height()) / image.height());
  // A whole factor makes each image pixel the same size on paper. A 500 x 300 image on a 2400 x
  // 3000 page gives min(4.8, 10), cut to 4, and so 2000 x 1200; on a page 400 wide k stays 0.8.
  if (k >= 1) k = std::floor(k);
  return QRectF(0, 0, image.width() * k, image.height() * k);
}

void Tplay_log_form::print_report(QPagedPaintDevice& device, const QImage& image) {
  // The painter's viewport gives the page size in device pixels. Destroying the painter at the end
  // of the function finishes the document, so the printer must be fully set up before this call.
  QPainter p(&device);
  p.drawImage(report_target(p.viewport().size(), image.size()), image);
}

bool Tplay_log_form::print_report_to_pdf(const std::string& path) {
  const QImage image = report_image();
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  printer.setDocName(QString::fromStdString("Korvane_Robot_driving_statistics_" + file_stamp_minutes()));
  printer.setPageSize(QPageSize(QPageSize::A4));
  print_report(printer, image);
  return true;
}

void Tplay_log_form::closeEvent(QCloseEvent* event) {
  // While the log player is active, all records in the device list are marked inactive before
  // player_map_end runs. A missing list or an empty slot is skipped.
  if (log_player_active())
    if (trobots_list* list = robots_list())
      for (int a = 0; a < trobots_list::kDeviceCount; ++a)
        if (auto* d = list->device_record(a)) d->active = false;
  player_map_end();
  event->accept();
}

}  // namespace vz
