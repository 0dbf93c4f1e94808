// The Qt back end driven through its real widgets: the user's input reaches the model
// and only the model, and the widgets show what the model says.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/combobox.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/edit.h"
#include "platform/ui/form.h"
#include "platform/ui/headless.h"
#include "platform/ui/label.h"
#include "platform/ui/pagecontrol.h"
#include "platform/ui/panel.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/qt_canvas.h"
#include "platform/ui/speedbutton.h"
#include "platform/ui/spinedit.h"
#include "tests/platform/ui/qt/qt_fixture.h"

namespace platform::qt::test {
namespace {

// A main window with one MDI child holding two edits, a combo box, a spin edit, a
// button, a page control with two pages and, on the first page, a grid over a small
// dataset whose first column is masked.
class QtBackendTest : public ::testing::Test {
 protected:
  // Qt allows no widget before its application object exists, so QtApp() comes first. The back end
  // follows, then the application that works through it, and then the main form, since the first
  // form created becomes the main one.
  void SetUp() override {
    QtApp();
    backend = std::make_unique<QtBackend>();
    app = std::make_unique<TApplication>(*backend, dialogs);
    app->CreateForm(main);
    main->SetFormStyle(TFormStyle::fsMDIForm);
    main->SetBounds(0, 0, 900, 600);
    main->Show();
    app->CreateForm(form);
    form->SetName("frm");
    form->SetFormStyle(TFormStyle::fsMDIChild);
    form->SetCaption("Tela");
    form->SetBounds(0, 0, 700, 450);

    // The panel takes the top 60 pixels and the page control, aligned to the client, the rest. The
    // controls inside the panel keep the bounds given here.
    top = Make<TPanel>("panTop");
    top->SetAlign(TAlign::alTop);
    top->SetBounds(0, 0, 700, 60);
    first = Make<TEdit>("edtFirst", top);
    first->SetBounds(8, 8, 120, 21);
    second = Make<TEdit>("edtSecond", top);
    second->SetBounds(140, 8, 120, 21);
    combo = Make<TComboBox>("cbbMes", top);
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    combo->Items() = {"Janeiro", "Fevereiro", "Março"};
    combo->SetBounds(270, 8, 120, 21);
    spin = Make<TSpinEdit>("speAno", top);
    // The limits are set before the value. 2029 lies one step below the maximum, so a test can
    // step up once and then meet the limit.
    spin->SetMinValue(2008);
    spin->SetMaxValue(2030);
    spin->SetValue(2029);
    spin->SetBounds(400, 8, 60, 22);
    button = Make<TSpeedButton>("sbtGravar", top);
    button->SetCaption("Gravar");
    button->SetBounds(470, 8, 60, 24);
    button->OnClick.Bind([this](TObject&) { ++clicks; });

    pages = Make<TPageControl>("pgc");
    pages->SetAlign(TAlign::alClient);
    sheet1 = new TTabSheet(form);
    sheet1->SetName("tsh1");
    sheet1->SetCaption("Primeira");
    sheet1->SetPageControl(pages);
    sheet2 = new TTabSheet(form);
    sheet2->SetName("tsh2");
    sheet2->SetCaption("Segunda");
    sheet2->SetPageControl(pages);
    pages->SetActivePage(sheet1);

    cds = new TClientDataSet(form);
    code = new TStringField(form);
    code->SetFieldName("CODE");
    code->SetSize(20);
    // The 0 in the mask keeps the dots out of the value: the data holds 010101 and the grid shows
    // 01.01.01.
    code->SetEditMask("99.99.99;0;_");
    code->SetDataSet(cds);
    name = new TStringField(form);
    name->SetFieldName("NAME");
    name->SetSize(40);
    name->SetDataSet(cds);
    // The packet's field names match those of the two field objects, and its three rows give
    // record numbers 1 to 3.
    DataPacket p;
    p.fields = {{"CODE", FieldType::String, 20}, {"NAME", FieldType::String, 40}};
    p.rows = {{Variant("010101"), Variant("Corte")},
              {Variant("010102"), Variant("Solda")},
              {Variant("010103"), Variant("Pintura")}};
    cds->SetData(Variant(std::move(p)));
    dts = new TDataSource(form);
    dts->SetDataSet(cds);
    grid = Make<TDBGrid>("dbg", sheet1);
    grid->SetAlign(TAlign::alClient);
    // Clears this one option and keeps the others as they are.
    grid->SetOptions(grid->Options() & ~dgIndicator);
    grid->Columns().Add().SetFieldName("CODE");
    grid->Columns()[0].SetWidth(120);
    grid->Columns().Add().SetFieldName("NAME");
    grid->Columns()[1].SetWidth(200);
    grid->SetDataSource(dts);

    form->Show();
    // Qt reports a focus widget only while a window of the program is active, so without this the
    // focus checks below would mean nothing.
    ASSERT_TRUE(Activate(*backend->MainWindow()));
    // Lets the event loop handle what showing the windows has queued before a test looks at them.
    QTest::qWait(10);
  }

