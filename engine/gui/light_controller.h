// Drives up to eight status lights from one port's modem lines, line errors and traffic, through
// the port's triggers, while monitoring is on. Monitoring follows the port: a wish made while the
// port is closed waits for the next open, and a close ends it until the port opens again.
#pragma once

#include <cstdint>

#include "engine/port/base_component.h"
#include "engine/port/comport.h"
#include "engine/gui/status_light.h"

// The lights a controller drives (the controller's Lights, stored as Lights.TXDLight and so on).
class TLightSet : public vcl::TObject {
 public:
  TApdCustomStatusLight* CTSLight = nullptr;
  TApdCustomStatusLight* DSRLight = nullptr;
  TApdCustomStatusLight* DCDLight = nullptr;
  TApdCustomStatusLight* RINGLight = nullptr;
  TApdCustomStatusLight* TXDLight = nullptr;
  TApdCustomStatusLight* RXDLight = nullptr;
  TApdCustomStatusLight* ERRORLight = nullptr;
  TApdCustomStatusLight* BREAKLight = nullptr;

  // The eight references in their order, for walking them all.
  TApdCustomStatusLight** begin() { return &CTSLight; }
  TApdCustomStatusLight** end() { return &BREAKLight + 1; }
  TApdCustomStatusLight* const* begin() const { return &CTSLight; }
  TApdCustomStatusLight* const* end() const { return &BREAKLight + 1; }
};

class TApdCustomSLController : public TApdBaseComponent {
 public:
  // Takes the owner's first port component, if any.
  explicit TApdCustomSLController(vcl::TComponent* owner);
  // Switches monitoring off and leaves its port.
  ~TApdCustomSLController() override;

  TApdCustomComPort* ComPort() const { return port_; }
  void SetComPort(TApdCustomComPort* port);
  TLightSet& Lights() { return lights_; }
  // Takes the eight references of the given set.
  void SetLights(const TLightSet& lights);

  // Counts of 55-ms ticks for which the lights stay lit.
  std::uint32_t ErrorOffTimeout = 36;
  std::uint32_t BreakOffTimeout = 36;
  std::uint32_t RXDOffTimeout = 1;
  std::uint32_t TXDOffTimeout = 1;
  std::uint32_t RingOffTimeout = 8;

  bool Monitoring() const { return monitoring_; }
  // Raises EPortNotAssigned without a port; on a port that is not open the wish waits for its
  // next opening.
  void SetMonitoring(bool wanted);
  // The wish that the next opening of the port meets.
  bool MonitoringPending() const { return pending_; }

  void Loaded() override;
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 protected:
  // Adds and arms the port's triggers for the assigned lights / removes every one added.
  virtual void StartMonitoring();
  virtual void StopMonitoring();

 private:
  void PortOpenClose(vcl::TObject* port, bool opening);
  void PortTriggerAvail(vcl::TObject* port, std::uint16_t count);
  void PortTriggerStatus(vcl::TObject* port, std::uint16_t handle);
  void PortTriggerTimer(vcl::TObject* port, std::uint16_t handle);

  TPortOpenCloseCallback Callback() {
    return TPortOpenCloseCallback::Of<&TApdCustomSLController::PortOpenClose>(this);
  }
  void Register();
  void Deregister();
  // Monitoring on or off now, with the port's events swapped, its triggers set up or removed and
  // the lights brought up to date; the pending wish is not touched.
  void Switch(bool on);
  void ResetTriggerHandles();
  void UpdateLights();
  static void SetLightIf(TApdCustomStatusLight* light, bool lit);

  TApdCustomComPort* port_ = nullptr;
  TApdCustomComPort* registeredWith_ = nullptr;
  TLightSet lights_;
  bool monitoring_ = false;
  bool pending_ = false;
  TTriggerAvailEvent savedAvail_;
  TTriggerStatusEvent savedStatus_;
  TTriggerTimerEvent savedTimer_;
  std::uint16_t modemMask_ = 0;
  std::uint16_t modemHandle_ = 0;
  std::uint16_t lineErrorHandle_ = 0;
  std::uint16_t breakHandle_ = 0;
  std::uint16_t transmitHandle_ = 0;
  std::uint16_t errorOffHandle_ = 0;
  std::uint16_t breakOffHandle_ = 0;
  std::uint16_t receiveOffHandle_ = 0;
  std::uint16_t transmitOffHandle_ = 0;
  std::uint16_t ringOffHandle_ = 0;
};

class TApdSLController : public TApdCustomSLController {
 public:
  using TApdCustomSLController::TApdCustomSLController;
};
