/*
 * Runs a colour picker whose result is whatever colour the swatch shows. The picker and the
 * Default button both go through show_colour, which stores the colour and paints the swatch, while
 * default_chosen_ records which of the two acted last. execute resets this state through begin,
 * blocks in exec and returns saved_. The shown colour survives Close too, so a caller has to check
 * execute's result before using selected_color.
 */
#include "app/tools/color_dialog_form.h"

#include <QColorDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/tools/window_instance.h"

namespace vz {

// Red sits in the low byte: 0x1158B8 gives red 184, green 88, blue 17.
QColor qcolor_of(tcolor c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

tcolor tcolor_of(const QColor& c) { return tcolor(c.red()) | tcolor(c.green()) << 8 | tcolor(c.blue()) << 16; }

Tmy_color_dialog_form::Tmy_color_dialog_form(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setWindowTitle("Select color");
  auto* layout = new QVBoxLayout(this);
  HexaColorPicker1 = new QColorDialog(this);
  // As a plain widget the picker sits inside this dialog's layout instead of opening as its own
  // window.
  HexaColorPicker1->setWindowFlags(Qt::Widget);
  HexaColorPicker1->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
  layout->addWidget(HexaColorPicker1);
  Shape1 = new QFrame(this);
  Shape1->setFixedHeight(24);
  Shape1->setAutoFillBackground(true);
  layout->addWidget(Shape1);
  auto* buttons = new QHBoxLayout;
  Button1 = new QPushButton("Save and close", this);
  Button2 = new QPushButton("Close", this);
  Button4 = new QPushButton("Default", this);
  buttons->addWidget(Button4);
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  layout->addLayout(buttons);

  connect(HexaColorPicker1, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
    show_colour(tcolor_of(c));
    default_chosen_ = false;
  });
  connect(Button4, &QPushButton::clicked, this, [this] {
    show_colour(default_);
    default_chosen_ = true;
  });
  connect(Button1, &QPushButton::clicked, this, [this] {
    saved_ = true;
    accept();
  });
  connect(Button2, &QPushButton::clicked, this, [this] {
    saved_ = false;
    reject();
  });
}

void Tmy_color_dialog_form::show_colour(tcolor c) {
  shown_ = c;
  QPalette p = Shape1->palette();
  p.setColor(QPalette::Window, qcolor_of(c));
  Shape1->setPalette(p);
}

void Tmy_color_dialog_form::begin(tcolor colour, tcolor default_colour) {
  default_ = default_colour;
  saved_ = false;
  HexaColorPicker1->setCurrentColor(qcolor_of(colour));
  // The picker may emit no signal when its colour is unchanged, so the swatch and default_chosen_
  // are also set directly; otherwise values from the previous run could remain.
  show_colour(colour);
  default_chosen_ = false;
}

bool Tmy_color_dialog_form::execute(tcolor colour, tcolor default_colour) {
  begin(colour, default_colour);
  // picked_device reports an address only while this flag is set.
  in_dialog_ = true;
  exec();
  in_dialog_ = false;
  return saved_;
}

Tmy_color_dialog_form* my_color_dialog_form() { return window_instance<Tmy_color_dialog_form>::get(); }
void create_my_color_dialog_form() { window_instance<Tmy_color_dialog_form>::create(); }

}  // namespace vz
