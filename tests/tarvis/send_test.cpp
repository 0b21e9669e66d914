// Tarvis's file send, real widgets offscreen, each side on its own pty pair: SEND puts the file last
// chosen in the dialog on that side's wire with the typed delays, its silent failures, and closing
// the window while a send runs.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <memory>
#include <string>

#include "apps/tarvis/form/tarvis_form.h"
#include "engine/port/comport.h"
#include "tests/tarvis/tarvis_fixture.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_folder.h"

namespace {

namespace input = vcl::input;
using namespace std::chrono_literals;

// A file of `text` in a folder of its own, removed with it.
class TempFile {
 public:
  explicit TempFile(const std::string& text) : path_(folder_.Write("demo.txt", text)) {}
  const std::string& path() const { return path_; }
  // A name beside it that no file has.
  std::string Missing() const { return folder_.File("gone.txt"); }

 private:
  testsupport::TempFolder folder_;
  std::string path_;
};

int ThreadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

class TarvisSend : public TarvisFormTest {
 protected:
  void OpenBoth() {
    input::Click(*form->A_COM1);
    input::Click(*form->A_OPEN);
    input::Click(*form->B_COM2);
    input::Click(*form->B_OPEN);
    ASSERT_TRUE(form->ApdComPort1->Open());
    ASSERT_TRUE(form->ApdComPort2->Open());
  }
  void Choose(vcl::TBitBtn& brows, const std::string& path) {
    answer = [path](const std::shared_ptr<vcl::ModalSession>& s) { s->AnswerFile(path); };
    input::Click(brows);
    answer = nullptr;
  }

  testsupport::PtyPair farA, farB;
  testsupport::ScopedComEnv com1{1, farA.slavePath()};
  testsupport::ScopedComEnv com2{2, farB.slavePath()};
};

TEST_F(TarvisSend, SendPutsTheChosenFileWholeOnItsOwnSideOnly) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "line " + std::to_string(i) + " of the file sent from side A\r\n";
  TempFile file(text);
  TempFile typed("not this one\r");
  OpenBoth();
  Choose(*form->A_BROWS, file.path());
  form->A_ED->SetText(typed.path());  // the edit's text is not what SEND sends
  input::Click(*form->A_SEND);
  EXPECT_EQ(ReadServing(farA, text.size()), text);
  EXPECT_EQ(farB.readAvailable(200ms), "");
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];

  // Side B's own Send button sends B's own choice.
  TempFile fileB("from B\r");
  Choose(*form->B_BROWS, fileB.path());
  input::Click(*form->S_B2);
  EXPECT_EQ(ReadServing(farB, 7), "from B\r");
  EXPECT_EQ(farA.readAvailable(200ms), "");
}

TEST_F(TarvisSend, TheTypedDelaysFollowEveryByteAndEveryCarriageReturn) {
  const std::string text = "ab\rcd\r";  // 6 bytes, 2 carriage returns
  TempFile file(text);
  OpenBoth();
  Choose(*form->B_BROWS, file.path());
  form->cha_com2->SetText("10");
  form->line_com2->SetText("100");
  const auto start = std::chrono::steady_clock::now();
  input::Click(*form->B_SEND);
  EXPECT_EQ(ReadServing(farB, text.size()), text);
  // At least 6 x 10 ms after the bytes and 2 x 100 ms after the returns (before the last byte:
  // everything but the delays after it).
  EXPECT_GE(std::chrono::steady_clock::now() - start, 5 * 10ms + 100ms);
}

TEST_F(TarvisSend, SendWithNothingToSendShowsNothingAndTheProgramGoesOn) {
  TempFile file("x\r");
  // Before any choice, with the port closed.
  input::Click(*form->A_SEND);
  // A chosen file on a closed port.
  Choose(*form->A_BROWS, file.path());
  input::Click(*form->A_SEND);
  // A file that has gone since it was chosen, on an open port.
  OpenBoth();
  Choose(*form->B_BROWS, file.Missing());
  input::Click(*form->B_SEND);
  input::WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
  EXPECT_EQ(farA.readAvailable(100ms), "");
  EXPECT_EQ(farB.readAvailable(100ms), "");

  // The sides still work.
  input::Click(*form->A_SEND);
  EXPECT_EQ(ReadServing(farA, 2), "x\r");
}

TEST_F(TarvisSend, ADelayThatIsNotANumberShowsTheErrorAndSendsNothing) {
  TempFile file("abc\r");
  OpenBoth();
  Choose(*form->A_BROWS, file.path());
  form->line_com1->SetEditText("___");
  input::Click(*form->A_SEND);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "'   ' is not a valid integer value.");
  EXPECT_EQ(farA.readAvailable(300ms), "");
}

TEST_F(TarvisSend, ClosingTheWindowDuringASendEndsCleanlyWithBothPortsClosed) {
  TempFile file(std::string(4000, 'z'));
  Choose(*form->A_BROWS, file.path());
  Choose(*form->B_BROWS, file.path());
  const int threadsBefore = ThreadCount();  // the ports' threads come with the open
  OpenBoth();
  form->cha_com1->SetText("5");
  form->cha_com2->SetText("5");
  input::Click(*form->A_SEND);
  input::Click(*form->S_B2);
  EXPECT_FALSE(ReadServing(farA, 10).empty());
  EXPECT_FALSE(ReadServing(farB, 10).empty());

  const auto start = std::chrono::steady_clock::now();
  form->Close();
  form.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_LE(ThreadCount(), threadsBefore);  // the ports' threads have ended
  // Both devices are free again: nothing holds them.
  for (const std::string& path : {farA.slavePath(), farB.slavePath()}) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << path;
    ::close(fd);
  }
  farA.readAvailable(100ms);
  EXPECT_EQ(farA.readAvailable(300ms), "");  // nothing more is sent
}

}  // namespace
