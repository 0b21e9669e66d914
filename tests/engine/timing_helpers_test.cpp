// The path helpers and the small flag helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/port/base_component.h"
#include "engine/helpers/flag_helpers.h"
#include "engine/helpers/path_helpers.h"

namespace {

// One row of a path table: the source path and the exact text the helper must leave in the buffer.
struct PathCase {
  const char* path;
  const char* expected;
};

// Runs each row through a helper of the form helper(destination, source) that returns a C string,
// and prints the source path on failure so the failing row can be found.
template <class Helper>
void ExpectPaths(Helper helper, std::initializer_list<PathCase> cases) {
  for (const PathCase& c : cases) {
    // 512 bytes covers every row here; the longest result tested in this file is 255 characters
    // plus the terminator.
    char buffer[512];
    EXPECT_STREQ(helper(buffer, c.path), c.expected) << '"' << c.path << '"';
  }
}

TEST(PathHelpers, FilePathPart) {
  // A bare name gives an empty string, and a drive letter is kept with or without what follows it.
  // A separator right after the drive or at the root stays ("C:\\", "/"), while a deeper folder
  // loses its trailing separator ("C:\\dir", "/home/u"). Both '\\' and '/' count as separators.
  ExpectPaths(FilePathPart, {
                                {"file.txt", ""},
                                {"", ""},
                                {"C:", "C:"},
                                {"C:\\", "C:\\"},
                                {"C:x", "C:"},
                                {"C:\\x", "C:\\"},
                                {"C:\\dir\\x", "C:\\dir"},
                                {"\\x", "\\"},
                                {"\\dir\\x", "\\dir"},
                                {"/home/u/a.hex", "/home/u"},
                                {"/a.hex", "/"},
                                {"dir/a.hex", "dir"},
                                {"C:/x", "C:/"},
                            });
}

TEST(PathHelpers, FileNamePart) {
  const std::string longName(300, 'n');
  ExpectPaths(FileNamePart, {
                                {"C:\\dir\\file.txt", "file.txt"},
                                {"C:file.txt", "file.txt"},
                                {"/home/u/a.hex", "a.hex"},
                                {"C:\\dir\\", ""},
                                {"file.txt", "file.txt"},
                            });
  char buffer[512];
  // A 300-character name comes back cut to its first 255 characters, so the name part is capped at
  // 255.
  EXPECT_EQ(std::string(FileNamePart(buffer, longName.c_str())), std::string(255, 'n'));
}

TEST(PathHelpers, EnsureBackslashKeepsWindowsFormAndAddsSlashToLinuxPaths) {
  // A separator is added only to a non-empty path that does not already end in one and is not a
  // bare drive. Windows-style paths get '\\'; others, including "files" with no separator at all,
  // get '/'.
  ExpectPaths(EnsureBackslash, {
                                   {"", ""},
                                   {"C:", "C:"},
                                   {"C:\\dir", "C:\\dir\\"},
                                   {"C:\\dir\\", "C:\\dir\\"},
                                   {"/home/u", "/home/u/"},
                                   {"/home/u/", "/home/u/"},
                                   {"files", "files/"},
                               });
}

TEST(PathHelpers, CopyRange) {
  char buffer[32];
  // CopyRange takes a start index and a count. The count is clipped at the end of the source, so
  // (4, 10) on "abcdef" gives "ef". A start at the length (6), or a count of 0, gives "".
  EXPECT_STREQ(CopyRange(buffer, "abcdef", 2, 3), "cde");
  EXPECT_STREQ(CopyRange(buffer, "abcdef", 4, 10), "ef");
  EXPECT_STREQ(CopyRange(buffer, "abcdef", 6, 1), "");
  EXPECT_STREQ(CopyRange(buffer, "abcdef", 0, 0), "");
}

TEST(PathHelpers, FileExistsZIsTrueForFilesOnly) {
  // mkdtemp fills in the XXXXXX in place and returns null on failure, so the assertion stops the
  // test before any path is built from dir.
  char dir[] = "/tmp/timing_helpers_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/trace.txt";
  EXPECT_FALSE(FileExistsZ(file.c_str()));
  std::ofstream(file) << "x";
  EXPECT_TRUE(FileExistsZ(file.c_str()));
  // An existing directory reports false, and so does an empty path.
  EXPECT_FALSE(FileExistsZ(dir));
  EXPECT_FALSE(FileExistsZ(""));
  // The file goes first so that rmdir finds the directory empty.
  std::remove(file.c_str());
  rmdir(dir);
}

TEST(SmallHelpers, FlagsNumbersAndAddresses) {
  std::uint32_t flags = 0x12;
  EXPECT_TRUE(FlagIsSet(flags, 0x02));
  EXPECT_FALSE(FlagIsSet(flags, 0x01));
  // 0x12 | 0x80000001 = 0x80000013; clearing 0x10 then leaves 0x80000003, so the top bit of the
  // 32-bit value survives.
  SetFlag(flags, 0x80000001u);
  ClearFlag(flags, 0x10);
  EXPECT_EQ(flags, 0x80000003u);
  std::uint8_t b = 0x81;
  EXPECT_TRUE(ByteFlagIsSet(b, 0x80));
  // 0x81 without 0x80 is 0x01, and setting 0x04 gives 0x05.
  ClearByteFlag(b, 0x80);
  SetByteFlag(b, 0x04);
  EXPECT_EQ(b, 0x05);

  char text[16];
  // INT32_MIN is written as -2147483647 - 1 because 2147483648 does not fit in an int; its 11
  // characters plus the terminator fit the 16-byte buffer.
  EXPECT_STREQ(LongToPChar(text, -2147483647 - 1), "-2147483648");
  EXPECT_STREQ(LongToPChar(text, 0), "0");

  char bytes[8];
  // AddPtr moves by bytes, and a negative offset moves back.
  EXPECT_EQ(AddPtr(bytes, 5), bytes + 5);
  EXPECT_EQ(AddPtr(bytes + 5, -5), bytes);
}

TEST(BaseComponent, VersionIsFixedAndWritesAreDropped) {
  // Version keeps "v3.04" whatever SetVersion is given.
  TApdBaseComponent component(nullptr);
  EXPECT_EQ(component.Version(), "v3.04");
  component.SetVersion("v9.99");
  EXPECT_EQ(component.Version(), "v3.04");
}

}  // namespace
