/*
 * Draws timing diagrams in two windows that share a base: one is fed with time reset records, the
 * other reads a store of IMU stage timings. In both, redraw() computes a picture from the panel
 * width, scale, shift and font metrics, and show_picture() keeps it, rebuilds the legend and asks
 * the panel to paint. New data, an edited scale or shift and a resized panel all lead back to
 * redraw(). Each window's timer runs from open_window() until closing. A saved picture is the
 * grabbed window with a band of text lines below it.
 */
#include "diagnostics/imucharts/window/timing_forms.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

#include "app/widgets/edit_wrappers.h"
#include "base/strings/string_ids.h"
#include "base/util/date_time.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

constexpr int kPanelHeight = 208;
// Height of the white strip that compose_picture() adds below the window for the text lines.
constexpr int kBandHeight = 210;
constexpr double kDaySeconds = 86400.0;

// Red is in the lowest byte and blue in the third: 0xFF8000 becomes red 0, green 128, blue 255.
QColor qcolour(color_t c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

}  // namespace

// The diagram's panel: paints the shapes the window computed.
class timing_panel : public QWidget {
 public:
  explicit timing_panel(Ttiming_form& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName("picture_panel");
    setFixedHeight(kPanelHeight);
    setAutoFillBackground(true);
  }

 protected:
  // Only paints the stored shapes and computes no layout. The order matters: lines go over bars,
  // and texts with their boxes go over both.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const timing_picture& pic = form_.picture_;
    // The two ends of a bar may come in either order, and the right and bottom edges are
    // exclusive. Ends 10 and 14 fill pixels 10 to 13; equal ends fill nothing.
    for (const timing_shape_bar& b : pic.bars)
      p.fillRect(QRect(QPoint(std::min(b.left, b.right), b.top), QPoint(std::max(b.left, b.right) - 1, b.bottom - 1)),
                 qcolour(b.colour));
    p.setPen(Qt::black);
    for (const timing_shape_line& l : pic.lines) p.drawLine(l.x0, l.y0, l.x1, l.y1);
    const QFontMetrics fm(font());
    for (const timing_shape_text& t : pic.texts) {
      const int w = fm.horizontalAdvance(QString::fromStdString(t.text));
      // The white fill keeps lines from showing through the text, and the frame stands 2 pixels
      // out on either side: a text 30 wide at 100 gets a frame from 98 that is 34 wide.
      if (t.boxed) {
        p.fillRect(QRect(t.left, t.top, w, fm.height()), Qt::white);
        p.drawRect(QRect(t.left - 2, t.top, w + 4, fm.height()));
      }
      p.drawText(QRect(t.left, t.top, w + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(t.text));
    }
  }
  // The shapes are computed for one panel width, so a new size needs a new picture and not just a
  // repaint.
  void resizeEvent(QResizeEvent*) override { form_.redraw(); }

 private:
  Ttiming_form& form_;
};

