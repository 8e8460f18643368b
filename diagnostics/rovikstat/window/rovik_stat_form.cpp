/*
 * Shows the running average of one device's positions. open_for_device picks the device and starts
 * from zero, add_position feeds live positions to the statistics, and update_display writes count,
 * means and sigma into the widgets. The frozen state lives in the statistics alone; the button's
 * caption is set from it after each change.
 */
#include "diagnostics/rovikstat/window/rovik_stat_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/caption_updater.h"
#include "app/widgets/edit_wrappers.h"
#include "app/widgets/form_button.h"
#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "diagnostics/radiostat/window/centred_once.h"

namespace vz {

namespace {

// Limits of both signs handed to all four number wrappers, sigma's included.
constexpr float kRange = 100500;

}  // namespace

Trovik_stat_form::Trovik_stat_form(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("Trovik_stat_form");
  setWindowTitle("Rovik position averaging");

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  auto* grid = new QGridLayout(Panel1);
  struct edit_row {
    QLineEdit** edit;
    const char* name;
    const char* caption;
    int32_t decimals;
  };
  // The order matters: update_display addresses the wrappers by index, 0 to 2 for X, Y and Z and 3
  // for sigma.
  const edit_row rows[4] = {{&xav_edit, "xav_edit", "X average, m", 3},
                            {&yav_edit, "yav_edit", "Y average, m", 3},
                            {&zav_edit, "zav_edit", "Z average, m", 3},
                            {&sigma_edit, "sigma_edit", "Sigma, m", 4}};
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(rows[i].caption, Panel1);
    label->setObjectName("Label" + QString::number(i + 1));
    *rows[i].edit = new QLineEdit(Panel1);
    (*rows[i].edit)->setObjectName(rows[i].name);
    grid->addWidget(label, i, 0);
    grid->addWidget(*rows[i].edit, i, 1);
    // The wrapper takes the edit by pointer, so the edit has to be created before it.
    wraps_[size_t(i)] =
        std::make_unique<tfloatedit_wrap>(*rows[i].edit, true, Panel1, s_rp_num, -kRange, kRange, 0.0f, rows[i].decimals);
  }

  close_button = form_button(this, "close_button");
  bind_caption(close_button, s_gen_close_h);
  update_label = new QLabel("0", this);
  update_label->setObjectName("update_label");
  clear_button = form_button(this, "clear_button");
  clear_button->setText("Clear");
  freeze_button = form_button(this, "freeze_button");
  save_button = form_button(this, "save_button");
  bind_caption(save_button, s_gen_save_h);
  save_and_close_button = form_button(this, "save_and_close_button");
  bind_caption(save_and_close_button, s_gen_save_and_close);
  // Kept from the window's layout; averaging has nothing to save.
  save_button->setEnabled(false);
  save_and_close_button->setEnabled(false);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(close_button);
  bottom->addWidget(update_label);
  bottom->addStretch(1);
  for (QPushButton* b : {clear_button, freeze_button, save_button, save_and_close_button}) bottom->addWidget(b);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel1, 1);
  layout->addLayout(bottom);

  connect(close_button, &QPushButton::clicked, this, [this] { close(); });
  connect(clear_button, &QPushButton::clicked, this, [this] { clear_buttonClick(); });
  connect(freeze_button, &QPushButton::clicked, this, [this] { freeze_buttonClick(); });
  // Both calls come last because they write to widgets and wrappers that must exist by then; the
  // freeze button has had no caption set so far.
  update_freeze_caption();
  update_display();
}

// Defined here, where the wrapper's full type is included, which the unique pointers need to
// delete it.
Trovik_stat_form::~Trovik_stat_form() = default;

void Trovik_stat_form::open_for_device(int32_t address) {
  // Following also drops the old samples and the freeze, even for the same address again, so both
  // the caption and the numbers have to be refreshed.
  stats_.follow(address);
  update_freeze_caption();
  update_display();
  setWindowTitle("Rovik position averaging: n" + QString::number(address));
  centre_once(*this, placed_);
  if (isMinimized()) showNormal();
  else show();
  raise();
}

void Trovik_stat_form::add_position(int32_t address, double x, double y, double z) {
  // Positions that arrive while the window is hidden are dropped, not averaged later.
  if (!isVisible()) return;
  // A refused sample, from another device or while frozen, changes nothing and needs no redraw.
  if (stats_.add_position(address, x, y, z)) update_display();
}

void Trovik_stat_form::clear_buttonClick() {
  // The freeze survives a clear, so a frozen window stays at zero until it is released.
  stats_.clear();
  update_display();
}

void Trovik_stat_form::freeze_buttonClick() {
  stats_.set_frozen(!stats_.frozen());
  // The numbers stay as they are, since freezing only stops new samples.
  update_freeze_caption();
}

void Trovik_stat_form::update_freeze_caption() {
  freeze_button->setText(QString::fromStdString(ml_string(stats_.frozen() ? s_ussig_unfreeze : s_ussig_freeze)));
}

void Trovik_stat_form::update_display() {
  const int32_t n = stats_.update_counter();
  update_label->setText(QString::number(n));
  QPalette p = update_label->palette();
  // The colour changes with each sample taken, so an arriving position is noticed even when the
  // averages hardly move: 0 and 2 are green, 1 is blue.
  p.setColor(QPalette::WindowText, n % 2 == 0 ? QColor(0, 128, 0) : QColor(0, 0, 255));
  update_label->setPalette(p);
  // Without samples the mean and sigma are 0, so a clear resets all four fields.
  const rovik_stat_sample m = stats_.mean();
  wraps_[0]->set_value(m.x);
  wraps_[1]->set_value(m.y);
  wraps_[2]->set_value(m.z);
  wraps_[3]->set_value(stats_.sigma());
}

}  // namespace vz
