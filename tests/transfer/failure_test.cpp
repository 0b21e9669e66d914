// Sends that cannot run or cannot finish: each ends with the component's events, never with a hang,
// and never as a success.
#include <sys/stat.h>

#include "engine/errors/error_codes.h"
#include "tests/transfer/transfer_fixture.h"

namespace transfertest {
namespace {

TEST_F(TransferTest, ASendToAClosedPortFinishesWithNotOpenAndRaisesNothing) {
  const std::string path = folder_.Write("x.txt", "x");
  StartSend(path);
  EXPECT_EQ(AwaitFinish(), ecNotOpen);
  EXPECT_TRUE(events_.errors.empty());
  EXPECT_FALSE(protocol_->InTransfer());
}

TEST_F(TransferTest, WhatCannotBeSentEndsWithItsErrorFirstAndTheSameCodeAtTheFinish) {
  ASSERT_EQ(::mkdir((folder_.Path() + "/dir").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((folder_.Path() + "/fifo").c_str(), 0644), 0);
  const std::pair<std::string, std::int32_t> cases[] = {
      {folder_.Path() + "/missing.txt", ecFileNotFound},
      {folder_.Path() + "/dir", ecFileNotFound},   // only regular files are sent
      {folder_.Path() + "/fifo", ecFileNotFound},  // a FIFO would block the open
      {"/dev/null", ecFileNotFound},
      {folder_.Path() + "/*.none", ecFileNotFound},
      {folder_.Path() + "/nodir/*.txt", ecDirNotFound},
      {"", ecNoSearchMask},
  };
  OpenPort();
  FarReader far(pty_.masterFd());
  for (const auto& [mask, code] : cases) {
    SCOPED_TRACE(mask);
    events_.errors.clear();
    StartSend(mask);
    EXPECT_EQ(AwaitFinish(), code);
    EXPECT_EQ(events_.errors, std::vector<std::int32_t>{code});
    EXPECT_FALSE(protocol_->InTransfer());
  }
  far.Stop();
  EXPECT_EQ(far.Bytes(), "");
}

void NameNoFile(void*, vcl::TObject*, TPassString& name) { name.clear(); }

TEST_F(TransferTest, ANextFileEventThatNamesNoFileFailsTheSend) {
  OpenPort();
  protocol_->OnProtocolNextFile = TProtocolNextFileEvent::OfFunction<&NameNoFile>(nullptr);
  StartSend(folder_.Write("x.txt", "x"));
  EXPECT_EQ(AwaitFinish(), ecNoMatchingFiles);
  EXPECT_EQ(events_.errors, std::vector<std::int32_t>{ecNoMatchingFiles});
  EXPECT_FALSE(protocol_->InTransfer());
}

// Tests run as root, so a file the process may not read is played by the open hook.
TEST_F(TransferTest, AnUnreadableFileFailsTheSendWithLogCodeSix) {
  OpenPort();
  const std::string path = folder_.Write("secret.txt", "s");
  protocol_->SetProtocolType(ptAscii);
  protocol_->State().Hooks.OpenSource = [](TransferState& s) { ReportTransferError(s, ecAccessDenied); };
  protocol_->SetFileMask(path);
  protocol_->BeginSend();
  EXPECT_EQ(AwaitFinish(), ecAccessDenied);
  EXPECT_EQ(events_.errors, std::vector<std::int32_t>{ecAccessDenied});
  EXPECT_EQ(events_.logs, (std::vector<std::uint16_t>{lfTransmitStart, lfTransmitFail}));
}

// An output ring smaller than a block never has room for one: the send times out and says so.
TEST_F(TransferTest, NoRoomForABlockWithinTheTimeoutIsAFailure) {
  port_->SetOutSize(32);
  OpenPort();
  FarReader far(pty_.masterFd());
  protocol_->SetTransmitTimeout(2);
  StartSend(folder_.Write("big.txt", std::string(500, 'r')));
  EXPECT_EQ(AwaitFinish(), ecTimeout);
  EXPECT_EQ(events_.errors, std::vector<std::int32_t>{ecTimeout});
  EXPECT_EQ(events_.logs.back(), lfTransmitFail);
  EXPECT_FALSE(protocol_->InTransfer());
}

TEST_F(TransferTest, CarrierLowAtTheStartEndsTheSendAndTheNextOneRuns) {
  OpenPort();
  FarReader far(pty_.masterFd());
  protocol_->SetAbortNoCarrier(true);
  const std::string path = folder_.Write("c.txt", "carrier");
  StartSend(path);
  EXPECT_EQ(AwaitFinish(), ecAbortNoCarrier);
  EXPECT_FALSE(protocol_->InTransfer());
  EXPECT_EQ(events_.statuses.back(), 2);  // the last-status notice balanced the first

  protocol_->SetAbortNoCarrier(false);
  StartSend(path);
  EXPECT_EQ(AwaitFinish(), 0);
  EXPECT_EQ(far.BytesOnceCount(7), "carrier");
}

TEST_F(TransferTest, CarrierLostDuringTheSendEndsIt) {
  win::ScriptModemLines(pty_.slavePath(), win::MS_RLSD_ON);
  OpenPort();
  FarReader far(pty_.masterFd());
  protocol_->SetAbortNoCarrier(true);
  StartSend(folder_.Write("c.txt", std::string(3000, 'd')), kSlow);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return far.Count() > 0; }));
  win::ScriptModemLines(pty_.slavePath(), 0);
  EXPECT_EQ(AwaitFinish(), ecAbortNoCarrier);
  far.Stop();
  EXPECT_LT(far.Count(), 3000u);
}

// A port call that raises inside a step (the send's own timer trigger was taken from the port by
// another of its users) ends the send with that failure; it does not rest waiting for a notice
// that will never come, and the next send runs whole.
TEST_F(TransferTest, APortCallThatRaisesInsideAStepEndsTheSendWithItsCode) {
  OpenPort();
  FarReader far(pty_.masterFd());
  StartSend(folder_.Write("t.txt", std::string(3000, 't')), kSlow);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return far.Count() > 0; }));
  port_->RemoveTrigger(protocol_->State().TimeoutTrigger);
  EXPECT_EQ(AwaitFinish(), ecBadTriggerHandle);
  EXPECT_EQ(events_.errors, std::vector<std::int32_t>{ecBadTriggerHandle});
  EXPECT_FALSE(protocol_->InTransfer());
  far.Stop();
  EXPECT_LT(far.Count(), 3000u);

  FarReader again(pty_.masterFd());
  StartSend(folder_.Write("u.txt", "next\r\n"));
  EXPECT_EQ(AwaitFinish(), ecOK);
  EXPECT_EQ(again.BytesOnceCount(6), "next\r\n");
}

}  // namespace
}  // namespace transfertest
