// SignInDialog: asks for a login and a password ("Entrar"), tries them with the caller's
// sign-in and stays open with the service's refusal until one succeeds or the user
// cancels. The password lives only in its field, cleared after each try.
#pragma once

#include <functional>
#include <string>

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace host::planner {

class SignInDialog : public QDialog {
 public:
  // Signs in with what was typed: "" when it succeeded, else the message to show.
  using Attempt = std::function<std::string(const std::string& login, const std::string& password)>;

  // `login` fills the login field (the last one used); `reason`, when not empty, says
  // above the fields why the sign-in is asked (a session that ended).
  SignInDialog(QWidget* parent, Attempt attempt, const QString& login, const QString& reason);

  QLineEdit* LoginField() const { return login_; }
  QLineEdit* PasswordField() const { return password_; }
  QPushButton* SignInButton() const { return sign_in_; }
  // Why the sign-in is asked ("" when no reason was given).
  QString Reason() const;
  // The refusal of the last try ("" before any, or after one that succeeded).
  QString Refusal() const;
  // The login of the sign-in that succeeded, as typed.
  QString Login() const;

 private:
  void Try();

  Attempt attempt_;
  QLabel* reason_;
  QLabel* refusal_;
  QLineEdit* login_;
  QLineEdit* password_;
  QPushButton* sign_in_;
};

}  // namespace host::planner
