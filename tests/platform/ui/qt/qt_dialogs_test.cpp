// The dialog services as real dialogs, answered the way a user answers them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>

#include <QChartView>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "platform/ui/qt/qt_dialogs.h"
#include "platform/ui/qt/qt_keys.h"
#include "platform/ui/qt/qt_table_dialog.h"
#include "tests/platform/ui/qt/qt_fixture.h"

namespace platform::qt::test {
namespace {

// Runs `act` on the next modal dialog once it is up.
void OnModal(std::function<void(QWidget&)> act) {
  // The zero timer only queues the action, which fires once an event loop runs. OnModal therefore
  // comes before the blocking dialog call, and `act` has to close the dialog or that call does not
  // return.
  QTimer::singleShot(0, [act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
      ADD_FAILURE() << "no modal dialog";
      return;
    }
    act(*modal);
  });
}

// Calls `arrived` when a key reaches the watched widget.
class ArrivalWatch : public QObject {
 public:
  explicit ArrivalWatch(std::function<void()> arrived) : arrived_(std::move(arrived)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    // A filter sees the key before the widget does. Returning false afterwards lets the key go on,
    // so the watched edit still receives its text.
    if (event->type() == QEvent::KeyPress) arrived_();
    return false;
  }

 private:
  std::function<void()> arrived_;
};

class QtDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtApp();
    window.resize(640, 480);
    // Simulated keys need an active window; a fatal failure here keeps the test body from running
    // without one.
    ASSERT_TRUE(Activate(window));
    dialogs.SetWindow(&window);
  }

  // The rows are chosen for the filters used below: "PINT" matches only row 2, through its second
  // column, while "01.01" matches rows 0 and 1 but not "01.02.01".
  SearchListRequest Processes() const {
    SearchListRequest r;
    r.title = "Processo";
    r.empty_message = "Não há processos cadastrados";
    r.columns = {"Código", "Processo"};
    r.rows = {{"01.01.01", "Corte"}, {"01.01.02", "Solda"}, {"01.02.01", "Pintura a pó"}};
    return r;
  }

  // Members are built in declaration order, so this has to stay above `window`: Qt aborts when a
  // widget is created before the application object.
  bool qt_ = (QtApp(), true);  // before any widget
  QMainWindow window;
  // Declared after `window` so that it is destroyed first, while the window handed to SetWindow
  // still exists.
  QtDialogs dialogs;
};