  // The application goes first, because destroying its forms still needs the back end that holds
  // their widgets. The plain pointers to forms and controls are dangling from here on.
  void TearDown() override {
    app.reset();
    backend.reset();
  }

  // Makes a control owned by the form, which frees it. Without a parent given, the form is the
  // parent too.
  template <class T>
  T* Make(const std::string& n, TWinControl* parent = nullptr) {
    auto* c = new T(form);
    c->SetName(n);
    c->SetParent(parent ? parent : form);
    return c;
  }

  // Gives null and records a failure if the control has no widget or one of another class. The
  // ASSERT macros return without a value, so they cannot be used in a function like this one.
  template <class W = QWidget>
  W* Widget(const TComponent& c) {
    W* w = qobject_cast<W*>(backend->WidgetFor(c));
    EXPECT_NE(w, nullptr) << c.Name();
    return w;
  }

  // The widget of a plain edit is the line itself, while that of a spin edit only contains one,
  // which is then searched for among its children. Null if there is neither.
  QLineEdit* Line(const TComponent& c) {
    QWidget* w = backend->WidgetFor(c);
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line;
    return w ? w->findChild<QLineEdit*>() : nullptr;
  }

  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const DialogRecord& r : dialogs.Records()) {
      if (r.kind == DialogRecord::Kind::Error) out.push_back(r.text);
    }
    return out;
  }

  // Declared before the back end and the application, so the dialogs outlive both, also when SetUp
  // stops half way.
  HeadlessDialogs dialogs;
  std::unique_ptr<QtBackend> backend;
  std::unique_ptr<TApplication> app;
  TForm* main = nullptr;
  TForm* form = nullptr;
  TPanel* top = nullptr;
  TEdit* first = nullptr;
  TEdit* second = nullptr;
  TComboBox* combo = nullptr;
  TSpinEdit* spin = nullptr;
  TSpeedButton* button = nullptr;
  TPageControl* pages = nullptr;
  TTabSheet* sheet1 = nullptr;
  TTabSheet* sheet2 = nullptr;
  TClientDataSet* cds = nullptr;
  TStringField* code = nullptr;
  TStringField* name = nullptr;
  TDataSource* dts = nullptr;
  TDBGrid* grid = nullptr;
  int clicks = 0;
};

TEST_F(QtBackendTest, EveryControlHasAWidgetLaidOutByAlign) {
  EXPECT_EQ(backend->SubWindowFor(*form)->windowTitle(), "Tela");
  EXPECT_EQ(Widget(*top)->geometry().top(), 0);
  EXPECT_EQ(Widget(*top)->height(), 60);
  EXPECT_EQ(Widget(*first)->geometry(), QRect(8, 8, 120, 21));
  // The page control fills what the panel leaves; the grid fills its sheet, and the
  // model learns the grid's real height.
  EXPECT_EQ(Widget(*pages)->geometry().top(), 60);
  // No test code gives the grid a size. A height above 100 can only have come back from the layout
  // of the real widgets.
  EXPECT_GT(grid->Height(), 100);
  EXPECT_EQ(grid->Height(), Widget(*grid)->height());
  auto* tabs = Widget(*pages)->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(1), "Segunda");
  EXPECT_EQ(Widget<QComboBox>(*combo)->count(), 3);
  EXPECT_EQ(Line(*spin)->text(), "2029");
}

