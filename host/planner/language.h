// The desktop host's language: the application's name as the planner reads it in
// window titles, and Qt's own texts (the file dialog's labels, the message boxes'
// buttons) in the host's language.
#pragma once

#include <QLocale>
#include <QString>

namespace host::planner {

// The application's name in window titles and message boxes, set once at start-up as
// the application's display name.
QString AppName();

// Loads and installs Qt's own translations for `locale` (Debian's
// qt6-translations-l10n, from Qt's translations folder), for the life of the
// application. Returns false, and changes nothing, when Qt has no translation for that
// locale (Qt then keeps its English texts). Call once, after the application object
// exists.
bool LoadQtTranslations(const QLocale& locale);

}  // namespace host::planner