TEST_F(QtDialogsTest, AMessageIsAModalBoxWithTheTextExactlyAsGiven) {
  const std::string text = "A soma do percentual do Tempo Estimado deve ser menor ou igual a cem";
  QString shown;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  OnModal([&](QWidget& w) {
    auto& box = dynamic_cast<QMessageBox&>(w);
    // Text and icon are copied out here because the box can be counted on only while it is up; the
    // checks run after ShowMessage has returned.
    shown = box.text();
    icon = box.icon();
    QTest::keyClick(&box, Qt::Key_Return);
  });
  dialogs.ShowMessage(MessageKind::Error, text);
  EXPECT_EQ(shown.toStdString(), text);
  EXPECT_EQ(icon, QMessageBox::Critical);
  // Texts are plain: markup is shown as typed.
  OnModal([&](QWidget& w) {
    shown = dynamic_cast<QMessageBox&>(w).text();
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  dialogs.ShowError("<b>x</b> & y");
  EXPECT_EQ(shown, "<b>x</b> & y");
}

// A summary of a big team, a line per operator, scrolls inside a box that fits the
// screen with its button; a short text stays a plain box.
TEST_F(QtDialogsTest, ALongMessageScrollsInABoxThatFitsTheScreen) {
  std::string text;
  for (int i = 1; i <= 60; ++i) {
    text += "Operador " + std::to_string(i) + ": plano de Janeiro/2027 copiado\n";
  }
  text += "Fim";
  const QRect screen = window.screen()->availableGeometry();
  int height = 0;
  QScrollArea* scroll = nullptr;
  QString shown;
  OnModal([&](QWidget& w) {
    auto& box = dynamic_cast<QMessageBox&>(w);
    // The frame geometry includes the window's title bar and borders, so the comparison with the
    // screen covers the whole box, not just its contents.
    height = box.frameGeometry().height();
    shown = box.text();
    scroll = box.findChild<QScrollArea*>();
    if (scroll) {
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
      // Lets pending layout and scroll events run before positions are read.
      QTest::qWait(0);
      // The last line is reachable: scrolled down, the bottom of the text is in view.
      auto* label = qobject_cast<QLabel*>(scroll->widget());
      // An ASSERT would return from the lambda before the closing key is sent and leave
      // ShowMessage blocked, so a null label is reported and then skipped.
      EXPECT_NE(label, nullptr);
      if (label) {
        EXPECT_EQ(label->text(), shown);
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
        // Shifting the viewport's rectangle by the scroll value puts it in the label's
        // coordinates. QRect::bottom() is one less than top plus height, hence the + 1: a viewport
        // 300 high scrolled to 700 has bottom 999, which reaches the end of a label 1000 high.
        const QRect visible =
            scroll->viewport()->rect().translated(0, scroll->verticalScrollBar()->value());
        EXPECT_GE(visible.bottom() + 1, label->height());
      }
    }
    EXPECT_TRUE(box.button(QMessageBox::Ok)->isVisible());
    QTest::keyClick(&box, Qt::Key_Return);
  });
  dialogs.ShowMessage(MessageKind::Information, text);
  EXPECT_EQ(shown.toStdString(), text);
  EXPECT_GT(height, 0);
  EXPECT_LE(height, screen.height());
  // The box has closed by now, so the pointer is only compared with null and must not be followed.
  EXPECT_NE(scroll, nullptr);

  OnModal([&](QWidget& w) {
    EXPECT_EQ(w.findChild<QScrollArea*>(), nullptr);
    QTest::keyClick(&w, Qt::Key_Return);
  });
  dialogs.ShowMessage(MessageKind::Information, "Mês copiado");
}

// Return and Escape both answer no; only a deliberate click on Yes gives true. The button is found
// by its standard role, so the lookup does not depend on the translated caption.
TEST_F(QtDialogsTest, AConfirmationDefaultsToNo) {
  OnModal([](QWidget& w) { QTest::keyClick(&w, Qt::Key_Return); });
  EXPECT_FALSE(dialogs.Confirm("Confirma exclusão?"));
  OnModal([](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); });
  EXPECT_FALSE(dialogs.Confirm("Confirma exclusão?"));
  OnModal([](QWidget& w) {
    auto& box = dynamic_cast<QMessageBox&>(w);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "Sim");
    box.button(QMessageBox::Yes)->click();
  });
  EXPECT_TRUE(dialogs.Confirm("Confirma exclusão?"));
}

TEST_F(QtDialogsTest, TheSaveDialogGivesThePathChosenWithTheDefaultSuffix) {
  SaveFileRequest r;
  r.title = "Exportar o planejamento do mês";
  r.suggested_name = "planejamento.xlsx";
  r.filters = {{"Pasta de trabalho", "*.xlsx"}, {"Texto separado por delimitador", "*.csv"}};
  r.default_suffix = "xlsx";
  const std::string folder = ::testing::TempDir();
  OnModal([&](QWidget& w) {
    auto& d = dynamic_cast<QFileDialog&>(w);
    EXPECT_EQ(d.windowTitle().toStdString(), r.title);
    EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(d.nameFilters(), (QStringList{"Pasta de trabalho (*.xlsx)",
                                            "Texto separado por delimitador (*.csv)"}));
    // The name is given without an extension, so the "/plano.xlsx" expected below can only come
    // from default_suffix.
    d.selectFile(QString::fromStdString(folder + "/plano"));
    // accept() is a protected slot of QFileDialog, so it is invoked by name through the
    // meta-object.
    QMetaObject::invokeMethod(&d, "accept");  // as the dialog's Save button does
  });
  const std::optional<std::string> chosen = dialogs.SaveFileName(r);
  // Fatal, because the lines below dereference the result.
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(chosen->ends_with("/plano.xlsx")) << *chosen;
  // Nothing is written by the dialog itself.
  EXPECT_FALSE(std::filesystem::exists(*chosen));
  OnModal([](QWidget& w) { dynamic_cast<QFileDialog&>(w).reject(); });
  EXPECT_FALSE(dialogs.SaveFileName(r));
}

