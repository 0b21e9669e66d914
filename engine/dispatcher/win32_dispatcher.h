// TApdWin32Dispatcher: the dispatcher over the Win32-style serial API of platform/comm, with the
// three worker threads (comm events, dispatch, output).
#pragma once

#include "engine/dispatcher/dispatcher.h"
#include "platform/comm/comm.h"

class TApdWin32Dispatcher : public TApdBaseDispatcher {
 public:
  explicit TApdWin32Dispatcher(TApdCustomComPort* owner);
  ~TApdWin32Dispatcher() override;

  // Starts the comm-event, dispatcher and output threads, in that order, waiting up to 3000 ms
  // for each one's acknowledgment. Throws rtl::Exception("Dispatcher already started") when running.
  void StartDispatcher() override;
  // Stops the three threads and closes the event objects. Waits without holding a dispatcher lock
  // and hands on the calling thread's messages meanwhile. Nothing when the threads are stopped.
  void StopDispatcher() override;
  std::int32_t ProcessCommunications() override;

  // The bare device, as the Select Port dialog's trial uses it: a handle (>= 0), -1 when the
  // device cannot be opened (see win::GetLastError), -8 when an event cannot be made; CloseCom
  // 0 or -1.
  std::int32_t OpenCom(const char* deviceName, std::uint32_t inSize, std::uint32_t outSize) override;
  std::int32_t CloseCom() override;

 protected:
  std::int32_t EscapeComFunction(std::int32_t function) override;
  std::int32_t FlushCom(std::int32_t queue) override;
  std::int32_t GetComError(win::COMSTAT& stat) override;
  std::int32_t TakeLineErrors() override;
  std::int32_t ReportReadError(std::int32_t code) override;
  std::int32_t GetComState(win::DCB& dcb) override;
  std::int32_t ReadCom(std::uint8_t* buffer, std::uint32_t count) override;
  std::int32_t SetComState(const win::DCB& dcb) override;
  std::int32_t WriteCom(const std::uint8_t* bytes, std::uint32_t count) override;
  bool WaitComEvent(win::DWORD& eventMask, win::OVERLAPPED* ov) override;
  bool SetupCom(std::uint32_t inSize, std::uint32_t outSize) override;

  friend class TComThread;
  friend class TDispThread;
  friend class TOutThread;

  // Output thread: drains the ring with overlapped writes; returns early on a flush.
  void WriteOutput(win::OVERLAPPED& ov);
  bool OutputPending();
  // Output thread: empties the ring and answers a flush.
  void AnswerFlush();
  // Waits (handing on messages) until `done` holds, without any dispatcher lock.
  template <class Predicate>
  void WaitForThreads(Predicate done);

  win::OVERLAPPED readOverlapped_{};
  TOwnedEvent readEvent_;
};
