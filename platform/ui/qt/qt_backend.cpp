/*
 * Presents the platform's forms, controls and menus as Qt widgets and hands the user's input back
 * to them. ShowForm builds a form's widgets once and registers them; afterwards Sync copies model
 * properties to the widgets whenever one changes. In the other direction, the event filter and the
 * signal handlers call the model's User methods, then AfterUserAction brings the Qt focus back in
 * line with the model's. The model decides and the widgets follow, so the handlers that could
 * mistake a sync for input test syncing_. ComponentDestroying cuts the links before a component is
 * gone.
 */
#include "platform/ui/qt/qt_backend.h"

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/combobox.h"
#include "platform/ui/dbchart.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/dbtext.h"
#include "platform/ui/edit.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"
#include "platform/ui/menu.h"
#include "platform/ui/pagecontrol.h"
#include "platform/ui/panel.h"
#include "platform/ui/qt/qt_align.h"
#include "platform/ui/qt/qt_canvas.h"
#include "platform/ui/qt/qt_chart_view.h"
#include "platform/ui/qt/qt_control_look.h"
#include "platform/ui/qt/qt_grid_view.h"
#include "platform/ui/qt/qt_keys.h"
#include "platform/ui/qt/qt_navigator_widget.h"
#include "platform/ui/qt/qt_page_widget.h"
#include "platform/ui/qt/qt_spin_widget.h"
#include "platform/ui/qt/qt_widget_host.h"
#include "platform/ui/speedbutton.h"
#include "platform/ui/spinedit.h"

namespace platform::qt {
namespace {

// Says which widget class an Entry holds. SyncKind, FocusWidget and MouseEvent static_cast on the
// strength of it, so Register must be given the kind that matches the widget.
enum class Kind {
  Form,
  Container,
  PageControl,
  Sheet,
  Grid,
  Edit,
  Spin,
  Combo,
  Label,
  Button,
  Navigator,
  Chart,
  Other
};

// The pointers turn null when Qt destroys a widget, for example along with its parent, so an entry
// can outlast its widget. Find treats such an entry as absent.
struct Entry {
  Kind kind = Kind::Other;
  QPointer<QWidget> widget;  // presents the control (a form: its client area)
  QPointer<QWidget> outer;   // a form's window: its sub-window or main window
};

}  // namespace

// Being a QObject lets it act as the event filter and as the context of the signal connections,
// which Qt drops when it is destroyed.
class QtBackend::Impl : public QObject, public WidgetHost {
 public:
  // Filtering on the application shows events before the widgets get them, so the QApplication
  // must exist before the back end is made.
  explicit Impl(QtBackend& self) : self_(self) { qApp->installEventFilter(this); }
  ~Impl() override {
    if (cursor_overridden_) QApplication::restoreOverrideCursor();
    // The maps are still alive in this body, which the destroyed handlers set up by Own need while
    // the window takes its widgets down.
    if (own_main_window_ && main_window_) delete main_window_.data();
  }

  // ---- registry ----
  Entry* Find(const TComponent& c) {
    // The returned pointer stays good while other entries are added, since unordered_map does not
    // move its elements, but not once this entry is erased.
    auto it = entries_.find(&c);
    return it == entries_.end() || !it->second.widget ? nullptr : &it->second;
  }
  QWidget* Widget(const TComponent& c) {
    Entry* e = Find(c);
    return e ? e->widget.data() : nullptr;
  }
  void Register(TComponent& c, Kind kind, QWidget* widget, QWidget* outer = nullptr) {
    entries_[&c] = Entry{kind, widget, outer};
    Own(widget, c);
  }
  void Own(QWidget* widget, TComponent& c) {
    owners_[widget] = &c;
    // Dropping the key with the widget keeps a later widget at the same address from being taken
    // for this component's.
    QObject::connect(widget, &QObject::destroyed, this, [this, widget] { owners_.erase(widget); });
  }
  // Climbs from the widget to the nearest registered ancestor, so an inner part such as a page
  // control's tab bar leads to the control it belongs to. Null when no ancestor is registered.
  TComponent* Owner(const QWidget* w) const {
    for (; w; w = w->parentWidget()) {
      auto it = owners_.find(w);
      if (it != owners_.end()) return it->second;
    }
    return nullptr;
  }

  // ---- building ----
  void ShowForm(TCustomForm& form);
  void EnsureMainWindow(TCustomForm* form);
  void BuildChildren(TWinControl& parent, QWidget* container);
  void Build(TControl& c, QWidget* parent);
  void BuildGrid(TDBGrid& grid, QWidget* parent);
  void BuildPages(TPageControl& pc, QWidget* parent);
  void BuildSpin(TSpinEdit& spin, QWidget* parent);
  void BuildEdit(TControl& edit, QWidget* parent);
  void BuildCombo(TComboBox& combo, QWidget* parent);
  void BuildButton(TSpeedButton& button, QWidget* parent);
  void BuildMenu(TCustomForm& form, QVBoxLayout* layout, QWidget* client);
  void AddMenuItems(TMenuItem& parent, QMenu* menu, QMenuBar* bar);

