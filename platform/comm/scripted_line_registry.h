// The scripted line's memory: input lines scripted per device path, and the open devices by path.
#pragma once

#include <memory>
#include <string>

namespace win::comm_internal {

class CommDevice;

// Records an opened device and gives it the input lines scripted for its path.
void RegisterOpenDevice(const std::shared_ptr<CommDevice>& device);
void ForgetOpenDevice(const CommDevice* device);

}  // namespace win::comm_internal
