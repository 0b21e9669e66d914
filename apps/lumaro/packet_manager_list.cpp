// The process-wide list of packet managers, found by port or by id.
#include "apps/lumaro/packet_manager_list.h"

#include <algorithm>

#include "apps/lumaro/packet_manager.h"

TApdDataPacketManager* TApdDataPacketManagerList::FindByPort(const TApdCustomComPort* port) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a raw pointer that keeps nothing alive; if several managers share a port, the one
  // added first wins.
  for (const auto& m : managers_)
    if (m->Port() == port) return m.get();
  return nullptr;
}

void TApdDataPacketManagerList::Add(std::shared_ptr<TApdDataPacketManager> manager) {
  std::lock_guard<std::mutex> lock(mutex_);
  managers_.push_back(std::move(manager));
}

void TApdDataPacketManagerList::Remove(const TApdDataPacketManager* manager) {
  // Declared before the lock, so it is destroyed after the lock is released: if this was the last
  // owner, the manager's destructor runs outside the mutex.
  std::shared_ptr<TApdDataPacketManager> removed;  // freed after the list's lock is let go
  std::lock_guard<std::mutex> lock(mutex_);
  auto it =
      std::find_if(managers_.begin(), managers_.end(), [&](const auto& m) { return m.get() == manager; });
  // A manager that is not on the list is ignored, so a second Remove does nothing.
  if (it == managers_.end()) return;
  removed = std::move(*it);
  managers_.erase(it);
}

std::shared_ptr<TApdDataPacketManager> TApdDataPacketManagerList::FindById(std::uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The returned copy keeps the manager alive through a concurrent Remove until the caller drops
  // it.
  for (const auto& m : managers_)
    if (m->Id() == id) return m;
  return nullptr;
}

std::size_t TApdDataPacketManagerList::Count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return managers_.size();
}

TApdDataPacketManagerList& PacketManagers() {
  static TApdDataPacketManagerList list;
  return list;
}
