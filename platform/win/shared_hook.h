// A replaceable callback that any thread may call while another replaces it. Internal.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace win {

template <class Signature>
class SharedHook {
 public:
  void Set(std::function<Signature> hook) {
    auto next = hook ? std::make_shared<const std::function<Signature>>(std::move(hook)) : nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(next);
  }
  // The current hook (kept alive for the call even if replaced meanwhile), or nullptr.
  std::shared_ptr<const std::function<Signature>> Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hook_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const std::function<Signature>> hook_;
};

}  // namespace win
