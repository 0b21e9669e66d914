// StrToInt, Format and FileExists.
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "platform/rtl/exceptions.h"

using namespace rtl;

namespace {

// Accepts surrounding spaces, a sign, leading zeros, and hex with $ or 0x/0X. Hex takes the 32-bit
// pattern, so $FFFFFFFF is -1 and 0X80000000 is the minimum. Decimal must fit the signed range,
// whose minimum is written as -2147483647 - 1 because 2147483648 is not an int literal.
TEST(StrToInt, AcceptsDecimalAndHexadecimalWithin32Bits) {
  struct Case {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"  -17 ", -17},
      {"+5", 5},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$1F", 31},
      {"0x7e0a", 0x7E0A},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"0X80000000", -2147483647 - 1},
      {"007", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToInt(c.text), c.value);
  }
}

// Rejects the empty or blank text, a sign or prefix alone, trailing or inner junk, decimal beyond
// 32 bits either way, hex of nine digits, a decimal point and a doubled sign. Each throws
// EConvertError, whose what() returns the same quoted message.
TEST(StrToInt, RejectsEverythingElseWithTheLibraryMessage) {
  for (const char* text : {"", " ", "-", "$", "0x", "12a", "1 2", "2147483648", "-2147483649", "$100000000",
                           "1.0", "--1", "x10"}) {
    SCOPED_TRACE(text);
    try {
      StrToInt(text);
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, std::string("'") + text + "' is not a valid integer value");
      EXPECT_STREQ(e.what(), e.Message.c_str());
    }
  }
}

// A 5000-character argument comes back whole. IntToStr takes values beyond 32 bits.
TEST(Format, FormatsLikePrintfAtAnyLength) {
  EXPECT_EQ(Format("%s line %d", "Terminal", -3), "Terminal line -3");
  EXPECT_EQ(Format("%s", ""), "");
  const std::string longText(5000, 'x');
  EXPECT_EQ(Format("<%s>", longText.c_str()), "<" + longText + ">");
  EXPECT_EQ(IntToStr(-9000000000), "-9000000000");
}

// The name's '*' and '?' are literal characters. A directory is false, while a device node counts
// as existing.
TEST(FileExists, IsTrueOnlyForExistingNonDirectories) {
  char dir[] = "/tmp/fileexistsXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/a*b?.txt";  // wildcard characters are literal
  EXPECT_FALSE(FileExists(file));
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(dir));
  EXPECT_TRUE(FileExists("/dev/null"));
  std::remove(file.c_str());
  rmdir(dir);
}

// Namespace is stripped, standard exceptions work too, and a base reference reports the dynamic
// type.
TEST(ExceptionClassName, IsTheBareClassName) {
  EXPECT_EQ(ExceptionClassName(EConvertError("x")), "EConvertError");
  EXPECT_EQ(ExceptionClassName(EInOutError("x", 2)), "EInOutError");
  EXPECT_EQ(ExceptionClassName(std::runtime_error("x")), "runtime_error");
  const Exception& base = EOutOfMemory();
  EXPECT_EQ(ExceptionClassName(base), "EOutOfMemory");  // the dynamic type
  EXPECT_EQ(EOutOfMemory().Message, "Out of memory");
}

}  // namespace

// Only A to Z and a to z are folded, by lower-casing. '[' (0x5B) against 'a' (0x61) gives -1;
// upper-casing would compare it with 'A' (0x41) and give +1. Bytes 0xC1 and 0xE1 stay unfolded.
TEST(CompareText, IgnoresTheCaseOfAsciiLettersOnly) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"TForm1", "tform1", 0}, {"", "", 0},    {"abc", "ABD", -1}, {"b", "A", 1},
      {"ab", "ABC", -1},       {"[", "a", -1},  // not a letter, though it sorts between 'Z' and 'a'
      {"\xC1", "\xE1", -1},                      // bytes above ASCII compare as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const int got = rtl::CompareText(c.a, c.b);
    // Only the sign of the result is compared, since its size is not fixed.
    EXPECT_EQ((got > 0) - (got < 0), c.sign);
    EXPECT_EQ(rtl::SameText(c.a, c.b), c.sign == 0);
  }
}
