// The emulator registry: linking, finding and unlinking terminals and emulators.
#include "engine/queue/emulator_registry.h"

#include <gtest/gtest.h>

namespace {

// The two sides' property setters, shaped as the terminal control and the emulator write them:
// each setter calls back into the registry.
struct Emulator;
struct Terminal {
  Emulator* emulator = nullptr;
  int setterCalls = 0;
  void SetEmulator(Emulator* value);
};
struct Emulator {
  Terminal* terminal = nullptr;
  int setterCalls = 0;
  void SetTerminal(Terminal* value) {
    ++setterCalls;
    if (value == terminal) return;
    if (terminal != nullptr) UnlinkEmulator<Emulator>(terminal, true);
    terminal = value;
    if (value != nullptr) LinkEmulator(value, this);
  }
};
void Terminal::SetEmulator(Emulator* value) {
  ++setterCalls;
  if (value == emulator) return;
  if (emulator != nullptr) UnlinkEmulator<Emulator>(this, true);
  emulator = value;
  if (value != nullptr) LinkEmulator(this, value);
}

TEST(EmulatorRegistry, LinkSetsBothSidesOnceAndASecondLinkChangesNothing) {
  Terminal t;
  Emulator e, other;
  LinkEmulator(&t, &e);
  EXPECT_EQ(t.emulator, &e);
  EXPECT_EQ(e.terminal, &t);
  EXPECT_EQ(EmulatorLinks().Find(&t), &e);
  LinkEmulator(&t, &other);
  EXPECT_EQ(t.emulator, &e);
  EXPECT_EQ(other.terminal, nullptr);
  UnlinkEmulator<Emulator>(&t, true);
}

TEST(EmulatorRegistry, UnlinkClearsBothSidesOnlyWhenAskedAndOnlyWhenLinked) {
  Terminal t;
  Emulator e;
  UnlinkEmulator<Emulator>(&t, true);  // no link: nothing
  EXPECT_EQ(t.setterCalls, 0);

  LinkEmulator(&t, &e);
  UnlinkEmulator<Emulator>(&t, false);
  EXPECT_EQ(EmulatorLinks().Find(&t), nullptr);
  EXPECT_EQ(t.emulator, &e);  // the destructor's form leaves both properties alone
  EXPECT_EQ(e.terminal, &t);

  t.emulator = nullptr;
  e.terminal = nullptr;
  LinkEmulator(&t, &e);
  UnlinkEmulator<Emulator>(&t, true);
  EXPECT_EQ(t.emulator, nullptr);
  EXPECT_EQ(e.terminal, nullptr);
}

TEST(EmulatorRegistry, SettingEitherPropertyKeepsTheOtherSideInStep) {
  Terminal t1, t2;
  Emulator e;
  e.SetTerminal(&t1);
  EXPECT_EQ(t1.emulator, &e);
  e.SetTerminal(&t2);  // moves: the old control lets go
  EXPECT_EQ(t1.emulator, nullptr);
  EXPECT_EQ(t2.emulator, &e);
  EXPECT_EQ(EmulatorLinks().Find(&t1), nullptr);
  t2.SetEmulator(nullptr);
  EXPECT_EQ(e.terminal, nullptr);
  EXPECT_EQ(EmulatorLinks().Find(&t2), nullptr);
}

TEST(EmulatorRegistry, ManyControlsEachKeepTheirOwnLink) {
  Terminal t[5];
  Emulator e[5];
  for (int round = 0; round < 3; ++round) {  // removed nodes are reused
    for (int i = 0; i < 5; ++i) LinkEmulator(&t[i], &e[i]);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(EmulatorLinks().Find(&t[i]), &e[i]);
    for (int i : {2, 0, 4, 1, 3}) UnlinkEmulator<Emulator>(&t[i], true);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t[i].emulator, nullptr);
  }
}

}  // namespace
