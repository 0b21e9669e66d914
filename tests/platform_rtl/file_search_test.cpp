// The run-time library's file search: masks, literal names, what is found and the failure results.
#include "platform/rtl/file_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/io_result.h"
#include "tests/support/temp_folder.h"

using namespace rtl;

namespace {

constexpr int kSendAttr = faReadOnly | faHidden | faSysFile | faArchive;  // 0x27

// A fresh folder with the given files (and a sub-folder and a FIFO that must never be found).
class SearchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    for (const char* name : {"b.TXT", "a.txt", "notes", ".hidden.txt", "star*name.txt", "x.hex"})
      folder_.Write(name, name);
    ASSERT_EQ(::mkdir((dir_ + "/sub.txt").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((dir_ + "/pipe.txt").c_str(), 0644), 0);
  }

  std::vector<std::string> All(const std::string& mask, int attr = kSendAttr, int* first = nullptr) {
    std::vector<std::string> names;
    TSearchRec rec;
    int r = FindFirst(mask, attr, rec);
    if (first != nullptr) *first = r;
    while (r == 0) {
      names.push_back(rec.Name);
      r = FindNext(rec);
    }
    EXPECT_EQ(r == 0 || names.empty() || r == ioNoMoreFiles, true);
    FindClose(rec);
    return names;
  }
  testsupport::TempFolder folder_;
  const std::string dir_ = folder_.Path();
};

TEST(MatchesMask, WindowsWildcardsWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"readme", "*.*", true},  {"a.b.c", "*.*", true},     {"A.TXT", "*.txt", true},
      {"a.txt", "?.TXT", true}, {"ab.txt", "?.txt", false}, {"abc", "a*c", true},
      {"abcd", "a*c", false},   {"notes", "notes.*", true}, {"notes.md", "n*s.*", true},
      {"x.hex", "*.he?", true}, {"x.he", "*.he?", false},   {"", "*", true},
      {"aaa", "*a*a*a*", true}, {"aa", "*a*a*a*", false},   {"\xC3\xA9.txt", "\xC3\xA9*", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " ~ " + c.mask);
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.match);
  }
}

TEST_F(SearchFolder, FindsRegularFilesInNameOrderAndDotFilesAsHidden) {
  EXPECT_EQ(All(dir_ + "/*.txt"),
            (std::vector<std::string>{".hidden.txt", "a.txt", "b.TXT", "star*name.txt"}));
  EXPECT_EQ(All(dir_ + "/*.*").size(), 6u);  // "notes" has no dot and is found too
  EXPECT_EQ(All(dir_ + "/*.txt", faArchive), (std::vector<std::string>{"a.txt", "b.TXT", "star*name.txt"}));
  EXPECT_EQ(All(dir_ + "/sub*", faAnyFile), (std::vector<std::string>{"sub.txt"}));
}

TEST_F(SearchFolder, ALiteralNameIsTakenAsItIsAndNeverMatchesOthers) {
  // "star*name.txt" exists: it is the one file, although its '*' would match others.
  EXPECT_EQ(All(dir_ + "/star*name.txt"), (std::vector<std::string>{"star*name.txt"}));
  // Case matters for a literal name on this system: no other file is opened in its place.
  int r = 0;
  EXPECT_TRUE(All(dir_ + "/A.TXT", kSendAttr, &r).empty());
  EXPECT_EQ(r, ioFileNotFound);
  TSearchRec rec;
  ASSERT_EQ(FindFirst(dir_ + "/x.hex", kSendAttr, rec), 0);
  EXPECT_EQ(rec.Name, "x.hex");
  EXPECT_EQ(rec.Size, 5);
  EXPECT_EQ(FindNext(rec), ioNoMoreFiles);
  FindClose(rec);
}

TEST_F(SearchFolder, FailuresGiveTheLibraryResults) {
  struct Case {
    std::string mask;
    int result;
  } cases[] = {
      {dir_ + "/*.zip", ioFileNotFound},        // nothing matches in an existing folder
      {dir_ + "/missing.txt", ioFileNotFound},  //
      {dir_ + "/sub.txt", ioFileNotFound},      // a folder is not a file
      {dir_ + "/pipe.txt", ioFileNotFound},     // nor is a FIFO
      {dir_ + "/nodir/*.txt", ioPathNotFound},  //
      {dir_ + "/nodir/a.txt", ioPathNotFound},  //
      {dir_ + "/a.txt/*", ioPathNotFound},      // a file as a folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    TSearchRec rec;
    EXPECT_EQ(FindFirst(c.mask, kSendAttr, rec), c.result);
    FindClose(rec);
  }
}

TEST_F(SearchFolder, AMaskWithoutFolderSearchesTheWorkingFolder) {
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  const auto names = All("?.txt");
  ASSERT_EQ(::chdir(old), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.TXT"}));
}

}  // namespace
