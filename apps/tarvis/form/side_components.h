// The terminal and the file send of a port side, as the form sees them. Until the classic terminal
// and the text transfer are part of the build, small stand-ins keep the form's stored shape: the
// terminal is an empty blue window and a send only records what it was asked to do.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/gui/controls.h"

class TApdCustomComPort;

class TApdTerminal : public vcl::TCustomControl {
 public:
  explicit TApdTerminal(vcl::TComponent* owner);
  TApdCustomComPort* ComPort = nullptr;

 protected:
  void Paint() override;
};

enum TProtocolType {
  ptNoProtocol,
  ptXmodem,
  ptXmodemCRC,
  ptXmodem1K,
  ptXmodem1KG,
  ptYmodem,
  ptYmodemG,
  ptZmodem,
  ptKermit,
  ptAscii,
  ptBPlus
};

class TApdProtocol : public vcl::TComponent {
 public:
  using vcl::TComponent::TComponent;

  TApdCustomComPort* ComPort = nullptr;
  TProtocolType ProtocolType() const { return protocolType_; }
  void SetProtocolType(TProtocolType value) { protocolType_ = value; }
  const std::string& FileMask() const { return fileMask_; }
  void SetFileMask(const std::string& value) { fileMask_ = value.substr(0, 255); }
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& value) { fileName_ = value.substr(0, 255); }
  std::uint32_t AsciiCharDelay() const { return charDelay_; }
  void SetAsciiCharDelay(std::uint32_t value) { charDelay_ = value; }
  std::uint32_t AsciiLineDelay() const { return lineDelay_; }
  void SetAsciiLineDelay(std::uint32_t value) { lineDelay_ = value; }

  // Records the send; BeginSends counts them.
  void BeginSend();
  int BeginSends() const { return sends_; }

 private:
  TProtocolType protocolType_ = ptNoProtocol;
  std::string fileMask_ = "*.*";
  std::string fileName_;
  std::uint32_t charDelay_ = 0;
  std::uint32_t lineDelay_ = 0;
  int sends_ = 0;
};

// Makes both storable in forms.
void RegisterSideComponents();