TEST_F(QtBackendTest, TypedKeysGoThroughTheModelOnly) {
  // Setting the character to 0 swallows the key. Of a1b2 only a and b reach the text, in the model
  // as well as in the line, which shows that the widget does not insert characters on its own.
  first->OnKeyPress.Bind([](TObject&, char32_t& ch) {
    if (ch >= U'0' && ch <= U'9') ch = 0;  // a key filter refusing digits
  });
  first->SetFocus();
  QLineEdit* line = Line(*first);
  EXPECT_EQ(QApplication::focusWidget(), line);
  QTest::keyClicks(line, "a1b2");
  // A letter without a key of its own arrives as text.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, {}, QStringLiteral("ç"));
  // Sent and not posted, so the key has been handled by the time the text is compared.
  QApplication::sendEvent(line, &press);
  EXPECT_EQ(first->Text(), "abç");
  EXPECT_EQ(line->text(), "abç");
  // Removes one whole character, although the letter takes two bytes in UTF-8.
  QTest::keyClick(line, Qt::Key_Backspace);
  EXPECT_EQ(first->Text(), "ab");
  EXPECT_EQ(line->text(), "ab");
}

TEST_F(QtBackendTest, TabMovesTheFocusByTheModelsTabOrder) {
  first->SetFocus();
  QTest::keyClick(Line(*first), Qt::Key_Tab);
  EXPECT_EQ(form->ActiveControl(), second);
  EXPECT_EQ(QApplication::focusWidget(), Line(*second));
}

TEST_F(QtBackendTest, CtrlTabLeavesTheGridAndCtrlPageDownSwitchesThePage) {
  grid->SetFocus();
  QWidget* view = backend->WidgetFor(*grid);
  ASSERT_NE(view, nullptr);
  // Real key events, as the window system sends them: Tab stays in the grid.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(form->ActiveControl(), grid);
  // The target is asked for anew before each key, because a key must go to the widget that has the
  // focus at that moment.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_NE(form->ActiveControl(), grid);
  grid->SetFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(pages->ActivePage(), sheet2);
}

TEST_F(QtBackendTest, AButtonsTooltipShowsItsShortcut) {
  button->SetHint("Atualizar");
  // The empty second part means no modifier keys, so the tooltip names F5 alone, in brackets after
  // the hint.
  button->SetShortCut({VK_F5, {}});
  EXPECT_EQ(Widget(*button)->toolTip(), QStringLiteral("Atualizar (F5)"));
}

