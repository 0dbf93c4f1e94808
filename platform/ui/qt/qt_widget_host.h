// What the Qt back end's own widgets ask of the back end: whether it is changing them
// itself, where a control's canvas draws while it paints, and what follows a user's
// action. The back end (QtBackend::Impl) keeps the synchronisation; the widgets only
// report to it.
#pragma once

#include <string>

#include <QString>

namespace platform {
class CanvasSink;
class TControl;
}  // namespace platform

namespace platform::qt {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

class WidgetHost {
 public:
  // Above zero while the back end itself changes widgets (see Syncing).
  virtual int& SyncDepth() = 0;
  // `control` paints into `sink` from now on; (null, null) when its painting ends.
  virtual void SetPainting(TControl* control, CanvasSink* sink) = 0;
  // After a user action: forms closed to be freed go, the real focus follows the model.
  virtual void AfterUserAction() = 0;

 protected:
  ~WidgetHost() = default;
};

// Holds the back end's sync depth up while it changes widgets itself, so their signals
// are not taken for the user's actions.
class Syncing {
 public:
  explicit Syncing(int& counter) : counter_(counter) { ++counter_; }
  ~Syncing() { --counter_; }
  Syncing(const Syncing&) = delete;
  Syncing& operator=(const Syncing&) = delete;

 private:
  int& counter_;
};

}  // namespace platform::qt
