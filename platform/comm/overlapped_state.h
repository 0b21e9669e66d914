// The result fields of an OVERLAPPED, written by whichever thread completes the operation and read
// by GetOverlappedResult on another: accessed atomically, the status last (release/acquire).
#pragma once

#include <atomic>

#include "platform/comm/comm.h"

namespace win::comm_internal {

inline void MarkOverlappedPending(OVERLAPPED* ov) {
  std::atomic_ref<ULONG_PTR>(ov->InternalHigh).store(0, std::memory_order_relaxed);
  std::atomic_ref<ULONG_PTR>(ov->Internal).store(STATUS_PENDING, std::memory_order_release);
}

inline void StoreOverlappedResult(OVERLAPPED* ov, DWORD error, DWORD bytes) {
  std::atomic_ref<ULONG_PTR>(ov->InternalHigh).store(bytes, std::memory_order_relaxed);
  std::atomic_ref<ULONG_PTR>(ov->Internal).store(error, std::memory_order_release);
}

inline ULONG_PTR OverlappedStatus(const OVERLAPPED* ov) {
  return std::atomic_ref<ULONG_PTR>(const_cast<OVERLAPPED*>(ov)->Internal).load(std::memory_order_acquire);
}

inline DWORD OverlappedBytes(const OVERLAPPED* ov) {
  return static_cast<DWORD>(
      std::atomic_ref<ULONG_PTR>(const_cast<OVERLAPPED*>(ov)->InternalHigh).load(std::memory_order_relaxed));
}

}  // namespace win::comm_internal
