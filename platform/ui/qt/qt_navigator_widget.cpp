/*
 * Builds a row of tool buttons for a TDBNavigator and passes each click to it. The constructor
 * pairs every button with its model value in buttons_, and Sync walks those pairs to enable or
 * disable the widgets. The constructor does not call Sync, so the buttons start enabled.
 */
#include "platform/ui/qt/qt_navigator_widget.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace platform::qt {

NavigatorWidget::NavigatorWidget(TDBNavigator& nav, QWidget* parent) : QWidget(parent) {
  struct Face {
    TNavigateBtn button;
    const char* text;
    const char* hint;
  };
  static const Face kFaces[] = {
      {TNavigateBtn::nbFirst, "|◀", "Primeiro"}, {TNavigateBtn::nbPrior, "◀", "Anterior"},
      {TNavigateBtn::nbNext, "▶", "Próximo"},    {TNavigateBtn::nbLast, "▶|", "Último"},
      {TNavigateBtn::nbInsert, "+", "Incluir"},  {TNavigateBtn::nbDelete, "−", "Excluir"},
      {TNavigateBtn::nbEdit, "▲", "Alterar"},    {TNavigateBtn::nbPost, "✔", "Gravar"},
      {TNavigateBtn::nbCancel, "✖", "Cancelar"}};
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (const Face& f : kFaces) {
    auto* b = new QToolButton(this);
    b->setText(QString::fromUtf8(f.text));
    b->setToolTip(QString::fromUtf8(f.hint));
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(b);
    buttons_.push_back({f.button, b});
    // The navigator is held by reference and must outlive these buttons. after_ is read at click
    // time, once the model has handled the click, so SetAfter may be called after construction; an
    // empty callback is skipped.
    QObject::connect(b, &QToolButton::clicked, b, [&nav, button = f.button, this] {
      nav.UserClickButton(button);
      if (after_) after_();
    });
  }
}

void NavigatorWidget::Sync(const TDBNavigator& nav) {
  for (auto& [button, widget] : buttons_) widget->setEnabled(nav.ButtonEnabled(button));
}

}  // namespace platform::qt
