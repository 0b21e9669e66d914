// Fuzz entry point for the data packet matcher: the input describes up to three packets on one
// open port (their settings and what their OnPacket handlers change), then the bytes the port
// receives in reads of their own, mixed with changes made between reads (deleting a packet,
// enabling or disabling one, new start or end strings). At the end the packets are deleted in an
// order the input chooses, some of them while they collect. Errors the matcher reports
// (EInvalidProperty and the engine's other exceptions) are expected; a crash, a sanitizer report
// or an exception escaping where none may is a fault.
//
// Input: count, then per packet: flags (bit 0 any data, 1 end string, 2 size, 3 case ignored,
// 4 strings included, 5 auto-enable, 6-7 the handler's change), size, start string, end string
// (each a length byte mod 5 and the bytes); then the stream: a byte below 0xF0 is a read of
// 1 + byte % 64 bytes, one from 0xF0 on a change of the packet that the next byte names.
#include <memory>
#include <string>
#include <vector>

#include "apps/lumaro/adpacket.h"
#include "apps/lumaro/packet_manager.h"
#include "apps/lumaro/packet_manager_list.h"
#include "engine/errors/errors.h"
#include "engine/port/comport.h"
#include "fuzz/fuzz_entry.h"
#include "fuzz/fuzz_input.h"
#include "platform/vcl/core/application_hooks.h"
#include "platform/win/messages.h"
#include "tests/support/pty_pair.h"

namespace {

constexpr int kCom = 63;

// One port, open for the whole run on a pty whose far end sends nothing: the matcher is fed on
// the main thread, as its handler would feed it. Kept for the life of the process.
struct OpenPort {
  testsupport::PtyPair pty;
  testsupport::ScopedComEnv env{kCom, pty.slavePath()};
  vcl::TComponent owner{nullptr};
  TApdComPort* port = nullptr;

  OpenPort() {
    win::SetMainThread();
    vcl::SetHandleExceptionHook([](std::exception_ptr) {});
    port = new TApdComPort(&owner);
    port->AutoOpen = false;
    port->SetComNumber(kCom);
    port->SetOpen(true);
  }
};

OpenPort& Port() {
  static OpenPort* open = new OpenPort;
  return *open;
}

using fuzz::Input;

class Session {
 public:
  explicit Session(Input& in) : in_(in) {
    const int count = 1 + in.Byte() % 3;
    for (int i = 0; i < count; ++i) AddPacket();
    for (TApdDataPacket* p : packets_) Try([&] { p->SetEnabled(true); });
  }

  ~Session() {
    // In an order the input chooses, each possibly while it collects.
    for (std::size_t left = Alive(); left > 0; --left) {
      std::size_t n = in_.Byte() % left;
      for (std::size_t k = 0; k < packets_.size(); ++k)
        if (packets_[k] != nullptr && n-- == 0) {
          Delete(k);
          break;
        }
    }
  }

  void Play() {
    while (!in_.Done()) {
      const std::uint8_t b = in_.Byte();
      if (b < 0xF0) {
        Receive(in_.Bytes(1 + b % 64));
        continue;
      }
      const std::size_t k = in_.Byte() % packets_.size();
      TApdDataPacket* p = packets_[k];
      if (p == nullptr) continue;
      switch (b % 4) {
        case 0:
          Delete(k);
          break;
        case 1:
          Try([&] { p->SetEnabled(!p->Enabled()); });
          break;
        case 2: {
          const std::string end = in_.ShortString();
          Try([&] { p->SetEndString(end); });
          break;
        }
        default:
          p->SetStartString(in_.ShortString());
          break;
      }
    }
  }

  void Packet(vcl::TObject* sender, const void* data, int size) {
    if (size < 0 || static_cast<std::size_t>(size) > received_) __builtin_trap();
    // Every byte handed over must be readable (the sanitizer checks the copy).
    const std::string bytes(static_cast<const char*>(data), static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < packets_.size(); ++i) {
      if (packets_[i] != sender) continue;
      switch (changes_[i]) {
        case 1:  // may make a start string longer than the size, which the re-arming refuses
          packets_[i]->SetStartString((bytes + bytes).substr(0, 4));
          break;
        case 2:
          Try([&] { packets_[i]->SetEndString(bytes.substr(bytes.size() / 2, 2)); });
          break;
        case 3:
          if (TApdDataPacket* other = packets_[(i + 1) % packets_.size()])
            Try([&] { other->SetEnabled(!other->Enabled()); });
          break;
        default:
          break;
      }
    }
  }

 private:
  void AddPacket() {
    const std::uint8_t flags = in_.Byte();
    auto* p = new TApdDataPacket(&owner_);
    p->SetComPort(Port().port);
    p->SetStartCond(flags & 1 ? scAnyData : scString);
    p->SetEndCond(TPacketEndSet::FromBits(static_cast<std::uint8_t>((flags >> 1) & 3)));
    p->SetIgnoreCase((flags & 8) != 0);
    p->SetIncludeStrings((flags & 16) != 0);
    p->SetAutoEnable((flags & 32) != 0);
    p->SetPacketSize(in_.Byte() % 12);
    p->SetStartString(in_.ShortString());
    p->SetEndString(in_.ShortString());
    p->SetTimeOut(0);  // no timer: the run stays on this thread
    p->OnPacket = TPacketNotifyEvent::Of<&Session::Packet>(this);
    packets_.push_back(p);
    changes_.push_back(flags >> 6);
  }

  void Receive(const std::string& bytes) {
    received_ += bytes.size();
    TApdDataPacketManager* m = PacketManagers().FindByPort(Port().port);
    if (m == nullptr) return;
    Try([&] {
      TManagerLockGuard guard(m);
      guard.Manager()->ReceiveBytes(bytes.data(), bytes.size());
    });
  }

  void Delete(std::size_t k) {
    delete packets_[k];  // must never throw
    packets_[k] = nullptr;
  }

  std::size_t Alive() const {
    std::size_t n = 0;
    for (TApdDataPacket* p : packets_) n += p != nullptr;
    return n;
  }

  template <class F>
  static void Try(F action) {
    try {
      action();
    } catch (const EAPDException&) {
    }
  }

  Input& in_;
  vcl::TComponent owner_{nullptr};  // frees nothing the session has not deleted
  std::vector<TApdDataPacket*> packets_;
  std::vector<int> changes_;
  std::size_t received_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Port();
  Input in(data, size);
  Session session(in);
  session.Play();
  return 0;
}
