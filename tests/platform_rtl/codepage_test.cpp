// The Windows-874 code page: every byte, UTF-8 both ways, text outside the page.
#include "platform/rtl/codepage.h"

#include <gtest/gtest.h>

using namespace rtl;

namespace {

// The expected page, written from its definition range by range.
char32_t Expected(int b) {
  // Bytes below 0x80 are ASCII and map to themselves.
  if (b < 0x80) return static_cast<char32_t>(b);
  switch (b) {
    case 0x80:
      return 0x20AC;
    case 0x85:
      return 0x2026;
    case 0x91:
      return 0x2018;
    case 0x92:
      return 0x2019;
    case 0x93:
      return 0x201C;
    case 0x94:
      return 0x201D;
    case 0x95:
      return 0x2022;
    case 0x96:
      return 0x2013;
    case 0x97:
      return 0x2014;
    case 0xA0:
      return 0x00A0;
  }
  // 0xA1 to 0xDA map to U+0E01 to U+0E3A; for example 0xA1 gives U+0E01 and 0xDA gives U+0E3A.
  if (b >= 0xA1 && b <= 0xDA) return 0x0E01 + (b - 0xA1);
  // 0xDF to 0xFB map to U+0E3F to U+0E5B. Any byte not matched above is unassigned and yields
  // U+FFFD.
  if (b >= 0xDF && b <= 0xFB) return 0x0E3F + (b - 0xDF);
  return 0xFFFD;
}

// All 256 bytes decode to exactly 256 code points. Assigned ones encode back to their own byte;
// unassigned ones (U+FFFD) encode as '?'.
TEST(Windows874, EveryByteMapsAsThePageDefinesAndAssignedOnesComeBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::u32string text = AnsiToUnicode(all);
  ASSERT_EQ(text.size(), 256u);
  int assigned = 0;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(text[b], Expected(b));
    const std::string back = UnicodeToAnsi(std::u32string(1, text[b]));
    if (text[b] == 0xFFFD) {
      EXPECT_EQ(back, "?");
    } else {
      ++assigned;
      EXPECT_EQ(back, std::string(1, static_cast<char>(b)));
    }
  }
  // 128 ASCII bytes, plus the 10 switch cases, plus 58 for 0xA1 to 0xDA, plus 29 for 0xDF to 0xFB,
  // gives 225.
  EXPECT_EQ(assigned, 128 + 10 + 58 + 29);
}

TEST(Windows874, ConvertsToAndFromUtf8) {
  const std::string bytes = "A\xA1\xDF\x80\xFB";  // A, ko kai, baht sign, euro, khomut
  const std::string utf8 = "A\u0E01\u0E3F\u20AC\u0E5B";
  EXPECT_EQ(AnsiToUtf8(bytes), utf8);
  EXPECT_EQ(Utf8ToAnsi(utf8), bytes);
  // An unassigned byte becomes U+FFFD in UTF-8. An embedded NUL must not cut the text short.
  EXPECT_EQ(AnsiToUtf8("\x81"), "\uFFFD");
  EXPECT_EQ(AnsiToUtf8(std::string("\0\r\n", 3)), std::string("\0\r\n", 3));
}

// A valid character outside the page costs one '?', but broken UTF-8 costs one per byte. The cut
// sequence gives two, the overlong pair two and the encoded surrogate three.
TEST(Windows874, TextOutsideThePageOrBrokenUtf8BecomesQuestionMarks) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string bytes;
  } cases[] = {
      {"not in the page", "\u00E9\U0001F600x", "??x"},
      {"stray continuation",
       "\x80"
       "a",
       "?a"},
      {"cut sequence", "a\xE0\xB8", "a??"},
      {"overlong slash", "\xC0\xAF", "??"},
      {"surrogate", "\xED\xA0\x80", "???"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.bytes);
  }
}

}  // namespace
