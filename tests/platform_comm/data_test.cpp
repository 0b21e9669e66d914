// Bytes through the device: transparency, reads that never block, pending writes and their abort.
#include <numeric>
#include <thread>
#include <vector>

#include "tests/platform_comm/comm_fixture.h"

namespace {

using commtest::OverlappedWithEvent;

class CommData : public commtest::OpenPty {
 protected:
  // Writes until the kernel takes no more: the next write will have to wait.
  win::DWORD FillKernelBuffer() {
    std::vector<char> block(4096, 'f');
    win::DWORD total = 0;
    for (;;) {
      OverlappedWithEvent w;
      win::DWORD n = 0;
      if (!win::WriteFile(h(), block.data(), static_cast<win::DWORD>(block.size()), &n, &w.ov)) {
        EXPECT_EQ(win::GetLastError(), win::ERROR_IO_PENDING);
        win::PurgeComm(h(), win::PURGE_TXABORT);
        win::DWORD partial = 0;
        win::GetOverlappedResult(h(), &w.ov, &partial, win::TRUE);
        return total + partial;
      }
      total += n;
    }
  }
};

TEST_F(CommData, AllByteValuesPassUnchangedBothWays) {
  std::string all(256, '\0');
  std::iota(all.begin(), all.end(), 0);

  win::DWORD n = 0;
  win::OVERLAPPED ov;
  ASSERT_TRUE(win::WriteFile(h(), all.data(), 256, &n, &ov));
  EXPECT_EQ(n, 256u);
  EXPECT_EQ(pty_.read(256), all);

  pty_.write(all);
  EXPECT_EQ(ReadFromPort(256), all);
}

TEST_F(CommData, ImmediateReadReturnsAtOnceWithWhatIsThere) {
  char buf[16];
  win::DWORD n = 99;
  OverlappedWithEvent r;
  ASSERT_TRUE(win::ReadFile(h(), buf, sizeof buf, &n, &r.ov));
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(r.Signalled());

  pty_.write("abc");
  EXPECT_EQ(ReadFromPort(3), "abc");
}

TEST_F(CommData, ReadWithTotalTimeoutEndsWithWhatArrived) {
  win::COMMTIMEOUTS t{0, 0, 100, 0, 0};
  ASSERT_TRUE(win::SetCommTimeouts(h(), &t));
  char buf[8];
  win::DWORD n = 0;
  OverlappedWithEvent r;
  ASSERT_FALSE(win::ReadFile(h(), buf, sizeof buf, &n, &r.ov));
  ASSERT_EQ(win::GetLastError(), win::ERROR_IO_PENDING);
  pty_.write("xy");
  ASSERT_TRUE(win::GetOverlappedResult(h(), &r.ov, &n, win::TRUE));
  EXPECT_EQ(std::string(buf, n), "xy");
  EXPECT_TRUE(r.Signalled());
}

TEST_F(CommData, ReadWithoutOverlappedBlocksUntilTheCountArrived) {
  win::COMMTIMEOUTS untilFull{0, 0, 0, 0, 0};
  ASSERT_TRUE(win::SetCommTimeouts(h(), &untilFull));
  std::thread farEnd([&] {
    win::Sleep(20);
    pty_.write("ab");
    win::Sleep(20);
    pty_.write("c");
  });
  char buf[3];
  win::DWORD n = 0;
  EXPECT_TRUE(win::ReadFile(h(), buf, sizeof buf, &n, nullptr));
  farEnd.join();
  EXPECT_EQ(std::string(buf, n), "abc");
}

// A write the kernel cannot take whole completes by itself once the far end drains, and then
// signals its event; every byte arrives once and in order.
TEST_F(CommData, PendingWriteCompletesWhenTheFarEndDrains) {
  win::DWORD before = FillKernelBuffer();
  ASSERT_GT(before, 0u);
  pty_.read(before);  // empty again

  std::string block(256 * 1024, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
  OverlappedWithEvent w;
  win::DWORD n = 0;
  ASSERT_FALSE(win::WriteFile(h(), block.data(), static_cast<win::DWORD>(block.size()), &n, &w.ov));
  ASSERT_EQ(win::GetLastError(), win::ERROR_IO_PENDING);
  EXPECT_FALSE(w.Signalled());
  EXPECT_FALSE(win::GetOverlappedResult(h(), &w.ov, &n, win::FALSE));
  EXPECT_EQ(win::GetLastError(), win::ERROR_IO_INCOMPLETE);

  std::string got = pty_.read(block.size());
  ASSERT_TRUE(w.Signalled(5000));
  ASSERT_TRUE(win::GetOverlappedResult(h(), &w.ov, &n, win::FALSE));
  EXPECT_EQ(n, block.size());
  EXPECT_TRUE(got == block);
}

// PURGE_TXABORT and CloseHandle end a pending write at once, as aborted.
TEST_F(CommData, PurgeOrCloseEndsAPendingWriteAtOnce) {
  const std::vector<char> block(256 * 1024, 'b');  // more than the kernel ever takes at once
  const auto size = static_cast<win::DWORD>(block.size());
  auto startBlockedWrite = [&](OverlappedWithEvent& w) {
    win::DWORD n = 0;
    EXPECT_FALSE(win::WriteFile(h(), block.data(), size, &n, &w.ov));
    EXPECT_EQ(win::GetLastError(), win::ERROR_IO_PENDING);
  };
  auto expectAborted = [&](OverlappedWithEvent& w) {
    win::DWORD n = 0;
    EXPECT_TRUE(w.Signalled());
    EXPECT_TRUE(win::HasOverlappedIoCompleted(&w.ov));
    EXPECT_FALSE(win::GetOverlappedResult(h(), &w.ov, &n, win::FALSE));
    EXPECT_EQ(win::GetLastError(), win::ERROR_OPERATION_ABORTED);
  };

  OverlappedWithEvent purged;
  startBlockedWrite(purged);
  ASSERT_TRUE(win::PurgeComm(h(), win::PURGE_TXABORT | win::PURGE_TXCLEAR));
  expectAborted(purged);
  // Afterwards the device takes new writes at once again, and one that has to wait completes
  // when the far end drains.
  pty_.readAvailable(std::chrono::milliseconds(20));
  win::DWORD n = 0;
  ASSERT_TRUE(win::WriteFile(h(), "ok", 2, &n, &purged.ov));
  EXPECT_EQ(pty_.read(2), "ok");
  OverlappedWithEvent waiting;
  startBlockedWrite(waiting);
  EXPECT_EQ(pty_.read(block.size()).size(), block.size());
  ASSERT_TRUE(waiting.Signalled(5000));
  EXPECT_TRUE(win::GetOverlappedResult(h(), &waiting.ov, &n, win::FALSE));
  EXPECT_EQ(n, size);

  OverlappedWithEvent closed;
  startBlockedWrite(closed);
  port_->Close();
  expectAborted(closed);
}

// A device that has gone takes no write, of any length: a new one fails at once and one that
// waited for room ends with the same code when the far end hangs up.
TEST_F(CommData, WritesToAHungUpDeviceFailAsNotConnected) {
  win::DWORD n = 0;
  OverlappedWithEvent probe;
  EXPECT_TRUE(win::WriteFile(h(), "", 0, &n, &probe.ov));  // nothing, and fine while it is there
  FillKernelBuffer();
  const std::vector<char> block(4096, 'w');
  OverlappedWithEvent waiting;
  ASSERT_FALSE(win::WriteFile(h(), block.data(), static_cast<win::DWORD>(block.size()), &n, &waiting.ov));
  ASSERT_EQ(win::GetLastError(), win::ERROR_IO_PENDING);

  pty_.closeMaster();
  ASSERT_TRUE(waiting.Signalled(5000));
  EXPECT_FALSE(win::GetOverlappedResult(h(), &waiting.ov, &n, win::FALSE));
  EXPECT_EQ(win::GetLastError(), win::ERROR_DEVICE_NOT_CONNECTED);
  for (win::DWORD count : {1u, 0u}) {
    OverlappedWithEvent w;
    win::SetLastError(0);
    EXPECT_FALSE(win::WriteFile(h(), "x", count, &n, &w.ov)) << count;
    EXPECT_EQ(win::GetLastError(), win::ERROR_DEVICE_NOT_CONNECTED) << count;
    EXPECT_EQ(n, 0u);
  }
}

TEST_F(CommData, ClearCommErrorCountsTheBytesWaiting) {
  pty_.write("12345");
  win::COMSTAT stat;
  win::DWORD errors = 1;
  for (int i = 0; i < 500 && stat.cbInQue < 5; ++i) {
    ASSERT_TRUE(win::ClearCommError(h(), &errors, &stat));
    if (stat.cbInQue < 5) win::Sleep(1);
  }
  EXPECT_EQ(stat.cbInQue, 5u);
  EXPECT_EQ(errors, 0u);
  ASSERT_TRUE(win::PurgeComm(h(), win::PURGE_RXABORT | win::PURGE_RXCLEAR));
  ASSERT_TRUE(win::ClearCommError(h(), &errors, &stat));
  EXPECT_EQ(stat.cbInQue, 0u);
}

// The same without the output count: bytes waiting and errors as ClearCommError gives them.
TEST_F(CommData, ClearCommErrorInputCountsTheBytesWaitingButNoOutput) {
  FillKernelBuffer();
  char block[4096] = {};
  OverlappedWithEvent w;
  win::DWORD n = 0;
  ASSERT_FALSE(win::WriteFile(h(), block, sizeof block, &n, &w.ov));  // output is waiting
  pty_.write("123");
  win::ScriptLineErrors(pty_.slavePath(), win::CE_FRAME);
  win::COMSTAT stat;
  win::DWORD errors = 0;
  for (int i = 0; i < 500 && stat.cbInQue < 3; ++i) {
    ASSERT_TRUE(win::ClearCommErrorInput(h(), i == 0 ? &errors : nullptr, &stat));
    if (stat.cbInQue < 3) win::Sleep(1);
  }
  EXPECT_EQ(stat.cbInQue, 3u);
  EXPECT_EQ(stat.cbOutQue, 0u);
  EXPECT_EQ(errors, win::CE_FRAME);
  ASSERT_TRUE(win::ClearCommError(h(), &errors, &stat));
  EXPECT_EQ(errors, 0u);
  EXPECT_GT(stat.cbOutQue, 0u);  // what the pending write still holds
  win::CloseHandle(h());
  EXPECT_FALSE(win::ClearCommErrorInput(h(), &errors, &stat));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

}  // namespace