// legend_ starts at the empty list so that it is never null. The timer is only created here; the
// derived constructors set its interval and connect it.
Ttiming_form::Ttiming_form(const char* name, const char* caption, const char* prefix, int32_t scale_max,
                           int32_t scale_default, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), legend_(&no_legend_), prefix_(prefix) {
  setObjectName(name);
  setWindowTitle(caption);
  auto* root = new QVBoxLayout(this);
  auto* ctrl = new QHBoxLayout;
  xscale_edit = new QLineEdit(this);
  xscale_edit->setObjectName("xscale_edit");
  xscale_edit->setToolTip("X scale, milliseconds/1000 pixels");
  xshift_edit = new QLineEdit(this);
  xshift_edit->setObjectName("xshift_edit");
  ctrl->addWidget(new QLabel("Scale, ms/1kPx", this));
  ctrl->addWidget(xscale_edit);
  ctrl->addWidget(new QLabel("Shift, ms", this));
  ctrl->addWidget(xshift_edit);
  ctrl->addStretch(1);
  root->addLayout(ctrl);
  picture_panel = new timing_panel(*this, this);
  root->addWidget(picture_panel);
  auto* lower = new QHBoxLayout;
  legends_panel = new QWidget(this);
  legends_panel->setObjectName("legends_panel");
  legends_panel->setLayout(new QGridLayout);
  lower->addWidget(legends_panel, 1);
  auto* right = new QWidget(this);
  right_ = new QGridLayout(right);
  lower->addWidget(right);
  root->addLayout(lower, 1);
  auto* buttons = new QHBoxLayout;
  update_label = new QLabel("0", this);
  update_label->setObjectName("update_label");
  update_label->setStyleSheet("QLabel { color: white; background: #008000; font-weight: bold; padding: 2px; }");
  freeze_button = new QPushButton("Freeze", this);
  freeze_button->setObjectName("freeze_button");
  save_button = new QPushButton("Save", this);
  save_button->setObjectName("save_button");
  save_and_close_button = new QPushButton("Save and close", this);
  save_and_close_button->setObjectName("save_and_close_button");
  close_button = new QPushButton("Close", this);
  close_button->setObjectName("close_button");
  buttons->addWidget(update_label);
  buttons->addStretch(1);
  for (QPushButton* b : {freeze_button, save_button, save_and_close_button, close_button}) buttons->addWidget(b);
  root->addLayout(buttons);
  connect(freeze_button, &QPushButton::clicked, this, [this] { freeze_buttonClick(); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_picture(); });
  connect(save_and_close_button, &QPushButton::clicked, this, [this] {
    save_picture();
    close();
  });
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });
  // The lower limit of 1 keeps the scale from being zero. Editing calls the virtual redraw(), so
  // each window recomputes its own diagram.
  scale_wrap_ = std::make_unique<tintedit_wrap>(xscale_edit, false, nullptr, s_rp_num, 1, scale_max, scale_default,
                                                [this] { redraw(); });
  shift_wrap_ = std::make_unique<tintedit_wrap>(xshift_edit, false, nullptr, s_rp_num, 0, 10000, 0, [this] { redraw(); });
  timer1_ = new QTimer(this);
}

Ttiming_form::~Ttiming_form() = default;

int32_t Ttiming_form::scale() const { return scale_wrap_->value(); }
int32_t Ttiming_form::shift_ms() const { return shift_wrap_->value(); }
int32_t Ttiming_form::panel_width() const { return picture_panel->width(); }

// Measures with the panel's own font so that the computed layout fits what paintEvent() draws. The
// function holds a copy of the metrics and stays usable after this call returns.
timing_text_metrics Ttiming_form::metrics() const {
  const QFontMetrics fm(picture_panel->font());
  return {[fm](const std::string& s) { return int32_t(fm.horizontalAdvance(QString::fromStdString(s))); },
          int32_t(fm.height())};
}

// Takes over the picture but keeps only a pointer to the legend, so the caller's list must stay
// alive until the next call. Null selects the empty legend.
void Ttiming_form::show_picture(timing_picture p, const std::vector<timing_legend_entry>* legend) {
  picture_ = std::move(p);
  legend_ = legend ? legend : &no_legend_;
  auto* grid = static_cast<QGridLayout*>(legends_panel->layout());
  // takeAt() hands over the layout item, and deleting that does not delete its widget, so both are
  // deleted here.
  while (QLayoutItem* item = grid->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (size_t i = 0; i < legend_->size(); ++i) {
    auto* shape = new QLabel(legends_panel);
    shape->setFixedSize(16, 12);
    shape->setStyleSheet(QStringLiteral("background: %1; border: 1px solid black;").arg(qcolour((*legend_)[i].colour).name()));
    auto* label = new QLabel(QString::fromStdString((*legend_)[i].text), legends_panel);
    // Six entries go under each other, then a new pair of columns starts: entry 7 lands in row 1,
    // with its colour in column 2 and its text in column 3.
    grid->addWidget(shape, int(i % 6), int(i / 6) * 2);
    grid->addWidget(label, int(i % 6), int(i / 6) * 2 + 1);
  }
  picture_panel->update();
}

// Only flips the flag, which the time reset window tests before storing a record. redraw() ignores
// it, so scale and shift still work on a frozen picture.
void Ttiming_form::freeze_buttonClick() {
  frozen_ = !frozen_;
  freeze_button->setText(frozen_ ? "Unfreeze" : "Freeze");
}

void Ttiming_form::closeEvent(QCloseEvent* event) {
  timer1_->stop();
  event->accept();
}

QImage Ttiming_form::compose_picture() {
  const QImage window = grab().toImage();
  QImage out(window.width(), window.height() + kBandHeight, QImage::Format_RGB888);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, window);
  const std::vector<timing_band_line> lines = band_lines ? band_lines() : std::vector<timing_band_line>{};
  const QFontMetrics fm(font());
  // The parts after the first start at the widest first part of their column.
  std::array<int, 2> offset{0, 0};
  // Lines without further parts do not count, so a long plain line does not push the other lines'
  // parts to the right. First parts 80 and 120 wide make both lines continue at 120.
  for (const timing_band_line& l : lines)
    if (!l.after.empty()) {
      int& o = offset[size_t(l.column == 0 ? 0 : 1)];
      o = std::max(o, fm.horizontalAdvance(QString::fromStdString(l.text)));
    }
  // Returns the text width without the spare pixel of the box, so that parts placed one after
  // another join without a gap. Warnings are white on red.
  const auto draw = [&](int x, int y, const std::string& t, bool warning) {
    const QString text = QString::fromStdString(t);
    const QRect box(x, y, fm.horizontalAdvance(text) + 1, fm.height());
    p.fillRect(box, warning ? QColor(0xFF, 0, 0) : QColor(Qt::white));
    p.setPen(warning ? Qt::white : Qt::black);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
    return box.width() - 1;
  };
  // Each column keeps its own height, so lines of the two columns can come mixed. Column 0 starts
  // at x 10 and any other value at x 310; with a font 16 high, rows are 19 apart.
  std::array<int, 2> y{window.height() + 5, window.height() + 5};
  for (const timing_band_line& l : lines) {
    const size_t column = l.column == 0 ? 0 : 1;
    const int x = 10 + 300 * int(column);
    draw(x, y[column], l.text, l.warning);
    int after = x + offset[column];
    for (const timing_band_part& part : l.after) after += draw(after, y[column], part.text, part.warning);
    y[column] += fm.height() + 3;
  }
  return out;
}

