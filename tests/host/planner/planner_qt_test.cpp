// The planning screen on the Qt back end, used through its real widgets: keys typed
// into the focused widget, clicks on buttons, grid cells and tabs. A real
// planner-server and database stand behind it (set up with scenario lines); what the
// user sees is read from the widgets, what happened from the model and the database.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMessageBox>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "host/planner/desktop_host.h"
#include "host/scenario.h"
#include "host/scenario_runner.h"
#include "platform/data/dataset.h"
#include "platform/net/call_trace.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/form.h"
#include "platform/ui/pagecontrol.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/qt_canvas.h"
#include "platform/ui/qt/qt_dialogs.h"
#include "platform/ui/qt/qt_script_dialogs.h"
#include "tests/platform/ui/qt/qt_fixture.h"

namespace host {
namespace {

using platform::qt::test::Activate;
using platform::qt::test::QtApp;

// A team of two operators; Ana holds 60 % of Corte, so 40 % are free.
constexpr const char* kTeam = R"scn(service today=2024-03-15
sql "INSERT INTO EQUIPETRAB VALUES ('0000000012','Montagem')"
sql "INSERT INTO PROCESSO VALUES ('P1','01','Produção',1)"
sql "INSERT INTO PROCESSO VALUES ('P11','0101','Usinagem',2)"
sql "INSERT INTO PROCESSO VALUES ('P111','010101','Corte',3)"
sql "INSERT INTO PROCESSO VALUES ('P112','010102','Dobra',3)"
sql "INSERT INTO PROCESSO VALUES ('P113','010103','Pintura',3)"
sql "INSERT INTO OPERADOR VALUES ('OP1','Ana','0000000012',8)"
sql "INSERT INTO OPERADOR VALUES ('OP2','Bruno','0000000012',8)"
sql "INSERT INTO PLANOPER VALUES ('OP1','2024-03-01','P111','0000000012',60)"
open
)scn";

class PlannerQtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtApp();
    window_.setCentralWidget(area_);
    window_.resize(905, 640);
    ASSERT_TRUE(Activate(window_));
    backend_.SetMainWindow(&window_, area_);
    backend_.SetGlyphProvider(planner::ToolbarGlyph);  // as the desktop host does
    platform::SetCallRunner([this](const std::function<void()>& work) { shown_.RunCall(work); });
    RunnerOptions options;
    options.server_executable = PLANNER_SERVER_EXE;
    options.package_path = {PLANNER_PACKAGE_DIR};
    options.backend = &backend_;
    options.dialogs = &dialogs_;
    runner_ = std::make_unique<ScenarioRunner>(std::move(options), framework::HostConfig());
    ASSERT_TRUE(Run(kTeam));
    form_ = platform::Screen->ActiveForm();
    ASSERT_NE(form_, nullptr);
    QTest::qWait(10);
  }
  void TearDown() override {
    runner_.reset();
    platform::SetCallRunner({});
  }

  // Runs scenario lines (set-up and expectations); false with the report on failure.
  ::testing::AssertionResult Run(const std::string& text) {
    // The runner keeps its state between calls, so each script continues where the last one and
    // the widget events left the screen. The report becomes the assertion text when a line fails.
    std::ostringstream report;
    if (runner_->Run(ParseScenario(text), report)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << report.str();
  }

  platform::TComponent& Named(const std::string& name) {
    platform::TComponent* c = form_->FindComponent(name);
    EXPECT_NE(c, nullptr) << name;
    return *c;
  }
  QWidget* W(const std::string& name) { return backend_.WidgetFor(Named(name)); }
  // The edit may be the component's widget itself or a child inside it; the result is null when
  // there is neither.
  QLineEdit* Line(const std::string& name) {
    QWidget* w = W(name);
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line;
    return w ? w->findChild<QLineEdit*>() : nullptr;
  }
  platform::TDBGrid& Grid(const std::string& name) {
    // The cast is to a reference, so a name that belongs to another kind of component throws
    // std::bad_cast.
    return dynamic_cast<platform::TDBGrid&>(Named(name));
  }
  QTableView* View(const std::string& name) { return qobject_cast<QTableView*>(W(name)); }
  // An open cell editor is a child of the view's viewport; null means that no cell is being
  // edited.
  QLineEdit* CellEditor(const std::string& grid) {
    return View(grid)->viewport()->findChild<QLineEdit*>();
  }

  // Clicks the cell of `field` in display row `row` of a grid, as the user does.
  void ClickCell(const std::string& grid, int row, const std::string& field) {
    platform::TDBGrid& g = Grid(grid);
    const int index = g.Columns().IndexOfField(field);
    // A fatal assertion in a void helper ends the helper, not the test: the lines after the call
    // still run.
    ASSERT_GE(index, 0);
    const platform::TRect r = g.CellRect(index, row);
    ASSERT_GT(r.Width(), 0) << "row " << row << " is not shown";
    // The point is in viewport coordinates, derived from the model's cell rectangle: Left 100 and
    // Top 38 give (108, 27).
    QTest::mouseClick(View(grid)->viewport(), Qt::LeftButton, {},
                      QPoint(r.Left + 8, r.Top - 19 + 8));
  }
  void Click(const std::string& button) {
    auto* b = qobject_cast<QToolButton*>(W(button));
    ASSERT_NE(b, nullptr) << button;
    // Qt ignores clicks on a disabled button, so without this check the test would fail later and
    // less clearly.
    ASSERT_TRUE(b->isEnabled()) << button << " is disabled";
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Types into whatever widget has the keyboard focus.
  void Type(const char* text) {
    // Focus is looked up afresh on each call, so typing follows wherever the screen has moved it.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClicks(focus, text);
  }
  void Key(Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
  }
  // The text of the message box still up, or "" when none.
  std::string ShownMessage() const {
    // The last dialog may be of another kind or already closed; both cases give an empty string.
    auto* box = qobject_cast<QMessageBox*>(dialogs_.LastDialog());
    return box && box->isVisible() ? box->text().toStdString() : std::string();
  }

  // The team code typed into its box, then a click into the plan grid: the team loads.
  void LoadTeam() {
    // The code is typed into whatever has focus, so the box must have it already. The click
    // afterwards takes focus out of the box, which sets off the load and pads "12" to
    // "0000000012".
    ASSERT_EQ(QApplication::focusWidget(), Line("edtCdEquip"));
    Type("12");
    QTest::mouseClick(View("dbgPlanOper")->viewport(), Qt::LeftButton, {}, QPoint(8, 8));
  }

  // Members are initialised in declaration order, so this must stay above window_: the call in
  // SetUp comes after the widgets are constructed. The comma expression just gives the call a
  // value to store.
  bool qt_ = (QtApp(), true);  // before any widget
  QMainWindow window_;
  // The window is its parent and deletes it, so no other owner is needed.
  QMdiArea* area_ = new QMdiArea(&window_);
  platform::qt::QtBackend backend_;
  platform::qt::QtDialogs shown_{&window_};
  // Built on shown_, and therefore declared after it and destroyed before it.
  platform::qt::QtScriptDialogs dialogs_{shown_};
  std::unique_ptr<ScenarioRunner> runner_;
  platform::TCustomForm* form_ = nullptr;
};

TEST_F(PlannerQtTest, TheTeamLoadsFromTheTypedCode) {
  LoadTeam();
  EXPECT_TRUE(
      Run("expect cdsTempPlanOper.RecordCount = 2\n"
          "expect cdsPlanOper.CDPROCESSO = \"P111\"\n"
          "expect focus = dbgTempPlanOper\n"
          "expect wait = hidden\n"));
  EXPECT_EQ(Line("edtCdEquip")->text(), "0000000012");
  EXPECT_EQ(Line("edtNmEquip")->text(), "Montagem");
  EXPECT_EQ(QApplication::focusWidget(), View("dbgTempPlanOper"));
  QAbstractItemModel* operators = View("dbgTempPlanOper")->model();
  EXPECT_EQ(operators->rowCount(), 2);
  EXPECT_EQ(operators->index(1, 0).data().toString(), "Bruno");
  EXPECT_EQ(operators->headerData(0, Qt::Horizontal).toString(), "Operador");
  // Ana's plan: her line and the placeholder row with the free 40 %.
  EXPECT_EQ(View("dbgPlanOper")->model()->rowCount(), 2);
  EXPECT_EQ(View("dbgPlanOper")->model()->headerData(0, Qt::Horizontal).toString(), "Processo");
}

TEST_F(PlannerQtTest, ARowIsInsertedWithTheLookupAndAPercentage) {
  LoadTeam();
  ClickCell("dbgPlanOper", 1, "CDARVPROCESS");
  ASSERT_TRUE(Run("expect focus = dbgPlanOper"));
  Click("sbtIncluir");
  // The search answer has to be queued before the click below, because that click opens the list.
  // Answer 2 picks Dobra.
  ASSERT_TRUE(
      Run("expect cdsPlanOper.State = insert\n"
          "expect dbgPlanOper.CDARVPROCESS.ButtonStyle = ellipsis\n"
          "answer search 2\n"));
  // The ellipsis button at the right end of the current cell opens the process list.
  platform::TDBGrid& grid = Grid("dbgPlanOper");
  // Inserting changes the current cell, so its rectangle is read again here. The click lands 6
  // pixels inside the right edge: Right 200 gives x = 194.
  const platform::TRect cell = grid.CellRect(grid.SelectedIndex());
  QTest::mouseClick(View("dbgPlanOper")->viewport(), Qt::LeftButton, {},
                    QPoint(cell.Right - 6, cell.Top - 19 + 8));
  auto* list = dynamic_cast<platform::qt::SearchListDialog*>(dialogs_.LastDialog());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->windowTitle(), "Processo");
  // Three of the five PROCESSO rows set up by kTeam are offered.
  EXPECT_EQ(list->ShownRows(), 3);
  ASSERT_TRUE(
      Run("expect cdsPlanOper.NMPROCESSO = \"Dobra\"\n"
          "expect cdsPlanOper.State = insert\n"));
  // The focus went on to the percentage cell, with its editor open.
  ASSERT_NE(CellEditor("dbgPlanOper"), nullptr);
  EXPECT_TRUE(CellEditor("dbgPlanOper")->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), CellEditor("dbgPlanOper"));
  // Within the 40 % that Ana has free. After saving, 40 - 25 = 15 is left, the value expected in
  // inPercent.
  Type("25");
  Click("sbtGravar");
  EXPECT_TRUE(
      Run("expect no message\n"
          "expect cdsPlanOper.State = browse\n"
          "expect db \"SELECT VRPERCTEMPOEST FROM PLANOPER WHERE CDPROCESSO = 'P112'\" = 25\n"
          "expect global inPercent = 15\n"));
}

