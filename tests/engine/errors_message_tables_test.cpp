// The "STR0" message table reader, on well-formed and damaged tables.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/errors/errors.h"
#include "engine/errors/message_tables.h"

namespace {

// Appends v as four bytes, lowest first, so 0x01020304 goes out as 04 03 02 01; MakeTable writes
// every header and directory field this way.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Reads four bytes lowest first, the inverse of Put32, so the linked tables can be walked field by
// field.
std::uint32_t Get32(const std::uint8_t* p) {
  return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}

// A STR0 blob of the given entries (ids in the order given, texts as UTF-16 units).
std::vector<std::uint8_t> MakeTable(const std::vector<std::pair<std::int32_t, std::u16string>>& entries) {
  // The blob is laid out as the four-byte magic, a 32-bit entry count, one 12-byte directory entry
  // per text (id, byte offset from the blob's start, length in UTF-16 units), then the texts
  // packed in entry order.
  std::vector<std::uint8_t> blob = {'S', 'T', 'R', '0'};
  Put32(blob, static_cast<std::uint32_t>(entries.size()));
  // The first text starts right after the header and directory: for the five entries of kSample
  // that is 8 + 12 * 5 = 68.
  std::uint32_t offset = 8 + 12 * static_cast<std::uint32_t>(entries.size());
  for (const auto& [id, text] : entries) {
    Put32(blob, static_cast<std::uint32_t>(id));
    Put32(blob, offset);
    Put32(blob, static_cast<std::uint32_t>(text.size()));
    // Offsets count bytes, two per unit: "minus five" has 10 units, so the next text, "zero",
    // starts at 68 + 20 = 88.
    offset += 2 * static_cast<std::uint32_t>(text.size());
  }
  for (const auto& entry : entries)
    for (char16_t u : entry.second) {
      // Each unit is stored low byte first, like the 32-bit fields.
      blob.push_back(static_cast<std::uint8_t>(u));
      blob.push_back(static_cast<std::uint8_t>(u >> 8));
    }
  return blob;
}

// A module whose resources, loading and locking a test controls.
class FakeModule : public TResourceModule {
 public:
  // The RawResource points into the vector held by blobs_, so its Data stays valid while the entry
  // lives; a second Add under the same name replaces both.
  void Add(const std::string& name, std::vector<std::uint8_t> bytes) {
    blobs_[name] = std::move(bytes);
    resources_[name] = RawResource{blobs_[name].data(), blobs_[name].size()};
  }
  // An unknown name gives nullptr, which the reader's constructor reports as "String resource not
  // found".
  const RawResource* FindResource(std::string_view name) const override {
    auto it = resources_.find(std::string(name));
    return it == resources_.end() ? nullptr : &it->second;
  }
  // The two flags are read on every call, so flipping one makes later loads or locks fail, also
  // for a reader that is already open.
  bool LoadResource(const RawResource&) const override { return loadable; }
  const std::uint8_t* LockResource(const RawResource& r) const override {
    return lockable ? r.Data : nullptr;
  }

  bool loadable = true;
  bool lockable = true;