std::string Ttiming_form::save_picture() {
  const std::string folder = picture_folder ? picture_folder() : std::string();
  const std::string date = picture_date ? picture_date() : std::string("0000_00_00");
  // The counter is padded to three digits: 7 gives "timing__0000_00_00_007.png" when no date is
  // supplied. The folder is put in front as it is, so it must bring its own trailing separator.
  std::string n = std::to_string(picture_count_);
  while (n.size() < 3) n.insert(n.begin(), '0');
  const std::string name = folder + prefix_ + date + "_" + n + ".png";
  compose_picture().save(QString::fromStdString(name), "PNG");
  ++picture_count_;
  return name;
}

// ---- Time reset timings ----

Ttr_timings_form::Ttr_timings_form(QWidget* parent)
    : Ttiming_form("Ttr_timings_form", "Time reset timings", "timing__", 20000, 100, parent) {
  resize(1086, 535);
  update_rate_value = new QLabel("no data", this);
  update_rate_value->setObjectName("update_rate_value");
  right_->addWidget(new QLabel("Update rate, Hz", this), 0, 0);
  right_->addWidget(update_rate_value, 0, 1);
  timer1_->setInterval(100);
  connect(timer1_, &QTimer::timeout, this, [this] { Timer1Timer(now_local_days()); });
}

void Ttr_timings_form::open_window() {
  timer1_->start();
  // show() alone would leave a minimised window minimised.
  if (isMinimized())
    showNormal();
  else
    show();
  raise();
}

// Reads 97 bytes, so the record must be at least that long. Plan items do not touch the times from
// which staleness is judged.
void Ttr_timings_form::add_plan_item(const uint8_t* record) {
  if (frozen()) return;
  tr_timing_record r;
  r.kind = 1;
  std::memcpy(r.bytes.data(), record, 97);
  uint32_t calc_gap;
  // The value sits at offset 25, which is not aligned for 32 bits, so it is copied out instead of
  // being read through a cast pointer.
  std::memcpy(&calc_gap, r.bytes.data() + 25, 4);
  // A zero gap is replaced by the last non-zero one: 40, 0, 0, 55 is stored as 40, 40, 40, 55.
  if (calc_gap == 0) {
    const uint32_t kept = uint32_t(last_calc_gap_);
    std::memcpy(r.bytes.data() + 25, &kept, 4);
  } else {
    last_calc_gap_ = calc_gap;
  }
  add_record(r);
}

// Reads 98 bytes. The arrival time is noted before the frozen test, so freezing the diagram does
// not make the data look stale. The title is remembered once, before the timer can put a stale
// notice into it.
void Ttr_timings_form::add_nia_item(const uint8_t* record) {
  last_nia_item_.assign(record, record + 98);
  last_nia_time_ = now_local_days();
  if (remembered_caption_.isEmpty()) remembered_caption_ = windowTitle();
  if (frozen()) return;
  tr_timing_record r;
  r.kind = 2;
  std::memcpy(r.bytes.data(), record, 98);
  add_record(r);
}