TEST_F(PlannerQtTest, APercentageOverTheBudgetIsRefusedWithItsMessageBox) {
  LoadTeam();
  ClickCell("dbgPlanOper", 1, "CDARVPROCESS");
  Click("sbtIncluir");
  // Here the process is given by its code instead of the list; leaving the cell with Tab looks up
  // the name.
  Type("010103");
  Key(Qt::Key_Tab);
  ASSERT_TRUE(Run("expect cdsPlanOper.NMPROCESSO = \"Pintura\""));
  // One more than is free: 60 + 41 = 101, over the limit of one hundred.
  Type("41");
  Key(Qt::Key_Return);
  EXPECT_EQ(ShownMessage(), "A soma do percentual do Tempo Estimado deve ser menor ou igual a cem");
  // The refusal must leave the row in insert state for correction and write nothing: the one
  // PLANOPER row is still Ana's Corte line.
  EXPECT_TRUE(Run(
      "expect message \"A soma do percentual do Tempo Estimado deve ser menor ou igual a cem\"\n"
      "expect cdsPlanOper.State = insert\n"
      "expect db \"SELECT COUNT(*) FROM PLANOPER\" = 1\n"));
  // The key filter of the percentage column is the model's: letters never arrive.
  EXPECT_EQ(QApplication::focusWidget(), CellEditor("dbgPlanOper"));
  Type("x");
  EXPECT_EQ(CellEditor("dbgPlanOper")->text(), "41");
}