TEST_F(QtDialogsTest, TheSearchListFiltersAsTheUserTypesAndEnterChooses) {
  OnModal([](QWidget& w) {
    auto& list = dynamic_cast<SearchListDialog&>(w);
    EXPECT_EQ(list.windowTitle(), "Processo");
    EXPECT_EQ(list.View()->model()->headerData(1, Qt::Horizontal).toString(), "Processo");
    EXPECT_EQ(list.ShownRows(), 3);
    QTest::keyClicks(list.FilterBox(), "PINT");  // any column, any case
    EXPECT_EQ(list.ShownRows(), 1);
    QTest::keyClick(list.FilterBox(), Qt::Key_Return);
  });
  // The result is an index into the request's rows, not a position in the filtered view: "Pintura
  // a pó" is the only row shown, yet the answer is 2.
  EXPECT_EQ(dialogs.SearchList(Processes()), std::optional<size_t>(2));

  OnModal([](QWidget& w) {
    auto& list = dynamic_cast<SearchListDialog&>(w);
    QTest::keyClicks(list.FilterBox(), "01.01");
    EXPECT_EQ(list.ShownRows(), 2);
    QTest::keyClick(list.FilterBox(), Qt::Key_Down);  // from the filter box into the rows
    QTest::keyClick(list.FilterBox(), Qt::Key_Return);
  });
  // Down moves from the first match to the second, so row 1 is chosen. Without it Return takes the
  // first match, as in the case above.
  EXPECT_EQ(dialogs.SearchList(Processes()), std::optional<size_t>(1));
}

TEST_F(QtDialogsTest, EscapeOrAFilterThatLeavesNothingChoosesNothing) {
  OnModal([](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); });
  EXPECT_EQ(dialogs.SearchList(Processes()), std::nullopt);

  OnModal([](QWidget& w) {
    auto& list = dynamic_cast<SearchListDialog&>(w);
    QTest::keyClicks(list.FilterBox(), "zzz");
    EXPECT_EQ(list.ShownRows(), 0);
    QTest::keyClick(list.FilterBox(), Qt::Key_Return);  // nothing to choose: stays open
    EXPECT_TRUE(list.isVisible());
    // Return left the list open, so this key is what lets SearchList return.
    QTest::keyClick(list.FilterBox(), Qt::Key_Escape);
  });
  EXPECT_EQ(dialogs.SearchList(Processes()), std::nullopt);
}

TEST_F(QtDialogsTest, AListWithoutRowsSaysTheCaptionsSecondText) {
  QString shown;
  OnModal([&](QWidget& w) {
    // With no rows a message box comes up in place of the list; a SearchListDialog here would make
    // the reference cast throw std::bad_cast.
    shown = dynamic_cast<QMessageBox&>(w).text();
    QTest::keyClick(&w, Qt::Key_Return);
  });
  SearchListRequest empty = Processes();
  empty.rows.clear();
  EXPECT_EQ(dialogs.SearchList(empty), std::nullopt);
  EXPECT_EQ(shown, "Não há processos cadastrados");
}

// A read-only table may carry a small line chart above its rows; without one the
// dialog is the table alone.
TEST_F(QtDialogsTest, AReadOnlyTableDrawsItsLineChartAboveTheRows) {
  TableRequest request{
      "Tendência", "", {"Mês", "Estimado"}, {{"Janeiro", "1"}, {"Fevereiro", "2"}}};
  {
    // The dialog is only constructed and inspected, never run modally, so no OnModal is needed.
    TableDialog plain(request, nullptr);
    EXPECT_TRUE(plain.findChildren<QChartView*>().isEmpty());
  }
  request.chart_series = {"Estimado", "Realizado"};
  // One inner list per series, in the order of chart_series, with one value per row: "Realizado"
  // gets {5, 25}, so its point at index 1 has y 25.
  request.chart_values = {{10, 20}, {5, 25}};
  TableDialog charted(request, nullptr);
  const QList<QChartView*> views = charted.findChildren<QChartView*>();
  ASSERT_EQ(views.size(), 1);
  const QList<QAbstractSeries*> series = views[0]->chart()->series();
  ASSERT_EQ(series.size(), 2);
  auto* realized = qobject_cast<QLineSeries*>(series[1]);
  ASSERT_NE(realized, nullptr);
  EXPECT_EQ(realized->name(), QStringLiteral("Realizado"));
  ASSERT_EQ(realized->count(), 2);
  EXPECT_EQ(realized->at(1).y(), 25.0);
  EXPECT_EQ(charted.ShownRows(), 2);
}