  // ---- mirroring ----
  void Sync(TComponent& c, std::string_view property);
  void SyncControl(TControl& c, Entry& e);
  void SyncKind(TControl& c, Entry& e);
  void SyncBox(TControl& c, Entry& e);
  void SyncAction(TMenuItem& item);
  void SyncPages(TPageControl& pc);
  void SyncForm(TCustomForm& form, Entry& e);
  void Layout(TWinControl& parent, QWidget* container);
  // Gives the control's widget its place; an aligned control's model learns it.
  void Place(TControl& c, const QRect& g);
  void Relayout(TControl& c);
  void ResyncFocus(TCustomForm* form);
  void UpdateGrids();

  // ---- the widgets' host ----
  int& SyncDepth() override { return syncing_; }
  // The sink is lent for the time of painting; CanvasFor gives it out to this one control and null
  // to others.
  void SetPainting(TControl* control, CanvasSink* sink) override {
    painting_ = control;
    sink_ = sink;
  }
  void AfterUserAction() override;

  // ---- input ----
  // Each answers whether the widget must not see the event (the model handled it).
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool CloseRequested(QObject* watched, QEvent& event);
  bool KeyPressed(TComponent& owner, const QKeyEvent& event);
  bool MouseEvent(QWidget& widget, TComponent& owner, Entry& e, const QEvent& event);
  bool ComboMouse(QWidget& widget, TWinControl* combo, Entry& e, const QEvent& event);
  bool TabBarMouse(QWidget& widget, TComponent& owner, Entry& e, const QEvent& event);
  // A press gives the control the focus through the model.
  void FocusOnPress(const QEvent& event, TWinControl* control);

  QtBackend& self_;
  std::unordered_map<const TComponent*, Entry> entries_;
  std::unordered_map<const QWidget*, TComponent*> owners_;
  std::unordered_map<const TComponent*, QPointer<QAction>> actions_;
  std::vector<QPointer<GridView>> grids_;
  QPointer<QMainWindow> main_window_;
  QPointer<QMdiArea> mdi_;
  TControl* painting_ = nullptr;
  CanvasSink* sink_ = nullptr;
  // A depth and not a flag, because syncs nest: SyncControl holds its guard while SyncPages or
  // SyncForm takes another.
  int syncing_ = 0;
  // Set while Place writes bounds into the model, so that a resulting bounds notice does not start
  // another layout through Relayout.
  bool writing_back_ = false;
  // Qt stacks override cursors; this records that one of ours is on the stack, so that exactly
  // that one is taken off.
  bool cursor_overridden_ = false;
  // True when EnsureMainWindow made the window. A window supplied from outside through
  // SetMainWindow is not deleted here.
  bool own_main_window_ = false;
  GlyphProvider glyphs_;
};

namespace {

// A container: lays its children out by Align when it is resized.
class AlignBox : public QFrame {
 public:
  AlignBox(QtBackend::Impl& impl, TWinControl& control, QWidget* parent)
      : QFrame(parent), impl_(impl), control_(control) {}

  // The control is going: nothing may reach it any more.
  void Detach() { alive_ = false; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    // The base class goes first; Layout then reads this box's contents rectangle at its new size.
    QFrame::resizeEvent(event);
    if (alive_) impl_.Layout(control_, this);
  }

 private:
  QtBackend::Impl& impl_;
  // The widget can outlive the control, since it is deleted later, so this reference may be used
  // only while alive_ is true.
  TWinControl& control_;
  bool alive_ = true;
};

template <class T>
T* As(TComponent& c) {
  return dynamic_cast<T*>(&c);
}

// Qt reports the second press of a double click as a double-click event in place of a press, so
// both must count or fast clicking would lose every other one.
bool IsPress(const QEvent& event) {
  return event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonDblClick;
}

}  // namespace

// ------------------------------------------------------------------ building

void QtBackend::Impl::EnsureMainWindow(TCustomForm* form) {
  // Also covers a window supplied earlier through SetMainWindow, whose title and size are then
  // left as they are.
  if (main_window_) return;
  auto* window = new QMainWindow;
  auto* area = new QMdiArea(window);
  window->setCentralWidget(area);
  // Sets main_window_ and mdi_, which the lines below and the callers use, and connects the
  // activation signal.
  self_.SetMainWindow(window, area);
  own_main_window_ = true;
  if (form) {
    main_window_->setWindowTitle(Q(form->Caption()));
    // Each dimension falls back by itself: a form of width 0 and height 500 opens at 1000 by 500.
    // When an MDI child is shown first there is no form to ask and Qt chooses the size.
    main_window_->resize(form->Width() > 0 ? form->Width() : 1000,
                         form->Height() > 0 ? form->Height() : 700);
  }
}

// Building happens on the first showing, or again if the widget has since been destroyed; later
// calls reuse the entry and just show and sync it.
void QtBackend::Impl::ShowForm(TCustomForm& form) {
  // The MDI form is presented by the main window and its area, and returns here before any menu or
  // control of its own would be built.
  if (form.FormStyle() == TFormStyle::fsMDIForm) {
    EnsureMainWindow(&form);
    if (!Find(form)) Register(form, Kind::Form, mdi_, main_window_);
    main_window_->show();
    return;
  }
  Entry* e = Find(form);
  if (!e) {
    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Added to the layout before the box, the menu bar sits above it. The controls are laid out
    // inside the box, so the bar takes nothing from their coordinates.
    BuildMenu(form, layout, client);
    auto* box = new AlignBox(*this, form, client);
    box->setAutoFillBackground(true);
    SetBackground(box, form.Color(), QPalette::Window);
    layout->addWidget(box, 1);
    QWidget* outer = client;
    if (form.FormStyle() == TFormStyle::fsMDIChild) {
      EnsureMainWindow(nullptr);
      QMdiSubWindow* sub = mdi_->addSubWindow(client);
      // The entry keeps using the sub-window after a close, because whether the form really goes
      // is settled by the model.
      sub->setAttribute(Qt::WA_DeleteOnClose, false);
      sub->installEventFilter(this);
      // The MDI area watches the application's keys for Ctrl+Tab (its window cycling);
      // the model's Ctrl+Tab (leaving a grid) comes first: the filter installed last
      // runs first.
      qApp->removeEventFilter(this);
      qApp->installEventFilter(this);
      outer = sub;
    } else {
      client->installEventFilter(this);
    }
    outer->resize(form.Width() > 0 ? form.Width() : 640, form.Height() > 0 ? form.Height() : 480);
    // Registered before its children are built, so that a relayout asked for by a child can find
    // its container.
    Register(form, Kind::Form, box, outer);
    BuildChildren(form, box);
    e = Find(form);
  }
  {
    // Showing and activating a sub-window makes the MDI area report an activation, which without
    // this guard would be passed to the model as the user's doing.
    Syncing s(syncing_);
    e->outer->show();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(e->outer.data())) mdi_->setActiveSubWindow(sub);
  }
  SyncForm(form, *e);
  Layout(form, e->widget);
  // Comes last because ResyncFocus passes over a widget that is not visible yet.
  ResyncFocus(&form);
}