TEST_F(PlannerQtTest, ARowIsEditedAndDeleted) {
  LoadTeam();
  // Display row 1 is Ana's Corte line, as the saved value shows: her 60 becomes 55.
  ClickCell("dbgPlanOper", 1, "VRPERCTEMPOEST");
  ASSERT_TRUE(Run("expect focus = dbgPlanOper"));
  Type("55");
  Key(Qt::Key_Return);
  // Besides checking the saved edit, this queues the "yes" for the confirmation, which must be
  // waiting before sbtExcluir is clicked.
  ASSERT_TRUE(
      Run("expect no message\n"
          "expect cdsPlanOper.State = browse\n"
          "expect db \"SELECT VRPERCTEMPOEST FROM PLANOPER WHERE CDPROCESSO = 'P111'\" = 55\n"
          "answer confirm yes\n"));
  ClickCell("dbgPlanOper", 1, "VRPERCTEMPOEST");
  Click("sbtExcluir");
  // Ana's line was the only one in the table, so deleting it leaves none.
  EXPECT_TRUE(Run("expect db \"SELECT COUNT(*) FROM PLANOPER\" = 0"));
}

TEST_F(PlannerQtTest, BothPagesAreReachedByTheirTabs) {
  LoadTeam();
  auto* tabs = W("pgcPadrao")->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), "Planejamento por Operador");
  EXPECT_EQ(tabs->tabText(1), "Planejamento por Equipe");
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  // Changing the page also switches the shared data source to the team's plan, so both are
  // checked.
  EXPECT_TRUE(
      Run("expect page = tshPadrao\n"
          "expect dtsPadrao = cdsPlanEquip\n"));
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_TRUE(View("dbgPadrao")->isVisible());
  EXPECT_EQ(View("dbgPadrao")->model()->rowCount(), 1);
  // Its first view column is the row indicator's.
  EXPECT_EQ(View("dbgPadrao")->model()->index(0, 1).data().toString(), "Corte");
  // Going back must show the operator page again, not just move the tab mark.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  EXPECT_TRUE(Run("expect page = tshPlanOper"));
  EXPECT_TRUE(View("dbgPlanOper")->isVisible());
}

