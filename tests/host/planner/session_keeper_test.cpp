// The desktop host's sign-in against a real planner-server: asked at start only when
// the service has accounts, refused until right, the last login remembered and never
// the password, who is signed in shown, and a session that ended asked for again with
// the call that met it sent once more.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include "framework/mko/host_config.h"
#include "framework/mko/netconnection.h"
#include "host/planner/session_keeper.h"
#include "host/planner/sign_in_dialog.h"
#include "host/server_process.h"
#include "host/service_accounts.h"
#include "host/temp_dir.h"
#include "platform/net/http_client.h"
#include "platform/sql/database.h"
#include "protocol/service_answers.h"
#include "tests/platform/ui/qt/qt_fixture.h"

namespace host::planner {
namespace {

using platform::qt::test::QtApp;

// Runs `answer` on the sign-in dialog once it is up (from within its event loop);
// records whether one came up.
class DialogAnswers {
 public:
  // Arms one answer for one dialog, replacing any earlier answer and resetting the count. It must
  // be called before the call that opens the dialog: that call blocks in the dialog's event loop,
  // and the timer set here fires from within that loop.
  void Next(std::function<void(SignInDialog&)> answer) {
    answer_ = std::move(answer);
    answered_ = false;
    tries_ = 0;
    QTimer::singleShot(0, &context_, [this] { Look(); });
  }
  bool Answered() const { return answered_; }

 private:
  // Looks for a visible sign-in dialog among the top-level windows and answers the first one
  // found, then stops. A second dialog therefore needs another Next.
  void Look() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* dialog = dynamic_cast<SignInDialog*>(w); dialog && dialog->isVisible()) {
        // Set before the answer runs, so it tells that a dialog came up, whatever the answer then
        // does with it.
        answered_ = true;
        answer_(*dialog);
        return;
      }
    }
    // Looks again after 1 ms. The first look makes the count 1, and the 2000th sets no further
    // timer, so an unanswered wait ends by itself.
    if (++tries_ < 2000) QTimer::singleShot(1, &context_, [this] { Look(); });
  }
  QObject context_;  // its timers go with it
  std::function<void(SignInDialog&)> answer_;
  bool answered_ = false;
  int tries_ = 0;
};

// The click runs its handlers before it returns, so a caller can read the refusal or the dialog's
// visibility right after Fill.
void Fill(SignInDialog& d, const std::string& login, const std::string& password) {
  d.LoginField()->setText(QString::fromStdString(login));
  d.PasswordField()->setText(QString::fromStdString(password));
  d.SignInButton()->click();
}

// Each test has its own server process and SQLite file in a temporary directory. temp_ is declared
// before server_, so the server object is destroyed before the directory object.
class SessionKeeperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtApp();
    ServerSettings s;
    s.executable = PLANNER_SERVER_EXE;
    // Kept as a member because tests also open this database directly, beside the running server.
    db_url_ = "sqlite:" + (temp_.Path() / "planner.db").string();
    s.db_url = db_url_;
    s.today = "2024-03-15";
    s.work_dir = temp_.Path();
    server_ = std::make_unique<ServerProcess>(s);
    server_->Start();
    framework::HostConfig config;
    // The settings above name no port, so it is read from the server once started.
    config.Set("server.port", std::to_string(server_->Port()));
    config.Set("database.url", s.db_url);
    framework::SetCurrentHostConfig(config);
    settings_ = QString::fromStdString((temp_.Path() / "desktop.ini").string());
  }
  void TearDown() override {
    // The token and the host configuration outlive the fixture, so both are reset here; otherwise
    // the next test would begin with this one's.
    platform::SetSessionToken("");
    framework::SetCurrentHostConfig(framework::HostConfig());
  }
  // Returns the password of the new account. The admin program is expected in the same directory
  // as the server executable.
  std::string AddAccount(const std::string& login) {
    const auto admin = std::filesystem::path(PLANNER_SERVER_EXE).parent_path() / "planner-admin";
    return AddServiceAccount(admin, db_url_, login, "reader", {});
  }
  // Reads the file as raw text, so a search finds a password under whatever key it was written. A
  // file that can't be opened gives an empty string.
  std::string SettingsText() const {
    std::ifstream in(settings_.toStdString());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A read of the screen's, through a connection made as the screen's is.
  platform::Variant Read() {
    framework::TNetConnection connection(nullptr);
    connection.SetHost("127.0.0.1");
    connection.SetPort(server_->Port());
    connection.SetServerName("KDM05800.rdmPlanejEquip");
    connection.SetConnected(true);
    return connection.AppServer().Call("GetDataAtual", {});
  }

  TempDir temp_{"session-keeper-test-"};
  std::string db_url_;
  std::unique_ptr<ServerProcess> server_;
  QString settings_;
  DialogAnswers answers_;
};

TEST_F(SessionKeeperTest, AServiceWithoutAccountsAsksNothing) {
  SessionKeeper keeper(settings_);
  // A dialog that came up against expectation would be dismissed here instead of holding the test
  // in its event loop.
  answers_.Next([](SignInDialog& d) { d.reject(); });
  EXPECT_TRUE(keeper.SignInAtStart());
  EXPECT_FALSE(answers_.Answered());
  EXPECT_FALSE(keeper.Account());
  EXPECT_NO_THROW(Read());
}

