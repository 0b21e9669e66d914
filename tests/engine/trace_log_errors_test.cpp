// Trace and log files that cannot be written: the file error codes and texts, what becomes of the
// rings, and a port that still closes (and reports the failure once) whatever its files do.
#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "engine/dispatcher/win32_dispatcher.h"
#include "engine/errors/error_codes.h"
#include "tests/engine/comport_fixture.h"
#include "tests/engine/trace_fixture.h"

using tracetest::TempFile;

namespace {

// The three ways a file can fail here (tests run as root, so a read-only folder does not refuse).
struct BadPlace {
  const char* what;
  std::string path;
  // A positive file error number. Dispatcher calls return it negated, and the port raises it
  // positive.
  std::int32_t code;
  const char* text;
  // True when opening fails. /dev/full opens and fails only when written.
  bool failsOnOpen;
};

class BadPlaces {
 public:
  // plain_ is a regular file, so a path below it cannot resolve; folder_ is made a real directory,
  // so opening it as a file is refused.
  BadPlaces() : plain_("plain"), folder_("folder") {
    std::ofstream(plain_.path()) << "a file, not a folder";
    ::mkdir(folder_.c_str(), 0755);
  }
  // Runs before the members are destroyed, so the empty folder is removed before each TempFile
  // cleans up.
  ~BadPlaces() { ::rmdir(folder_.c_str()); }
  // The codes are 3 for a bad path, 5 for a folder in the file's place and 101 for a full disk.
  std::vector<BadPlace> All() const {
    return {
        {"a path through a regular file", plain_.path() + "/x", 3, "Path not found", true},
        {"a missing folder", folder_.path() + "/missing/x", 3, "Path not found", true},
        {"a folder in the file's place", folder_.path(), 5, "File access denied", true},
        {"a full disk", "/dev/full", 101, "Disk is full", false},
    };
  }

 private:
  TempFile plain_;
  TempFile folder_;
};

TEST(TraceLogErrors, ADumpThatCannotWriteGivesTheFileErrorAndTheTraceRingGoes) {
  BadPlaces places;
  for (const BadPlace& place : places.All()) {
    SCOPED_TRACE(place.what);
    TApdWin32Dispatcher d(nullptr);
    ASSERT_EQ(d.InitTrace(10), ecOK);
    d.AddTraceEntry('T', 'a');
    // For every place the trace ring is freed, whether opening or writing failed.
    EXPECT_EQ(d.DumpTrace(place.path.c_str(), false, false), -place.code);
    EXPECT_FALSE(d.TracingOn());
    TempFile good("good.trc");
    EXPECT_EQ(d.DumpTrace(good.c_str(), false, false), ecOK);
    EXPECT_FALSE(tracetest::FileExists(good.path())) << "the ring was freed";
    EXPECT_EQ(ErrorText(place.code), place.text);
  }
}

TEST(TraceLogErrors, ALogWhoseFileCannotBeOpenedKeepsItsEntriesForTheNextDump) {
  BadPlaces places;
  for (const BadPlace& place : places.All()) {
    SCOPED_TRACE(place.what);
    TApdWin32Dispatcher d(nullptr);
    ASSERT_EQ(d.InitLog(1000), ecOK);
    d.AddLogEntry(19, 0, 0, "kept", 4);
    // When opening fails the ring and its entries stay and the next dump writes them. When writing
    // to /dev/full fails, the ring is freed and "kept" is gone. Logging is off either way.
    EXPECT_EQ(d.AppendLog(place.path.c_str(), false, false), -place.code);
    EXPECT_FALSE(d.LoggingOn());
    EXPECT_EQ(d.HasLogRing(), place.failsOnOpen);
    TempFile good("good.log");
    EXPECT_EQ(d.DumpLog(good.c_str(), false, false), ecOK);
    EXPECT_EQ(good.text().find("kept") != std::string::npos, place.failsOnOpen);
  }
}

using namespace comporttest;

// Turns an EInOutError into its text and code. Any other std::exception becomes code 0 with a
// marked text, so the test fails on the comparison rather than by an escaping exception. Returns
// nullopt when nothing was thrown.
std::optional<Raised> InOutErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const rtl::EInOutError& e) {
    return Raised{e.Message, e.ErrorCode};
  } catch (const std::exception& e) {
    return Raised{std::string("not a file error: ") + e.what(), 0};
  }
  return std::nullopt;
}

