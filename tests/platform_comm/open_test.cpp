// Opening and closing devices: name resolution, exclusive use, errors, dead handles.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <cerrno>

#include "platform/comm/errno_map.h"
#include "tests/platform_comm/comm_fixture.h"

namespace {

using commtest::OpenComm;
using commtest::ScopedComm;

TEST(CommDevicePath, MapsComNamesThroughTheEnvironmentElseToTtyS) {
  testsupport::ScopedComEnv com7(7, "/dev/pts/77");
  ::unsetenv("COM12");
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {
      {"\\\\.\\COM7", "/dev/pts/77"},
      {"COM7", "/dev/pts/77"},
      {"com7", "/dev/pts/77"},
      {"\\\\.\\COM12", "/dev/ttyS11"},
      {"COM1", "/dev/ttyS0"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"COM", "COM"},
      {"COMX", "COMX"},
      {"COM0", "COM0"},
  };
  for (const Case& c : cases) EXPECT_EQ(win::CommDevicePath(c.name), c.path) << c.name;
}

// A device that is missing, held, or not open to this user: three different answers.
TEST(ErrnoMap, OpenFailuresKeepNoPermissionApartFromAHeldDevice) {
  // Permission errors get their own code, apart from EBUSY and EAGAIN, which mean the device is
  // held. ENOENT, ENODEV and ENXIO all count as file not found, and zero maps to success.
  struct Case {
    int err;
    win::DWORD error;
  } cases[] = {
      {0, win::ERROR_SUCCESS},
      {ENOENT, win::ERROR_FILE_NOT_FOUND},
      {ENODEV, win::ERROR_FILE_NOT_FOUND},
      {ENXIO, win::ERROR_FILE_NOT_FOUND},
      {ENOTDIR, win::ERROR_PATH_NOT_FOUND},
      {EACCES, win::ERROR_PERMISSION_REFUSED},
      {EPERM, win::ERROR_PERMISSION_REFUSED},
      {EBUSY, win::ERROR_ACCESS_DENIED},
      {EAGAIN, win::ERROR_ACCESS_DENIED},
      {EBADF, win::ERROR_INVALID_HANDLE},
      {ENOMEM, win::ERROR_NOT_ENOUGH_MEMORY},
      {EINVAL, win::ERROR_INVALID_PARAMETER},
      {EIO, win::ERROR_GEN_FAILURE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(win::comm_internal::Win32ErrorFromErrno(c.err), c.error) << std::strerror(c.err);
}

// COM42 is cleared right after the open, so no later test resolves that name to this pty.
TEST(CreateFile, OpensThePtyNamedByComN) {
  testsupport::PtyPair pty;
  pty.exportAs(42);
  ScopedComm port(OpenComm("\\\\.\\COM42"));
  ::unsetenv("COM42");
  ASSERT_NE(port.get(), win::INVALID_HANDLE_VALUE) << win::GetLastError();
  EXPECT_GT(port.get(), 0);
  win::DWORD n = 0;
  win::OVERLAPPED ov;
  // An overlapped write can complete at once; the two bytes must then arrive on the master side.
  ASSERT_TRUE(win::WriteFile(port.get(), "hi", 2, &n, &ov));
  EXPECT_EQ(pty.read(2), "hi");
}

TEST(CreateFile, MissingDeviceIsFileNotFound) {
  for (const char* name : {"/dev/does-not-exist", "/nonexistent-dir/tty"}) {
    // Cleared first, so the code checked is the one this open set.
    win::SetLastError(0);
    EXPECT_EQ(OpenComm(name), win::INVALID_HANDLE_VALUE) << name;
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND) << name;
  }
}

// /dev/null exists but is not a serial line. It is refused with file not found, not access denied.
TEST(CreateFile, NonSerialFileIsRefused) {
  EXPECT_EQ(OpenComm("/dev/null"), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
}

TEST(CreateFile, SecondOpenInTheSameProcessIsAccessDenied) {
  testsupport::PtyPair pty;
  ScopedComm first(OpenComm(pty.slavePath()));
  ASSERT_NE(first.get(), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenComm(pty.slavePath()), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
}

// The child's exit status carries its error code, or 100 if its open succeeded. The check relies
// on the code fitting in the eight bits WEXITSTATUS returns. _exit skips the child's exit
// handlers.
TEST(CreateFile, OpenFromAnotherProcessIsAccessDenied) {
  testsupport::PtyPair pty;
  ScopedComm first(OpenComm(pty.slavePath()));
  ASSERT_NE(first.get(), win::INVALID_HANDLE_VALUE);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    win::HANDLE h = OpenComm(pty.slavePath());
    ::_exit(h == win::INVALID_HANDLE_VALUE ? static_cast<int>(win::GetLastError()) : 100);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(win::ERROR_ACCESS_DENIED));
}

// The exclusive lock goes with CloseHandle, even while another thread still uses the device.
TEST(CloseHandle, ReleasesTheDeviceAtOnceAndKillsTheHandle) {
  testsupport::PtyPair pty;
  win::HANDLE h = OpenComm(pty.slavePath());
  ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
  // Although the object stays alive through held, CloseHandle releases the device at once. The
  // reopen succeeds with a different handle value, and every call on the old handle fails with
  // ERROR_INVALID_HANDLE, including a second close.
  auto held = win::LookupKernelObject(h);  // an operation in flight keeps the object
  ASSERT_TRUE(win::CloseHandle(h));

  ScopedComm again(OpenComm(pty.slavePath()));
  EXPECT_NE(again.get(), win::INVALID_HANDLE_VALUE) << win::GetLastError();
  EXPECT_NE(again.get(), h);

  win::DCB dcb;
  win::DWORD n = 0;
  win::OVERLAPPED ov;
  EXPECT_FALSE(win::GetCommState(h, &dcb));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  EXPECT_FALSE(win::SetCommMask(h, 0));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  EXPECT_FALSE(win::ReadFile(h, &dcb, 1, &n, &ov));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  EXPECT_FALSE(win::CloseHandle(h));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

}  // namespace
