// Failure codes: their texts, their exception classes, and CheckException while loading.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>

#include "engine/errors/error_codes.h"
#include "engine/errors/errors.h"
#include "engine/errors/errors_other_families.h"
#include "platform/vcl/core/component.h"

namespace {

// What CheckException raised: its exact class, the ErrorCode it carries and its message.
struct Raised {
  // typeid of the caught exception; nullptr when CheckException returned without raising.
  const std::type_info* type = nullptr;
  std::int32_t errorCode = 0;
  std::string message;
};

// Handlers go from the specific families to the general one. EAPDException and rtl::EInOutError
// carry an ErrorCode, while anything else caught as rtl::Exception, such as rtl::EOutOfMemory,
// reports 0. typeid on the caught reference gives the thrown object's own class, not the handler's
// type.
Raised Check(std::int32_t code) {
  try {
    CheckException(nullptr, code);
  } catch (const EAPDException& e) {
    return {&typeid(e), e.ErrorCode, e.Message};
  } catch (const rtl::EInOutError& e) {
    return {&typeid(e), e.ErrorCode, e.Message};
  } catch (const rtl::Exception& e) {
    return {&typeid(e), 0, e.Message};
  }
  // When nothing was raised, the failure is recorded, and the null type stops ExpectRows at this
  // row.
  ADD_FAILURE() << code << " raised nothing";
  return {};
}

// typeid yields objects that last for the whole program, so a reference to one stays valid inside
// the row.
struct Row {
  std::int32_t code;
  const std::type_info& type;
  std::int32_t errorCode;
  const char* message;
};

// Classes are compared by their names, so a failure prints both names. Each failure is tagged with
// the row's code.
void ExpectRows(std::initializer_list<Row> rows) {
  for (const Row& row : rows) {
    Raised r = Check(row.code);
    // ASSERT_NE returns from ExpectRows, not from the test, when Check caught nothing.
    ASSERT_NE(r.type, nullptr);
    EXPECT_EQ(r.type->name(), std::string(row.type.name())) << row.code;
    EXPECT_EQ(r.errorCode, row.errorCode) << row.code;
    EXPECT_EQ(r.message, row.message) << row.code;
  }
}

// Three codes, ecBadHandle, ecNotSupported and ecNoMoreTriggers, have no class of their own and
// raise a plain EAPDException with ErrorCode 0 and the generic text. Every other code here raises
// its class carrying the code itself, for example ecBadArgument as -1002.
TEST(ErrorCodes, EveryCodeOfTheEngineFamiliesRaisesItsClassCodeAndText) {
  ExpectRows({
      {ecBadHandle, typeid(EAPDException), 0, "Rera exception"},
      {ecBadArgument, typeid(EBadArgument), -1002, "Bad argument passed to function"},
      {ecGotQuitMsg, typeid(EGotQuitMsg), -1003, "Got quit message"},
      {ecBufferTooBig, typeid(EBufferTooBig), -1004, "Terminal buffer greater than 65521"},
      {ecPortNotAssigned, typeid(EPortNotAssigned), -1005, "ComPort component not assigned"},
      {ecInternal, typeid(EInternal), -1006, "Internal error creating window class"},
      {ecModemNotAssigned, typeid(EModemNotAssigned), -1007, "Modem component not assigned"},
      {ecPhonebookNotAssigned, typeid(EPhonebookNotAssigned), -1008, "Phonebook component not assigned"},
      {ecCannotUseWithWinSock, typeid(ECannotUseWithWinSock), -1009, "Component not compatible with WinSock"},

      {ecBadId, typeid(EBadId), -2001, "ie_BadId - Specified comport doesn't exist"},
      {ecBaudRate, typeid(EBaudRate), -2002, "ie_Baudrate - unsupported baud rate"},
      {ecByteSize, typeid(EByteSize), -2003, "ie_Bytesize - invalid byte size"},
      {ecDefault, typeid(EDefault), -2004, "ie_Default - error in default parameters"},
      {ecHardware, typeid(EHardware), -2005, "ie_Hardware - Specified comport in use"},
      {ecMemory, typeid(EMemory), -2006, "ie_Memory - unable to allocate queues"},
      {ecCommNotOpen, typeid(ECommNotOpen), -2007, "ie_NOpen - device not open"},
      {ecAlreadyOpen, typeid(EAlreadyOpen), -2008, "ie_Open - device already open"},
      {ecNoHandles, typeid(ENoHandles), -2009, "No more handles, can't open port"},
      {ecNoTimers, typeid(ENoTimers), -2010, "No timers available"},
      {ecNoPortSelected, typeid(ENoPortSelected), -2011,
       "The ComNumber property of the TApdComPort has not been set"},
      {ecNotOpenedByTapi, typeid(ENotOpenedByTapi), -2012, "Comport was not opened by Tapi"},

      {ecNullApi, typeid(ENullApi), -3001, "No device layer specified"},
      {ecNotSupported, typeid(EAPDException), 0, "Rera exception"},
      {ecRegisterHandlerFailed, typeid(ERegisterHandlerFailed), -3003, "EnableCommNotification failed"},
      {ecPutBlockFail, typeid(EPutBlockFail), -3004, "Failed to put entire block"},
      {ecGetBlockFail, typeid(EGetBlockFail), -3005, "Failed to get entire block"},
      {ecOutputBufferTooSmall, typeid(EOutputBufferTooSmall), -3006, "Output buffer too small for block"},
      {ecBufferIsEmpty, typeid(EBufferIsEmpty), -3007, "Buffer is empty"},
      {ecTracingNotEnabled, typeid(ETracingNotEnabled), -3008, "Tracing not enabled"},
      {ecLoggingNotEnabled, typeid(ELoggingNotEnabled), -3009, "Logging not enabled"},
      {ecBaseAddressNotSet, typeid(EBaseAddressNotSet), -3010, "Base address not set"},

      {ecModemNotStarted, typeid(EModemNotStarted), -4001, "StartModem has not been called"},
      {ecModemBusy, typeid(EModemBusy), -4002, "Modem is busy elsewhere"},
      {ecModemNotDialing, typeid(EModemNotDialing), -4003, "Modem is not currently dialing"},
      {ecNotDialing, typeid(ENotDialing), -4004, "Dialer is not dialing"},
      {ecAlreadyDialing, typeid(EAlreadyDialing), -4005, "Dialer is already dialing"},
      {ecModemNotResponding, typeid(EModemNotResponding), -4006, "Modem is not responding"},
      {ecModemRejectedCommand, typeid(EModemRejectedCommand), -4007, "Invalid command sent to modem"},
      {ecModemStatusMismatch, typeid(EModemStatusMismatch), -4008, "Wrong modem status requested"},

      {ecNoMoreTriggers, typeid(EAPDException), 0, "Rera exception"},
      {ecTriggerTooLong, typeid(ETriggerTooLong), -5002, "Data trigger too long"},
      {ecBadTriggerHandle, typeid(EBadTriggerHandle), -5003, "Bad trigger handle"},
  });
}

// Both loops run downward because the codes are negative: from ecStartStringEmpty, the end nearer
// zero, to ecPacketTooLong, and from ecBadFileList to ecProtocolAbort.
TEST(ErrorCodes, PacketAndProtocolCodesAreClasslessButThreeProtocolOnes) {
  for (std::int32_t code = ecStartStringEmpty; code >= ecPacketTooLong; --code)
    ExpectRows({{code, typeid(EAPDException), 0, "Rera exception"}});
  for (std::int32_t code = ecBadFileList; code >= ecProtocolAbort; --code) {
    // These three are the only protocol codes in the range that get a class; they are checked
    // after the loop.
    if (code == ecTimeout || code == ecTooManyErrors || code == ecSequenceError) continue;
    ExpectRows({{code, typeid(EAPDException), 0, "Rera exception"}});
  }
  ExpectRows({
      {ecTimeout, typeid(EProtocol), -6006, "Fatal time out"},
      {ecTooManyErrors, typeid(EProtocol), -6008, "Too many errors during protocol"},
      {ecSequenceError, typeid(EProtocol), -6009, "Block sequence error in Xmodem"},
  });
  // The packet component raises these itself, with their texts.
  EInvalidProperty e(ecStartStringEmpty);
  // Built directly, EInvalidProperty takes its code's number and text and is an EPacket, even
  // though CheckException raises the same code only as a plain EAPDException.
  EXPECT_EQ(e.ErrorCode, -5501);
  EXPECT_EQ(e.Message, "Start string is empty");
  EXPECT_NE(dynamic_cast<EPacket*>(&e), nullptr);
}

// Codes from -2 to -162 raise rtl::EInOutError with the code made positive, so ecFileNotFound
// gives 2. ecOutOfMemory raises rtl::EOutOfMemory instead, which carries no code.
TEST(ErrorCodes, SystemRangeRaisesInOutErrorWithPositiveCode) {
  ExpectRows({
      {ecFileNotFound, typeid(rtl::EInOutError), 2, "File not found"},
      {ecPathNotFound, typeid(rtl::EInOutError), 3, "Path not found"},
      {ecTooManyFiles, typeid(rtl::EInOutError), 4, "Too many open files"},
      {ecAccessDenied, typeid(rtl::EInOutError), 5, "File access denied"},
      {ecInvalidHandle, typeid(rtl::EInOutError), 6, "Invalid file handle"},
      {ecOutOfMemory, typeid(rtl::EOutOfMemory), 0, "Out of memory"},
      {ecInvalidDrive, typeid(rtl::EInOutError), 15, "Invalid drive"},
      {ecNoMoreFiles, typeid(rtl::EInOutError), 18, "No more files"},
      {ecDiskRead, typeid(rtl::EInOutError), 100, "Attempt to read beyond end of file"},
      {ecDiskFull, typeid(rtl::EInOutError), 101, "Disk is full"},
      {ecNotAssigned, typeid(rtl::EInOutError), 102, "File/device not assigned"},
      {ecNotOpen, typeid(rtl::EInOutError), 103, "File/device not open"},
      {ecNotOpenInput, typeid(rtl::EInOutError), 104, "File/device not open for input"},
      {ecNotOpenOutput, typeid(rtl::EInOutError), 105, "File/device not open for output"},
      {ecWriteProtected, typeid(rtl::EInOutError), 150, "Disk is write-protected"},
      {ecUnknownUnit, typeid(rtl::EInOutError), 151, "Unknown disk unit"},
      {ecDriveNotReady, typeid(rtl::EInOutError), 152, "Drive is not ready"},
      {ecUnknownCommand, typeid(rtl::EInOutError), 153, "Unknown command"},
      {ecCrcError, typeid(rtl::EInOutError), 154, "Data error"},
      {ecBadStructLen, typeid(rtl::EInOutError), 155, "Bad request structure length"},
      {ecSeekError, typeid(rtl::EInOutError), 156, "Seek error"},
      {ecUnknownMedia, typeid(rtl::EInOutError), 157, "Unknown media type"},
      {ecSectorNotFound, typeid(rtl::EInOutError), 158, "Disk sector not found"},
      {ecOutOfPaper, typeid(rtl::EInOutError), 159, "Printer is out of paper"},
      {ecDeviceWrite, typeid(rtl::EInOutError), 160, "Device write error"},
      {ecDeviceRead, typeid(rtl::EInOutError), 161, "Device read error"},
      {ecHardwareFailure, typeid(rtl::EInOutError), 162, "General failure"},
      // Not in the table: the system's text, its line break made one trailing blank.
      {-87, typeid(rtl::EInOutError), 87, "The parameter is incorrect. "},
      {-31, typeid(rtl::EInOutError), 31, "A device attached to the system is not functioning. "},
      // Neither the table nor the system has a text.
      {-99, typeid(rtl::EInOutError), 99, ""},
      // System errors outside -2..-162, and unknown codes, lose their code.
      {-1, typeid(EAPDException), 0, "Rera exception"},
      {-163, typeid(EAPDException), 0, "Rera exception"},
      {-1167, typeid(EAPDException), 0, "Rera exception"},
      {-9999, typeid(EAPDException), 0, "Rera exception"},
      {INT32_MIN, typeid(EAPDException), 0, "Rera exception"},
  });
}

// Codes that no engine part produces still map to classes. A listed code raises its class with the
// code kept and an empty message, and a gap such as -7009, -8006 or -13849 falls back to the plain
// EAPDException.
TEST(ErrorCodes, FamiliesNothingProducesAreRaisedByRule) {
  ExpectRows({
      {-7001, typeid(EKeyTooLong), -7001, ""},
      {-7003, typeid(EInternal), -7003, ""},
      {-7006, typeid(EInternal), -7006, ""},
      {-7009, typeid(EAPDException), 0, "Rera exception"},
      {-7012, typeid(EInternal), -7012, ""},
      {-7014, typeid(EBadFieldForIndex), -7014, ""},
      {-8001, typeid(EFaxBadFormat), -8001, ""},
      {-8006, typeid(EAPDException), 0, "Rera exception"},
      {-8053, typeid(EInvalidPageNumber), -8053, ""},
      {-8070, typeid(EFaxPageError), -8070, ""},
      {-13801, typeid(ETapiAllocated), -13801, ""},
      {-13804, typeid(EAPDException), 0, "Rera exception"},
      {-13805, typeid(ETapiCallUnavail), -13805, ""},
      {-13848, typeid(ETapiInvalMessageID), -13848, ""},
      {-13849, typeid(EAPDException), 0, "Rera exception"},
      {-13850, typeid(ETapiInvalParam), -13850, ""},
      {-13886, typeid(ETapiNoMultipleInstance), -13886, ""},
      {-13928, typeid(ETapiBusy), -13928, ""},
      {-13934, typeid(EAPDException), 0, "Rera exception"},
      {-13942, typeid(ETapiTranslateFail), -13942, ""},
      {-13980, typeid(ERasLoadFail), -13980, ""},
  });
}

// ECommNotOpen is both an EOpenComm and an rtl::Exception, and what() returns its message text. An
// EAPDException built from text alone has ErrorCode 0.
TEST(ErrorCodes, ClassesDeriveFromTheirFamilyAndTheRtlRoot) {
  ECommNotOpen e(ecCommNotOpen);
  EXPECT_NE(dynamic_cast<EOpenComm*>(&e), nullptr);
  EXPECT_NE(dynamic_cast<rtl::Exception*>(&e), nullptr);
  EXPECT_STREQ(e.what(), "ie_NOpen - device not open");
  EAPDException plain("Dispatcher trouble");
  EXPECT_EQ(plain.ErrorCode, 0);
  EXPECT_EQ(plain.Message, "Dispatcher trouble");
}

// With a component given, a code of 0 or above is returned unchanged and a failure code raises.
// Between SetLoadingState and Loaded every code comes back without raising, even -1167, which
// otherwise raises a plain EAPDException.
TEST(CheckException, ReturnsSuccessAndEveryCodeWhileLoading) {
  vcl::TComponent component(nullptr);
  EXPECT_EQ(CheckException(&component, 5), 5);
  EXPECT_EQ(CheckException(&component, 0), 0);
  EXPECT_THROW(CheckException(&component, ecCommNotOpen), ECommNotOpen);
  component.SetLoadingState();
  for (std::int32_t code : {ecCommNotOpen, ecFileNotFound, ecOutOfMemory, ecBadHandle, -1167})
    EXPECT_EQ(CheckException(&component, code), code);
  component.Loaded();
  // After Loaded, failure codes raise again.
  EXPECT_THROW(CheckException(&component, ecCommNotOpen), ECommNotOpen);
}

// ErrorText ignores the sign, so 2007 and -2007 give the same text. Table texts keep their
// trailing blank, a code missing from the table falls back to the system text, and 4701 gives an
// empty string.
TEST(ErrorText, TableTextsThenCleanedSystemTextsWithinTheirLimits) {
  EXPECT_EQ(ErrorText(0), "OK");
  EXPECT_EQ(ErrorText(2007), ErrorText(-2007));
  EXPECT_EQ(ErrorText(4707), "File skipped ");  // a trailing blank of the table stays
  EXPECT_EQ(ErrorText(15336), "taDone");
  EXPECT_EQ(ErrorText(123), "The filename, directory name, or volume label syntax is incorrect. ");
  EXPECT_EQ(ErrorText(4701), "");

  char buffer[80];
  // With the buffer filled with 'x', the expected strings match only if ErrorTextZ writes a
  // terminator.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_STREQ(ErrorTextZ(buffer, -2011), "The ComNumber property of the TApdComPort has not been set");
  // Unlike ErrorText, the Z form gives an empty string for a code that has only a system text.
  EXPECT_STREQ(ErrorTextZ(buffer, 87), "");  // no system fallback
}

}  // namespace
