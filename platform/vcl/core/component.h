// The component model: owner and owned components, component state, Loaded and Notification.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/core/method.h"

namespace vcl {

class TObject {
 public:
  virtual ~TObject() = default;
};

enum TComponentStateFlag : std::uint32_t {
  csLoading = 0x01,
  csReading = 0x02,
  csDesigning = 0x04,  // never set at run time
  csDestroying = 0x08,
};
enum TOperation { opInsert, opRemove };

class TComponent;
using TNotifyEvent = TMethod<void(TObject* Sender)>;

// CheckException and others ask this; a null component counts as not loading.
bool IsLoading(const TComponent* component);

class TComponent : public TObject {
 public:
  // Inserted into the owner's list (last); every component of the owner is then told opInsert.
  explicit TComponent(TComponent* owner);
  // Destroys the owned components newest first; then removes itself from its owner, which tells
  // every remaining component of the owner (and every free-notification subscriber) opRemove.
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(static_cast<std::size_t>(index)); }

  const std::string& Name() const { return name_; }
  virtual void SetName(const std::string& name) { name_ = name; }
  std::int32_t Tag = 0;

  std::uint32_t ComponentState() const { return state_; }
  bool HasState(std::uint32_t flags) const { return (state_ & flags) != 0; }
  // Form streaming sets csLoading before the stored properties are written and clears it through
  // Loaded (the base Loaded clears csLoading).
  void SetLoadingState() { state_ |= csLoading | csReading; }
  virtual void Loaded();

  // Broadcast: the owner passes each insertion or removal to every component it owns.
  virtual void Notification(TComponent* component, TOperation operation);
  // Asks to be told (opRemove) when `component` is destroyed, also across owners.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

 private:
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  std::string name_;
  std::uint32_t state_ = 0;
};

}  // namespace vcl
