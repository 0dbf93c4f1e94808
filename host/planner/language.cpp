#include "host/planner/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "host/planner/host_texts.h"

namespace host::planner {

QString AppName() { return QString::fromUtf8(texts::kAppName); }

bool LoadQtTranslations(const QLocale& locale) {
  // "qt_<locale>.qm" names Qt's catalogues (qtbase, ...) for that language; owned by the
  // application object, so it lives as long as the texts it translates.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace host::planner