 private:
  std::map<std::string, std::vector<std::uint8_t>> blobs_;
  std::map<std::string, RawResource> resources_;
};

// Builds a reader only to see it fail; a table that opens returns "(opened)", which then fails to
// match any expected error text.
std::string OpenFailure(FakeModule& module, const char* name) {
  try {
    TAdStringResource reader(&module, name);
  } catch (const ETpsStringResourceError& e) {
    return e.Message;
  }
  return "(opened)";
}

// The ids ascend only when compared as signed numbers: -5 stored in 32 bits is 0xFFFFFFFB, which
// would sort last as unsigned, and 40000 needs more than 16 bits.
const std::vector<std::pair<std::int32_t, std::u16string>> kSample = {
    {-5, u"minus five"}, {0, u"zero"}, {2, u"two"}, {7, u"seven"}, {40000, u"big"}};

TEST(MessageTables, OpenFailuresRaiseTheReaderTexts) {
  FakeModule module;
  EXPECT_EQ(OpenFailure(module, "NO_SUCH_TABLE"), "String resource not found: NO_SUCH_TABLE");

  module.Add("T", MakeTable(kSample));
  module.loadable = false;
  EXPECT_EQ(OpenFailure(module, "T"), "Unable to open string resource: T");
  module.loadable = true;
  module.lockable = false;
  EXPECT_EQ(OpenFailure(module, "T"), "Cannot lock resource");
  module.lockable = true;

  std::vector<std::uint8_t> wrongMagic = MakeTable(kSample);
  // Byte 3 is the last magic character, so this blob starts "STR1".
  wrongMagic[3] = '1';
  module.Add("MAGIC", wrongMagic);
  EXPECT_EQ(OpenFailure(module, "MAGIC"), "Invalid TPString resource");
  // A text reaching past the end of the blob is refused before any lookup can read it.
  std::vector<std::uint8_t> truncated = MakeTable(kSample);
  // Dropping one byte leaves the last text, "big" (3 units, 6 bytes), ending one byte past the
  // blob.
  truncated.resize(truncated.size() - 1);
  module.Add("SHORT", truncated);
  EXPECT_EQ(OpenFailure(module, "SHORT"), "Invalid TPString resource");
  module.Add("TINY", {'S', 'T', 'R'});
  EXPECT_EQ(OpenFailure(module, "TINY"), "Invalid TPString resource");
}

TEST(MessageTables, LooksUpIdsBySignedHalvingSearch) {
  FakeModule module;
  module.Add("T", MakeTable(kSample));
  TAdStringResource reader(&module, "T");
  // Every sample text is ASCII, so narrowing each unit to char gives the expected converted
  // string.
  for (const auto& [id, text] : kSample)
    EXPECT_EQ(reader.GetString(id), std::string(text.begin(), text.end())) << id;
  // Each missing id sits next to a present one, on both sides of the negative id and of the
  // largest, so a lookup must land on the exact id; by default a miss returns an empty string.
  for (std::int32_t missing : {-6, -4, 1, 3, 8, 39999, 40001})
    EXPECT_EQ(reader.GetString(missing), "") << missing;

  // With ReportMissing set, a miss throws instead and the message names the id.
  reader.ReportMissing = true;
  try {
    reader.GetString(1);
    ADD_FAILURE() << "no error for a missing id";
  } catch (const ETpsStringResourceError& e) {
    EXPECT_EQ(e.Message, "String not found: 1");
  }

  // The test expects a lookup on an already open reader to fail once the module can no longer lock
  // the resource.
  module.lockable = false;
  EXPECT_THROW(reader.GetString(2), ETpsStringResourceError);

  FakeModule empty;
  // A table with zero entries opens, and every lookup misses.
  empty.Add("E", MakeTable({}));
  EXPECT_EQ(TAdStringResource(&empty, "E").GetString(0), "");
}

TEST(MessageTables, FallsBackToTheProgramModuleAndCanReopen) {
  FakeModule module;
  module.Add("T", MakeTable(kSample));
  TAdStringResource reader(&module, kErrorStringsResource);  // not in the fake: the program's table
  // Id 2008 has no entry in the fake module, so this text comes from the program's own error
  // table.
  EXPECT_EQ(reader.GetString(2008), "ie_Open - device already open");
  // Reopening switches tables: the fake's ids are found and the program table's 2008 no longer is.
  reader.OpenNamed(&module, "T");
  EXPECT_EQ(reader.GetString(7), "seven");
  EXPECT_EQ(reader.GetString(2008), "");
  // After reopening with an empty name the test expects no exception and an empty result for every
  // lookup.
  reader.OpenNamed(&module, "");
  EXPECT_EQ(reader.GetString(7), "");
}

TEST(MessageTables, ConvertsToTheAnsiPageAndCutsToTheBuffer) {
  FakeModule module;
  // U+0E01 is one byte (0xA1) in the ANSI page; a character the page lacks becomes '?'.
  const std::u16string longText(100, u'a');
  module.Add("T", MakeTable({{1, u"\u0E01x\u00E9"}, {2, longText}, {3, u"abc"}}));
  TAdStringResource reader(&module, "T");
  EXPECT_EQ(reader.GetString(1), "\xA1x?");

  char buffer[80];
  // An 80-byte buffer takes 79 characters and the terminator, so the 100-unit text is cut to 79.
  EXPECT_EQ(std::string(reader.GetAsPChar(2, buffer, sizeof buffer)), std::string(79, 'a'));
  // A size of 3 leaves room for two characters; a size of 1 only for the terminator.
  EXPECT_STREQ(reader.GetAsPChar(3, buffer, 3), "ab");
  EXPECT_STREQ(reader.GetAsPChar(3, buffer, 1), "");
  EXPECT_STREQ(reader.GetAsPChar(9, buffer, sizeof buffer), "");
}

TEST(MessageTables, LinkedTablesKeepTheStr0Layout) {
  for (const char* name : {kErrorStringsResource, kReaderStringsResource}) {
    // Walks the tables linked into the program, checking them against the same layout MakeTable
    // writes.
    const RawResource* r = ProgramModule().FindResource(name);
    ASSERT_NE(r, nullptr) << name;
    ASSERT_GE(r->Size, 8u);
    EXPECT_EQ(std::memcmp(r->Data, "STR0", 4), 0);
    const std::uint32_t count = Get32(r->Data + 4);
    std::uint32_t expectedOffset = 8 + 12 * count;
    // INT64_MIN is below every 32-bit id, so the first entry passes the ordering check whatever
    // its id.
    std::int64_t previousId = INT64_MIN;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* e = r->Data + 8 + 12 * i;
      auto id = static_cast<std::int32_t>(Get32(e));
      EXPECT_GT(id, previousId) << name << " entry " << i;                // sorted, unique
      EXPECT_EQ(Get32(e + 4), expectedOffset) << name << " entry " << i;  // packed in entry order
      previousId = id;
      expectedOffset += 2 * Get32(e + 8);
    }
    // After the last text the running offset must equal the size: no gap, overlap or trailing
    // bytes.
    EXPECT_EQ(expectedOffset, r->Size) << name;
  }
  // Id 5 of the reader's own table is the text the reader raises for a malformed table.
  EXPECT_EQ(ReaderStrings().GetString(5), "Invalid TPString resource");
  EXPECT_EQ(ProgramModule().FindResource("TFORM1"), nullptr);
}

TEST(MessageTables, LookupsRunOnSeveralThreadsAtOnce) {
  // An ASSERT inside the lambda returns only from the lambda, so a failure ends that thread's loop
  // and is still reported.
  auto lookUp = [] {
    for (int i = 0; i < 2000; ++i) {
      ASSERT_EQ(ErrorText(-2007), "ie_NOpen - device not open");
      // i % 19 walks ids 15101 to 15119, each expected to have a non-empty text.
      ASSERT_EQ(ErrorText(15101 + i % 19).empty(), false);
    }
  };
  std::thread a(lookUp), b(lookUp);
  a.join();
  b.join();
}

}  // namespace
