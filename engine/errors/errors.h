// The engine's exceptions and CheckException, which turns a failure code into its exception.
//
// Below the components everything returns codes (error_codes.h); the components pass each result
// to CheckException. The class of the exception tells the family and the exact failure, its
// message is the code's text from the error table.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/exceptions.h"

namespace vcl {
class TComponent;
}

class EAPDException : public rtl::Exception {
 public:
  // CreateFromCode: ErrorCode := code (as passed, so usually negative), message := the text of the
  // code's absolute value.
  explicit EAPDException(std::int32_t code);
  // CreatePlain: ErrorCode := 0.
  explicit EAPDException(std::string message);
  EAPDException(std::int32_t code, std::string message);

  std::int32_t ErrorCode = 0;
};

// Every family and leaf takes the same three constructors and adds nothing.
#define APD_EXCEPTION_CLASS(Name, Parent) \
  class Name : public Parent {            \
   public:                                \
    using Parent::Parent;                 \
  }

// The families, each directly below EAPDException.
APD_EXCEPTION_CLASS(EGeneral, EAPDException);
APD_EXCEPTION_CLASS(EOpenComm, EAPDException);
APD_EXCEPTION_CLASS(ESerialIO, EAPDException);
APD_EXCEPTION_CLASS(EModem, EAPDException);
APD_EXCEPTION_CLASS(ETrigger, EAPDException);
APD_EXCEPTION_CLASS(EPacket, EAPDException);
APD_EXCEPTION_CLASS(EProtocol, EAPDException);
APD_EXCEPTION_CLASS(EINI, EAPDException);
APD_EXCEPTION_CLASS(EFax, EAPDException);
APD_EXCEPTION_CLASS(ETapi, EAPDException);
APD_EXCEPTION_CLASS(ERas, EAPDException);

APD_EXCEPTION_CLASS(EBadArgument, EGeneral);           // -1002
APD_EXCEPTION_CLASS(EGotQuitMsg, EGeneral);            // -1003
APD_EXCEPTION_CLASS(EBufferTooBig, EGeneral);          // -1004
APD_EXCEPTION_CLASS(EPortNotAssigned, EGeneral);       // -1005
APD_EXCEPTION_CLASS(EInternal, EGeneral);              // -1006 (and -7003, -7006, -7012)
APD_EXCEPTION_CLASS(EModemNotAssigned, EGeneral);      // -1007
APD_EXCEPTION_CLASS(EPhonebookNotAssigned, EGeneral);  // -1008
APD_EXCEPTION_CLASS(ECannotUseWithWinSock, EGeneral);  // -1009

APD_EXCEPTION_CLASS(EBadId, EOpenComm);            // -2001
APD_EXCEPTION_CLASS(EBaudRate, EOpenComm);         // -2002
APD_EXCEPTION_CLASS(EByteSize, EOpenComm);         // -2003
APD_EXCEPTION_CLASS(EDefault, EOpenComm);          // -2004
APD_EXCEPTION_CLASS(EHardware, EOpenComm);         // -2005
APD_EXCEPTION_CLASS(EMemory, EOpenComm);           // -2006
APD_EXCEPTION_CLASS(ECommNotOpen, EOpenComm);      // -2007
APD_EXCEPTION_CLASS(EAlreadyOpen, EOpenComm);      // -2008
APD_EXCEPTION_CLASS(ENoHandles, EOpenComm);        // -2009
APD_EXCEPTION_CLASS(ENoTimers, EOpenComm);         // -2010
APD_EXCEPTION_CLASS(ENoPortSelected, EOpenComm);   // -2011
APD_EXCEPTION_CLASS(ENotOpenedByTapi, EOpenComm);  // -2012

APD_EXCEPTION_CLASS(ENullApi, ESerialIO);                // -3001
APD_EXCEPTION_CLASS(ERegisterHandlerFailed, ESerialIO);  // -3003
APD_EXCEPTION_CLASS(EPutBlockFail, ESerialIO);           // -3004
APD_EXCEPTION_CLASS(EGetBlockFail, ESerialIO);           // -3005
APD_EXCEPTION_CLASS(EOutputBufferTooSmall, ESerialIO);   // -3006
APD_EXCEPTION_CLASS(EBufferIsEmpty, ESerialIO);          // -3007
APD_EXCEPTION_CLASS(ETracingNotEnabled, ESerialIO);      // -3008
APD_EXCEPTION_CLASS(ELoggingNotEnabled, ESerialIO);      // -3009
APD_EXCEPTION_CLASS(EBaseAddressNotSet, ESerialIO);      // -3010

APD_EXCEPTION_CLASS(EModemNotStarted, EModem);       // -4001
APD_EXCEPTION_CLASS(EModemBusy, EModem);             // -4002
APD_EXCEPTION_CLASS(EModemNotDialing, EModem);       // -4003
APD_EXCEPTION_CLASS(EModemNotResponding, EModem);    // -4006
APD_EXCEPTION_CLASS(EModemRejectedCommand, EModem);  // -4007
APD_EXCEPTION_CLASS(EModemStatusMismatch, EModem);   // -4008
APD_EXCEPTION_CLASS(EAlreadyDialing, EModem);        // -4005
APD_EXCEPTION_CLASS(ENotDialing, EModem);            // -4004

APD_EXCEPTION_CLASS(ETriggerTooLong, ETrigger);    // -5002
APD_EXCEPTION_CLASS(EBadTriggerHandle, ETrigger);  // -5003

// The data packet raises -5501..-5505 as this itself; CheckException gives those codes no class.
APD_EXCEPTION_CLASS(EInvalidProperty, EPacket);

// The message-table reader's failures.
class ETpsStringResourceError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// Returns code when it is 0 or more, or whenever component is being loaded from its form (a null
// component is not loading). Otherwise raises:
//  - the code's own class (CreateFromCode) when it has one;
//  - -162..-2: rtl::EInOutError with ErrorText and the positive ErrorCode; -8: rtl::EOutOfMemory;
//  - any other code: EAPDException "Rera exception" with ErrorCode 0.
std::int32_t CheckException(const vcl::TComponent* component, std::int32_t code);

// The error table's text of |code| (at most 255 characters); when the table has none, the system's
// message for that number with control characters turned into blanks and runs of blanks made one;
// empty when neither has a text.
std::string ErrorText(std::int32_t code);
// The table text of |code| cut to 79 bytes, zero-terminated, into an 80-byte buffer (no system
// fallback). Returns buffer.
char* ErrorTextZ(char* buffer, std::int32_t code);
