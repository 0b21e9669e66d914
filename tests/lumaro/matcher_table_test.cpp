// What the matcher makes of received bytes: one table of packet settings, the bytes as they arrive
// (each string a separate write, so a start or end split across them arrives in separate reads),
// and the packets delivered.
#include "tests/lumaro/packet_fixture.h"

namespace packettest {
namespace {

struct MatchCase {
  const char* name;
  std::string start;
  std::string end;
  TPacketEndSet endCond;
  std::vector<std::string> reads;
  std::vector<std::string> expected;
  bool ignoreCase = true;
  bool includeStrings = true;
  std::int32_t packetSize = 0;
  TPacketStartCond startCond = scString;
};

const std::string EOT = "\x04";

// CTest names the cases by their name alone (not a dump of the whole case).
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

std::vector<MatchCase> Cases() {
  return {
      {"ReplyCaseIgnoredBytesBeforeDropped", "R", EOT, {ecString}, {"\x01rx" + EOT}, {"rx" + EOT}},
      {"CaseKeptWhenNotIgnored", "R", EOT, {ecString}, {"r1" + EOT + "R2" + EOT}, {"R2" + EOT}, false},
      {"FailedPartialStartRestartsOneByteOn", "AB", "", {}, {"AAB"}, {"AB"}},
      {"EndStringFoundAfterFalseStart", "S", "AAB", {ecString}, {"SAAAB"}, {"SAAAB"}},
      {"WildcardInStartMatchesAnyByte", "a?c", EOT, {ecString}, {"--AxC data" + EOT}, {"AxC data" + EOT}},
      {"EscapedQuestionMarkIsLiteral", "\\?", EOT, {ecString}, {"x?y" + EOT}, {"?y" + EOT}},
      {"WildcardInEndString", "<", "?>", {ecString}, {"<ab>"}, {"<ab>"}},
      {"StartAndEndSplitAcrossReads",
       "START",
       "END",
       {ecString},
       {"xxST", "ART-dataE", "ND"},
       {"START-dataEND"}},
      {"TwoPacketsInOneRead", "R", EOT, {ecString}, {"R1" + EOT + "junk R2" + EOT}, {"R1" + EOT, "R2" + EOT}},
      {"EmptyEndCondDeliversEachStart", "AB", "", {}, {"ABxAB"}, {"AB", "AB"}},
      {"StringsCutOffWhenNotIncluded", "<", ">", {ecString}, {"a<hello>b"}, {"hello"}, true, false},
      {"SizePacketWithStrings", "S", "", {ecPacketSize}, {"xS123456"}, {"S123"}, true, true, 4},
      {"SizePacketWithoutStrings", "S", "", {ecPacketSize}, {"xS123456"}, {"1234"}, true, false, 4},
      {"SizeNotBelowStartPlusOne", "ST", "", {ecPacketSize}, {"ST12"}, {"ST1"}, true, true, 2},
      {"BothEndsStringFirst", "S", "E", {ecString, ecPacketSize}, {"S1E"}, {"S1E"}, true, true, 5},
      {"BothEndsSizeFirst", "S", "E", {ecString, ecPacketSize}, {"S1234E"}, {"S1234"}, true, true, 5},
      // The size counts the start string as it matches, not as it is written with its escape.
      {"SizeCountsUnescapedStart", "\\?", "", {ecPacketSize}, {"?abcd"}, {"abc"}, true, false, 3},
      {"AnyDataBySize", "", "", {ecPacketSize}, {"abc", "def"}, {"abc", "def"}, true, true, 3, scAnyData},
  };
}

class MatcherTable : public PacketTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(MatcherTable, DeliversTheExpectedPackets) {
  const MatchCase& c = GetParam();
  TApdDataPacket* packet = AddPacket(rec);
  packet->SetStartCond(c.startCond);
  packet->SetStartString(c.start);
  packet->SetEndString(c.end);
  packet->SetEndCond(c.endCond);
  packet->SetIgnoreCase(c.ignoreCase);
  packet->SetIncludeStrings(c.includeStrings);
  packet->SetPacketSize(c.packetSize);
  packet->SetEnabled(true);
  port->SetOpen(true);

  for (const std::string& bytes : c.reads) {
    Send(bytes);
    PumpFor(40ms);
  }
  WaitForPackets(rec, c.expected.size());
  PumpFor(50ms);  // nothing more may come
  EXPECT_EQ(rec.packets, c.expected);
  EXPECT_EQ(rec.stringPackets, c.expected);
  EXPECT_TRUE(rec.onMainThread);
  EXPECT_TRUE(errors.texts.empty()) << errors.texts.front();
}

INSTANTIATE_TEST_SUITE_P(Cases, MatcherTable, ::testing::ValuesIn(Cases()),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The arming checks, each with its code; the packet stays disabled and idle.
TEST_F(PacketTest, SettingsThatCannotMakeAPacketRefuseToArm) {
  struct Check {
    TPacketStartCond startCond;
    std::string start, end;
    TPacketEndSet endCond;
    std::int32_t size;
    std::int32_t code;
  };
  const Check checks[] = {
      {scString, "", EOT, {ecString}, 0, -5501},
      {scString, "ABC", "", {ecPacketSize}, 2, -5502},
      {scAnyData, "", "", {}, 0, -5503},
      {scString, "R", "", {ecString}, 0, -5504},
      {scAnyData, "", "", {ecPacketSize}, 0, -5505},
  };
  port->SetOpen(true);
  for (const Check& c : checks) {
    auto* packet = AddPacket(rec);
    packet->SetStartCond(c.startCond);
    packet->SetStartString(c.start);
    packet->SetEndString(c.end);
    packet->SetEndCond(c.endCond);
    packet->SetPacketSize(c.size);
    std::int32_t code = 0;
    try {
      packet->SetEnabled(true);
    } catch (const EInvalidProperty& e) {
      code = e.ErrorCode;
    }
    EXPECT_EQ(code, c.code);
    EXPECT_FALSE(packet->Enabled());
    EXPECT_EQ(packet->PacketState(), TPacketState::Idle);
  }
}

}  // namespace
}  // namespace packettest
