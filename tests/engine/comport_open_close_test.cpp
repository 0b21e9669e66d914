// Opening and closing the port on a pty: settings, failures, notices, moving the port, loading.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/port/port_prompt.h"
#include "platform/rtl/exceptions.h"
#include "tests/engine/comport_fixture.h"
#include "tests/engine/trace_fixture.h"
#include "tests/support/unprivileged_child.h"

namespace comporttest {
namespace {

class ComPortOpenClose : public ::testing::Test {
 protected:
  // Declared before the port, so that they outlive its closing notices.
  MainThread mainThread;
  // The far end for COM 41, the number every port in this fixture is made for.
  FarEnd far{41};
  std::vector<std::string> log;
  // The windows and users write to one shared log, so the order of notices across all of them can
  // be checked.
  RecordingWindow w1{&log, "w1"}, w2{&log, "w2"};
  RecordingUser a{&log, "a"}, b{&log, "b"}, c{&log, "c"};
  std::unique_ptr<TApdComPort> port = MakePort(41);
};

TEST_F(ComPortOpenClose, OpensWithDefaults19200_8N1RawWithoutFlowControlAndSendsNothing) {
  port->SetOpen(true);
  ASSERT_TRUE(port->Open());
  EXPECT_EQ(port->PortState(), psOpen);
  EXPECT_NE(port->Dispatcher(), nullptr);

  // Reads the termios settings the open left on the pty's slave device.
  termios t = DeviceSettings(far.pty.slavePath());
  EXPECT_EQ(cfgetospeed(&t), B19200);
  EXPECT_EQ(cfgetispeed(&t), B19200);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  // Waiting 150 ms finds no byte, so opening sends nothing down the line.
  EXPECT_EQ(far.pty.readAvailable(150ms), "");

  port->SetOpen(true);  // a second True opens nothing more
  EXPECT_EQ(port->PortState(), psOpen);
  port->SetOpen(false);
  EXPECT_FALSE(port->Open());
  EXPECT_EQ(port->PortState(), psClosed);
  EXPECT_EQ(port->Dispatcher(), nullptr);
  port->SetOpen(false);  // nothing on a closed port
  EXPECT_EQ(port->PortState(), psClosed);
}

// A pty shows speed, stop bits, odd parity and flow control; it keeps CS8 and clears PARENB
// whatever is asked, so data bits and parity are read back from the dispatcher's control block.
TEST_F(ComPortOpenClose, SettingsWaitForTheNextOpenWhileClosedAndApplyAtOnceWhileOpen) {
  port->SetBaud(9600);
  port->SetParity(pOdd);
  port->SetDataBits(7);
  port->SetStopBits(2);
  port->SetSWFlowOptions(swfBoth);
  termios t = DeviceSettings(far.pty.slavePath());
  EXPECT_NE(cfgetospeed(&t), B9600);  // only stored while closed
  port->SetOpen(true);
  t = DeviceSettings(far.pty.slavePath());
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & (PARODD | CSTOPB), static_cast<tcflag_t>(PARODD | CSTOPB));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  // LineOf reads parity and data bits from the dispatcher's control block, since the pty cannot
  // show them.
  LineSettings line = LineOf(*port);
  EXPECT_EQ(line.parity, pOdd);
  EXPECT_EQ(line.dataBits, 7);

