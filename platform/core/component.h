// TObject and TComponent: the root of the component tree. A component's owner
// destroys it; destroying an owner destroys, in reverse order of insertion, every
// component it owns. A component destroyed first removes itself from its owner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

class TComponent : public TObject {
 public:
  // `owner` may be null (the caller then owns the component). When not null, the
  // owner takes ownership and deletes the component in its own destructor.
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  intptr_t Tag() const { return tag_; }
  void SetTag(intptr_t tag) { tag_ = tag; }

  // The owned component named `name` (exact, case-sensitive; direct children only),
  // or null.
  TComponent* FindComponent(const std::string& name) const;

  // Destroys every owned component now, last inserted first. A derived class whose
  // components refer back to it calls this first in its own destructor.
  void DestroyComponents();

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Component(int index) const { return components_.at(static_cast<size_t>(index)); }

 protected:
  // Called on an owner when a component it owns is being destroyed, before removal.
  // Lets owners drop references (a form its active control, a grid its columns).
  virtual void Notification(TComponent* component);

 private:
  void Insert(TComponent* c);
  void Remove(TComponent* c);

  TComponent* owner_ = nullptr;
  std::string name_;
  intptr_t tag_ = 0;
  std::vector<TComponent*> components_;
};

}  // namespace platform