// Works like add_nia_item() with 65 bytes; an arrival of either kind enters the age computed by
// the timer.
void Ttr_timings_form::add_beacon_item(const uint8_t* payload) {
  last_beacon_item_.assign(payload, payload + 65);
  last_beacon_time_ = now_local_days();
  if (remembered_caption_.isEmpty()) remembered_caption_ = windowTitle();
  if (frozen()) return;
  tr_timing_record r;
  r.kind = 3;
  std::memcpy(r.bytes.data(), payload, 65);
  add_record(r);
}

void Ttr_timings_form::add_record(const tr_timing_record& r) {
  const double rate = ring_.add(r, panel_width(), scale());
  redraw();
  ++count_;
  update_label->setText(QString::number(count_));
  update_label->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; font-weight: bold; padding: 2px; }")
                                  .arg(count_ % 2 == 0 ? "#008000" : "#0000FF"));
  if (rate > 0) {
    update_rate_value->setText(QString::fromStdString(float_to_text(rate, 1, false)));
    // Allows three record periods but at least one second, converted to days: 2 Hz gives 1.5 s,
    // while 10 Hz would give 0.3 s and gets 1 s.
    no_data_deadline_ = now_local_days() + std::max(3.0 / rate, 1.0) / kDaySeconds;
    no_data_shown_ = false;
  } else {
    // A deadline of zero has already passed, so the next timer tick can show "no data".
    no_data_deadline_ = 0;
  }
  has_data_ = true;
}

void Ttr_timings_form::redraw() {
  // has_data_ is still false while add_record() draws the first record, so the ring's record kind
  // is tested as well. With neither, an empty diagram without legend is shown.
  if (!has_data_ && ring_.record_kind() == 0) {
    show_picture(timing_diagram(panel_width(), scale(), shift_ms(), metrics()).finish(), nullptr);
    return;
  }
  timing_picture p = ring_.draw(panel_width(), scale(), shift_ms(), metrics());
  show_picture(std::move(p), &ring_.legend());
}

// A negative age changes neither title nor label. When data returns, the title is restored here,
// but the label gets its count and colour back from add_record().
void Ttr_timings_form::Timer1Timer(double now) {
  const int32_t age = tr_timing_age(now, last_nia_time_, last_beacon_time_);
  if (age >= kTrStaleSeconds) {
    update_label->setStyleSheet("QLabel { color: white; background: #FF0000; font-weight: bold; padding: 2px; }");
    update_label->setText(QStringLiteral("STALE %1s").arg(age));
    setWindowTitle(QStringLiteral("%1 - STALE: no timing records for %2 s").arg(remembered_caption_).arg(age));
  } else if (age >= 0 && windowTitle() != remembered_caption_) {
    setWindowTitle(remembered_caption_);
  }
  // no_data_shown_ makes the text change once per gap instead of at every tick.
  if (!no_data_shown_ && now > no_data_deadline_) {
    update_rate_value->setText("no data");
    no_data_shown_ = true;
  }
}

// ---- IMU post-processing timings ----

Timu_timings_form::Timu_timings_form(imu_stage_timings& store, QWidget* parent)
    : Ttiming_form("Timu_timings_form", "IMU post processing timings", "imu_timing__", 10000, 10000, parent),
      store_(store) {
  resize(1041, 510);
  timer1_->setInterval(1000);
  connect(timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

// Draws at once, because the timer redraws only after the store has flagged a change.
void Timu_timings_form::open_window() {
  timer1_->start();
  show();
  raise();
  redraw();
}

void Timu_timings_form::Timer1Timer() {
  if (store_.redraw_needed()) redraw();
}

void Timu_timings_form::redraw() {
  // legend_ here is this window's own list, not the base's pointer of the same name. It carries
  // over between redraws of one run and is emptied when the run number changes.
  if (legend_run_ != store_.run_number()) {
    legend_.clear();
    legend_run_ = store_.run_number();
  }
  // Cleared before drawing, so that a change flagged from here on still leads to another redraw.
  store_.clear_redraw_needed();
  show_picture(draw_imu_stage_timings(store_, legend_, panel_width(), scale(), shift_ms(), metrics()), &legend_);
}

}  // namespace vz