  // While open, each setter reaches the device at once, with no reopen in between.
  port->SetBaud(57600);
  port->SetParity(pEven);
  port->SetDataBits(8);
  port->SetStopBits(1);
  port->SetSWFlowOptions(swfNone);
  port->SetHWFlowOptions(hwfRequireCTS);
  t = DeviceSettings(far.pty.slavePath());
  EXPECT_EQ(cfgetospeed(&t), B57600);
  EXPECT_EQ(t.c_cflag & (PARODD | CSTOPB), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  line = LineOf(*port);
  EXPECT_EQ(line.parity, pEven);
  EXPECT_EQ(line.dataBits, 8);

  port->SetHWFlowOptions(0);  // switching handshake off reaches the device too
  EXPECT_EQ(DeviceSettings(far.pty.slavePath()).c_cflag & CRTSCTS, 0u);
}

TEST_F(ComPortOpenClose, FlowControlThresholdsAndRelatedSettings) {
  port->SetHWFlowOptions(hwfUseRTS);
  // Hardware flow control gives these default full and resume thresholds; software flow control
  // below gives others.
  EXPECT_EQ(port->BufferFull(), 3686);
  EXPECT_EQ(port->BufferResume(), 409);
  EXPECT_FALSE(port->RS485Mode());

  auto sw = MakePort(41);
  sw->SetSWFlowOptions(swfReceive);
  EXPECT_EQ(sw->BufferFull(), 3072);
  EXPECT_EQ(sw->BufferResume(), 1024);
  // A full threshold above the hardware default is cut down to that same 3686.
  sw->SetBufferFull(5000);
  EXPECT_EQ(sw->BufferFull(), 3686);
  // A resume threshold above the full one is brought below it: 100 with a full of 50 becomes 5.
  sw->SetBufferFull(50);
  sw->SetBufferResume(100);
  EXPECT_EQ(sw->BufferResume(), 5);

  // RS485 mode keeps only the DTR option of the hardware flow set and leaves RTS low.
  port->SetHWFlowOptions(hwfUseRTS | hwfRequireCTS | hwfUseDTR);
  port->SetRS485Mode(true);
  EXPECT_EQ(port->HWFlowOptions(), hwfUseDTR);
  EXPECT_FALSE(port->RTS());

  // These two settings do not take the asked values: the MSR shadow stays on and the device layer
  // stays Win32.
  port->SetUseMSRShadow(false);
  EXPECT_TRUE(port->UseMSRShadow());
  port->SetDeviceLayer(dlWinsock);
  EXPECT_EQ(port->DeviceLayer(), dlWin32);
}

TEST_F(ComPortOpenClose, FailedOpensRaiseTheirTextsAndLeaveThePortClosedAsItWas) {
  // COM 42 is pointed at a device that does not exist, for the first case.
  testsupport::ScopedComEnv missing(42, "/dev/no-such-serial-device");
  // The holder keeps COM 41 open, so a second port on 41 finds the device held.
  auto holder = MakePort(41);
  holder->SetOpen(true);

  struct Case {
    const char* what;
    int com;
    bool prompt;
    const char* text;
    std::int32_t code;
  };
  const Case cases[] = {
      {"missing device", 42, false, "ie_BadId - Specified comport doesn't exist", -2001},
      {"device held by another port", 41, false, "ie_Open - device already open", -2008},
      {"ComNumber 0", 0, false, "The ComNumber property of the TApdComPort has not been set", -2011},
      {"ComNumber 0, no prompt installed", 0, true,
       "The ComNumber property of the TApdComPort has not been set", -2011},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    auto p = MakePort(tc.com);
    // With ComNumber 0 and PromptForPort set, and no prompt hook installed, the open fails with
    // the same text and code as without prompting.
    p->PromptForPort = tc.prompt;
    p->SetBaud(2400);
    auto raised = RaisedBy([&] { p->SetOpen(true); });
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->text, tc.text);
    EXPECT_EQ(raised->code, tc.code);
    EXPECT_FALSE(p->Open());
    EXPECT_EQ(p->PortState(), psClosed);
    EXPECT_EQ(p->Dispatcher(), nullptr);
    EXPECT_EQ(p->ComWindow(), 0u);
    // Baud set before the failed open is kept, so the port is left closed and as it was.
    EXPECT_EQ(p->Baud(), 2400);
    EXPECT_EQ(p->ComNumber(), tc.com);
  }

