/*
 * Keeps both ends of the ownership link in step: Insert sets the list entry and the back pointer,
 * Remove clears them.
 */
#include "platform/core/component.h"

#include <algorithm>

namespace platform {

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->Insert(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_) owner_->Remove(this);
}

void TComponent::DestroyComponents() {
  // Reverse order: later components may refer to earlier ones.
  while (!components_.empty()) {
    delete components_.back();  // its destructor removes it from components_
  }
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_) {
    if (c->name_ == name) return c;
  }
  return nullptr;
}

void TComponent::Notification(TComponent*) {}

void TComponent::Insert(TComponent* c) {
  components_.push_back(c);
  c->owner_ = this;
}

void TComponent::Remove(TComponent* c) {
  // `c` is already down to its TComponent part here, so an override may compare the pointer but
  // must not use it as its derived class.
  Notification(c);
  auto it = std::find(components_.begin(), components_.end(), c);
  if (it != components_.end()) components_.erase(it);
  c->owner_ = nullptr;
}

}  // namespace platform