// Uses the first TMainMenu among the form's components and ignores further ones; a form without
// one gets no bar.
void QtBackend::Impl::BuildMenu(TCustomForm& form, QVBoxLayout* layout, QWidget* client) {
  for (int i = 0; i < form.ComponentCount(); ++i) {
    auto* menu = dynamic_cast<TMainMenu*>(form.Component(i));
    if (!menu) continue;
    auto* bar = new QMenuBar(client);
    // Keeps the bar inside the form's own window on platforms that would otherwise move it to a
    // shared bar at the top of the screen.
    bar->setNativeMenuBar(false);
    layout->addWidget(bar);
    AddMenuItems(menu->Items(), nullptr, bar);
    return;
  }
}

// The top level is called with a bar and no menu, each level below with a menu and no bar, so
// whichever is not null receives the items.
void QtBackend::Impl::AddMenuItems(TMenuItem& parent, QMenu* menu, QMenuBar* bar) {
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem& item = *parent.Items(i);
    QAction* action = nullptr;
    if (item.Count() > 0) {
      QMenu* sub = bar ? bar->addMenu(Q(item.Caption())) : menu->addMenu(Q(item.Caption()));
      AddMenuItems(item, sub, nullptr);
      // A submenu is represented by its menu action, so SyncAction can update its caption and
      // state like those of a plain item.
      action = sub->menuAction();
    } else if (item.IsSeparator()) {
      action = bar ? bar->addSeparator() : menu->addSeparator();
    } else {
      action = bar ? bar->addAction(Q(item.Caption())) : menu->addAction(Q(item.Caption()));
      QObject::connect(action, &QAction::triggered, this, [this, &item] {
        if (syncing_) return;
        item.UserClick();
        // Qt toggles a checkable action by itself when it is triggered; this puts back the mark
        // the model holds, which the click handler may or may not have changed.
        SyncAction(item);
        AfterUserAction();
      });
    }
    actions_[&item] = action;
    SyncAction(item);
  }
}

// The children are laid out once, after the last is built, because Layout leaves out controls that
// have no widget.
void QtBackend::Impl::BuildChildren(TWinControl& parent, QWidget* container) {
  for (int i = 0; i < parent.ControlCount(); ++i) Build(*parent.Controls(i), container);
  Layout(parent, container);
}

// Each kind's widget, registered; the first kind the control is of wins (a spin edit is
// an edit too, every container a TWinControl).
void QtBackend::Impl::Build(TControl& c, QWidget* parent) {
  // A control that already has its widget is left alone, so building a parent again does not
  // duplicate it.
  if (Find(c)) return;
  if (auto* grid = As<TDBGrid>(c)) {
    BuildGrid(*grid, parent);
  } else if (auto* pc = As<TPageControl>(c)) {
    BuildPages(*pc, parent);
  } else if (auto* spin = As<TSpinEdit>(c)) {
    BuildSpin(*spin, parent);
  } else if (As<TCustomEdit>(c)) {
    BuildEdit(c, parent);
  } else if (auto* combo = As<TComboBox>(c)) {
    BuildCombo(*combo, parent);
  } else if (auto* nav = As<TDBNavigator>(c)) {
    auto* w = new NavigatorWidget(*nav, parent);
    w->SetAfter([this] { AfterUserAction(); });
    Register(c, Kind::Navigator, w);
  } else if (auto* button = As<TSpeedButton>(c)) {
    BuildButton(*button, parent);
  } else if (As<TDBChart>(c)) {
    Register(c, Kind::Chart, new ChartView(parent));
  } else if (As<TLabel>(c) || As<TDBText>(c)) {
    auto* w = new QLabel(parent);
    w->setTextFormat(Qt::PlainText);
    Register(c, Kind::Label, w);
  } else if (auto* win = As<TWinControl>(c)) {
    auto* box = new AlignBox(*this, *win, parent);
    Register(c, Kind::Container, box);
    BuildChildren(*win, box);
  } else {
    Register(c, Kind::Other, new QWidget(parent));
  }
  Entry* e = Find(c);
  // Without a focus policy Qt does not move the focus by Tab or click. The setFocus call in
  // ResyncFocus still works, which leaves the model in charge.
  e->widget->setFocusPolicy(Qt::NoFocus);
  e->widget->setFont(ToQFont(c.Font()));
  SyncControl(c, *e);
}