  holder->SetOpen(false);
  auto again = MakePort(41);
  again->SetOpen(true);  // a later open of a good device works
  EXPECT_EQ(again->PortState(), psOpen);
}

// A user who may not open the device is told so, not that another program holds it: the box names
// the device, and the group to join when the device's group may read and write it.
TEST_F(ComPortOpenClose, AUserWithoutPermissionIsToldWhichDeviceAndWhichGroupMayOpenIt) {
  // Changing the device's owner needs root, so the test skips under any other user.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the device away and try as an ordinary user";
  // Returns 0 when the group is missing; 0 is root's group, so the check below treats it as
  // absent.
  auto gidOf = [](const char* name) {
    const group* g = ::getgrnam(name);
    return g != nullptr ? g->gr_gid : 0;
  };
  const gid_t dialout = gidOf("dialout"), tty = gidOf("tty");
  ASSERT_TRUE(dialout != 0 && tty != 0) << "a Debian system has the groups dialout and tty";
  const std::string path = far.pty.slavePath();
  const std::string refused = "Permission to open " + path + " was refused.";
  struct Case {
    const char* what;
    gid_t group;
    mode_t mode;
    std::string box;
  };
  // Only the mode that lets the group read and write adds the group hint; a group that may only
  // write, as tty does at 0620, gets no hint.
  const Case cases[] = {
      {"only root may", 0, 0600, refused},
      {"group dialout may read and write", dialout, 0660,
       refused + " Its group dialout may read and write it."},
      {"group tty may only write, as on a terminal", tty, 0620, refused},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    ASSERT_EQ(::chown(path.c_str(), 0, tc.group), 0);
    ASSERT_EQ(::chmod(path.c_str(), tc.mode), 0);
    // The lambda runs as an ordinary user and reports the error box text, the error code and
    // whether the port stayed closed, joined by '|'; report is empty when no such user could be
    // used.
    auto report = testsupport::RunAsUnprivilegedUser([] {
      auto p = MakePort(41);
      try {
        p->SetOpen(true);
      } catch (const rtl::EInOutError& e) {
        return vcl::ErrorBoxText(e) + "|" + std::to_string(e.ErrorCode) + (p->Open() ? "|open" : "|closed");
      } catch (const std::exception& e) {
        return std::string("another error: ") + e.what();
      }
      return std::string("opened");
    });
    if (!report) GTEST_SKIP() << "needs the user nobody, to try as an ordinary user";
    EXPECT_EQ(*report, tc.box + "|75|closed");
  }
}

TEST_F(ComPortOpenClose, ComNumberZeroAsksThePromptForANumber) {
  std::vector<std::uint16_t> answers = {0, 41};
  int asked = 0;
  // The hook answers 0 first, which cancels the open with -2011, then 41, which opens; asked
  // counts the calls.
  TPortPromptFn previous = SetPortPromptHook([&](TApdCustomComPort&) { return answers[asked++]; });
  auto p = MakePort(0);
  auto cancelled = RaisedBy([&] { p->SetOpen(true); });
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->code, -2011);
  p->SetOpen(true);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(p->ComNumber(), 41);
  EXPECT_EQ(p->PortState(), psOpen);
  // Puts back the previous hook so later tests see no prompt of this test's.
  SetPortPromptHook(previous);
}

