// vodudoduz: the operator's program.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "tessaro.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("vodudoduz");
  auto* label = new QLabel(QObject::tr("No modem connected"), &window);
  label->setAlignment(Qt::AlignCenter);
  window.setCentralWidget(label);
  window.resize(1024, 700);
  window.show();
  return app.exec();
}