void QtBackend::Impl::BuildGrid(TDBGrid& grid, QWidget* parent) {
  auto* view = new GridView(*this, grid, parent);
  Register(grid, Kind::Grid, view);
  // The cell editor gets an owner entry of its own, which ComponentDestroying has to erase beside
  // the view's.
  Own(view->Editor(), grid);
  grids_.push_back(view);
}

// The tab bar and one page a sheet, each sheet's controls built in it.
void QtBackend::Impl::BuildPages(TPageControl& pc, QWidget* parent) {
  auto* pages = new PageWidget(parent);
  Register(pc, Kind::PageControl, pages);
  pages->Bar()->installEventFilter(this);
  // Tabs and stack pages are added in page order, so one index serves the model, the bar and the
  // stack. SyncPages and TabBarMouse depend on that.
  for (int i = 0; i < pc.PageCount(); ++i) {
    TTabSheet& sheet = *pc.Pages(i);
    auto* box = new AlignBox(*this, sheet, pages->Stack());
    pages->Stack()->addWidget(box);
    pages->Bar()->addTab(Q(sheet.Caption()));
    Register(sheet, Kind::Sheet, box);
    BuildChildren(sheet, box);
  }
}

// Its line never takes the real focus itself; its buttons step the model.
void QtBackend::Impl::BuildSpin(TSpinEdit& spin, QWidget* parent) {
  auto* w = new SpinWidget(parent);
  Register(spin, Kind::Spin, w);
  w->Edit()->setFocusPolicy(Qt::NoFocus);
  w->Edit()->setContextMenuPolicy(Qt::NoContextMenu);
  w->Edit()->setAcceptDrops(false);
  // The step is made in the model; the line shows the new value when the control is synced, at the
  // latest by ResyncFocus if the spin edit has the focus.
  QObject::connect(w->Up(), &QToolButton::clicked, this, [this, &spin] {
    spin.UserSpin(true);
    AfterUserAction();
  });
  QObject::connect(w->Down(), &QToolButton::clicked, this, [this, &spin] {
    spin.UserSpin(false);
    AfterUserAction();
  });
}

// No menu, no drag and drop: text changes only by keys the model reads.
void QtBackend::Impl::BuildEdit(TControl& edit, QWidget* parent) {
  auto* w = new QLineEdit(parent);
  w->setContextMenuPolicy(Qt::NoContextMenu);
  w->setAcceptDrops(false);
  w->setDragEnabled(false);
  Register(edit, Kind::Edit, w);
}

// A choice from the list is the user's pick in the model.
void QtBackend::Impl::BuildCombo(TComboBox& combo, QWidget* parent) {
  auto* w = new QComboBox(parent);
  // A combo box that is not editable has no line edit, hence the test that follows.
  w->setEditable(combo.Style() == TComboBoxStyle::csDropDown);
  if (w->lineEdit()) {
    w->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
    w->lineEdit()->setFocusPolicy(Qt::NoFocus);
  }
  // Otherwise Qt would add typed text to the list on Enter, and the list would no longer match the
  // model's items.
  w->setInsertPolicy(QComboBox::NoInsert);
  Register(combo, Kind::Combo, w);
  // The activated signal reports the user's choices and not index changes made by program.
  QObject::connect(w, &QComboBox::activated, this, [this, &combo](int index) {
    if (syncing_) return;
    combo.UserPick(index);
    // Writes the model's index back, so the box shows what the model kept even if a handler
    // settled on another item.
    Sync(combo, "ItemIndex");
    AfterUserAction();
  });
}

void QtBackend::Impl::BuildButton(TSpeedButton& button, QWidget* parent) {
  auto* w = new QToolButton(parent);
  w->setAutoRaise(button.Flat());
  Register(button, Kind::Button, w);
  QObject::connect(w, &QToolButton::clicked, this, [this, &button] {
    button.UserClick();
    AfterUserAction();
  });
}

// ------------------------------------------------------------------ mirroring

void QtBackend::Impl::Layout(TWinControl& parent, QWidget* container) {
  // A page control's sheets are sized by the stacked widget, so neither the page control nor a
  // sheet takes part in alignment.
  if (!container || As<TPageControl>(parent)) return;
  std::vector<TControl*> laid_out;
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* c = parent.Controls(i);
    if (Widget(*c) && !As<TTabSheet>(*c)) laid_out.push_back(c);
  }
  // The contents rectangle leaves out the frame, so controls do not cover a border the box draws.
  AlignControls(laid_out, container->contentsRect(),
                [this](TControl& c, const QRect& g) { Place(c, g); });
}

