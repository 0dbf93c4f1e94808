/*
 * Lays out a modal login form and loops over sign-in attempts without closing. The button's click,
 * or Enter through the default button, leads to Try, which calls the caller's function
 * synchronously and either accepts the dialog or shows the returned message and waits for another
 * try. The refusal label's hidden state tells whether there is a refusal to report.
 */
#include "host/planner/sign_in_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace host::planner {

SignInDialog::SignInDialog(QWidget* parent, Attempt attempt, const QString& login,
                           const QString& reason)
    : QDialog(parent),
      attempt_(std::move(attempt)),
      reason_(new QLabel(reason, this)),
      refusal_(new QLabel(this)),
      login_(new QLineEdit(login, this)),
      password_(new QLineEdit(this)),
      sign_in_(new QPushButton(QStringLiteral("Entrar"), this)) {
  setWindowTitle(QStringLiteral("Entrar no planejamento"));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  reason_->setWordWrap(true);
  // A hidden label takes no room in the layout, so without a reason the fields move up.
  reason_->setVisible(!reason.isEmpty());
  layout->addWidget(reason_);
  auto* fields = new QFormLayout;
  login_->setMaxLength(64);
  password_->setEchoMode(QLineEdit::Password);
  password_->setMaxLength(1024);
  fields->addRow(QStringLiteral("&Login:"), login_);
  fields->addRow(QStringLiteral("&Senha:"), password_);
  layout->addLayout(fields);
  refusal_->setWordWrap(true);
  refusal_->setStyleSheet(QStringLiteral("color: #b00020"));
  refusal_->hide();
  layout->addWidget(refusal_);
  auto* buttons = new QDialogButtonBox(this);
  sign_in_->setDefault(true);
  buttons->addButton(sign_in_, QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  // Only Try may accept the dialog. The button box's accepted signal is left unconnected, since
  // connecting it to accept() would close the dialog before the attempt's result is known.
  connect(sign_in_, &QPushButton::clicked, this, [this] { Try(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  (login.isEmpty() ? login_ : password_)->setFocus();
  setMinimumWidth(360);
}

QString SignInDialog::Reason() const { return reason_->text(); }

QString SignInDialog::Refusal() const {
  // After a success the label is hidden but keeps its old text, so the text alone would not do.
  // isHidden() also gives the right answer while the dialog itself is not shown.
  return refusal_->isHidden() ? QString() : refusal_->text();
}

QString SignInDialog::Login() const { return login_->text().trimmed(); }

void SignInDialog::Try() {
  const QString login = Login();
  std::string message;
  // Login() is trimmed, so a login of blanks counts as empty, while a password of blanks is passed
  // on. Nothing is sent to attempt_ when either is missing.
  if (login.isEmpty() || password_->text().isEmpty()) {
    message = "Informe o login e a senha";
  } else {
    message = attempt_(login.toStdString(), password_->text().toStdString());
  }
  // Placed before the branch so that success, refusal and a missing login all clear the field.
  password_->clear();
  if (message.empty()) {
    refusal_->hide();
    accept();
    return;
  }
  refusal_->setText(QString::fromStdString(message));
  refusal_->show();
  (login.isEmpty() ? login_ : password_)->setFocus();
}

}  // namespace host::planner