TEST_F(ComPortOpenClose, NoticesGoNewestFirstAndTheClosingOnesWhileTheDeviceIsHeld) {
  port->RegisterUserWindow(w1.Handle());
  port->RegisterUserCallback(a.Callback());
  port->RegisterUserWindow(w2.Handle());
  port->RegisterUserCallback(b.Callback());
  std::vector<bool> heldWhileClosing;
  // b records, during its closing notice, that the device is still held and the dispatcher still
  // exists.
  b.onNotice = [&](bool opening) {
    if (!opening)
      heldWhileClosing.push_back(!DeviceIsFree(far.pty.slavePath()) && port->Dispatcher() != nullptr);
  };
  // w1 is the last one told, and records that the device is still held even when it gets
  // PORT_CLOSING.
  w1.onMessage = [&](win::UINT msg) {
    if (msg == PORT_CLOSING) heldWhileClosing.push_back(!DeviceIsFree(far.pty.slavePath()));
  };

  port->SetOpen(true);
  EXPECT_EQ(log, (std::vector<std::string>{"b opened", "w2 opened", "a opened", "w1 opened"}));
  log.clear();
  port->SetOpen(false);
  // The device is released before SetOpen(false) returns, after every closing notice.
  EXPECT_TRUE(DeviceIsFree(far.pty.slavePath()));  // free the moment Open := False returns
  EXPECT_EQ(log, (std::vector<std::string>{"b closing", "w2 closing", "a closing", "w1 closing"}));
  EXPECT_EQ(heldWhileClosing, (std::vector<bool>{true, true}));
}

TEST_F(ComPortOpenClose, DeregisteringRemovesOnlyTheEntriesItNames) {
  port->RegisterUserWindow(w1.Handle());
  // Registering the same window twice keeps two entries, so w1 is told twice below.
  port->RegisterUserWindow(w1.Handle());
  port->RegisterUserCallback(a.Callback());  // one method, two objects
  port->RegisterUserCallback(b.Callback());
  port->SetOpen(true);
  EXPECT_EQ(log, (std::vector<std::string>{"b opened", "a opened", "w1 opened", "w1 opened"}));

  port->DeregisterUserWindow(0);  // names no window: callbacks stay
  port->DeregisterUserCallback(a.Callback());
  port->DeregisterUserWindow(w1.Handle());  // both registrations of the window
  log.clear();
  port->SetOpen(false);
  // DeregisterUserWindow(w1) removed both of w1's entries, and only a's callback was removed,
  // leaving b alone.
  EXPECT_EQ(log, (std::vector<std::string>{"b closing"}));
}

TEST_F(ComPortOpenClose, AUserThatDeregistersItselfInItsNoticeDoesNotDisturbTheOthers) {
  // Registered a, b, c, so c is told first.
  for (RecordingUser* u : {&a, &b, &c}) port->RegisterUserCallback(u->Callback());
  // b removes itself and the older a during its own notice; c, already told, is not affected, and
  // a is never told.
  b.onNotice = [&](bool) {
    port->DeregisterUserCallback(b.Callback());
    port->DeregisterUserCallback(a.Callback());  // not told any more
  };
  port->SetOpen(true);
  EXPECT_EQ(log, (std::vector<std::string>{"c opened", "b opened"}));
}

TEST_F(ComPortOpenClose, ChangingComNumberWhileOpenMovesThePortWithItsUsersTriggersAndTrace) {
  // A second far end on COM 43 for the port to move to.
  FarEnd other(43);
  const tracetest::TempFile traceFile("comport_move.trc");
  port->RegisterUserCallback(a.Callback());
  port->TraceName = traceFile.path();
  port->SetTracing(tlOn);
  port->SetOpen(true);
  const std::uint16_t timer = port->AddTimerTrigger();

  // Moving an open port closes it on 41 and opens it on 43, telling the users both times, while
  // tracing and the timer trigger carry over.
  port->SetComNumber(43);
  EXPECT_EQ(log, (std::vector<std::string>{"a opened", "a closing", "a opened"}));
  EXPECT_TRUE(DeviceIsFree(far.pty.slavePath()));
  EXPECT_FALSE(DeviceIsFree(other.pty.slavePath()));
  EXPECT_EQ(port->Tracing(), tlOn);
  EXPECT_NO_THROW(port->SetTimerTrigger(timer, 1, false));  // the trigger came along

  other.pty.write("hi");
  // Data from the new device reaches the moved port, so the move opened the new device.
  ASSERT_TRUE(PumpUntil([&] { return port->InBuffUsed() == 2; }));
  EXPECT_EQ(port->GetChar(), 'h');

  log.clear();
  port->SetComNumber(43);  // its own number: nothing
  EXPECT_TRUE(log.empty());
  port->SetOpen(false);
}

