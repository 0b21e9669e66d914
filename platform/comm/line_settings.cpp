// The device control block on termios: speeds, framing, flow control, and the read-back check.
#include "platform/comm/line_settings.h"

#include <cerrno>

#include "platform/comm/errno_map.h"

namespace win::comm_internal {

namespace {

struct SpeedEntry {
  DWORD baud;
  speed_t speed;
};

constexpr SpeedEntry kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// The cflag bits that carry the line format; compared after the read-back.
constexpr tcflag_t kFormatBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;

bool SameSettings(const termios& want, const termios& got, bool pseudoTerminal) {
  tcflag_t mask = kFormatBits;
  // A pty's line discipline has no framing: Linux keeps CS8 and clears parity whatever was asked, so
  // on a pty only the speed, stop bits, flow control and XON/XOFF characters can be compared.
  if (pseudoTerminal) mask &= ~(CSIZE | PARENB | PARODD | CMSPAR);
  return (want.c_cflag & mask) == (got.c_cflag & mask) && cfgetospeed(&want) == cfgetospeed(&got) &&
         (want.c_iflag & (IXON | IXOFF)) == (got.c_iflag & (IXON | IXOFF)) &&
         want.c_cc[VSTART] == got.c_cc[VSTART] && want.c_cc[VSTOP] == got.c_cc[VSTOP];
}

}  // namespace

void MakeRawMode(termios* t) {
  cfmakeraw(t);
  t->c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP);
  t->c_cflag &= ~(HUPCL | CRTSCTS | CSTOPB);
  t->c_cflag |= CLOCAL | CREAD;
  t->c_cc[VMIN] = 0;
  t->c_cc[VTIME] = 0;
}

speed_t SpeedFromBaud(DWORD baud) {
  for (const SpeedEntry& e : kSpeeds) {
    if (e.baud == baud) return e.speed;
  }
  return B0;
}

DWORD BaudFromSpeed(speed_t speed) {
  for (const SpeedEntry& e : kSpeeds) {
    if (e.speed == speed) return e.baud;
  }
  return 0;
}

DWORD DcbToTermios(const DCB& dcb, termios* t) {
  speed_t speed = SpeedFromBaud(dcb.BaudRate);
  if (speed == B0 || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY ||
      dcb.StopBits > TWOSTOPBITS) {
    return ERROR_INVALID_PARAMETER;
  }
  bool softwareFlow = dcb.fOutX || dcb.fInX;
  if (softwareFlow && dcb.XonChar == dcb.XoffChar) return ERROR_INVALID_PARAMETER;

  cfsetispeed(t, speed);
  cfsetospeed(t, speed);

  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t->c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t->c_cflag |= kSizes[dcb.ByteSize - 5];
  switch (dcb.Parity) {
    case ODDPARITY:
      t->c_cflag |= PARENB | PARODD;
      break;
    case EVENPARITY:
      t->c_cflag |= PARENB;
      break;
    case MARKPARITY:
      t->c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case SPACEPARITY:
      t->c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  // 1.5 stop bits have no termios value; a UART sends 1.5 for CSTOPB with 5 data bits.
  if (dcb.StopBits != ONESTOPBIT) t->c_cflag |= CSTOPB;
  // Linux ties both directions of hardware flow control to one flag.
  if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) t->c_cflag |= CRTSCTS;

  t->c_iflag &= ~(IXON | IXOFF | IXANY);
  if (dcb.fOutX) t->c_iflag |= IXON;
  if (dcb.fInX) t->c_iflag |= IXOFF;
  t->c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  t->c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
  return ERROR_SUCCESS;
}

DCB InitialDcb(const termios& t) {
  DCB dcb;
  dcb.BaudRate = BaudFromSpeed(cfgetospeed(&t));
  if (dcb.BaudRate == 0) dcb.BaudRate = CBR_9600;
  dcb.fBinary = 1;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fTXContinueOnXoff = 1;
  dcb.XonLim = 2048;
  dcb.XoffLim = 512;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  return dcb;
}

DWORD ApplyDcb(int fd, const DCB& dcb, bool pseudoTerminal) {
  termios before{};
  if (tcgetattr(fd, &before) != 0) return Win32ErrorFromErrno(errno);
  termios want = before;
  if (DWORD error = DcbToTermios(dcb, &want); error != ERROR_SUCCESS) return error;

  if (tcsetattr(fd, TCSANOW, &want) != 0) {
    int err = errno;
    if (!pseudoTerminal || err != EINVAL) {
      tcsetattr(fd, TCSANOW, &before);  // a refusal may still have changed part of the settings
      return Win32ErrorFromErrno(err);
    }
    // A pty refuses some character formats: keep the rest, the shadow DCB remembers the format.
    want.c_cflag = (want.c_cflag & ~(CSIZE | PARENB | PARODD | CMSPAR)) | CS8;
    if (tcsetattr(fd, TCSANOW, &want) != 0) return Win32ErrorFromErrno(errno);
  }
  termios got{};
  if (tcgetattr(fd, &got) != 0) return Win32ErrorFromErrno(errno);
  if (!SameSettings(want, got, pseudoTerminal)) {
    tcsetattr(fd, TCSANOW, &before);
    return ERROR_INVALID_PARAMETER;
  }
  return ERROR_SUCCESS;
}

}  // namespace win::comm_internal
