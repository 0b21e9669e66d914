// TComponent: owner and owned components, component state, Loaded and Notification.
#include "platform/vcl/core/component.h"

#include <algorithm>

namespace vcl {

namespace {

bool Contains(const std::vector<TComponent*>& list, const TComponent* c) {
  return std::find(list.begin(), list.end(), c) != list.end();
}

void Erase(std::vector<TComponent*>& list, const TComponent* c) {
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

}  // namespace

bool IsLoading(const TComponent* component) { return component != nullptr && component->HasState(csLoading); }

TComponent::TComponent(TComponent* owner) {
  if (owner != nullptr) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  state_ |= csDestroying;
  while (!components_.empty()) delete components_.back();  // each removes itself from the list

  // Subscribers from other owners first, then everything the owner holds.
  while (!freeNotifies_.empty()) {
    TComponent* subscriber = freeNotifies_.back();
    freeNotifies_.pop_back();
    Erase(subscriber->freeNotifies_, this);
    subscriber->Notification(this, opRemove);
  }
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

void TComponent::Loaded() { state_ &= ~static_cast<std::uint32_t>(csLoading | csReading); }

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component != nullptr) RemoveFreeNotification(component);
  // Walk from the end and re-clamp, because a recipient may free or add components meanwhile.
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    if (i >= ComponentCount()) {
      i = ComponentCount();
      continue;
    }
    components_[static_cast<std::size_t>(i)]->Notification(component, operation);
  }
}

void TComponent::FreeNotification(TComponent* component) {
  if (component == nullptr || component == this) return;
  // Components of one owner hear of each other through the owner's broadcast already.
  if (owner_ != nullptr && component->owner_ == owner_) return;
  // The link is mutual: whichever of the two goes first tells the other.
  if (!Contains(freeNotifies_, component)) freeNotifies_.push_back(component);
  if (!Contains(component->freeNotifies_, this)) component->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (component == nullptr) return;
  Erase(freeNotifies_, component);
  Erase(component->freeNotifies_, this);
}

void TComponent::InsertComponent(TComponent* component) {
  if (component == nullptr || component->owner_ == this) return;
  if (component->owner_ != nullptr) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (component == nullptr || component->owner_ != this) return;
  Erase(components_, component);
  component->owner_ = nullptr;
  Notification(component, opRemove);
}

}  // namespace vcl
