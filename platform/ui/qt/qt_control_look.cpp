/*
 * Copies the look and content of model controls onto their Qt widgets, in one direction only:
 * nothing here writes to the model. Each function reads the control's current state and applies it
 * in full, so it can be called again after any change. Text and item lists are compared first and
 * replaced only when they differ.
 */
#include "platform/ui/qt/qt_control_look.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "platform/ui/combobox.h"
#include "platform/ui/edit.h"
#include "platform/ui/panel.h"
#include "platform/ui/qt/qt_canvas.h"
#include "platform/ui/qt/qt_grid_view.h"
#include "platform/ui/qt/qt_widget_host.h"

namespace platform::qt {

void SetBackground(QWidget* w, TColor color, QPalette::ColorRole role) {
  // Works on a copy of the widget's palette, so the other colour roles keep their values.
  QPalette pal = w->palette();
  pal.setColor(role, ToQColor(color));
  w->setPalette(pal);
}

void SyncFrame(const TControl& c, QFrame* box) {
  if (auto* panel = dynamic_cast<const TPanel*>(&c)) {
    // A plain QFrame does not fill its own background, so without this the panel's colour would
    // not show.
    box->setAutoFillBackground(true);
    SetBackground(box, c.Color(), QPalette::Window);
    switch (panel->BevelOuter()) {
      case TPanelBevel::bvNone:
        box->setFrameStyle(QFrame::NoFrame);
        break;
      case TPanelBevel::bvRaised:
        box->setFrameStyle(QFrame::Panel | QFrame::Raised);
        break;
      case TPanelBevel::bvLowered:
        box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    }
  } else if (auto* scroll = dynamic_cast<const TScrollBox*>(&c)) {
    box->setFrameStyle(scroll->BorderStyle() == TBorderStyle::bsSingle
                           ? QFrame::StyledPanel | QFrame::Sunken
                           : QFrame::NoFrame);
  }
}

void SyncGridLook(const TControl& c, GridView* view) {
  SetBackground(view->viewport(), c.Color(), QPalette::Base);
  view->SyncColumns();
}

void SyncLine(const TCustomEdit& edit, QLineEdit* line) {
  SetBackground(line, edit.Color(), QPalette::Base);
  const QString text = Q(edit.Text());
  // setText moves the cursor to the end and drops the selection, so the model's selection or caret
  // is applied afterwards.
  if (line->text() != text) line->setText(text);
  if (edit.SelLength() > 0) {
    line->setSelection(edit.SelStart(), edit.SelLength());
  } else {
    line->setCursorPosition(edit.SelStart());
  }
}

void SyncCombo(const TComboBox& combo, QComboBox* box) {
  QStringList items;
  for (const std::string& item : combo.Items()) items << Q(item);
  QStringList shown;
  for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
  // Rebuilding only on a difference spares an unchanged list; clear() also loses the current
  // index, which is set again below. An index of -1 selects nothing.
  if (items != shown) {
    box->clear();
    box->addItems(items);
  }
  box->setCurrentIndex(combo.ItemIndex());
  if (box->lineEdit()) {
    SetBackground(box->lineEdit(), combo.Color(), QPalette::Base);
    // Comes after setCurrentIndex, which overwrites the edit text of an editable combo; text that
    // matches no item would otherwise be lost.
    if (box->lineEdit()->text() != Q(combo.Text())) box->lineEdit()->setText(Q(combo.Text()));
  }
}

void SyncLabel(const TControl& c, QLabel* label) {
  label->setText(Q(c.Caption()));
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, ToQColor(c.Font().Color));
  label->setPalette(pal);
}

void SyncButton(const TControl& c, QToolButton* button, const QIcon& glyph) {
  // A glyph takes precedence over the caption, which is then not written to the button.
  if (!glyph.isNull()) {
    button->setIcon(glyph);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  } else {
    button->setText(Q(c.Caption()));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
}

}  // namespace platform::qt
