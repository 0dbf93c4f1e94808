// Qt's own dialogs speak the host's language once its translations are loaded: the
// save dialog of the export shows "Nome do arquivo" and "Cancelar", not "File name"
// and "Cancel".
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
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
  // The export's save dialog as the back end makes it.
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  QStringList labels;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
  EXPECT_TRUE(labels.contains(QStringLiteral("Procurar em:"))) << labels.join('|').toStdString();
  EXPECT_TRUE(labels.contains(QStringLiteral("&Nome do arquivo:")))
      << labels.join('|').toStdString();
  // A language Qt has no translation for changes nothing.
  EXPECT_FALSE(LoadQtTranslations(QLocale(QLocale::Esperanto)));
  EXPECT_EQ(AppName().toStdString(), "Planejador");
}

}  // namespace
}  // namespace host::planner