TEST_F(QtBackendTest, AFocusMoveTheModelRefusesLeavesTheRealFocusWhereItWas) {
  // An exception in the exit event vetoes leaving the control. The three moves below try it by
  // mouse, by keyboard and through the grid, and each must leave the model and Qt agreeing on the
  // first edit.
  first->OnExit.Bind([](TObject&) { throw Exception("Equipe de trabalho deve ser informada"); });
  first->SetFocus();
  ASSERT_EQ(QApplication::focusWidget(), Line(*first));

  QTest::mouseClick(Line(*second), Qt::LeftButton);
  EXPECT_EQ(form->ActiveControl(), first);
  EXPECT_EQ(QApplication::focusWidget(), Line(*first));
  QTest::keyClick(Line(*first), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Line(*first));
  // A table view gets its mouse events through its viewport, so the click goes there and not to
  // the view.
  QTest::mouseClick(Widget<QTableView>(*grid)->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
  EXPECT_EQ(form->ActiveControl(), first);
  EXPECT_EQ(QApplication::focusWidget(), Line(*first));
  EXPECT_EQ(cds->RecNo(), 1);
  // Each refused move was shown once: the click, the Tab and the grid's click.
  EXPECT_EQ(Errors().size(), 3u);
}

TEST_F(QtBackendTest, ADisabledCommandIsADisabledButton) {
  auto* b = Widget<QToolButton>(*button);
  EXPECT_TRUE(b->isEnabled());
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  // The change in the model disables the real button at once, and Qt then drops the click: the
  // counter stays at 1.
  button->SetEnabled(false);
  EXPECT_FALSE(b->isEnabled());
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  button->SetEnabled(true);
  EXPECT_TRUE(b->isEnabled());
}

TEST_F(QtBackendTest, ATabClickChangesThePageOnlyWhenTheModelAllows) {
  auto* tabs = Widget(*pages)->findChild<QTabBar*>();
  auto* stack = Widget(*pages)->findChild<QStackedWidget*>();
  bool allow = false;
  int changes = 0;
  // The handler reads allow when it is called, so changing the variable later changes the answer.
  pages->OnChanging.Bind([&](TObject&, bool& ok) { ok = allow; });
  pages->OnChange.Bind([&](TObject&) { ++changes; });

  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  EXPECT_EQ(pages->ActivePage(), sheet1);
  // A tab bar switches by itself on a click. After a refusal it has to be set back, or the tab
  // would no longer match the page in the stack.
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(stack->currentWidget(), backend->WidgetFor(*sheet1));

  allow = true;
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  EXPECT_EQ(pages->ActivePage(), sheet2);
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_EQ(stack->currentWidget(), backend->WidgetFor(*sheet2));
  EXPECT_EQ(changes, 1);

  // A disabled page's tab does nothing, and shows disabled.
  sheet1->SetEnabled(false);
  EXPECT_FALSE(tabs->isTabEnabled(0));
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  EXPECT_EQ(pages->ActivePage(), sheet2);
  // A page set by program shows without the change event.
  pages->SetActivePage(sheet1);
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(changes, 1);
}

TEST_F(QtBackendTest, AComboChoiceIsTheUsersPickAndARefusedOneIsUndone) {
  int changes = 0;
  combo->OnChange.Bind([&](TObject&) { ++changes; });
  auto* box = Widget<QComboBox>(*combo);
  // Qt emits this signal when the user picks an entry, so the choice can be made without opening
  // the list.
  emit box->activated(2);
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(box->currentIndex(), 2);

  // The pick focuses the combo box first; a veto of that move cancels the choice.
  first->SetFocus();
  first->OnExit.Bind([](TObject&) { throw Exception("no"); });
  // Changing the index by program does not emit activated. It only puts the widget at 0, so that
  // there is something to undo, and the signal follows by hand.
  box->setCurrentIndex(0);  // what the list did before telling
  emit box->activated(0);
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(box->currentIndex(), 2);
  EXPECT_EQ(changes, 1);
}

TEST_F(QtBackendTest, SpinButtonsStepTheModelWithinItsLimits) {
  auto buttons = Widget(*spin)->findChildren<QToolButton*>();
  // The buttons are indexed below, the first stepping up and the second down.
  ASSERT_EQ(buttons.size(), 2);
  QTest::mouseClick(buttons[0], Qt::LeftButton);
  // The first click goes from 2029 to 2030 and the second stops at the maximum. One step down then
  // gives 2029 again.
  QTest::mouseClick(buttons[0], Qt::LeftButton);
  EXPECT_EQ(spin->Value(), 2030);
  EXPECT_EQ(Line(*spin)->text(), "2030");
  EXPECT_EQ(form->ActiveControl(), spin);
  QTest::mouseClick(buttons[1], Qt::LeftButton);
  EXPECT_EQ(Line(*spin)->text(), "2029");
}

TEST_F(QtBackendTest, GridCellsArePaintedByTheModelAndItsDrawEvent) {
  // The draw event paints the second column's cells red: the real pixels show it.
  grid->OnDrawColumnCell.Bind(
      [this](TObject&, const TRect& rect, int col, TColumn&, TGridDrawState) {
        // Returning leaves the first column to the grid's own painting, which the last pixel check
        // relies on.
        if (col != 1) return;
        grid->Canvas().Brush().Color = clRed;
        grid->Canvas().FillRect(rect);
      });
  auto* view = Widget<QTableView>(*grid);
  view->viewport()->update();
  // Renders the viewport into an image, running the model's painting and the draw event on the
  // way.
  const QImage image = view->viewport()->grab().toImage();
  // CellRect counts columns from 0 and rows from 1, so this is the NAME cell of the second row.
  // Its Top is measured from the top of the grid with the title row, while the viewport starts
  // below the titles, hence the 19 taken off.
  const TRect cell = grid->CellRect(1, 2);
  const QPoint inside(cell.Left + 5, cell.Top - 19 + 5);  // below the titles
  EXPECT_EQ(image.pixelColor(inside), QColor(255, 0, 0));
  const TRect other = grid->CellRect(0, 2);
  EXPECT_NE(image.pixelColor(QPoint(other.Left + 60, other.Top - 19 + 9)), QColor(255, 0, 0));

  // The item view holds the rows shown, with the fields' display texts, and the
  // columns' titles.
  EXPECT_EQ(view->model()->rowCount(), 3);
  EXPECT_EQ(view->model()->index(1, 1).data().toString(), "Solda");
  EXPECT_EQ(view->model()->index(1, 0).data().toString(), "01.01.02");
  EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), "NAME");
}

