// A port on a pty slave with packets bound to it; the test plays the far end on the master and
// pumps the main thread's messages while it waits, as the program's loop would.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/lumaro/adpacket.h"
#include "apps/lumaro/packet_manager.h"
#include "apps/lumaro/packet_manager_list.h"
#include "engine/port/comport.h"
#include "engine/errors/errors.h"
#include "platform/vcl/core/application_hooks.h"
#include "platform/win/kernel.h"
#include "platform/win/messages.h"
#include "tests/support/pty_pair.h"
#include "tests/support/pump.h"

namespace packettest {

using namespace std::chrono_literals;

using testsupport::PumpFor;
using testsupport::PumpUntil;

// What a packet's events saw.
struct Recorder {
  std::vector<std::string> packets;
  std::vector<std::string> stringPackets;
  int timeouts = 0;
  bool onMainThread = true;
  std::function<void(const void* data, int size)> duringPacket;

  void Packet(vcl::TObject*, const void* data, int size) {
    onMainThread = onMainThread && win::IsMainThread();
    packets.emplace_back(static_cast<const char*>(data), static_cast<std::size_t>(size));
    if (duringPacket) duringPacket(data, size);
  }
  void StringPacket(vcl::TObject*, const std::string& data) { stringPackets.push_back(data); }
  void Timeout(vcl::TObject*) {
    onMainThread = onMainThread && win::IsMainThread();
    ++timeouts;
  }

  void Attach(TApdDataPacket& packet) {
    packet.OnPacket = TPacketNotifyEvent::Of<&Recorder::Packet>(this);
    packet.OnStringPacket = TStringPacketNotifyEvent::Of<&Recorder::StringPacket>(this);
    packet.OnTimeout = vcl::TNotifyEvent::Of<&Recorder::Timeout>(this);
  }
};

// The exceptions the application's handler was given, as texts.
struct CaughtErrors {
  std::vector<std::string> texts;
  CaughtErrors() {
    vcl::SetHandleExceptionHook([this](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        texts.push_back(ex.what());
      }
    });
  }
  ~CaughtErrors() { vcl::SetHandleExceptionHook(nullptr); }
};

class PacketTest : public ::testing::Test {
 protected:
  static constexpr int kCom = 31;

  PacketTest() {
    win::SetMainThread();
    port = new TApdComPort(&owner);
    port->AutoOpen = false;
    port->SetComNumber(kCom);
  }

  // A packet bound to the port, its events recorded by `recorder`.
  TApdDataPacket* AddPacket(Recorder& recorder) {
    auto* packet = new TApdDataPacket(&owner);
    packet->SetComPort(port);
    recorder.Attach(*packet);
    return packet;
  }

  void Send(const std::string& bytes) { pty.write(bytes); }
  bool WaitForPackets(const Recorder& r, std::size_t count, std::chrono::milliseconds timeout = 5s) {
    return PumpUntil([&] { return r.packets.size() >= count; }, timeout);
  }

  testsupport::PtyPair pty;
  testsupport::ScopedComEnv env{kCom, pty.slavePath()};
  CaughtErrors errors;
  Recorder rec, rec2;              // outlive the packets, whose events they take
  vcl::TComponent owner{nullptr};  // owns the port and the packets, freed before the pty
  TApdComPort* port = nullptr;
};

}  // namespace packettest