TEST_F(ComPortOpenClose, AnOpenThatFailsInItsNoticesTellsTheToldUsersOfTheCloseAndKeepsTheTriggers) {
  port->SetOpen(true);
  // A trigger added and then closed is restored at a later open, even after a failed one.
  const std::uint16_t timer = port->AddTimerTrigger();
  port->SetOpen(false);

  // a was registered first, so it is the older user and is told after b.
  RecordingUser& older = a;
  port->RegisterUserCallback(a.Callback());
  port->RegisterUserCallback(b.Callback());  // newer
  bool refuse = true;
  older.onNotice = [&](bool opening) {
    if (opening && refuse) throw std::runtime_error("not now");
  };
  auto raised = RaisedBy([&] { port->SetOpen(true); });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->text, "not now");
  // Both users told of the opening are told of the close, in the same newest-first order, before
  // the error is raised.
  EXPECT_EQ(log, (std::vector<std::string>{"b opened", "a opened", "b closing", "a closing"}));
  EXPECT_FALSE(port->Open());
  EXPECT_EQ(port->PortState(), psClosed);
  EXPECT_EQ(port->Dispatcher(), nullptr);
  EXPECT_EQ(port->ComWindow(), 0u);
  EXPECT_TRUE(DeviceIsFree(far.pty.slavePath()));

  refuse = false;
  port->SetOpen(true);
  // The trigger from the first close survived the failed open.
  EXPECT_NO_THROW(port->SetTimerTrigger(timer, 1, false));  // restored from the first close
}

TEST_F(ComPortOpenClose, ATraceThatCannotBeWrittenDoesNotStopTheClose) {
  // The folder does not exist, so writing the trace at the close fails.
  port->TraceName = "/no-such-folder/port.trc";
  port->SetTracing(tlOn);
  port->SetOpen(true);
  port->PutString("abc");  // something to dump
  auto raised = RaisedBy([&] { port->SetOpen(false); });
  ASSERT_TRUE(raised);                     // the dump's error is reported ...
  EXPECT_EQ(port->PortState(), psClosed);  // ... after the close
  EXPECT_EQ(port->Tracing(), tlOff);
  EXPECT_TRUE(DeviceIsFree(far.pty.slavePath()));
  // The failed dump left nothing held, so the port opens again.
  port->SetOpen(true);
  EXPECT_EQ(port->PortState(), psOpen);
}

TEST_F(ComPortOpenClose, AStreamedOpenHappensAfterLoadingAndAFailureGoesToTheErrorBox) {
  // Collects the texts of error boxes shown, since a failure during loading is shown rather than
  // raised.
  ErrorBoxCatcher errorBox;
  // While loading, SetOpen(true) is stored and the open takes place at Loaded.
  port->SetLoadingState();
  port->SetOpen(true);
  EXPECT_EQ(port->PortState(), psClosed);
  port->Loaded();
  EXPECT_EQ(port->PortState(), psOpen);
  EXPECT_TRUE(port->Open());

  testsupport::ScopedComEnv missing(44, "/dev/no-such-serial-device");
  auto broken = MakePort(44);
  broken->SetLoadingState();
  broken->SetOpen(true);
  broken->Loaded();
  // The failed deferred open leaves the port closed and sends its text to the error box.
  EXPECT_FALSE(broken->Open());
  EXPECT_EQ(errorBox.shown, (std::vector<std::string>{"ie_BadId - Specified comport doesn't exist"}));
}

TEST_F(ComPortOpenClose, AutoOpenDecidesWhetherUsingAClosedPortOpensIt) {
  // With AutoOpen off, using a closed port raises not open and does not open it.
  auto raised = RaisedBy([&] { port->PutString("x"); });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->text, "ie_NOpen - device not open");
  EXPECT_EQ(port->Dispatcher(), nullptr);

  port->AutoOpen = true;
  // With AutoOpen set, the port is open by the time Dispatcher is read.
  EXPECT_NE(port->Dispatcher(), nullptr);
  EXPECT_EQ(port->PortState(), psOpen);
}