TEST_F(QtBackendTest, GridClicksMoveTheModelsRowAndColumn) {
  auto* view = Widget<QTableView>(*grid);
  // The second column in the third row. One click must therefore focus the grid, move the dataset
  // to record 3 and select column 1.
  const TRect cell = grid->CellRect(1, 3);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    QPoint(cell.Left + 10, cell.Top - 19 + 5));
  EXPECT_EQ(form->ActiveControl(), grid);
  EXPECT_EQ(QApplication::focusWidget(), view);
  EXPECT_EQ(cds->RecNo(), 3);
  EXPECT_EQ(grid->SelectedIndex(), 1);
}

TEST_F(QtBackendTest, CtrlAndShiftClicksPickRowsInTheModelAndTheyShowHighlighted) {
  grid->SetOptions(grid->Options() | dgMultiSelect);
  auto* view = Widget<QTableView>(*grid);
  // Gives a point in the second column of a row, in viewport coordinates. As every click lands in
  // that column, the current cell is never in the first one.
  const auto at = [&](int row) {
    const TRect cell = grid->CellRect(1, row);
    return QPoint(cell.Left + 10, cell.Top - 19 + 5);
  };
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(1));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, at(3));
  EXPECT_EQ(grid->SelectedRows(), (std::vector<int>{1, 3}));
  EXPECT_EQ(cds->RecNo(), 1);  // picking leaves the current row
  // Shift picks the range from the row last picked with Ctrl, 3, to the one clicked, 2. It
  // replaces the earlier picks, so row 1 drops out.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(2));
  EXPECT_EQ(grid->SelectedRows(), (std::vector<int>{2, 3}));
  EXPECT_EQ(cds->RecNo(), 1);

  view->viewport()->update();
  const QImage image = view->viewport()->grab().toImage();
  const QColor highlight = ToQColor(clHighlight);
  // Every cell of a picked row; of the current row, not picked, only the current cell.
  const auto first_cell = [&](int row) {
    const TRect cell = grid->CellRect(0, row);
    return QPoint(cell.Left + 110, cell.Top - 19 + 9);  // right of the text
  };
  EXPECT_EQ(image.pixelColor(first_cell(3)), highlight);
  EXPECT_EQ(image.pixelColor(first_cell(2)), highlight);
  EXPECT_NE(image.pixelColor(first_cell(1)), highlight);

  // A plain click on the current row picks only it.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(1));
  EXPECT_EQ(grid->SelectedRows(), (std::vector<int>{1}));
}

TEST_F(QtBackendTest, TheCellEditorIsAMaskedEditorOverTheCurrentCell) {
  grid->SetFocus();
  auto* view = Widget<QTableView>(*grid);
  // Both keys are sent to the view. The first opens the editor, and the second must still arrive
  // in it, as the text 12.__.__ shows.
  QTest::keyClicks(view, "12");
  ASSERT_TRUE(grid->EditorMode());
  // The editor is a child of the viewport, so its position is in viewport coordinates and compares
  // with the cell's after taking off the title row.
  auto* editor = view->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->text(), "12.__.__");
  EXPECT_EQ(QApplication::focusWidget(), editor);
  const TRect cell = grid->CellRect(0);
  EXPECT_EQ(editor->geometry().topLeft(), QPoint(cell.Left, cell.Top - 19));
  // Letters do not fit the mask's positions; further digits fill it.
  QTest::keyClicks(editor, "a3456");
  EXPECT_EQ(editor->text(), "12.34.56");
  // Return closes the editor and posts the record: the dataset is back to browsing, and the field
  // holds the digits without the dots.
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(cds->State(), dsBrowse);
  EXPECT_EQ(code->AsString(), "123456");
}

