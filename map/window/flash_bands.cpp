/*
 * Shows a progress text on two clickable bands laid over the map window, and keeps them in place
 * as the window changes. map_flash_bands::show reserves room in the messages lists, places both
 * bands and then has each paint itself; the text comes from the flash_band_source, which also
 * receives the clicks. An event filter on the window, the lists and the device bar places the
 * bands again after a move or resize, but only while they are shown.
 */
#include "map/window/flash_bands.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>

#include "app/shell/status_bar.h"
#include "map/window/map_window.h"

namespace vz {

namespace {

constexpr int kTextMargin = 12;

QString sheet(const QColor& background, const QColor& text) {
  return QStringLiteral("background-color: %1; color: %2;").arg(background.name(), text.name());
}

}  // namespace

tflash_band::tflash_band(flash_band_source& source, QWidget* parent) : QFrame(parent), source_(source) {
  setAutoFillBackground(true);
  setFrameShape(QFrame::NoFrame);
  setCursor(Qt::PointingHandCursor);
  fill_ = new QWidget(this);
  fill_->setObjectName("flash_band_fill");
  fill_->setAutoFillBackground(true);
  fill_->hide();
  label_ = new QLabel(this);
  label_->setObjectName("flash_band_label");
  label_->setAlignment(Qt::AlignCenter);
  QFont bold = label_->font();
  bold.setBold(true);
  label_->setFont(bold);
  // The label lies over the fill; a click on it is the band's.
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  fill_->setAttribute(Qt::WA_TransparentForMouseEvents);
  label_->setStyleSheet("background: transparent;");
  hide();
}

void tflash_band::paint(const flash_band_paint& p) {
  // Style sheets are set again only when a colour differs from the last paint. last_ starts with
  // invalid colours, so the first valid ones count as a change.
  const bool colours_changed = p.background != last_.background || p.text != last_.text;
  if (colours_changed) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, p.background);
    setPalette(pal);
    label_->setStyleSheet(QStringLiteral("background: transparent; color: %1;").arg(p.text.name()));
  }
  if (p.fill != last_.fill) fill_->setStyleSheet(sheet(p.fill, p.text));
  // Stored before place_fill, which takes the percentage from last_, as it also does on a later
  // resize.
  last_ = p;
  const std::string text = source_.fitted_text(label_->font(), width() - kTextMargin);
  const QString q = QString::fromStdString(text);
  if (label_->text() != q) label_->setText(q);
  place_fill();
  show();
  raise();
}

void tflash_band::place_fill() {
  label_->setGeometry(rect());
  const int w = flash_fill_width(last_.percent, width());
  fill_->setGeometry(0, 0, w, height());
  fill_->setVisible(w > 0);
  label_->raise();
}

void tflash_band::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) source_.acknowledge();
  QFrame::mousePressEvent(event);
}

void tflash_band::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  place_fill();
}

map_flash_bands::map_flash_bands(Tvodudoduz_graph_form& form, flash_band_source& source)
    : QObject(&form), form_(form), a_(new tflash_band(source, &form)), b_(new tflash_band(source, &form)) {
  a_->setObjectName("flash_band_a");
  b_->setObjectName("flash_band_b");
  form.installEventFilter(this);
  if (QWidget* lists = form.alarm_panel()) lists->installEventFilter(this);
  if (QWidget* bar = device_panel()) bar->installEventFilter(this);
}

QWidget* map_flash_bands::device_panel() const { return form_.findChild<QWidget*>("device_select_panel"); }

void map_flash_bands::place() {
  const int w = form_.width();
  // Band B stands on the device bar rather than over it: the bar's rows stay readable and
  // clickable during a write.
  QWidget* bar = device_panel();
  // With the bar's top at 640, band B covers 618 to 639; without a visible bar it ends at the
  // window's bottom edge.
  const int b_bottom = bar && bar->isVisible() && bar->height() > 0 ? bar->geometry().top() : form_.height();
  b_->setGeometry(0, b_bottom - kBandHeight, w, kBandHeight);
  QWidget* lists = form_.alarm_panel();
  QWidget* splitter = form_.top_splitter_widget();
  // QRect::bottom() is the last row inside, hence the + 1: lists from 0 with height 100 give 100,
  // and band A starts at 78.
  const int bottom = lists ? lists->geometry().bottom() + 1 : kBandHeight;
  // Over the splitter too while it shows: the band then reads as one row under the lists.
  const int extra = splitter && splitter->isVisible() ? splitter->height() : 0;
  a_->setGeometry(0, bottom - kBandHeight, w, kBandHeight + extra);
}

void map_flash_bands::show(const flash_band_paint& p) {
  if (!shown_) {
    shown_ = true;
    // Asked for once per showing and before place, which reads the lists' geometry to position
    // band A.
    form_.set_alarm_reserve(kBandHeight);
  }
  place();
  a_->paint(p);
  b_->paint(p);
}

void map_flash_bands::hide() {
  a_->hide();
  b_->hide();
  if (!shown_) return;
  // Cleared before the lists give the room back, so a resize that follows no longer makes the
  // event filter place hidden bands.
  shown_ = false;
  form_.set_alarm_reserve(0);
}

bool map_flash_bands::eventFilter(QObject* watched, QEvent* event) {
  if (shown_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) place();
  // The base filter returns false, so the watched widget still gets its event.
  return QObject::eventFilter(watched, event);
}

}  // namespace vz