// Members build in order (main thread, far end 41, port 41, places) and are destroyed in reverse,
// so the port goes before the far end.
class TraceLogErrorsOnAPort : public ::testing::Test {
 protected:
  MainThread mainThread;
  FarEnd far{41};
  std::unique_ptr<TApdComPort> port = MakePort(41);
  BadPlaces places;
};

TEST_F(TraceLogErrorsOnAPort, TheCloseFinishesAndReportsTheFirstFailureOnce) {
  for (const BadPlace& place : places.All()) {
    SCOPED_TRACE(place.what);
    // Trace and log both point at the same bad place. The close raises one EInOutError, yet the
    // port ends closed with no dispatcher, the device free and both recordings off.
    port->TraceName = place.path;
    port->LogName = place.path;
    port->SetTracing(tlOn);
    port->SetLogging(tlOn);
    port->SetOpen(true);
    port->PutString("bytes");
    auto raised = InOutErrorOf([&] { port->SetOpen(false); });
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->text, place.text);
    EXPECT_EQ(raised->code, place.code);
    EXPECT_EQ(port->PortState(), psClosed);
    EXPECT_FALSE(port->Open());
    EXPECT_EQ(port->Dispatcher(), nullptr);
    EXPECT_TRUE(DeviceIsFree(far.pty.slavePath()));
    EXPECT_EQ(port->Tracing(), tlOff);
    EXPECT_EQ(port->Logging(), tlOff);
    EXPECT_FALSE(InOutErrorOf([&] { port->SetOpen(false); })) << "reported once";
    port->SetOpen(true);  // and the port opens again
    EXPECT_EQ(port->PortState(), psOpen);
    EXPECT_FALSE(InOutErrorOf([&] { port->SetOpen(false); }));
  }
}

TEST_F(TraceLogErrorsOnAPort, APortDestroyedWhileOpenShowsTheFailureOnceAndCloses) {
  // Destroying an open port whose log cannot be written shows the error once in a box instead of
  // raising, and still releases the device.
  ErrorBoxCatcher box;
  port->LogName = "/dev/full";
  port->SetLogging(tlOn);
  port->SetOpen(true);
  port->PutString("bytes");
  port.reset();
  EXPECT_EQ(box.shown, std::vector<std::string>{"Disk is full"});
  EXPECT_TRUE(DeviceIsFree(far.pty.slavePath()));
}

TEST_F(TraceLogErrorsOnAPort, AFailedDumpOnAnOpenPortLeavesAStateThatMatchesTheRings) {
  TempFile good("good.log");
  port->SetOpen(true);
  port->SetTracing(tlOn);
  port->SetLogging(tlOn);
  port->PutString("first");

  port->TraceName = places.All()[0].path;
  // The failed trace dump freed the ring, so tracing reads off.
  EXPECT_TRUE(InOutErrorOf([&] { port->SetTracing(tlDump); }));
  EXPECT_EQ(port->Tracing(), tlOff);  // the ring went with the failed dump

  port->LogName = places.All()[0].path;
  EXPECT_TRUE(InOutErrorOf([&] { port->SetLogging(tlDump); }));
  EXPECT_EQ(port->Logging(), tlPause);  // the entries stayed, not recording
  // Sent while the log is paused, so the dump to the good file below holds "first" but not
  // "unseen".
  port->PutString("unseen");
  port->LogName = good.path();
  port->SetLogging(tlDump);
  EXPECT_EQ(port->Logging(), tlOff);
  EXPECT_NE(good.text().find("first"), std::string::npos);
  EXPECT_EQ(good.text().find("unseen"), std::string::npos);

  port->LogName = "/dev/full";  // a failure in writing frees the ring
  port->SetLogging(tlOn);
  port->PutString("second");
  EXPECT_TRUE(InOutErrorOf([&] { port->SetLogging(tlDump); }));
  EXPECT_EQ(port->Logging(), tlOff);
  // Each failure was raised at its own dump, so the close afterwards raises nothing.
  EXPECT_FALSE(InOutErrorOf([&] { port->SetOpen(false); }));
}

}  // namespace