TEST_F(QtDialogsTest, UnderTheWaitAnimationACallKeepsTheWindowPaintedAndInputWaits) {
  dialogs.ShowWait(6);
  ASSERT_TRUE(dialogs.WaitRunning());
  EXPECT_EQ(WaitOverlay::KindText(6), "Carregando...");
  QLineEdit edit(&window);
  edit.show();
  const int angle = dialogs.Overlay()->Angle();
  // Atomic because the function given to RunCall blocks while the timer keeps firing, so the two
  // run on different threads.
  std::atomic<bool> working{false};
  bool typed_during = false;
  // Records whether the call was still working when the key reached the edit; it stays false if
  // the key was held back until the end.
  ArrivalWatch watch([&] { typed_during = working; });
  edit.installEventFilter(&watch);
  // The user types while the call runs (the timer fires in the loop that keeps the
  // window painted); the key must wait. The call ends only once the key was typed and
  // the animation has turned.
  std::mutex mutex;
  std::condition_variable seen;
  bool typed = false, turned = false;
  QTimer poke;
  poke.setInterval(1);
  QObject::connect(&poke, &QTimer::timeout, &edit, [&] {
    // The timer may fire before the call has begun; a key typed then would prove nothing about
    // waiting input.
    if (!working) return;
    // Typed on one tick only, however many ticks the animation needs to turn, so the edit ends up
    // with "a" and not "aa".
    if (!typed) QTest::keyClick(&edit, Qt::Key_A);
    // Both flags change under the mutex that the waiting call holds while testing them, so the
    // wake-up cannot be missed.
    std::lock_guard lock(mutex);
    typed = true;
    turned = dialogs.Overlay()->Angle() != angle;
    if (turned) {
      poke.stop();
      seen.notify_all();
    }
  });
  poke.start();
  dialogs.RunCall([&] {
    working = true;
    std::unique_lock lock(mutex);
    // The minute is a cap: if the animation never turns, the call still ends and the check on
    // `turned` fails instead of the test hanging.
    seen.wait_for(lock, std::chrono::minutes(1), [&] { return typed && turned; });
    working = false;
  });
  poke.stop();
  EXPECT_TRUE(typed);
  EXPECT_FALSE(typed_during);
  EXPECT_TRUE(turned);  // the animation turned meanwhile
  // Delivers the key that was held back during the call.
  QCoreApplication::processEvents();
  EXPECT_EQ(edit.text(), "a");  // and the key arrived afterwards

  // The call's failure reaches the caller.
  EXPECT_THROW(dialogs.RunCall([] { throw std::runtime_error("refused"); }), std::runtime_error);
  dialogs.HideWait();
  EXPECT_FALSE(dialogs.WaitRunning());
  bool ran = false;
  dialogs.RunCall([&] { ran = true; });  // without the animation: in place
  EXPECT_TRUE(ran);
}

// The events are built by hand and passed straight to TranslateKey, so no window or fixture is
// needed.
TEST(QtKeys, KeyEventsBecomeTheModelsKeys) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    QString text;
    uint16_t vk;
    TShiftState shift;
    // The character is set only for printable input. Return carries the text "\r" and Ctrl+C
    // "\x03", yet both expect 0, while "ç" expects VK_PACKET together with its character.
    char32_t ch;
  };
  const Case cases[] = {
      {Qt::Key_1, {}, "1", '1', {}, U'1'},
      {Qt::Key_A, Qt::ShiftModifier, "A", 'A', ssShift, U'A'},
      {Qt::Key_Ccedilla, {}, "ç", VK_PACKET, {}, U'ç'},
      {Qt::Key_Comma, {}, ",", VK_OEM_COMMA, {}, U','},
      {Qt::Key_Return, {}, "\r", VK_RETURN, {}, 0},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", VK_RETURN, {}, 0},
      {Qt::Key_Escape, {}, "\x1b", VK_ESCAPE, {}, 0},
      {Qt::Key_Backspace, {}, "\b", VK_BACK, {}, 0},
      {Qt::Key_Tab, {}, "\t", VK_TAB, {}, 0},
      {Qt::Key_Backtab, Qt::ShiftModifier, "", VK_TAB, ssShift, 0},
      {Qt::Key_Delete, Qt::ControlModifier, "", VK_DELETE, ssCtrl, 0},
      {Qt::Key_F2, {}, "", VK_F2, {}, 0},
      {Qt::Key_Down, {}, "", VK_DOWN, {}, 0},
      {Qt::Key_Space, {}, " ", VK_SPACE, {}, U' '},
      {Qt::Key_C, Qt::ControlModifier, "\x03", 'C', ssCtrl, 0},
      {Qt::Key_Shift, Qt::ShiftModifier, "", 0, ssShift, 0},  // a lone modifier: nothing
  };
  for (const Case& c : cases) {
    const QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.text);
    const ModelKey k = TranslateKey(e);
    EXPECT_EQ(k.vk, c.vk) << c.text.toStdString() << " key " << c.key;
    // A vk of 0 means no key, so the shift state of that case is not compared.
    if (c.vk != 0) {
      EXPECT_TRUE(k.shift == c.shift) << " key " << c.key;
    }
    EXPECT_EQ(k.ch, c.ch) << " key " << c.key;
  }
}

}  // namespace
}  // namespace platform::qt::test