// Expects a control that has a widget; Layout passes on no others.
void QtBackend::Impl::Place(TControl& c, const QRect& g) {
  Widget(c)->setGeometry(g);
  if (c.Align() != TAlign::alNone && (c.Left() != g.x() || c.Top() != g.y() ||
                                      c.Width() != g.width() || c.Height() != g.height())) {
    // The model learns the size its aligned control really has (a grid then knows
    // how many rows it shows).
    const bool was = writing_back_;
    // The earlier value is restored afterwards instead of false, so a nested call does not lift
    // the guard of the outer one. For example, a top-aligned panel 640 by 40 in an area 800 wide
    // is shown 800 wide, and its model Width becomes 800.
    writing_back_ = true;
    c.SetBounds(g.x(), g.y(), g.width(), g.height());
    writing_back_ = was;
  }
}

// Lays out the whole parent, because one control's change moves its neighbours: a left-aligned
// panel growing from 100 to 150 takes 50 from the client control.
void QtBackend::Impl::Relayout(TControl& c) {
  if (writing_back_) return;
  TWinControl* parent = c.Parent();
  if (!parent) return;
  if (QWidget* container = Widget(*parent)) Layout(*parent, container);
}

void QtBackend::Impl::SyncControl(TControl& c, Entry& e) {
  Syncing s(syncing_);
  QWidget* w = e.widget;
  // The stacked widget decides which sheet shows, and SyncForm shows or hides a form's outer
  // window, so neither is touched here.
  if (e.kind != Kind::Sheet && e.kind != Kind::Form) w->setVisible(c.Visible());
  if (e.kind != Kind::Form) w->setEnabled(c.Enabled());
  std::string tip = c.Hint();
  // A button with the hint "Refresh" and the shortcut F5 gets the tip "Refresh (F5)".
  if (auto* button = As<TSpeedButton>(c); button && !button->ShortCut().Empty()) {
    tip += " (" + ShortCutText(button->ShortCut()) + ")";
  }
  w->setToolTip(Q(tip));
  SyncKind(c, e);
}

// What only a control of its kind shows.
void QtBackend::Impl::SyncKind(TControl& c, Entry& e) {
  QWidget* w = e.widget;
  switch (e.kind) {
    case Kind::Form:
      if (auto* form = As<TCustomForm>(c)) SyncForm(*form, e);
      break;
    case Kind::Container:
    case Kind::Sheet:
      SyncBox(c, e);
      break;
    case Kind::PageControl:
      SyncPages(*As<TPageControl>(c));
      break;
    case Kind::Grid:
      SyncGridLook(c, static_cast<GridView*>(w));
      break;
    case Kind::Edit:
      SyncLine(*As<TCustomEdit>(c), static_cast<QLineEdit*>(w));
      break;
    case Kind::Spin:
      SyncLine(*As<TCustomEdit>(c), static_cast<SpinWidget*>(w)->Edit());
      break;
    case Kind::Combo:
      SyncCombo(*As<TComboBox>(c), static_cast<QComboBox*>(w));
      break;
    case Kind::Label:
      SyncLabel(c, static_cast<QLabel*>(w));
      break;
    case Kind::Button:
      // Without a glyph provider the button is given an empty icon.
      SyncButton(c, static_cast<QToolButton*>(w),
                 glyphs_ ? glyphs_(*As<TSpeedButton>(c)) : QIcon());
      break;
    case Kind::Navigator:
      static_cast<NavigatorWidget*>(w)->Sync(*As<TDBNavigator>(c));
      break;
    case Kind::Chart: {
      auto& chart = *As<TDBChart>(c);
      static_cast<ChartView*>(w)->Show(chart.Data(), chart.HoursAxis());
      break;
    }
    case Kind::Other:
      break;
  }
}

void QtBackend::Impl::SyncBox(TControl& c, Entry& e) {
  SyncFrame(c, static_cast<QFrame*>(e.widget.data()));
  // A sheet's caption, tab visibility and enabled state show on the tab bar, which belongs to the
  // page control's widget, so that is synced too.
  if (e.kind == Kind::Sheet) {
    if (auto* pc = As<TTabSheet>(c)->PageControl()) SyncPages(*pc);
  }
}

void QtBackend::Impl::SyncPages(TPageControl& pc) {
  Entry* e = Find(pc);
  // The page control may change before its form is shown; there is nothing to update until it is
  // built.
  if (!e) return;
  Syncing s(syncing_);
  auto* pages = static_cast<PageWidget*>(e->widget.data());
  QTabBar* bar = pages->Bar();
  // The pages and the tabs can differ in number when the model's list has changed since the build,
  // so the loop stops at the shorter.
  for (int i = 0; i < pc.PageCount() && i < bar->count(); ++i) {
    TTabSheet& sheet = *pc.Pages(i);
    bar->setTabText(i, Q(sheet.Caption()));
    bar->setTabVisible(i, sheet.TabVisible());
    bar->setTabEnabled(i, sheet.Enabled());
  }
  // The current tab is set after the visibility changes, since hiding the current tab makes Qt
  // choose another.
  const int active = pc.ActivePageIndex();
  if (active >= 0 && active < bar->count()) {
    bar->setCurrentIndex(active);
    if (QWidget* sheet = Widget(*pc.Pages(active))) pages->Stack()->setCurrentWidget(sheet);
  }
}