TEST_F(ComPortOpenClose, APortDestroyedWhileOpenTellsItsUsersFirst) {
  port->RegisterUserCallback(a.Callback());
  port->SetOpen(true);
  // Destroying the open port tells the user of the close and releases the device.
  port.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"a opened", "a closing"}));
  EXPECT_TRUE(DeviceIsFree(far.pty.slavePath()));
}

TEST_F(ComPortOpenClose, AssignCopiesSettingsUsersAndTriggersAndClosesAnOpenTargetFirst) {
  auto source = MakePort(41);
  source->SetBaud(4800);
  source->SetParity(pOdd);
  source->SetHWFlowOptions(hwfUseRTS);
  source->RegisterUserCallback(a.Callback());
  source->SetOpen(true);
  const std::uint16_t timer = source->AddTimerTrigger();

  FarEnd targetEnd(49);
  auto target = MakePort(49);
  target->RegisterUserCallback(b.Callback());
  target->SetOpen(true);
  // The target is open on COM 49 and is closed before the source's settings are copied in.
  target->Assign(source.get());
  EXPECT_FALSE(target->Open());
  EXPECT_EQ(target->PortState(), psClosed);  // closed, not left open behind Open False
  EXPECT_TRUE(DeviceIsFree(targetEnd.pty.slavePath()));
  EXPECT_EQ(target->ComNumber(), 41);
  EXPECT_EQ(target->Baud(), 4800);
  EXPECT_EQ(target->Parity(), pOdd);
  EXPECT_EQ(target->HWFlowOptions(), hwfUseRTS);
  // The threshold follows the copied hardware flow option, as at the start of the flow control
  // test.
  EXPECT_EQ(target->BufferFull(), 3686);

  source->SetOpen(false);
  log.clear();
  target->SetOpen(true);
  EXPECT_EQ(log, (std::vector<std::string>{"a opened"}));  // the source's users replaced its own
  // The source's timer trigger handle works on the target.
  EXPECT_NO_THROW(target->SetTimerTrigger(timer, 1, false));

  vcl::TObject notAPort;
  // Assigning an object that is not a port leaves the target's settings as they were.
  target->Assign(&notAPort);
  EXPECT_EQ(target->Baud(), 4800);
}

// Ports are found in ownership order, descending into each owned component before moving on.
TEST(ComPortSearch, FindComPortSearchesOwnedComponentsDepthFirst) {
  // A null owner and an owner with no port both give null.
  EXPECT_EQ(FindComPort(nullptr), nullptr);
  vcl::TComponent form(nullptr);
  EXPECT_EQ(FindComPort(&form), nullptr);
  auto* panel = new vcl::TComponent(&form);
  auto* nested = new TApdComPort(panel);
  auto* later = new TApdComPort(&form);
  // nested, inside panel, is found before later, since panel was created earlier and its subtree
  // is searched first.
  EXPECT_EQ(FindComPort(&form), nested);
  EXPECT_EQ(FindComPort(panel), nested);
  (void)later;
}

// Live kernel objects and windows among the ids made after `first` (ids are never reused).
int LiveHandlesSince(win::HANDLE first) {
  // A new probe marks the top of the id range; every id between first and probe was made after
  // first.
  win::HANDLE probe = win::CreateEvent(win::FALSE, win::FALSE);
  int live = 0;
  // Counts the ids in that range that still name a kernel object.
  for (win::HANDLE h = first + 1; h < probe; ++h) live += win::LookupKernelObject(h) != nullptr;
  win::CloseHandle(probe);
  return live;
}

