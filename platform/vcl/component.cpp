/*
 * Implements component ownership, naming and free notification. An owner keeps raw pointers to
 * what it owns and deletes them from its destructor. Each component also keeps a two-way list of
 * components linked by FreeNotification; when either side is destroyed the other is told and both
 * are unlinked. InsertComponent and RemoveComponent keep owner_ and the owner's list consistent
 * and report to the owner through Notification.
 */
#include "platform/vcl/component.h"

#include <algorithm>
#include <cctype>

#include "platform/text/ascii_case.h"
#include "platform/vcl/exceptions.h"

KST_VCL_CLASS_INFO(TComponent, TPersistent)

namespace {

bool IsIdentifier(const std::string& name) {
  // Bytes are cast to unsigned char before the ctype calls, so high bytes never reach them as
  // negative values. "_ed2" passes, while "1st", "ed Amount" and "ed-amount" fail.
  auto word = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [&](char c) { return word(static_cast<unsigned char>(c)); });
}

}  // namespace

TComponent::TComponent(TComponent* AOwner) {
  // The name is still empty here, so the clash check in InsertComponent cannot throw.
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Those who asked are told first, while this is still whole as a component.
  while (!free_notifies_.empty()) {
    // Popping before the calls lets the loop move on, even though the other's Notification also
    // unlinks the pair again.
    TComponent* other = free_notifies_.back();
    free_notifies_.pop_back();
    other->Unlink(this);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  // Leaving the owner's list last means the owner never deletes this a second time.
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

void TComponent::Unlink(TComponent* other) {
  free_notifies_.erase(std::remove(free_notifies_.begin(), free_notifies_.end(), other), free_notifies_.end());
}

void TComponent::FreeNotification(TComponent* AComponent) {
  // Links both ways and skips entries already present, so calling twice keeps one link on each
  // side.
  if (AComponent == nullptr || AComponent == this) return;
  if (std::find(free_notifies_.begin(), free_notifies_.end(), AComponent) == free_notifies_.end())
    free_notifies_.push_back(AComponent);
  if (std::find(AComponent->free_notifies_.begin(), AComponent->free_notifies_.end(), this) ==
      AComponent->free_notifies_.end())
    AComponent->free_notifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr) return;
  Unlink(AComponent);
  AComponent->Unlink(this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // Removal from this owner also reaches here through RemoveComponent, which drops any
  // free-notification link to that component too.
  if (Operation == opRemove) RemoveFreeNotification(AComponent);
}

void TComponent::SetName(const std::string& name) {
  // Returning early lets a component set its own name again. A case-only change such as "edAmount"
  // to "EDAMOUNT" goes on, and FindComponent then finds this same component, which is allowed.
  if (name == name_) return;
  if (!name.empty() && !IsIdentifier(name)) throw EComponentError("'" + name + "' is not a valid component name");
  if (owner_ != nullptr) {
    TComponent* other = owner_->FindComponent(name);
    // Empty names are never found, so any number of components may stay unnamed.
    if (other != nullptr && other != this) throw EComponentError("A component named " + name + " already exists");
  }
  name_ = name;
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) throw EListError::OutOfBounds(index);
  return components_[static_cast<size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (owner_ == nullptr) return -1;
  auto& list = owner_->components_;
  // The owner's list holds this component while owner_ is set, so the search always finds it.
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_) {
    // The first name equal to it when ASCII case is ignored.
    if (kst::text::SameAsciiText(c->name_, name)) return c;
  }
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  // The name clash is checked before leaving the old owner, so a throw leaves the component where
  // it was.
  if (component == nullptr || component->owner_ == this) return;
  if (!component->name_.empty() && FindComponent(component->name_) != nullptr) {
    throw EComponentError("A component named " + component->name_ + " already exists");
  }
  if (component->owner_ != nullptr) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it == components_.end()) return;
  components_.erase(it);
  component->owner_ = nullptr;
  // Only unlinks; the component is not deleted and now belongs to its creator.
  Notification(component, opRemove);
}

void TComponent::DestroyComponents() {
  // Each one leaves the list before it goes, so a component that deletes
  // others from its destructor never meets one that is already gone.
  while (!components_.empty()) {
    TComponent* last = components_.back();
    components_.pop_back();
    // owner_ is cleared first so the component's destructor does not search this list for itself.
    last->owner_ = nullptr;
    last->Free();
  }
}