void QtBackend::Impl::SyncForm(TCustomForm& form, Entry& e) {
  // The main window takes its title and size in EnsureMainWindow and is not driven from here.
  if (form.FormStyle() == TFormStyle::fsMDIForm) return;
  Syncing s(syncing_);
  QWidget* outer = e.outer;
  if (!outer) return;
  outer->setWindowTitle(Q(form.Caption()));
  // Must return before the window state is applied: showMinimized, showMaximized and showNormal
  // would all make the hidden window visible again.
  if (!form.Visible()) {
    outer->hide();
    return;
  }
  switch (form.WindowState()) {
    case TWindowState::wsMinimized:
      if (!outer->isMinimized()) outer->showMinimized();
      break;
    case TWindowState::wsMaximized:
      if (!outer->isMaximized()) outer->showMaximized();
      break;
    case TWindowState::wsNormal:
      if (outer->isMinimized() || outer->isMaximized()) outer->showNormal();
      break;
  }
}

void QtBackend::Impl::SyncAction(TMenuItem& item) {
  auto it = actions_.find(&item);
  // Items changed before the menu is built, or whose action Qt has already destroyed, have nothing
  // to update.
  if (it == actions_.end() || !it->second) return;
  Syncing s(syncing_);
  QAction* a = it->second;
  // The shortcut after a tab is shown right-aligned; the model runs it, not Qt.
  if (!item.IsSeparator()) {
    // "Save" with Ctrl+S becomes "Save", a tab and "Ctrl+S"; without a shortcut no tab is added.
    const std::string shortcut = ShortCutText(item.ShortCut());
    a->setText(Q(shortcut.empty() ? item.Caption() : item.Caption() + "\t" + shortcut));
  }
  a->setEnabled(item.Enabled());
  a->setVisible(item.Visible());
  // Only a checked item shows a mark, as menus of this kind do.
  a->setCheckable(item.Checked());
  a->setChecked(item.Checked());
}

// The entry point for property changes. Menu items are handled first because they have actions and
// no Entry. A control without a widget is skipped, as building reads its current state anyway.
void QtBackend::Impl::Sync(TComponent& c, std::string_view property) {
  if (auto* item = As<TMenuItem>(c)) {
    SyncAction(*item);
    return;
  }
  auto* control = As<TControl>(c);
  Entry* e = Find(c);
  if (!control || !e) return;
  // These grid changes go to SyncData alone, without the full sync and relayout below.
  if (e->kind == Kind::Grid &&
      (property == "Data" || property == "EditorMode" || property == "EditorText" ||
       property == "SelectedIndex" || property == "Selection")) {
    static_cast<GridView*>(e->widget.data())->SyncData();
    return;
  }
  // Copies the control's state whatever the property's name, so the names matter just for the grid
  // case above and the geometry below.
  SyncControl(*control, *e);
  if (property == "Bounds" || property == "Align" || property == "Visible") {
    if (e->kind == Kind::Form) {
      // A form's bounds apply to its outer window. A size that is not positive in both directions
      // is ignored, as ShowForm puts its defaults there.
      if (QWidget* outer = e->outer;
          outer && property == "Bounds" && control->Width() > 0 && control->Height() > 0) {
        outer->resize(control->Width(), control->Height());
      }
    } else {
      Relayout(*control);
    }
  }
}

// The widget that takes the keyboard may be an inner one: a grid's cell editor while it is
// visible, else the view itself, and a spin edit's line.
static QWidget* FocusWidget(Entry& e) {
  switch (e.kind) {
    case Kind::Grid: {
      auto* view = static_cast<GridView*>(e.widget.data());
      return view->Editor()->isVisible() ? static_cast<QWidget*>(view->Editor()) : view;
    }
    case Kind::Spin:
      return static_cast<SpinWidget*>(e.widget.data())->Edit();
    default:
      return e.widget;
  }
}

// Moves the Qt focus to the widget of the form's active control. Without an active control, or
// without a widget for it, the focus stays where it is.
void QtBackend::Impl::ResyncFocus(TCustomForm* form) {
  if (!form) return;
  TWinControl* focused = form->ActiveControl();
  if (!focused) return;
  Entry* e = Find(*focused);
  if (!e) return;
  // A focused line is synced even if no property change was reported, so that it shows the model's
  // state after each action.
  if (e->kind == Kind::Edit || e->kind == Kind::Spin) SyncControl(*focused, *e);
  QWidget* target = FocusWidget(*e);
  // Setting the focus just when it differs avoids needless focus events, as this runs after every
  // key and click handled here.
  if (target && target->isVisible() && QApplication::focusWidget() != target) {
    target->setFocus(Qt::OtherFocusReason);
  }
}

void QtBackend::Impl::UpdateGrids() {
  for (auto& g : grids_) {
    // Asks for a repaint without painting now. The list is not shortened when a grid goes, so
    // destroyed views are skipped by the null test.
    if (g) g->viewport()->update();
  }
}

// ------------------------------------------------------------------ input

void QtBackend::Impl::AfterUserAction() {
  // Messages are processed before the active form is read, so the focus follows whatever they
  // changed.
  if (Application) Application->ProcessMessages();
  if (platform::Screen) ResyncFocus(platform::Screen->ActiveForm());
}

// Returning true keeps the event from the widget. Moves and releases are filtered too, because
// otherwise Qt could select text in an edit by dragging after the model had handled the press.
bool QtBackend::Impl::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Close) return CloseRequested(watched, *event);
  if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress &&
      type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseMove) {
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  // Widgets that belong to no component are left to Qt.
  TComponent* owner = Owner(widget);
  if (!owner) return false;
  Entry* e = Find(*owner);
  if (!e) return false;
  if (type == QEvent::KeyPress) return KeyPressed(*owner, *static_cast<QKeyEvent*>(event));
  return MouseEvent(*widget, *owner, *e, *event);
}

