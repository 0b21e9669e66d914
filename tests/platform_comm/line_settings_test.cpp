// Line settings: the DCB on termios, the shadow copy, what a pty takes, invalid values.
#include <termios.h>

#include "platform/comm/line_settings.h"
#include "tests/platform_comm/comm_fixture.h"

namespace {

using win::comm_internal::DcbToTermios;

// Each case fills only the speed, size, parity, stop-bit and CTS fields. The expected value lists
// just the format bits DcbToTermios must set for them. Mark parity is CMSPAR with PARODD, space
// parity is CMSPAR without it, and 1.5 stop bits (the 5-bit case) come out as CSTOPB.
TEST(DcbToTermios, MapsTheLineFormat) {
  struct Case {
    win::BYTE byteSize, parity, stopBits;
    bool ctsFlow;
    tcflag_t expected;
  } cases[] = {
      {8, win::NOPARITY, win::ONESTOPBIT, false, CS8},
      {7, win::EVENPARITY, win::ONESTOPBIT, false, CS7 | PARENB},
      {7, win::ODDPARITY, win::TWOSTOPBITS, false, CS7 | PARENB | PARODD | CSTOPB},
      {8, win::MARKPARITY, win::ONESTOPBIT, false, CS8 | PARENB | CMSPAR | PARODD},
      {8, win::SPACEPARITY, win::ONESTOPBIT, false, CS8 | PARENB | CMSPAR},
      {5, win::NOPARITY, win::ONE5STOPBITS, false, CS5 | CSTOPB},
      {6, win::NOPARITY, win::ONESTOPBIT, true, CS6 | CRTSCTS},
  };
  // Masks off every c_cflag bit these cases do not decide. The mark case, for example, is compared
  // only on CSIZE, PARENB, PARODD, CMSPAR, CSTOPB and CRTSCTS, whatever else the conversion sets,
  // such as CLOCAL or CREAD.
  constexpr tcflag_t kFormat = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
  for (const Case& c : cases) {
    win::DCB dcb;
    dcb.BaudRate = 9600;
    dcb.ByteSize = c.byteSize;
    dcb.Parity = c.parity;
    dcb.StopBits = c.stopBits;
    dcb.fOutxCtsFlow = c.ctsFlow;
    termios t{};
    ASSERT_EQ(DcbToTermios(dcb, &t), win::ERROR_SUCCESS);
    EXPECT_EQ(t.c_cflag & kFormat, c.expected)
        << int(c.byteSize) << "/" << int(c.parity) << "/" << int(c.stopBits);
    // BaudRate is 9600 in every case, so the speed must come out as B9600 each time, unaffected by
    // the format fields.
    EXPECT_EQ(cfgetospeed(&t), B9600);
  }
}

// Software flow in both directions maps to IXON and IXOFF, and the XON and XOFF characters land in
// VSTART and VSTOP. RTS handshake alone sets CRTSCTS, without this test touching fOutxCtsFlow.
TEST(DcbToTermios, SoftwareFlowAndRtsHandshake) {
  win::DCB dcb;
  dcb.BaudRate = 115200;
  dcb.fOutX = 1;
  dcb.fInX = 1;
  dcb.XonChar = 0x21;
  dcb.XoffChar = 0x23;
  dcb.fRtsControl = win::RTS_CONTROL_HANDSHAKE;
  termios t{};
  ASSERT_EQ(DcbToTermios(dcb, &t), win::ERROR_SUCCESS);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t{IXON | IXOFF});
  EXPECT_EQ(t.c_cc[VSTART], 0x21);
  EXPECT_EQ(t.c_cc[VSTOP], 0x23);
  EXPECT_TRUE(t.c_cflag & CRTSCTS);
}

// Fixture on an opened pty. MasterSide lets a test compare what the line really holds against what
// GetCommState returns.
class LineSettings : public commtest::OpenPty {
 protected:
  termios MasterSide() const {
    termios t{};
    // The result of tcgetattr is not checked; if it fails, the returned termios stays zeroed.
    tcgetattr(pty_.masterFd(), &t);
    return t;
  }
};

// Open must leave the line raw: no canonical input, echo, signal keys, software flow or CR
// translation. CLOCAL and CREAD must be set and HUPCL clear. The reported block is 8N1 with DTR
// and RTS enabled; the baud is only required to be nonzero.
TEST_F(LineSettings, OpenLeavesTheLineRawAndReportsADefaultBlock) {
  termios t = MasterSide();  // a pty master reports the slave's settings
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD | HUPCL), tcflag_t{CLOCAL | CREAD});

  win::DCB dcb;
  ASSERT_TRUE(win::GetCommState(h(), &dcb));
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, win::NOPARITY);
  EXPECT_EQ(dcb.StopBits, win::ONESTOPBIT);
  EXPECT_EQ(dcb.fDtrControl, win::DTR_CONTROL_ENABLE);
  EXPECT_EQ(dcb.fRtsControl, win::RTS_CONTROL_ENABLE);
  EXPECT_GT(dcb.BaudRate, 0u);
}

