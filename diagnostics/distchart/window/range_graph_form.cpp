/*
 * Builds the chart window and keeps its line series in step with a distance_chart model. A
 * distance enters through pair_distance, the model assigns it a channel, and refresh_series copies
 * the changed curves into their series. A change of the rows or of the chosen address runs
 * rebuild_channels, which calls apply_coupling, which calls apply_scale, so titles, visibility and
 * vertical range are settled in that order. These steps read the controls afresh, so the
 * constructor makes widgets and wrappers before its first rebuild. The timer only moves the
 * model's clock and redraws nothing.
 */
#include "diagnostics/distchart/window/range_graph_form.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPen>
#include <QPushButton>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

#include "app/widgets/edit_wrappers.h"
#include "base/strings/enum_values.h"
#include "base/strings/string_ids.h"

namespace vz {

namespace {

// Splits 0xRRGGBB into its bytes: 0xFF8000 gives red 255, green 128, blue 0.
QColor colour_of(uint32_t rgb) { return QColor(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF); }

// The two curves that pair_distance refreshes for mode 0; they get the thicker pen, the curves of
// other modes the thin one.
bool is_mode0(chart_curve c) { return c == chart_curve::absolute || c == chart_curve::relative; }

}  // namespace

Trange_graph_form::Trange_graph_form(distance_table_link& table, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), table_(table) {
  setObjectName("range_graph_form");
  setWindowTitle("Graph of distances to beacon/rovik");
  auto* layout = new QHBoxLayout(this);

  auto* chart = new QChart;
  chart->legend()->setAlignment(Qt::AlignRight);
  left_axis = new QValueAxis;
  left_axis->setLabelFormat("%.3f");
  bottom_axis = new QValueAxis;
  bottom_axis->setRange(0, double(kChartRing) * kChartPointSeconds);
  chart->addAxis(left_axis, Qt::AlignLeft);
  chart->addAxis(bottom_axis, Qt::AlignBottom);
  static const char* const kSuffix[kChartCurves] = {"", "_rel", "f", "f_rel"};
  for (int n = 0; n < kChartChannels; ++n)
    for (int c = 0; c < kChartCurves; ++c) {
      auto* s = new QLineSeries;
      s->setObjectName(QString("chart_distLineSeries%1%2").arg(n + 1).arg(kSuffix[c]));
      QPen pen(colour_of(kChannelColours[size_t(n)]));
      pen.setWidth(is_mode0(chart_curve(c)) ? 2 : 1);
      s->setPen(pen);
      // Qt Charts attaches an axis only to a series already in the same chart, so the series is
      // added first. The chart then owns it, and series_ keeps plain pointers.
      chart->addSeries(s);
      s->attachAxis(bottom_axis);
      s->attachAxis(left_axis);
      series_[size_t(n)][size_t(c)] = s;
      refresh_series(n, chart_curve(c));
    }
  chart_dist = new QChartView(chart, this);
  chart_dist->setObjectName("chart_dist");
  chart_dist->setMinimumSize(640, 360);
  layout->addWidget(chart_dist, 1);

  auto* side = new QVBoxLayout;
  beacon_label = new QLabel("Beacon N", this);
  beacon_label->setObjectName("beacon_label");
  beacon_adr_edit = new QLineEdit(this);
  beacon_adr_edit->setObjectName("beacon_adr_edit");
  coupling_combo = new QComboBox(this);
  coupling_combo->setObjectName("coupling_combo");
  scale_selector_abs = new QComboBox(this);
  scale_selector_abs->setObjectName("scale_selector_abs");
  scale_selector_abs->setToolTip("scale");
  // Filled in array order because apply_scale uses the combo's index as the index into
  // kAbsoluteScales; the relative combo works the same way.
  for (const chart_scale& s : kAbsoluteScales) scale_selector_abs->addItem(s.caption);
  scale_selector_abs->setCurrentIndex(kDefaultAbsoluteScale);
  scale_selector_rel = new QComboBox(this);
  scale_selector_rel->setObjectName("scale_selector_rel");
  scale_selector_rel->setToolTip("scale");
  for (const chart_scale& s : kRelativeScales) scale_selector_rel->addItem(s.caption);
  scale_selector_rel->setCurrentIndex(kDefaultRelativeScale);
  side->addWidget(beacon_label);
  side->addWidget(beacon_adr_edit);
  side->addWidget(coupling_combo);
  side->addWidget(new QLabel("scale", this));
  side->addWidget(scale_selector_abs);
  side->addWidget(scale_selector_rel);
  auto* channels = new QGridLayout;
  for (int n = 0; n < kChartChannels; ++n) {
    auto* box = new QCheckBox(QString("RX%1").arg(n + 1), this);
    box->setObjectName(QString("rx%1_checkbox").arg(n + 1));
    box->setChecked(true);
    auto* shape = new QFrame(this);
    shape->setObjectName(QString("rx%1_shape").arg(n + 1));
    shape->setFixedSize(16, 10);
    shape->setAutoFillBackground(true);
    channels->addWidget(shape, n, 0);
    channels->addWidget(box, n, 1);
    rx_checkbox[size_t(n)] = box;
    rx_shape[size_t(n)] = shape;
    // Connected after setChecked(true): an earlier connection would run apply_coupling while
    // coupling_wrap_ is still null.
    connect(box, &QCheckBox::toggled, this, [this] { apply_coupling(); });
  }
  side->addLayout(channels);
  side->addStretch();
  clear_button = new QPushButton("Clear", this);
  clear_button->setObjectName("clear_button");
  close_button = new QPushButton("Close", this);
  close_button->setObjectName("close_button");
  side->addWidget(clear_button);
  side->addWidget(close_button);
  layout->addLayout(side);

  beacon_adr_wrap_ = std::make_unique<tintedit_wrap>(beacon_adr_edit, false, coupling_combo, s_rp_num, 0, 255, 0,
                                                     [this] { rebuild_channels(); });
  // relative() tests for index 1, so "Relative values" has to stay second.
  coupling_values_ = std::make_unique<tenumsvals>(std::vector<std::string>{"Absolute values", "Relative values"});
  // Takes a plain pointer to coupling_values_, which is declared before the wrapper and so
  // destroyed after it.
  coupling_wrap_ = std::make_unique<tenumcombo_wrap>(coupling_combo, combo_style::drop_down_list, nullptr,
                                                     coupling_values_.get(), 0, false, [this] { apply_coupling(); });
  // Qt emits activated only for a user's choice, so code that calls setCurrentIndex has to call
  // apply_scale itself.
  connect(scale_selector_abs, &QComboBox::activated, this, [this] { apply_scale(); });
  connect(scale_selector_rel, &QComboBox::activated, this, [this] { apply_scale(); });
  connect(clear_button, &QPushButton::clicked, this, [this] { clear_buttonClick(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });

  Timer1 = new QTimer(this);
  Timer1->setInterval(20);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // The ring clock beats 50 times a second; it has nothing to move before the window's
  // first opening, which is when the chart is first fed.
  rebuild_channels();
}

Trange_graph_form::~Trange_graph_form() {
  // The table is held by reference and must outlive the form; without this call it would keep a
  // pointer to a destroyed listener.
  if (subscribed_) table_.unsubscribe(this);
}

void Trange_graph_form::open_window() {
  rebuild_channels();
  // The flag is never lowered, so later openings neither subscribe twice nor restart the timer,
  // and a closed window goes on receiving distances.
  if (!subscribed_) {
    subscribed_ = true;
    table_.subscribe(this);
    Timer1->start();
  }
  show();
  raise();
}

bool Trange_graph_form::relative() const { return coupling_wrap_->get_index() == 1; }

int Trange_graph_form::beacon_address() const { return beacon_adr_wrap_->value(); }

void Trange_graph_form::rebuild_channels() {
  chart_.set_chosen(uint8_t(beacon_adr_wrap_->value()));
  chart_.rebuild_channels(table_.rows());
  for (int n = 0; n < kChartChannels; ++n) {
    const QString title = QString::fromStdString(chart_.title(n));
    // All curves of a channel share its title; an empty title makes apply_coupling hide the
    // channel's check box and swatch.
    for (QLineSeries* s : series_[size_t(n)]) s->setName(title);
  }
  apply_coupling();
}

// Derives visibility entirely from the titles, the check boxes and the coupling choice, so it can
// be run again after a change to one of them.
void Trange_graph_form::apply_coupling() {
  const bool rel = relative();
  QLegend* legend = chart_dist->chart()->legend();
  for (int n = 0; n < kChartChannels; ++n) {
    const bool titled = !chart_.title(n).empty();
    const bool checked = rx_checkbox[size_t(n)]->isChecked();
    for (int c = 0; c < kChartCurves; ++c) {
      QLineSeries* s = series_[size_t(n)][size_t(c)];
      s->setVisible(curve_line_shown(titled, chart_curve(c), rel, checked));
      const bool entry = curve_legend_shown(titled, chart_curve(c), rel);
      // Qt Charts makes a marker follow its series' visibility, so the marker is set after the
      // series. The entry ignores the check box: unticking a channel takes away its line but not
      // its legend entry.
      for (QLegendMarker* m : legend->markers(s)) m->setVisible(entry);
    }
    QCheckBox* box = rx_checkbox[size_t(n)];
    box->setVisible(titled);
    rx_shape[size_t(n)]->setVisible(titled);
    if (titled) box->setText(QString::fromStdString(chart_.title(n)));
    QPalette p = rx_shape[size_t(n)]->palette();
    p.setColor(QPalette::Window, series_[size_t(n)][0]->pen().color());
    rx_shape[size_t(n)]->setPalette(p);
  }
  scale_selector_abs->setVisible(!rel);
  scale_selector_rel->setVisible(rel);
  apply_scale();
}

void Trange_graph_form::apply_scale() {
  const bool rel = relative();
  // currentIndex is -1 when nothing is selected; max turns that into the first scale instead of an
  // index out of range.
  const double s = rel ? kRelativeScales[size_t(std::max(0, scale_selector_rel->currentIndex()))].metres
                       : kAbsoluteScales[size_t(std::max(0, scale_selector_abs->currentIndex()))].metres;
  const vertical_range r = chart_vertical_range(rel, s);
  left_axis->setRange(r.min, r.max);
}

void Trange_graph_form::pair_distance(const chart_pair& p) {
  const int n = chart_.pair_distance(p);
  // A negative result means the model has no channel for this pair, so there is nothing to redraw.
  if (n < 0) return;
  const bool other = p.mode != 0;
  refresh_series(n, other ? chart_curve::absolute_other : chart_curve::absolute);
  // The relative curve is redrawn whole as well, since a new distance can move the mean it is
  // measured from.
  refresh_series(n, other ? chart_curve::relative_other : chart_curve::relative);
}

void Trange_graph_form::clear_buttonClick() {
  chart_.clear();
  for (int n = 0; n < kChartChannels; ++n)
    for (int c = 0; c < kChartCurves; ++c) refresh_series(n, chart_curve(c));
}

void Trange_graph_form::Timer1Timer() { chart_.tick(); }

// Rewrites a whole series from the model, with point j at j * kChartPointSeconds on the time axis.
// The single replace call makes Qt signal one change instead of one for each point.
void Trange_graph_form::refresh_series(int channel, chart_curve c) {
  const chart_points& y = chart_.curve(channel, c);
  QList<QPointF> points;
  points.reserve(kChartPoints);
  for (int j = 0; j < kChartPoints; ++j) points.append(QPointF(j * kChartPointSeconds, y[size_t(j)]));
  series_[size_t(channel)][size_t(c)]->replace(points);
}

}  // namespace vz