TEST_F(SessionKeeperTest, AsksUntilRightAndRemembersOnlyTheLogin) {
  const std::string password = AddAccount("ana");
  {
    // The block ends before the keeper is made, because QSettings writes pending changes to the
    // file when it is destroyed.
    QSettings seed(settings_, QSettings::IniFormat);
    seed.setValue("signin/last_login", "ana");
  }
  SessionKeeper keeper(settings_);
  QString prefilled, first_refusal, empty_refusal;
  bool stayed_open = false;
  // One answer makes all three tries, wrong, empty and right, on the same dialog, which must stay
  // open between them. The captured locals outlive it, since it runs inside SignInAtStart.
  answers_.Next([&](SignInDialog& d) {
    prefilled = d.LoginField()->text();
    Fill(d, "ana", "senha-errada");
    first_refusal = d.Refusal();
    stayed_open = d.isVisible();
    EXPECT_TRUE(d.PasswordField()->text().isEmpty()) << "a refused password is cleared";
    Fill(d, "ana", "");
    empty_refusal = d.Refusal();
    // Typed in capitals on purpose: the account is expected below as "ana", the spelling it was
    // added with.
    Fill(d, "ANA", password);
  });
  ASSERT_TRUE(keeper.SignInAtStart());
  ASSERT_TRUE(answers_.Answered());
  EXPECT_EQ(prefilled, "ana");
  EXPECT_EQ(first_refusal, "Login ou senha inválidos");
  EXPECT_TRUE(stayed_open);
  EXPECT_EQ(empty_refusal, "Informe o login e a senha");
  ASSERT_TRUE(keeper.Account());
  EXPECT_EQ(keeper.Account()->login, "ana");
  EXPECT_NO_THROW(Read()) << "later calls carry the session";

  EXPECT_EQ(keeper.LastLogin(), "ana");
  EXPECT_EQ(SettingsText().find(password), std::string::npos);
  // The refused password "senha-errada" begins with this word, so it must not have been stored
  // either.
  EXPECT_EQ(SettingsText().find("senha"), std::string::npos);

  QMainWindow window;
  keeper.ShowIn(window);
  const auto labels = window.statusBar()->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text(), "Usuário: ana (ana)");

  // Signed out when the host closes: the session is gone at the service too.
  const std::string token = keeper.Account()->token;
  keeper.SignOut();
  EXPECT_FALSE(keeper.Account());
  EXPECT_TRUE(labels[0]->isHidden());
  // Puts the old token back, so that the next read presents it and the service itself has to
  // refuse it.
  platform::SetSessionToken(token);
  answers_.Next([](SignInDialog& d) { d.reject(); });
  EXPECT_THROW(Read(), platform::EServerError);
  EXPECT_TRUE(answers_.Answered());
}

TEST_F(SessionKeeperTest, CancelledAtStartTheHostDoesNotStart) {
  AddAccount("ana");
  SessionKeeper keeper(settings_);
  answers_.Next([](SignInDialog& d) { d.reject(); });
  EXPECT_FALSE(keeper.SignInAtStart());
  EXPECT_TRUE(answers_.Answered());
  EXPECT_FALSE(keeper.Account());
  // Nothing was seeded in this test, so an empty value shows that a cancelled sign-in stores no
  // login.
  EXPECT_EQ(keeper.LastLogin(), "");
}

// An ended session is asked for again, saying why, and the call goes through after;
// cancelled, the call fails with the service's message.
TEST_F(SessionKeeperTest, AnEndedSessionIsAskedForAgain) {
  const std::string password = AddAccount("ana");
  SessionKeeper keeper(settings_);
  answers_.Next([&](SignInDialog& d) { Fill(d, "ana", password); });
  ASSERT_TRUE(keeper.SignInAtStart());
  const std::string first = keeper.Account()->token;
  {
    auto db = platform::Database::Open(db_url_);
    // Removes the session rows behind the server's back while the client keeps its token, so the
    // next call meets an ended session.
    db->Execute("DELETE FROM SESSAO", {});
  }
  QString reason;
  answers_.Next([&](SignInDialog& d) {
    reason = d.Reason();
    EXPECT_EQ(d.LoginField()->text(), "ana");
    Fill(d, "ana", password);
  });
  // The dialog opens inside this call: the answer signs in again, and the read then returns
  // normally.
  EXPECT_NO_THROW(Read());
  EXPECT_TRUE(answers_.Answered());
  EXPECT_EQ(reason, protocol::kSessionExpiredMessage);
  // A different token shows that a new session was made.
  EXPECT_NE(keeper.Account()->token, first);

  {
    auto db = platform::Database::Open(db_url_);
    db->Execute("DELETE FROM SESSAO", {});
  }
  answers_.Next([](SignInDialog& d) { d.reject(); });
  // A plain try block, because the exception's message is compared too.
  try {
    Read();
    ADD_FAILURE() << "the call went through without a session";
  } catch (const platform::EServerError& e) {
    EXPECT_EQ(e.Message(), protocol::kSessionExpiredMessage);
  }
}

}  // namespace
}  // namespace host::planner
