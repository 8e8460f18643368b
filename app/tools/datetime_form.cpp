/*
 * Builds a picker from a date field and three bounded number fields. It neither fills the fields
 * nor reads them; that is left to the code that uses the shared window, which is told of OK
 * through on_ok. Cancel only rejects, so on_ok does not run.
 */
#include "app/tools/datetime_form.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/widgets/caption_updater.h"
#include "app/tools/window_instance.h"

namespace vz {

namespace {
QSpinBox* time_field(QWidget* parent, int max) {
  auto* box = new QSpinBox(parent);
  box->setRange(0, max);
  return box;
}
}  // namespace

// These window hints leave a title bar without the usual close button.
Tdatetime_form::Tdatetime_form(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  auto* layout = new QVBoxLayout(this);
  auto* fields = new QHBoxLayout;
  date_edit = new QDateEdit(this);
  date_edit->setDisplayFormat("yyyy-MM-dd");
  hours_edit = time_field(this, 23);
  mins_edit = time_field(this, 59);
  sec_edit = time_field(this, 59);
  for (QWidget* w : {static_cast<QWidget*>(date_edit), static_cast<QWidget*>(hours_edit),
                     static_cast<QWidget*>(mins_edit), static_cast<QWidget*>(sec_edit)})
    fields->addWidget(w);
  layout->addLayout(fields);
  auto* buttons = new QHBoxLayout;
  ok_button = new QPushButton("OK", this);
  cancel_button = new QPushButton(this);
  buttons->addStretch();
  buttons->addWidget(ok_button);
  buttons->addWidget(cancel_button);
  layout->addLayout(buttons);
  bind_caption(cancel_button, s_gen_cancel_h);
  connect(ok_button, &QPushButton::clicked, this, [this] {
    // The dialog is closed before the callback runs, so on_ok sees the final result code. An empty
    // on_ok is skipped.
    accept();
    if (on_ok) on_ok();
  });
  connect(cancel_button, &QPushButton::clicked, this, [this] { reject(); });
}

Tdatetime_form* datetime_form() { return window_instance<Tdatetime_form>::get(); }
void create_datetime_form() { window_instance<Tdatetime_form>::create(); }

}  // namespace vz