// Clicks on the line of an edit, a spin edit or a combo box move the focus through the
// model; a click in a full edit selects its text.
TEST_F(QtBackendTest, ClicksInEditorsFocusTheirControlThroughTheModel) {
  // With four characters the text fills the edit completely. Typing could add nothing, so the
  // click selects the text to be replaced.
  second->SetMaxLength(4);
  second->SetText("abcd");
  first->SetFocus();
  // A click goes through the model first, so both the form's active control and Qt's focus widget
  // are checked after each one.
  QTest::mouseClick(Line(*second), Qt::LeftButton);
  EXPECT_EQ(form->ActiveControl(), second);
  EXPECT_EQ(QApplication::focusWidget(), Line(*second));
  EXPECT_EQ(Line(*second)->selectedText(), "abcd");

  QTest::mouseClick(Line(*spin), Qt::LeftButton);
  EXPECT_EQ(form->ActiveControl(), spin);
  EXPECT_EQ(QApplication::focusWidget(), Line(*spin));

  auto* box = Widget<QComboBox>(*combo);
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(form->ActiveControl(), combo);
  EXPECT_EQ(combo->ItemIndex(), -1);  // focusing picks nothing
  // The click has opened the list, which must not stay open when the windows are torn down.
  box->hidePopup();
}

// Like Make in the fixture, but for a form passed in and with bounds. These are edges and not
// sizes: {4, 30, 100, 51} gives a control 96 wide and 21 high.
template <class T>
T* Add(TForm& form, const std::string& name, TWinControl* parent, TRect bounds) {
  auto* c = new T(&form);
  c->SetName(name);
  c->SetParent(parent ? parent : &form);
  c->SetBounds(bounds.Left, bounds.Top, bounds.Right - bounds.Left, bounds.Bottom - bounds.Top);
  return c;
}

// A plain window (no MDI) with a control of each kind whose look comes from the model:
// what it shows when built, and again after the model changes.
TEST(QtBackendLook, WidgetsShowTheModelsPropertiesAndFollowTheirChanges) {
  QtApp();
  HeadlessDialogs dialogs;
  // Declared before the application and so destroyed after it, since destroying the form still
  // reaches the back end.
  QtBackend backend;
  // The back end asks this function for each speed button's picture. An empty icon means there is
  // none, and the button then shows its caption. Set before any button exists, so that the first
  // look is already right.
  backend.SetGlyphProvider([](const TSpeedButton& b) {
    if (b.Name() != "sbtIcon") return QIcon();
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
  });
  TApplication app(backend, dialogs);
  TForm* form = nullptr;
  app.CreateForm(form);
  form->SetCaption("Janela");
  form->SetBounds(0, 0, 500, 300);
  auto* raised = Add<TPanel>(*form, "panRaised", nullptr, {0, 0, 200, 100});
  auto* lowered = Add<TPanel>(*form, "panLowered", nullptr, {200, 0, 400, 100});
  lowered->SetBevelOuter(TPanelBevel::bvLowered);
  auto* boxed = Add<TScrollBox>(*form, "scbBoxed", nullptr, {0, 100, 100, 200});
  auto* bare = Add<TScrollBox>(*form, "scbBare", nullptr, {100, 100, 200, 200});
  bare->SetBorderStyle(TBorderStyle::bsNone);
  auto* label = Add<TLabel>(*form, "lblEquipe", raised, {4, 4, 100, 20});
  label->SetCaption("Equipe");
  label->Font().Color = clRed;
  auto* edit = Add<TEdit>(*form, "edtCodigo", raised, {4, 30, 100, 51});
  edit->SetText("0001");
  auto* combo = Add<TComboBox>(*form, "cbbTexto", lowered, {4, 4, 100, 25});
  combo->SetStyle(TComboBoxStyle::csDropDown);
  combo->Items() = {"um", "dois"};
  combo->SetItemIndex(1);
  auto* icon = Add<TSpeedButton>(*form, "sbtIcon", lowered, {4, 30, 30, 56});
  icon->SetCaption("Gravar");
  auto* text = Add<TSpeedButton>(*form, "sbtText", lowered, {40, 30, 90, 56});
  text->SetCaption("Sair");
  form->Show();

  // Reads the frame of a panel or scroll box, whose widgets are both QFrames. Shape and shadow
  // come as one number, which is why the checks combine them.
  const auto frame = [&](const TControl& c) {
    return qobject_cast<QFrame*>(backend.WidgetFor(c))->frameStyle();
  };
  EXPECT_EQ(backend.WidgetFor(*form)->window()->windowTitle(), "Janela");
  EXPECT_EQ(frame(*raised), QFrame::Panel | QFrame::Raised);
  EXPECT_EQ(frame(*lowered), QFrame::Panel | QFrame::Sunken);
  EXPECT_EQ(frame(*boxed), QFrame::StyledPanel | QFrame::Sunken);
  EXPECT_EQ(frame(*bare), QFrame::NoFrame);
  // This and the other widget pointers are fetched once and used again after the changes below, so
  // the same widgets must follow the model and not be replaced by new ones.
  auto* caption = qobject_cast<QLabel*>(backend.WidgetFor(*label));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), "Equipe");
  EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  auto* line = qobject_cast<QLineEdit*>(backend.WidgetFor(*edit));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), "0001");
  auto* box = qobject_cast<QComboBox*>(backend.WidgetFor(*combo));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isEditable());
  EXPECT_EQ(box->count(), 2);
  EXPECT_EQ(box->currentIndex(), 1);
  EXPECT_EQ(box->lineEdit()->text(), "dois");
  auto* drawn = qobject_cast<QToolButton*>(backend.WidgetFor(*icon));
  auto* written = qobject_cast<QToolButton*>(backend.WidgetFor(*text));
  ASSERT_TRUE(drawn && written);
  // The button has a caption as well, but the picture wins and only the icon shows.
  EXPECT_FALSE(drawn->icon().isNull());
  EXPECT_EQ(drawn->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_EQ(written->text(), "Sair");
  EXPECT_EQ(written->toolButtonStyle(), Qt::ToolButtonTextOnly);

  lowered->SetBevelOuter(TPanelBevel::bvNone);
  lowered->SetColor(clWhite);  // a change the back end hears of
  EXPECT_EQ(frame(*lowered), QFrame::NoFrame);
  label->SetCaption("Mês");
  EXPECT_EQ(caption->text(), "Mês");
  edit->SetText("0002");
  EXPECT_EQ(line->text(), "0002");
  // The new list is longer and the index 2 did not exist in the old one, so the widget must take
  // over the entries before the choice.
  combo->Items() = {"a", "b", "c"};
  combo->SetItemIndex(2);
  EXPECT_EQ(box->count(), 3);
  EXPECT_EQ(box->currentText(), "c");
  label->SetVisible(false);
  // Tells whether this widget itself was hidden, whatever the state of its parents.
  EXPECT_TRUE(caption->isHidden());
  edit->SetEnabled(false);
  EXPECT_FALSE(line->isEnabled());
  form->SetCaption("Outra");
  EXPECT_EQ(backend.WidgetFor(*form)->window()->windowTitle(), "Outra");
}