// A sub-window's close button asks the model, which minimises an MDI child.
bool QtBackend::Impl::CloseRequested(QObject* watched, QEvent& event) {
  TCustomForm* form = nullptr;
  for (auto& [component, entry] : entries_) {
    if (entry.outer == watched && entry.kind == Kind::Form) {
      // The map's keys are const, but the component was registered from a non-const form, and
      // ShowForm alone uses Kind::Form, which makes the downcast valid.
      form = const_cast<TCustomForm*>(static_cast<const TCustomForm*>(component));
      break;
    }
  }
  if (!form || form->FormStyle() == TFormStyle::fsMDIForm) return false;
  // Refusing the event leaves the window open for now; SyncForm below then hides, minimises or
  // keeps it according to what Close left in the model.
  event.ignore();
  RunUserAction([form] { form->Close(); });
  if (Entry* e = Find(*form)) SyncForm(*form, *e);
  AfterUserAction();
  return true;
}

bool QtBackend::Impl::KeyPressed(TComponent& owner, const QKeyEvent& event) {
  auto* control = As<TControl>(owner);
  TCustomForm* form = control ? control->ParentForm() : nullptr;
  if (!form) return false;
  const ModelKey key = TranslateKey(event);
  // A key that translates to neither a code nor a character is not passed to the form, yet it is
  // still kept from the widget, so Qt does not act on it.
  if (key.vk != 0 || key.ch != 0) form->UserKey(key.vk, key.shift, key.ch);
  AfterUserAction();
  return true;
}

// Edits take the focus through the model and never act on a click themselves (the
// caret goes where the model puts it).
bool QtBackend::Impl::MouseEvent(QWidget& widget, TComponent& owner, Entry& e,
                                 const QEvent& event) {
  // Null for a control that cannot have the focus, such as a graphic control.
  auto* win = As<TWinControl>(owner);
  switch (e.kind) {
    case Kind::Edit:
      // A click: a full edit selects its text.
      if (IsPress(event) && win) {
        win->UserClick();
        AfterUserAction();
      }
      return true;
    case Kind::Spin:
      // The spin's buttons must get their mouse events, or their clicked signals would not fire;
      // just the line is held back.
      if (&widget != static_cast<SpinWidget*>(e.widget.data())->Edit()) return false;
      FocusOnPress(event, win);
      return true;
    case Kind::Combo:
      return ComboMouse(widget, win, e, event);
    case Kind::Grid:
      // The view handles its own mouse events; here it is the cell editor that is held back, as a
      // plain edit is.
      if (&widget != static_cast<GridView*>(e.widget.data())->Editor()) return false;
      FocusOnPress(event, win);
      return true;
    case Kind::PageControl:
      return TabBarMouse(widget, owner, e, event);
    default:
      return false;
  }
}

// The model may refuse the focus, for example by an exit veto; AfterUserAction then returns the Qt
// focus to the control that kept it.
void QtBackend::Impl::FocusOnPress(const QEvent& event, TWinControl* control) {
  if (!IsPress(event) || !control) return;
  control->UserFocus();
  AfterUserAction();
}

bool QtBackend::Impl::ComboMouse(QWidget& widget, TWinControl* combo, Entry& e,
                                 const QEvent& event) {
  const QWidget* box = e.widget;
  if (!IsPress(event) || !combo) {
    // Events other than presses pass when they are on the box itself. On an inner widget a release
    // passes, while a move is held back.
    return event.type() != QEvent::MouseButtonRelease && &widget != box;
  }
  // A press on the box passes to Qt, which opens the list, if the combo box is focused after this.
  // A press on an inner widget such as the line edit sets the focus and goes no further.
  combo->UserFocus();
  AfterUserAction();
  // The list opens only when the model let the combo box have the focus.
  return !combo->Focused() || &widget != box;
}

// A press on a tab asks the model for its page.
bool QtBackend::Impl::TabBarMouse(QWidget& widget, TComponent& owner, Entry& e,
                                  const QEvent& event) {
  auto* pages = static_cast<PageWidget*>(e.widget.data());
  if (&widget != pages->Bar()) return false;
  if (event.type() == QEvent::MouseButtonPress) {
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    const int index = pages->Bar()->tabAt(mouse.position().toPoint());
    auto* pc = As<TPageControl>(owner);
    // tabAt gives -1 for a point beside the tabs; such a press selects nothing.
    if (index >= 0 && pc && index < pc->PageCount()) pc->UserSelectPage(pc->Pages(index));
    SyncPages(*pc);
    AfterUserAction();
  }
  // Presses are held back because Qt would switch the tab at once, even where the model refuses
  // the change. Moves pass, so the bar can still show hovering.
  return event.type() != QEvent::MouseMove;
}

// ------------------------------------------------------------------ QtBackend

QtBackend::QtBackend() : impl_(std::make_unique<Impl>(*this)) {}

// Deletes the forms' windows while Impl still exists, as their destroyed handlers erase from its
// owner map. Those handlers leave entries_ alone, so the loop stays valid. The main window is left
// to Impl's destructor.
QtBackend::~QtBackend() {
  for (auto& [component, entry] : impl_->entries_) {
    if (entry.kind == Kind::Form && entry.outer && entry.outer != impl_->main_window_) {
      delete entry.outer.data();
    }
  }
}

