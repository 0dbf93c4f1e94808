// How a model control's own properties show on its widget: one function for each
// kind of widget the back end builds. Each sets what the model says; an edit's text
// and a combo box's items are replaced only when they differ, so that the caret and
// an open list stay put.
#pragma once

#include <QIcon>
#include <QPalette>

#include "platform/ui/graphics.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace platform {
class TComboBox;
class TControl;
class TCustomEdit;
class TSpeedButton;
}  // namespace platform

namespace platform::qt {

class GridView;

// Paints `role` of the widget's palette in `color`.
void SetBackground(QWidget* w, TColor color, QPalette::ColorRole role);

// A panel's colour and bevel, a scroll box's border; nothing for another container.
void SyncFrame(const TControl& c, QFrame* box);

// The grid's colour and its columns (the data itself is synced by the view).
void SyncGridLook(const TControl& c, GridView* view);

// An edit's colour, text and selection (or caret).
void SyncLine(const TCustomEdit& edit, QLineEdit* line);

// A combo box's colour, items, chosen item and, when it has an edit line, its text.
void SyncCombo(const TComboBox& combo, QComboBox* box);

// A label's caption in its font's colour.
void SyncLabel(const TControl& c, QLabel* label);

// A button's glyph alone when it has one, else its caption.
void SyncButton(const TControl& c, QToolButton* button, const QIcon& glyph);

}  // namespace platform::qt
