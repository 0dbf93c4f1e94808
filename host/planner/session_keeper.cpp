/*
 * Keeps one signed-in account in step with the process's session token, the remembered login and a
 * status bar label. The sign-in at start and the renewal after a refused call both go through Ask,
 * which changes that state only on success; SignOut clears the account, token and label but leaves
 * the remembered login.
 */
#include "host/planner/session_keeper.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>

#include "framework/mko/netconnection.h"
#include "host/planner/sign_in_dialog.h"
#include "platform/net/http_client.h"

namespace host::planner {
namespace {

constexpr const char* kLastLoginKey = "signin/last_login";

}  // namespace

QString SignedInText(const SignedInAccount& account) {
  // The two-argument arg() fills both places in one pass, so a "%2" inside a name stays as it is.
  return QStringLiteral("Usuário: %1 (%2)")
      .arg(QString::fromStdString(account.name), QString::fromStdString(account.login));
}

QString SessionKeeper::DefaultSettingsFile() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("planner/desktop.ini"));
}

SessionKeeper::SessionKeeper(QString settings_file) : settings_file_(std::move(settings_file)) {
  // The handler holds a bare `this`, so the destructor has to remove it before the keeper is gone.
  framework::SetServerErrorRecovery(
      [this](const platform::EServerError& error) { return Renew(error); });
}

SessionKeeper::~SessionKeeper() { framework::SetServerErrorRecovery({}); }

QString SessionKeeper::LastLogin() const {
  return QSettings(settings_file_, QSettings::IniFormat).value(kLastLoginKey).toString();
}

bool SessionKeeper::SignInAtStart() {
  // No account is set on this path, so the label stays hidden and SignOut does nothing.
  if (!ServiceWantsSignIn()) return true;
  return Ask(nullptr, QString());
}

bool SessionKeeper::Ask(QWidget* parent, const QString& reason) {
  // Where the planner was, given back once the dialog is gone: a line being typed goes
  // on where it was.
  const QPointer<QWidget> window = QApplication::activeWindow();
  // The dialog runs its own event loop, during which these widgets may be destroyed; QPointer then
  // turns null and the checks below skip them.
  const QPointer<QWidget> focus = QApplication::focusWidget();
  std::optional<SignedInAccount> signed_in;
  SignInDialog dialog(
      parent,
      [&signed_in](const std::string& login, const std::string& password) -> std::string {
        try {
          signed_in = SignInToConfiguredService(login, password);
          return "";
        } catch (const std::exception& e) {
          return e.what();
        }
      },
      account_ ? QString::fromStdString(account_->login) : LastLogin(), reason);
  // An exception with an empty what() would look like success to the dialog, so acceptance alone
  // is not enough: an account must have arrived too.
  const bool accepted = dialog.exec() == QDialog::Accepted && signed_in;
  if (window) window->activateWindow();
  if (focus) focus->setFocus();
  // Cancelling leaves the previous account and token untouched.
  if (!accepted) return false;
  account_ = std::move(signed_in);
  // Set before returning, so a call sent again after Renew carries the new session.
  platform::SetSessionToken(account_->token);
  QSettings settings(settings_file_, QSettings::IniFormat);
  settings.setValue(kLastLoginKey, QString::fromStdString(account_->login));
  settings.sync();
  UpdateLabel();
  return true;
}

bool SessionKeeper::Renew(const platform::EServerError& error) {
  // False without a dialog: any other error is not handled here.
  if (!IsSessionRequired(error)) return false;
  return Ask(QApplication::activeWindow(), QString::fromStdString(error.Message()));
}

void SessionKeeper::SignOut() {
  if (!account_) return;
  // Comes before the token is cleared, so that the request can still carry the session.
  SignOutOfConfiguredService();
  platform::SetSessionToken("");
  account_.reset();
  UpdateLabel();
}

void SessionKeeper::ShowIn(QMainWindow& window) {
  // The window owns the label. Once it is destroyed, label_ is null and a later ShowIn creates a
  // new one.
  if (!label_) {
    label_ = new QLabel(&window);
    window.statusBar()->addPermanentWidget(label_);
  }
  UpdateLabel();
}

void SessionKeeper::UpdateLabel() {
  // A sign-in may succeed before ShowIn has made a label; ShowIn then fills it in.
  if (!label_) return;
  label_->setText(account_ ? SignedInText(*account_) : QString());
  label_->setVisible(account_.has_value());
}

}  // namespace host::planner
