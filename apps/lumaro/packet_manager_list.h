// PacketManagers: the process-wide list of packet managers, one per port that has packets.
// The list owns the managers; a manager is taken off it when it retires, and freed when the last
// call into it has returned.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TApdCustomComPort;
class TApdDataPacketManager;

class TApdDataPacketManagerList {
 public:
  // Main thread: the manager of a port, searched in list order; none when there is none.
  TApdDataPacketManager* FindByPort(const TApdCustomComPort* port);
  void Add(std::shared_ptr<TApdDataPacketManager> manager);
  void Remove(const TApdDataPacketManager* manager);
  // Any thread: the manager with that id while it is on the list, kept alive by the result.
  std::shared_ptr<TApdDataPacketManager> FindById(std::uint64_t id);
  std::size_t Count();

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<TApdDataPacketManager>> managers_;
};

TApdDataPacketManagerList& PacketManagers();
