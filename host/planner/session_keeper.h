// SessionKeeper: the desktop host's signed-in account. At start, when the service has
// accounts, it asks for a login and a password (SignInDialog) before the main window
// opens; it shows who is signed in on the main window's status bar; and while it lives,
// a call refused because the session ended (expired, signed out, revoked) asks for the
// sign-in again and is then sent once more, so the change it carried (a line being
// saved) goes through instead of being lost. Cancelled, the refusal goes on to the
// screen as any other, and the change stays in its change log for the next save.
//
// The last login is remembered in a small settings file of the user; the password
// never is.
#pragma once

#include <optional>

#include <QPointer>
#include <QString>

#include "host/sign_in.h"

class QLabel;
class QMainWindow;
class QWidget;

namespace host::planner {

class SessionKeeper {
 public:
  // `settings_file`: where the last login is kept (an INI file; DefaultSettingsFile()
  // for the user's). Installs the session renewal for every call of the process.
  explicit SessionKeeper(QString settings_file = DefaultSettingsFile());
  // Removes the renewal and ends nothing (the service's session runs out by itself).
  ~SessionKeeper();
  SessionKeeper(const SessionKeeper&) = delete;
  SessionKeeper& operator=(const SessionKeeper&) = delete;

  // ~/.config/planner/desktop.ini (the user's configuration folder).
  static QString DefaultSettingsFile();

  // When the configured service wants a sign-in, asks until one succeeds: false when
  // the user cancels (the host then does not start). True at once for a service
  // without accounts or out of reach.
  bool SignInAtStart();

  // Shows "Usuário: NAME (LOGIN)" on `window`'s status bar, kept up to date by later
  // sign-ins; nothing while no one is signed in.
  void ShowIn(QMainWindow& window);

  // Ends the session at the service (when the host closes), as far as it can be
  // reached; later calls carry none.
  void SignOut();

  const std::optional<SignedInAccount>& Account() const { return account_; }
  QString LastLogin() const;

 private:
  // Shows the dialog over `parent`; true once signed in.
  bool Ask(QWidget* parent, const QString& reason);
  bool Renew(const platform::EServerError& error);
  void UpdateLabel();

  QString settings_file_;
  std::optional<SignedInAccount> account_;
  QPointer<QLabel> label_;
};

// The status bar text for `account`.
QString SignedInText(const SignedInAccount& account);

}  // namespace host::planner
