// Result codes of the engine. 0 and positive values mean success (some operations return a count
// or a handle); a negative value is a failure whose text is the message-table entry of its absolute
// value. Families by thousands; CheckException (errors.h) turns a code into its exception.
#pragma once

#include <cstdint>

inline constexpr std::int32_t ecOK = 0;

// -2 .. -162: file and device errors of the operating system (raised as rtl::EInOutError).
inline constexpr std::int32_t ecFileNotFound = -2;
inline constexpr std::int32_t ecPathNotFound = -3;
inline constexpr std::int32_t ecTooManyFiles = -4;
inline constexpr std::int32_t ecAccessDenied = -5;
inline constexpr std::int32_t ecInvalidHandle = -6;
inline constexpr std::int32_t ecOutOfMemory = -8;  // raised as rtl::EOutOfMemory
inline constexpr std::int32_t ecInvalidDrive = -15;
inline constexpr std::int32_t ecNoMoreFiles = -18;
inline constexpr std::int32_t ecPermissionRefused = -75;  // the device layer's: the user may not open it
inline constexpr std::int32_t ecDiskRead = -100;
inline constexpr std::int32_t ecDiskFull = -101;
inline constexpr std::int32_t ecNotAssigned = -102;
inline constexpr std::int32_t ecNotOpen = -103;
inline constexpr std::int32_t ecNotOpenInput = -104;
inline constexpr std::int32_t ecNotOpenOutput = -105;
inline constexpr std::int32_t ecWriteProtected = -150;
inline constexpr std::int32_t ecUnknownUnit = -151;
inline constexpr std::int32_t ecDriveNotReady = -152;
inline constexpr std::int32_t ecUnknownCommand = -153;
inline constexpr std::int32_t ecCrcError = -154;
inline constexpr std::int32_t ecBadStructLen = -155;
inline constexpr std::int32_t ecSeekError = -156;
inline constexpr std::int32_t ecUnknownMedia = -157;
inline constexpr std::int32_t ecSectorNotFound = -158;
inline constexpr std::int32_t ecOutOfPaper = -159;
inline constexpr std::int32_t ecDeviceWrite = -160;
inline constexpr std::int32_t ecDeviceRead = -161;
inline constexpr std::int32_t ecHardwareFailure = -162;
inline constexpr std::int32_t ecSystemFirst = -162;  // the system range is ecSystemFirst..ecSystemLast
inline constexpr std::int32_t ecSystemLast = -2;

// EGeneral
inline constexpr std::int32_t ecBadHandle = -1001;  // no class of its own
inline constexpr std::int32_t ecBadArgument = -1002;
inline constexpr std::int32_t ecGotQuitMsg = -1003;
inline constexpr std::int32_t ecBufferTooBig = -1004;
inline constexpr std::int32_t ecPortNotAssigned = -1005;
inline constexpr std::int32_t ecInternal = -1006;  // "Internal error creating window class"
inline constexpr std::int32_t ecModemNotAssigned = -1007;
inline constexpr std::int32_t ecPhonebookNotAssigned = -1008;
inline constexpr std::int32_t ecCannotUseWithWinSock = -1009;

// EOpenComm
inline constexpr std::int32_t ecBadId = -2001;
inline constexpr std::int32_t ecBaudRate = -2002;
inline constexpr std::int32_t ecByteSize = -2003;
inline constexpr std::int32_t ecDefault = -2004;
inline constexpr std::int32_t ecHardware = -2005;
inline constexpr std::int32_t ecMemory = -2006;
inline constexpr std::int32_t ecCommNotOpen = -2007;
inline constexpr std::int32_t ecAlreadyOpen = -2008;
inline constexpr std::int32_t ecNoHandles = -2009;
inline constexpr std::int32_t ecNoTimers = -2010;
inline constexpr std::int32_t ecNoPortSelected = -2011;
inline constexpr std::int32_t ecNotOpenedByTapi = -2012;

// ESerialIO
inline constexpr std::int32_t ecNullApi = -3001;
inline constexpr std::int32_t ecNotSupported = -3002;  // no class of its own
inline constexpr std::int32_t ecRegisterHandlerFailed = -3003;
inline constexpr std::int32_t ecPutBlockFail = -3004;
inline constexpr std::int32_t ecGetBlockFail = -3005;
inline constexpr std::int32_t ecOutputBufferTooSmall = -3006;
inline constexpr std::int32_t ecBufferIsEmpty = -3007;
inline constexpr std::int32_t ecTracingNotEnabled = -3008;
inline constexpr std::int32_t ecLoggingNotEnabled = -3009;
inline constexpr std::int32_t ecBaseAddressNotSet = -3010;

// EModem (nothing in this system produces them)
inline constexpr std::int32_t ecModemNotStarted = -4001;
inline constexpr std::int32_t ecModemBusy = -4002;
inline constexpr std::int32_t ecModemNotDialing = -4003;
inline constexpr std::int32_t ecNotDialing = -4004;
inline constexpr std::int32_t ecAlreadyDialing = -4005;
inline constexpr std::int32_t ecModemNotResponding = -4006;
inline constexpr std::int32_t ecModemRejectedCommand = -4007;
inline constexpr std::int32_t ecModemStatusMismatch = -4008;

// ETrigger
inline constexpr std::int32_t ecNoMoreTriggers = -5001;  // no class of its own
inline constexpr std::int32_t ecTriggerTooLong = -5002;
inline constexpr std::int32_t ecBadTriggerHandle = -5003;

// Data packets: the packet component raises -5501..-5505 as EInvalidProperty itself;
// CheckException gives these codes no class.
inline constexpr std::int32_t ecStartStringEmpty = -5501;
inline constexpr std::int32_t ecPacketTooSmall = -5502;
inline constexpr std::int32_t ecNoEndCharCount = -5503;
inline constexpr std::int32_t ecEmptyEndString = -5504;
inline constexpr std::int32_t ecZeroSizePacket = -5505;
inline constexpr std::int32_t ecPacketTooLong = -5506;

// File transfer protocols: only -6006, -6008 and -6009 raise EProtocol.
inline constexpr std::int32_t ecBadFileList = -6001;
inline constexpr std::int32_t ecNoSearchMask = -6002;
inline constexpr std::int32_t ecNoMatchingFiles = -6003;
inline constexpr std::int32_t ecDirNotFound = -6004;
inline constexpr std::int32_t ecCancelRequested = -6005;
inline constexpr std::int32_t ecTimeout = -6006;
inline constexpr std::int32_t ecProtocolError = -6007;
inline constexpr std::int32_t ecTooManyErrors = -6008;
inline constexpr std::int32_t ecSequenceError = -6009;
inline constexpr std::int32_t ecNoFilename = -6010;
inline constexpr std::int32_t ecFileRejected = -6011;
inline constexpr std::int32_t ecCantWriteFile = -6012;
inline constexpr std::int32_t ecTableFull = -6013;
inline constexpr std::int32_t ecAbortNoCarrier = -6014;
inline constexpr std::int32_t ecBadProtocolFunction = -6015;
inline constexpr std::int32_t ecProtocolAbort = -6016;

// Families that nothing in this system produces; CheckException maps them by rule (errors.cpp).
inline constexpr std::int32_t ecIniFirst = -7014, ecIniLast = -7001;
inline constexpr std::int32_t ecFaxFirst = -8070, ecFaxLast = -8001;
inline constexpr std::int32_t ecTapiFirst = -13942, ecTapiLast = -13801;
inline constexpr std::int32_t ecRasLoadFail = -13980;
