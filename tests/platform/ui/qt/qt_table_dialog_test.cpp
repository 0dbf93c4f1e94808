// The read-only table as a real dialog: the filter box narrows the rows on any cell,
// nothing can be edited, Escape and Enter close it, and no rows is the empty message.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "platform/ui/qt/qt_dialogs.h"
#include "platform/ui/qt/qt_table_dialog.h"
#include "tests/platform/ui/qt/qt_fixture.h"

namespace platform::qt::test {
namespace {

// Runs `act` on the modal dialog once it is up; `ran` tells that it was.
void OnModal(bool& ran, std::function<void(QWidget&)> act) {
  ran = false;
  QTimer::singleShot(0, [&ran, act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
      ADD_FAILURE() << "no modal dialog";
      return;
    }
    ran = true;
    act(*modal);
  });
}

class QtTableDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(640, 480);
    ASSERT_TRUE(Activate(window));
    dialogs.SetWindow(&window);
  }

  static TableRequest History() {
    TableRequest r;
    r.title = "Histórico de alterações - equipe 0000000012 - Março/2024";
    r.empty_message = "Nenhuma alteração no planejamento da equipe 0000000012 em Março/2024.";
    r.columns = {"Quando", "Quem", "Alteração", "Operador", "Processo", "Nome"};
    r.rows = {{"15/03/2024 10:00:02 -03:00", "bia", "alteração", "Bruno", "01.01.02", "Dobra"},
              {"15/03/2024 10:00:01 -03:00", "ana", "exclusão", "Ana", "01.01.01", "Corte"},
              {"14/03/2024 08:00:00 -03:00", "ana", "inclusão", "Ana Bruna", "01.01.01", "Corte"}};
    return r;
  }

  bool qt_ = (QtApp(), true);  // before any widget
  QMainWindow window;
  QtDialogs dialogs;
};

TEST_F(QtTableDialogTest, TheFilterNarrowsTheRowsOnAnyCellAndNothingIsEditable) {
  bool ran = false;
  OnModal(ran, [](QWidget& w) {
    auto& table = dynamic_cast<TableDialog&>(w);
    EXPECT_EQ(table.windowTitle(), "Histórico de alterações - equipe 0000000012 - Março/2024");
    EXPECT_EQ(table.View()->model()->headerData(3, Qt::Horizontal).toString(), "Operador");
    EXPECT_EQ(table.View()->model()->index(0, 3).data().toString(), "Bruno");
    EXPECT_EQ(table.ShownRows(), 3);
    // By operator, in any case: a name holding the text counts too.
    QTest::keyClicks(table.FilterBox(), "BRUN");
    EXPECT_EQ(table.ShownRows(), 2);
    // By process code.
    table.FilterBox()->clear();
    QTest::keyClicks(table.FilterBox(), "01.01.01");
    EXPECT_EQ(table.ShownRows(), 2);
    QTest::keyClicks(table.FilterBox(), "9");
    EXPECT_EQ(table.ShownRows(), 0);
    table.FilterBox()->clear();
    EXPECT_EQ(table.ShownRows(), 3);
    const QModelIndex cell = table.View()->model()->index(1, 2);
    EXPECT_FALSE(table.View()->model()->flags(cell) & Qt::ItemIsEditable);
    QTest::keyClick(table.View(), Qt::Key_F2);
    EXPECT_EQ(cell.data().toString(), "exclusão");
    QTest::keyClick(&table, Qt::Key_Escape);
  });
  dialogs.ShowTable(History());  // returns once closed
  EXPECT_TRUE(ran);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // Enter in the filter box closes it as well.
  OnModal(ran, [](QWidget& w) {
    auto& table = dynamic_cast<TableDialog&>(w);
    QTest::keyClicks(table.FilterBox(), "ana");
    QTest::keyClick(table.FilterBox(), Qt::Key_Return);
  });
  dialogs.ShowTable(History());
  EXPECT_TRUE(ran);
}

TEST_F(QtTableDialogTest, NoRowsIsTheEmptyMessage) {
  bool ran = false;
  QString shown;
  OnModal(ran, [&](QWidget& w) {
    shown = dynamic_cast<QMessageBox&>(w).text();
    QTest::keyClick(&w, Qt::Key_Return);
  });
  TableRequest empty = History();
  empty.rows.clear();
  dialogs.ShowTable(empty);
  EXPECT_TRUE(ran);
  EXPECT_EQ(shown, "Nenhuma alteração no planejamento da equipe 0000000012 em Março/2024.");
}

}  // namespace
}  // namespace platform::qt::test