TEST_F(PlannerQtTest, AnUnregisteredTeamKeepsTheRealFocusInItsBox) {
  ASSERT_EQ(QApplication::focusWidget(), Line("edtCdEquip"));
  // The only team in kTeam is 0000000012, so 99 finds nothing.
  Type("99");
  QTest::mouseClick(View("dbgPlanOper")->viewport(), Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_EQ(ShownMessage(), "Equipe de trabalho não cadastrado");
  EXPECT_TRUE(
      Run("expect message \"Equipe de trabalho não cadastrado\"\n"
          "expect focus = edtCdEquip\n"
          "expect cdsTempPlanOper.State = inactive\n"));
  // The model's idea of focus was checked above; this checks Qt's own, since the click on the grid
  // could have left the two different. The extra output names the widget that holds focus instead.
  EXPECT_EQ(QApplication::focusWidget(), Line("edtCdEquip"))
      << QApplication::focusWidget()->metaObject()->className() << " in "
      << QApplication::focusWidget()->window()->metaObject()->className();
}

// Every title, cell text and toolbar caption fits where it is shown, at the window's
// size of the desktop host: measured with the fonts the widgets draw with.
class PlannerReadabilityTest : public PlannerQtTest {
 protected:
  // What does not fit in grid `name`'s header and shown cells, one line each.
  std::string Clipped(const std::string& name) {
    std::string out;
    QTableView* view = View(name);
    platform::TDBGrid& grid = Grid(name);
    QHeaderView* header = view->horizontalHeader();
    const QFontMetrics title(header->font());
    const QFontMetrics cell(platform::qt::ToQFont(grid.Font()));
    const int margin = 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int lead = grid.HasOption(platform::dgIndicator) ? 1 : 0;
    for (int i = 0; i < grid.Columns().Count(); ++i) {
      const platform::TColumn& col = grid.Columns()[i];
      const int room = header->sectionSize(lead + i);
      const QString caption = view->model()->headerData(lead + i, Qt::Horizontal).toString();
      if (caption.toStdString() == col.FieldName())
        out += name + ": raw title " + col.FieldName() + "\n";
      if (title.horizontalAdvance(caption) + margin > room) {
        out += name + ": title " + caption.toStdString() + " in " + std::to_string(room) + "\n";
      }
      const int button = col.ButtonStyle() == platform::TColumnButtonStyle::cbsEllipsis ? 16 : 0;
      for (int r = 0; r < view->model()->rowCount(); ++r) {
        const QString text = view->model()->index(r, lead + i).data().toString();
        if (cell.horizontalAdvance(text) + 4 + button > room) {
          out += name + ": " + text.toStdString() + " in " + std::to_string(room) + "\n";
        }
      }
    }
    return out;
  }
};

TEST_F(PlannerReadabilityTest, TitlesCellsAndToolbarCaptionsFit) {
  // Before the first load the titles are the fields' labels already.
  EXPECT_EQ(Clipped("dbgTempPlanOper") + Clipped("dbgPlanOper") + Clipped("dbgPadrao"), "");

  ASSERT_TRUE(Run(
      "sql \"INSERT INTO PROCESSO VALUES ('P114','010104','Montagem de estruturas soldadas',3)\"\n"
      "sql \"INSERT INTO PLANOPER VALUES ('OP2','2024-03-01','P114','0000000012',50)\"\n"));
  LoadTeam();
  ASSERT_TRUE(Run("expect cdsPlanEquip.RecordCount = 2"));
  EXPECT_EQ(Clipped("dbgTempPlanOper") + Clipped("dbgPlanOper"), "");
  auto* tabs = W("pgcPadrao")->findChild<QTabBar*>();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  ASSERT_EQ(View("dbgPadrao")->model()->rowCount(), 2);
  EXPECT_EQ(Clipped("dbgPadrao"), "");

  int buttons = 0;
  for (QToolButton* b : W("sbtIncluir")->parentWidget()->findChildren<QToolButton*>()) {
    if (!b->isVisible()) continue;
    ++buttons;
    if (b->toolButtonStyle() == Qt::ToolButtonIconOnly) {
      EXPECT_FALSE(b->icon().isNull()) << b->toolTip().toStdString();
      EXPECT_FALSE(b->toolTip().isEmpty());
    } else {
      EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 4, b->width())
          << b->text().toStdString();
    }
  }
  EXPECT_GE(buttons, 9);  // the whole toolbar was looked at

  // The labels (captions, the screen's code, the description under the grids).
  QWidget* screen = W("sbtIncluir")->window();
  int labels = 0;
  for (QLabel* label : screen->findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty() || label->wordWrap()) continue;
    ++labels;
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
        << label->text().toStdString();
  }
  EXPECT_GE(labels, 4);  // Equipe, Mês, Ano, the screen's code
}

// A width the planner drags is kept when the grid loads again; an undragged column
// follows what it shows.
TEST_F(PlannerReadabilityTest, ADraggedWidthOutlastsTheNextLoad) {
  LoadTeam();
  QHeaderView* header = View("dbgPlanOper")->horizontalHeader();
  const int percent = 1;  // after the process (no row indicator)
  ASSERT_EQ(View("dbgPlanOper")->model()->headerData(percent, Qt::Horizontal).toString(),
            "Estimado (%)");
  header->resizeSection(percent, 150);
  ClickCell("dbgTempPlanOper", 2, "NMOPERADOR");
  ASSERT_TRUE(Run("expect cdsPlanOper.CDOPERADOR = \"OP2\""));
  EXPECT_EQ(header->sectionSize(percent), 150);
  EXPECT_EQ(Grid("dbgPlanOper").Columns()[1].Width(), 149);
}

}  // namespace
}  // namespace host
