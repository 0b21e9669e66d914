// Modem lines, line errors and break on a pty: emulated lines and the scripted line.
#include "tests/platform_comm/comm_fixture.h"

namespace {

using commtest::OverlappedWithEvent;

// Fixture for modem lines. Outputs reads the emulated DTR, RTS and break state kept for the slave
// path.
class CommModem : public commtest::OpenPty {
 protected:
  win::ScriptedLineOutputs Outputs() {
    win::ScriptedLineOutputs out;
    EXPECT_TRUE(win::GetScriptedLineOutputs(pty_.slavePath(), &out));
    return out;
  }
  win::DWORD ModemStatus() {
    // Starts at 0xFFFF so a call that claims success without writing the status fails the equality
    // checks.
    win::DWORD status = 0xFFFF;
    EXPECT_TRUE(win::GetCommModemStatus(h(), &status));
    return status;
  }
  // Events reported by one wait that the scripted action completes.
  template <class Action>
  win::DWORD EventsOf(Action action) {
    win::DWORD events = 0;
    OverlappedWithEvent w;
    // The overlapped wait must be pending (false) before the action runs. It must then complete
    // within two seconds, and events holds what the completed wait reported.
    EXPECT_FALSE(win::WaitCommEvent(h(), &events, &w.ov));
    action();
    EXPECT_TRUE(w.Signalled(2000));
    return events;
  }
};

// Each step changes one output, and the other must keep its previous state.
TEST_F(CommModem, DtrAndRtsAreEmulatedOnAPty) {
  EXPECT_TRUE(Outputs().dtr);  // raised by the open
  EXPECT_TRUE(Outputs().rts);
  struct Step {
    win::DWORD function;
    bool dtr, rts;
  } steps[] = {{win::CLRDTR, false, true},
               {win::CLRRTS, false, false},
               {win::SETRTS, false, true},
               {win::SETDTR, true, true}};
  for (const Step& s : steps) {
    ASSERT_TRUE(win::EscapeCommFunction(h(), s.function)) << s.function;
    EXPECT_EQ(Outputs().dtr, s.dtr) << s.function;
    EXPECT_EQ(Outputs().rts, s.rts) << s.function;
  }
  win::DCB dcb;
  ASSERT_TRUE(win::GetCommState(h(), &dcb));
  // Disabling DTR control through SetCommState drops the DTR output as well.
  dcb.fDtrControl = win::DTR_CONTROL_DISABLE;
  ASSERT_TRUE(win::SetCommState(h(), &dcb));
  EXPECT_FALSE(Outputs().dtr);

  // EscapeCommFunction rejects this function with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(win::EscapeCommFunction(h(), win::GETBASEIRQ));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
}

// Events report which lines changed, not which are on. Going from CTS and RLSD to RLSD, DSR and
// RING gives EV_CTS (CTS dropped), EV_DSR and EV_RING. It gives no EV_RLSD, because RLSD stayed
// on.
TEST_F(CommModem, ScriptedInputLinesShowInStatusAndRaiseEvents) {
  // No input line has been scripted yet, so the status is zero.
  EXPECT_EQ(ModemStatus(), 0u);
  ASSERT_TRUE(win::SetCommMask(h(), 0x01F9));
  EXPECT_EQ(EventsOf([&] { win::ScriptModemLines(pty_.slavePath(), win::MS_CTS_ON | win::MS_RLSD_ON); }),
            win::EV_CTS | win::EV_RLSD);
  EXPECT_EQ(ModemStatus(), win::MS_CTS_ON | win::MS_RLSD_ON);
  EXPECT_EQ(EventsOf([&] {
              win::ScriptModemLines(pty_.slavePath(), win::MS_RLSD_ON | win::MS_DSR_ON | win::MS_RING_ON);
            }),
            win::EV_CTS | win::EV_DSR | win::EV_RING);
  EXPECT_EQ(ModemStatus(), win::MS_RLSD_ON | win::MS_DSR_ON | win::MS_RING_ON);
}

// Scripting DSR while the port is closed shows the scripted state is kept per path and applies to
// the next open.
TEST_F(CommModem, LinesScriptedBeforeTheOpenApplyToIt) {
  port_->Close();
  win::ScriptModemLines(pty_.slavePath(), win::MS_DSR_ON);
  commtest::ScopedComm reopened(commtest::OpenComm(pty_.slavePath()));
  win::DWORD status = 0;
  ASSERT_TRUE(win::GetCommModemStatus(reopened.get(), &status));
  EXPECT_EQ(status, win::MS_DSR_ON);
}

// Line errors raise EV_ERR and a break raises EV_BREAK. The first ClearCommError returns all three
// bits together and clears them, so a second call reports zero.
TEST_F(CommModem, ScriptedLineErrorsAreReturnedOnceByClearCommError) {
  ASSERT_TRUE(win::SetCommMask(h(), 0x01F9));
  EXPECT_EQ(EventsOf([&] { win::ScriptLineErrors(pty_.slavePath(), win::CE_FRAME | win::CE_OVERRUN); }),
            win::EV_ERR);
  EXPECT_EQ(EventsOf([&] { win::ScriptBreak(pty_.slavePath()); }), win::EV_BREAK);
  win::DWORD errors = 0;
  win::COMSTAT stat;
  ASSERT_TRUE(win::ClearCommError(h(), &errors, &stat));
  EXPECT_EQ(errors, win::CE_FRAME | win::CE_OVERRUN | win::CE_BREAK);
  ASSERT_TRUE(win::ClearCommError(h(), &errors, &stat));
  EXPECT_EQ(errors, 0u);
}

// SetCommBreak holds the break until ClearCommBreak releases it.
TEST_F(CommModem, BreakIsSentAndHeld) {
  ASSERT_TRUE(win::SetCommBreak(h()));
  EXPECT_TRUE(Outputs().breakOn);
  ASSERT_TRUE(win::ClearCommBreak(h()));
  EXPECT_FALSE(Outputs().breakOn);
}

}  // namespace
