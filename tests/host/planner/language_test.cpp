// Qt's own dialogs speak the host's language once its translations are loaded: the
// save dialog of the export shows "Nome do arquivo" and "Cancelar", not "File name"
// and "Cancel".
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include "host/planner/language.h"
#include "tests/platform/ui/qt/qt_fixture.h"

namespace host::planner {
namespace {

TEST(QtTranslations, DialogTextsInBrazilianPortuguese) {
  platform::qt::test::QtApp();
  ASSERT_TRUE(LoadQtTranslations(QLocale(QLocale::Portuguese, QLocale::Brazil)))
      << "Qt's translations (qt6-translations-l10n) are missing";
  const struct {
    const char* context;
    const char* source;
    const char* translated;
  } cases[] = {
      {"QFileDialog", "File &name:", "&Nome do arquivo:"},
      {"QFileDialog", "Look in:", "Procurar em:"},
      {"QPlatformTheme", "Save", "Salvar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(QCoreApplication::translate(c.context, c.source).toStdString(), c.translated);
  }
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().toStdString(), "Cancelar");
  // A language Qt has no translation for changes nothing.
  EXPECT_FALSE(LoadQtTranslations(QLocale(QLocale::Esperanto)));
  EXPECT_EQ(AppName().toStdString(), "Planejador");
}

}  // namespace
}  // namespace host::planner