int LiveWindowsSince(win::HWND first) {
  // Same count for windows, using a probe window of the same class the port makes.
  win::HWND probe = win::CreateWindow("awComWindow", "");
  int live = 0;
  for (win::HWND h = first + 1; h < probe; ++h) live += win::IsWindow(h) != 0;
  win::DestroyWindow(probe);
  return live;
}

// Counts directory entries; under /proc/self, one per thread in task and one per open descriptor
// in fd.
int CountEntries(const char* dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST_F(ComPortOpenClose, AThousandOpenCloseCyclesLeaveNoThreadDescriptorHandleOrWindow) {
  port->SetOpen(true);  // registers the window class and warms up the first-use state
  port->SetOpen(false);
  PumpFor(50ms);  // its threads finish exiting
  const int threads = CountEntries("/proc/self/task");
  const int fds = CountEntries("/proc/self/fd");
  // Creating and closing an event gives a marker id; every handle made later has a larger one.
  win::HANDLE firstHandle = win::CreateEvent(win::FALSE, win::FALSE);
  win::CloseHandle(firstHandle);
  // Same marker for windows.
  win::HWND firstWindow = win::CreateWindow("awComWindow", "");
  win::DestroyWindow(firstWindow);

  for (int i = 0; i < 1000; ++i) {
    port->SetOpen(true);
    ASSERT_EQ(port->PortState(), psOpen) << "cycle " << i;
    port->SetOpen(false);
    ASSERT_EQ(port->PortState(), psClosed) << "cycle " << i;
  }
  // A worker counts itself out before its OS thread has quite gone.
  EXPECT_TRUE(PumpUntil([&] { return CountEntries("/proc/self/task") <= threads; }, 3s))
      << CountEntries("/proc/self/task") << " threads, " << threads << " before";
  // The descriptor count must match exactly, with no leftover device or pipe.
  EXPECT_EQ(CountEntries("/proc/self/fd"), fds);
  EXPECT_EQ(LiveHandlesSince(firstHandle), 0);
  EXPECT_EQ(LiveWindowsSince(firstWindow), 0);
}

TEST_F(ComPortOpenClose, FailedOpensLeaveNoEventObjectOrWindow) {
  testsupport::ScopedComEnv missing(42, "/dev/no-such-serial-device");
  auto holder = MakePort(41);
  holder->SetOpen(true);
  // a throws on every opening notice, so the third case fails inside the notices after the device
  // and window exist.
  a.onNotice = [](bool opening) {
    if (opening) throw std::runtime_error("not now");
  };
  FarEnd refusingEnd{43};
  auto refusing = MakePort(43);
  refusing->RegisterUserCallback(a.Callback());

  win::HANDLE firstHandle = win::CreateEvent(win::FALSE, win::FALSE);
  win::CloseHandle(firstHandle);
  win::HWND firstWindow = win::CreateWindow("awComWindow", "");
  win::DestroyWindow(firstWindow);
  struct Case {
    const char* what;
    TApdComPort* port;
    int com;
  };
  // The first two cases reuse the fixture's port on different numbers; the third uses a port whose
  // user refuses.
  const Case cases[] = {{"missing device", port.get(), 42},
                        {"device held by another port", port.get(), 41},
                        {"a user refuses the opening", refusing.get(), 43}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    // Setting the number on a closed port only stores it for the open that follows.
    tc.port->SetComNumber(static_cast<std::uint16_t>(tc.com));
    EXPECT_TRUE(RaisedBy([&] { tc.port->SetOpen(true); }));
    EXPECT_FALSE(tc.port->Open());
    // A worker of the refused open may still be counting itself out.
    EXPECT_TRUE(PumpUntil([&] { return LiveHandlesSince(firstHandle) == 0; }, 3s))
        << LiveHandlesSince(firstHandle) << " kernel objects left";
    // No window made during a failed open outlives it.
    EXPECT_EQ(LiveWindowsSince(firstWindow), 0);
  }
}

}  // namespace
}  // namespace comporttest
