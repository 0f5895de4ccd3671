// Stand-in for the class library's TComponent: a named object with an owner
// that is responsible for deleting it.
//
// Ownership: a component created with an owner is appended to the owner's
// Components, in creation order. Deleting the owner deletes every component
// it still owns, the last created first; a component deleted earlier leaves
// its owner's list itself, so nothing is deleted twice. A component without
// owner belongs to whoever created it.
//
// Name: empty, or an identifier (a letter or "_", then letters, digits or
// "_"); unique among the components of one owner, compared without regard to
// case. SetName raises EComponentError otherwise and keeps the old name.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/persistent.h"

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
  KST_VCL_CLASS(TComponent)

  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  // EListError when index is outside 0 .. ComponentCount() - 1.
  TComponent* Components(int index) const;
  // Position in the owner's Components; -1 without owner.
  int ComponentIndex() const;
  // The owned component of that name (any case); null when none or name empty.
  TComponent* FindComponent(const std::string& name) const;

  // Takes the component over from its previous owner, if any; appended last.
  void InsertComponent(TComponent* component);
  // Hands the component back to its creator: it is no longer deleted with this.
  void RemoveComponent(TComponent* component);
  // Deletes every owned component, the last first.
  void DestroyComponents();

  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  int Tag = 0;

 protected:
  // Told of an owned component joining or leaving, and of a component this
  // one asked about being freed. The base drops its link to a freed one.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 private:
  void Unlink(TComponent* other);

  std::vector<TComponent*> free_notifies_;
  std::string name_;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
};