// The shadow block comes back exactly, also the parts a pty cannot hold (7E2 here); the speed and
// the flags that stick are on the line, visible from the far end.
TEST_F(LineSettings, SetStateIsAppliedAndReadBackExactly) {
  // Some cases use formats a pty cannot represent, such as 7E2, mark parity or 1.5 stop bits.
  // GetCommState must still return them unchanged, while the far end is only checked for speed and
  // CSTOPB.
  struct Case {
    win::DWORD baud;
    win::BYTE byteSize, parity, stopBits;
    speed_t speed;
  } cases[] = {
      {9600, 8, win::NOPARITY, win::ONESTOPBIT, B9600},
      {19200, 7, win::EVENPARITY, win::TWOSTOPBITS, B19200},
      {115200, 5, win::MARKPARITY, win::ONE5STOPBITS, B115200},
      {150, 6, win::ODDPARITY, win::ONESTOPBIT, B150},
  };
  for (const Case& c : cases) {
    win::DCB dcb;
    // Starting from the current block carries over every field the case does not list.
    ASSERT_TRUE(win::GetCommState(h(), &dcb));
    dcb.BaudRate = c.baud;
    dcb.ByteSize = c.byteSize;
    dcb.Parity = c.parity;
    dcb.StopBits = c.stopBits;
    // These three fields are set in every case, so the exact read-back also covers a flow flag, a
    // limit and a sensitivity flag, not only the line format.
    dcb.fOutX = 1;
    dcb.XonLim = 100;
    dcb.fDsrSensitivity = 1;
    ASSERT_TRUE(win::SetCommState(h(), &dcb)) << c.baud << " " << win::GetLastError();

    win::DCB back;
    ASSERT_TRUE(win::GetCommState(h(), &back));
    // Whole-block equality: any field the shadow copy drops or rewrites fails here.
    EXPECT_TRUE(back == dcb) << c.baud;
    termios far = MasterSide();
    EXPECT_EQ(cfgetospeed(&far), c.speed) << c.baud;
    // CSTOPB follows any setting other than ONESTOPBIT. The third case's ONE5STOPBITS therefore
    // shows on the line as CSTOPB set.
    EXPECT_EQ((far.c_cflag & CSTOPB) != 0, c.stopBits != win::ONESTOPBIT) << c.baud;
  }
}

// Each bad block differs from a valid one in a single field or pair. A rejected SetCommState must
// leave the stored block equal to the one read before.
TEST_F(LineSettings, InvalidValuesFailAndKeepTheBlock) {
  win::DCB good;
  ASSERT_TRUE(win::GetCommState(h(), &good));
  // Copies the good block and applies one change, so each rejection can only come from that
  // change.
  auto with = [&](auto change) {
    win::DCB dcb = good;
    change(dcb);
    return dcb;
  };
  win::DCB bad[] = {
      with([](win::DCB& d) { d.BaudRate = 12345; }),
      with([](win::DCB& d) { d.BaudRate = 0; }),
      with([](win::DCB& d) { d.ByteSize = 9; }),
      with([](win::DCB& d) { d.ByteSize = 4; }),
      with([](win::DCB& d) { d.Parity = 5; }),
      with([](win::DCB& d) { d.StopBits = 3; }),
      with([](win::DCB& d) {
        // With fInX set, XON and XOFF equal to each other is an invalid pair.
        d.fInX = 1;
        d.XonChar = d.XoffChar = 0x11;
      }),
  };
  for (const win::DCB& dcb : bad) {
    EXPECT_FALSE(win::SetCommState(h(), &dcb));
    // All seven rejections must report the same code.
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
    win::DCB back;
    ASSERT_TRUE(win::GetCommState(h(), &back));
    EXPECT_TRUE(back == good);
  }
}

// COMMTIMEOUTS is filled in field order, so 10 is ReadIntervalTimeout and 50 is
// WriteTotalTimeoutConstant.
TEST_F(LineSettings, TimeoutsAndMaskReadBack) {
  win::COMMTIMEOUTS t{10, 20, 30, 40, 50};
  ASSERT_TRUE(win::SetCommTimeouts(h(), &t));
  win::COMMTIMEOUTS back;
  ASSERT_TRUE(win::GetCommTimeouts(h(), &back));
  EXPECT_EQ(back.ReadIntervalTimeout, 10u);
  EXPECT_EQ(back.WriteTotalTimeoutConstant, 50u);
  ASSERT_TRUE(win::SetCommMask(h(), 0x01F9));
  win::DWORD mask = 0;
  ASSERT_TRUE(win::GetCommMask(h(), &mask));
  EXPECT_EQ(mask, 0x01F9u);
  // SetupComm is only checked for success; the queue sizes are not read back.
  EXPECT_TRUE(win::SetupComm(h(), 8192, 8192));
}

}  // namespace
