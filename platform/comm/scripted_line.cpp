// The scripted line: modem inputs and line faults that tests play on devices a pty cannot produce.
#include <stdlib.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/comm/comm.h"
#include "platform/comm/comm_device.h"
#include "platform/comm/scripted_line_registry.h"

namespace win {

namespace comm_internal {

namespace {

// Never destroyed: devices may still be closed by threads running at exit.
struct Registry {
  // Guards both maps; DevicesAt copies strong pointers out under it, so calls into devices run
  // after it is released.
  std::mutex mutex;
  // Kept across opens, so a device opened after ScriptModemLines still receives the bits in
  // RegisterOpenDevice; only ScriptedLineReset clears it.
  std::map<std::string, DWORD> scriptedInputs;  // by canonical path
  // A multimap because several devices may be open on one path; weak pointers keep the registry
  // from owning devices, and expired entries are pruned in ForgetOpenDevice.
  std::multimap<std::string, std::weak_ptr<CommDevice>> openDevices;
};

Registry& TheRegistry() {
  // Allocated once and never deleted, so no destructor runs at exit.
  static Registry* registry = new Registry;
  return *registry;
}

std::string CanonicalPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  // When realpath fails (for example the path does not exist) the text is used as given, so two
  // different spellings of such a path get separate entries.
  if (resolved == nullptr) return path;
  std::string result(resolved);
  ::free(resolved);
  return result;
}

// The open devices at a path (taken out of the registry lock before they are used).
std::vector<std::shared_ptr<CommDevice>> DevicesAt(const std::string& canonical) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::vector<std::shared_ptr<CommDevice>> devices;
  auto [first, last] = r.openDevices.equal_range(canonical);
  for (auto it = first; it != last; ++it) {
    if (auto device = it->second.lock()) devices.push_back(std::move(device));
  }
  return devices;
}

}  // namespace

void RegisterOpenDevice(const std::shared_ptr<CommDevice>& device) {
  // Canonicalised so that a link and its target share one entry in both maps.
  std::string canonical = CanonicalPath(device->path());
  DWORD inputs = 0;
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.openDevices.emplace(canonical, device);
    if (auto it = r.scriptedInputs.find(canonical); it != r.scriptedInputs.end()) inputs = it->second;
  }
  // Called outside the lock; a path that was never scripted gets 0.
  device->ScriptInputs(inputs);
}

void ForgetOpenDevice(const CommDevice* device) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Walks every entry rather than one path, removing the given device and any entry whose device
  // has already expired.
  for (auto it = r.openDevices.begin(); it != r.openDevices.end();) {
    auto held = it->second.lock();
    if (held == nullptr || held.get() == device) {
      it = r.openDevices.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace comm_internal

using comm_internal::CanonicalPath;
using comm_internal::DevicesAt;

void ScriptModemLines(const std::string& devicePath, DWORD msBits) {
  std::string canonical = CanonicalPath(devicePath);
  {
    comm_internal::Registry& r = comm_internal::TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Stored before the push below, so devices opened later pick the bits up at registration.
    r.scriptedInputs[canonical] = msBits;
  }
  for (auto& device : DevicesAt(canonical)) device->ScriptInputs(msBits);
}

void ScriptLineErrors(const std::string& devicePath, DWORD ceBits) {
  // Errors are not stored: only devices open at this moment receive them.
  for (auto& device : DevicesAt(CanonicalPath(devicePath))) device->ScriptErrors(ceBits);
}

BOOL GetScriptedLineOutputs(const std::string& devicePath, ScriptedLineOutputs* out) {
  auto devices = DevicesAt(CanonicalPath(devicePath));
  // FALSE when no live device is open at the path; with several, equal keys keep insertion order,
  // so the earliest registered live one answers.
  if (devices.empty() || out == nullptr) return FALSE;
  *out = devices.front()->Outputs();
  return TRUE;
}

void ScriptedLineReset() {
  comm_internal::Registry& r = comm_internal::TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Open devices keep the inputs already given to them, and registrations are untouched.
  r.scriptedInputs.clear();
}

}  // namespace win
