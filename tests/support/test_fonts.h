// Tests that measure or compare drawn text draw it with fonts they fix themselves: the
// DejaVu files that scripts/setup installs (fonts-dejavu-core), loaded by path and put in
// place of every family the program asks for. A desktop with more fonts (say metric
// aliases of Arial) then changes none of the figures the tests expect.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace testsupport {

inline constexpr const char* kTestFontFolder = "/usr/share/fonts/truetype/dejavu/";
inline constexpr const char* kTestSansFamily = "DejaVu Sans";
inline constexpr const char* kTestMonoFamily = "DejaVu Sans Mono";

// Once per program, after the Gui application object exists.
inline void use_test_fonts() {
  static bool done = false;
  if (done || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  done = true;
  for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"}) {
    const QString path = QString(kTestFontFolder) + file;
    if (QFontDatabase::addApplicationFont(path) < 0)
      std::fprintf(stderr, "test fonts: %s is missing (scripts/setup installs it)\n", qPrintable(path));
  }
  for (const char* family : {"Arial", "Tahoma", "Helvetica", "Sans Serif", "sans-serif", "Sans"})
    QFont::insertSubstitution(family, kTestSansFamily);
  for (const char* family : {"monospace", "Monospace", "Courier", "Courier New"})
    QFont::insertSubstitution(family, kTestMonoFamily);
  QFont font = QGuiApplication::font();
  font.setFamilies({kTestSansFamily});
  QGuiApplication::setFont(font);
}

}  // namespace testsupport