TEST_F(QtBackendTest, TheScreenCursorIsTheOverrideCursor) {
  Screen->SetCursor(crHourGlass);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Qt keeps override cursors on a stack. If the repeated call pushed a second one, the single way
  // back to the default would remove only one, and the last check would still find a cursor.
  Screen->SetCursor(crHourGlass);
  Screen->SetCursor(crDefault);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(QtBackendTest, ClosingTheSubWindowAsksTheModelWhichMinimises) {
  QMdiSubWindow* sub = backend->SubWindowFor(*form);
  // The window's own close is turned into the model's Close, whose default for an MDI child is to
  // minimise. The sub-window therefore still exists and can be used below.
  sub->close();
  EXPECT_EQ(form->WindowState(), TWindowState::wsMinimized);
  EXPECT_TRUE(sub->isMinimized());
  form->Show();
  form->SetWindowState(TWindowState::wsNormal);
  EXPECT_FALSE(sub->isMinimized());
}

TEST_F(QtBackendTest, DestroyingTheFormTakesItsWidgetsAlong) {
  // A QPointer turns null when its object is destroyed, so it can be asked safely after the form
  // is gone.
  QPointer<QMdiSubWindow> sub = backend->SubWindowFor(*form);
  delete form;
  // The form no longer belongs to the application once deleted, and clearing the pointer keeps it
  // from being used by mistake.
  form = nullptr;
  // Widgets handed to deleteLater go only when their deferred delete events are delivered. No
  // event loop runs here, so the events are sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(sub.isNull());
}

}  // namespace
}  // namespace platform::qt::test