void QtBackend::FormShown(TCustomForm& form) { impl_->ShowForm(form); }

void QtBackend::PropertyChanged(TComponent& component, std::string_view property) {
  impl_->Sync(component, property);
}

// The focused control is read from the form and not from the argument. Grids are repainted whether
// or not they are on this form.
void QtBackend::FocusChanged(TCustomForm& form, TWinControl* focused) {
  static_cast<void>(focused);
  impl_->ResyncFocus(&form);
  impl_->UpdateGrids();
}

// Keeps at most one override on Qt's stack: the first other cursor pushes it, further ones replace
// its shape, and the default takes it off. Cursors other than the hourglass show as an arrow.
void QtBackend::CursorChanged(int cursor) {
  if (cursor == crDefault) {
    if (impl_->cursor_overridden_) QApplication::restoreOverrideCursor();
    impl_->cursor_overridden_ = false;
    return;
  }
  const QCursor shape(cursor == crHourGlass ? Qt::WaitCursor : Qt::ArrowCursor);
  if (impl_->cursor_overridden_) {
    QApplication::changeOverrideCursor(shape);
  } else {
    QApplication::setOverrideCursor(shape);
    impl_->cursor_overridden_ = true;
  }
}

// Works by address, through the maps, because the component may already be partly destroyed. A
// second call for the same component finds nothing and does no harm.
void QtBackend::ComponentDestroying(TComponent& component) {
  if (impl_->painting_ == &component) impl_->painting_ = nullptr;
  if (auto it = impl_->actions_.find(&component); it != impl_->actions_.end()) {
    // Deleted later because the item may be going inside its own action's triggered signal.
    if (it->second) it->second->deleteLater();
    impl_->actions_.erase(it);
  }
  auto it = impl_->entries_.find(&component);
  if (it == impl_->entries_.end()) return;
  // Copied first, as erasing the entry invalidates the iterator.
  Entry entry = it->second;
  impl_->entries_.erase(it);
  // The widget lives on until the event loop deletes it; without this, an event arriving meanwhile
  // would be led to the dead component.
  if (entry.widget) impl_->owners_.erase(entry.widget);
  // Only the component's identity is left: cut every path from its widget back to it.
  if (entry.widget) {
    if (entry.kind == Kind::Grid) {
      auto* view = static_cast<GridView*>(entry.widget.data());
      impl_->owners_.erase(view->Editor());
      view->Model()->Detach();
    } else if (auto* box = dynamic_cast<AlignBox*>(entry.widget.data())) {
      box->Detach();
    }
  }
  if (entry.kind == Kind::Form) {
    // The main window is shared by the MDI children, so it stays when the MDI form goes.
    if (entry.outer && entry.outer != impl_->main_window_) {
      entry.outer->hide();
      entry.outer->deleteLater();
    }
    return;
  }
  // Later: the widget may be the one whose signal is running now.
  if (entry.widget && entry.kind != Kind::Sheet) {
    entry.widget->hide();
    entry.widget->deleteLater();
  }
}

CanvasSink* QtBackend::CanvasFor(TControl& control) {
  return impl_->painting_ == &control ? impl_->sink_ : nullptr;
}

// To use a window of its own, a program must call this before the first MDI form is shown, since
// EnsureMainWindow makes one if none is set.
void QtBackend::SetMainWindow(QMainWindow* window, QMdiArea* area) {
  impl_->main_window_ = window;
  impl_->mdi_ = area;
  QObject::connect(area, &QMdiArea::subWindowActivated, impl_.get(), [this](QMdiSubWindow* sub) {
    // The signal comes with null when no sub-window is active any more, and during a sync it
    // reflects the model's own doing.
    if (impl_->syncing_ || !sub) return;
    for (auto& [component, entry] : impl_->entries_) {
      if (entry.outer != sub || entry.kind != Kind::Form) continue;
      auto* form = const_cast<TCustomForm*>(static_cast<const TCustomForm*>(component));
      // A form the model already holds active is not activated again, but the focus is still
      // brought back to its active control below.
      if (!form->Active()) form->UserActivate();
      impl_->AfterUserAction();
      return;
    }
  });
}

QMainWindow* QtBackend::MainWindow() const { return impl_->main_window_; }
QMdiArea* QtBackend::MdiArea() const { return impl_->mdi_; }

QWidget* QtBackend::WidgetFor(const TComponent& component) const {
  return impl_->Widget(component);
}

// Null for a form that is not shown yet and for one whose outer window is not an MDI sub-window.
QMdiSubWindow* QtBackend::SubWindowFor(const TCustomForm& form) const {
  Entry* e = impl_->Find(form);
  return e ? qobject_cast<QMdiSubWindow*>(e->outer.data()) : nullptr;
}

QAction* QtBackend::ActionFor(const TMenuItem& item) const {
  auto it = impl_->actions_.find(&item);
  return it == impl_->actions_.end() ? nullptr : it->second.data();
}

TComponent* QtBackend::ComponentFor(const QWidget* widget) const { return impl_->Owner(widget); }

// Takes effect at a button's next sync; buttons already built keep their icon until then.
void QtBackend::SetGlyphProvider(GlyphProvider provider) { impl_->glyphs_ = std::move(provider); }

}  // namespace platform::qt
