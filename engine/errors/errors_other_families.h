// Leaves of the database, fax, telephony and dial-up families. Nothing in this system produces
// their codes; CheckException still raises them by rule (errors_class_map.cpp).
#pragma once

#include "engine/errors/errors.h"

// Each leaf is an empty class from APD_EXCEPTION_CLASS with EAPDException's three constructors, so
// a handler for EINI or EAPDException catches every line of this group. Built from a code,
// EKeyTooLong(-7001) keeps ErrorCode -7001. Because ErrorText looks up the absolute value, its
// message comes from entry 7001 of the error table, or from system text 7001 when the table has
// none.
APD_EXCEPTION_CLASS(EKeyTooLong, EINI);        // -7001
APD_EXCEPTION_CLASS(EDataTooLarge, EINI);      // -7002
// -7003 has no leaf here; errors.h notes it, together with -7006 and -7012, against EInternal in
// the general family. -7009 has no leaf in this list either.
APD_EXCEPTION_CLASS(EIniWrite, EINI);          // -7004
APD_EXCEPTION_CLASS(EIniRead, EINI);           // -7005
APD_EXCEPTION_CLASS(ERecordExists, EINI);      // -7007
APD_EXCEPTION_CLASS(ERecordNotFound, EINI);    // -7008
APD_EXCEPTION_CLASS(EDatabaseFull, EINI);      // -7010
APD_EXCEPTION_CLASS(EDatabaseEmpty, EINI);     // -7011
APD_EXCEPTION_CLASS(EBadFieldList, EINI);      // -7013
APD_EXCEPTION_CLASS(EBadFieldForIndex, EINI);  // -7014

// The fax leaves cover -8001..-8005, then -8053, then -8060..-8070. A negative code with no class
// that lies outside the system range makes CheckException throw plain EAPDException "Rera
// exception" with ErrorCode 0, and an EFax handler does not catch that.
APD_EXCEPTION_CLASS(EFaxBadFormat, EFax);       // -8001
APD_EXCEPTION_CLASS(EBadGraphicsFormat, EFax);  // -8002
APD_EXCEPTION_CLASS(EConvertAbort, EFax);       // -8003
APD_EXCEPTION_CLASS(EUnpackAbort, EFax);        // -8004
APD_EXCEPTION_CLASS(ECantMakeBitmap, EFax);     // -8005
APD_EXCEPTION_CLASS(EInvalidPageNumber, EFax);  // -8053
// -8060..-8070 run without a gap, one leaf per code in declaration order.
APD_EXCEPTION_CLASS(EFaxBadMachine, EFax);      // -8060
APD_EXCEPTION_CLASS(EFaxBadModemResult, EFax);  // -8061
APD_EXCEPTION_CLASS(EFaxTrainError, EFax);      // -8062
APD_EXCEPTION_CLASS(EFaxInitError, EFax);       // -8063
APD_EXCEPTION_CLASS(EFaxBusy, EFax);            // -8064
APD_EXCEPTION_CLASS(EFaxVoiceCall, EFax);       // -8065
APD_EXCEPTION_CLASS(EFaxDataCall, EFax);        // -8066
APD_EXCEPTION_CLASS(EFaxNoDialTone, EFax);      // -8067
APD_EXCEPTION_CLASS(EFaxNoCarrier, EFax);       // -8068
APD_EXCEPTION_CLASS(EFaxSessionError, EFax);    // -8069
APD_EXCEPTION_CLASS(EFaxPageError, EFax);       // -8070

// Telephony: one class per code from -13801 down (no class for -13804 and -13849).
APD_EXCEPTION_CLASS(ETapiAllocated, ETapi);          // -13801
// -13804 is skipped, so from here on each unmarked line is one lower than the line above it.
// ETapiCompletionOverrun is -13806, and counting on reaches ETapiDialPrompt at -13810, as marked.
APD_EXCEPTION_CLASS(ETapiBadDeviceID, ETapi);        // -13802
APD_EXCEPTION_CLASS(ETapiBearerModeUnavail, ETapi);  // -13803
APD_EXCEPTION_CLASS(ETapiCallUnavail, ETapi);        // -13805
APD_EXCEPTION_CLASS(ETapiCompletionOverrun, ETapi);
APD_EXCEPTION_CLASS(ETapiConferenceFull, ETapi);
APD_EXCEPTION_CLASS(ETapiDialBilling, ETapi);
APD_EXCEPTION_CLASS(ETapiDialDialtone, ETapi);
APD_EXCEPTION_CLASS(ETapiDialPrompt, ETapi);  // -13810
APD_EXCEPTION_CLASS(ETapiDialQuiet, ETapi);
APD_EXCEPTION_CLASS(ETapiIncompatibleApiVersion, ETapi);
APD_EXCEPTION_CLASS(ETapiIncompatibleExtVersion, ETapi);
APD_EXCEPTION_CLASS(ETapiIniFileCorrupt, ETapi);
APD_EXCEPTION_CLASS(ETapiInUse, ETapi);  // -13815
APD_EXCEPTION_CLASS(ETapiInvalAddress, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalAddressID, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalAddressMode, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalAddressState, ETapi);
// ETapiInvalAppHandle at -13820 confirms the count: the four lines before it are -13816..-13819.
APD_EXCEPTION_CLASS(ETapiInvalAppHandle, ETapi);  // -13820
APD_EXCEPTION_CLASS(ETapiInvalAppName, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalBearerMode, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalCallComplMode, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalCallHandle, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalCallParams, ETapi);  // -13825
APD_EXCEPTION_CLASS(ETapiInvalCallPrivilege, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalCallSelect, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalCallState, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalCallStatelist, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalCard, ETapi);  // -13830
APD_EXCEPTION_CLASS(ETapiInvalCompletionID, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalConfCallHandle, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalConsultCallHandle, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalCountryCode, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalDeviceClass, ETapi);  // -13835
APD_EXCEPTION_CLASS(ETapiInvalDeviceHandle, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalDialParams, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalDigitList, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalDigitMode, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalDigits, ETapi);  // -13840
APD_EXCEPTION_CLASS(ETapiInvalExtVersion, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalGroupID, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalLineHandle, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalLineState, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalLocation, ETapi);  // -13845
APD_EXCEPTION_CLASS(ETapiInvalMediaList, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalMediaMode, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalMessageID, ETapi);  // -13848
// ETapiInvalParam is -13850, one past the gap at -13849, and counting resumes from here. The
// unmarked runs carry their codes only by position, so a class inserted inside a run would make
// the count disagree with every mark below it.
APD_EXCEPTION_CLASS(ETapiInvalParam, ETapi);      // -13850
APD_EXCEPTION_CLASS(ETapiInvalParkID, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalParkMode, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalPointer, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalPrivSelect, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalRate, ETapi);  // -13855
APD_EXCEPTION_CLASS(ETapiInvalRequestMode, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalTerminalID, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalTerminalMode, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalTimeout, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalTone, ETapi);  // -13860
APD_EXCEPTION_CLASS(ETapiInvalToneList, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalToneMode, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalTransferMode, ETapi);
APD_EXCEPTION_CLASS(ETapiLineMapperFailed, ETapi);
// The marks every fifth line let the counted codes be checked. ETapiNoDevice is -13866, and
// ETapiNotOwner, five lines on, is marked -13870.
APD_EXCEPTION_CLASS(ETapiNoConference, ETapi);  // -13865
APD_EXCEPTION_CLASS(ETapiNoDevice, ETapi);
APD_EXCEPTION_CLASS(ETapiNoDriver, ETapi);
APD_EXCEPTION_CLASS(ETapiNoMem, ETapi);
APD_EXCEPTION_CLASS(ETapiNoRequest, ETapi);
APD_EXCEPTION_CLASS(ETapiNotOwner, ETapi);  // -13870
APD_EXCEPTION_CLASS(ETapiNotRegistered, ETapi);
APD_EXCEPTION_CLASS(ETapiOperationFailed, ETapi);
APD_EXCEPTION_CLASS(ETapiOperationUnavail, ETapi);
APD_EXCEPTION_CLASS(ETapiRateUnavail, ETapi);
APD_EXCEPTION_CLASS(ETapiResourceUnavail, ETapi);  // -13875
APD_EXCEPTION_CLASS(ETapiRequestOverrun, ETapi);
APD_EXCEPTION_CLASS(ETapiStructureTooSmall, ETapi);
APD_EXCEPTION_CLASS(ETapiTargetNotFound, ETapi);
APD_EXCEPTION_CLASS(ETapiTargetSelf, ETapi);
APD_EXCEPTION_CLASS(ETapiUninitialized, ETapi);  // -13880
APD_EXCEPTION_CLASS(ETapiUserUserInfoTooBig, ETapi);
APD_EXCEPTION_CLASS(ETapiReinit, ETapi);
APD_EXCEPTION_CLASS(ETapiAddressBlocked, ETapi);
APD_EXCEPTION_CLASS(ETapiBillingRejected, ETapi);
APD_EXCEPTION_CLASS(ETapiInvalFeature, ETapi);        // -13885
// -13886 closes the counted run. The leaves below carry their own codes with gaps between them:
// -13928..-13933, then -13935, -13936 and -13942. Codes in those gaps have no class in this list.
APD_EXCEPTION_CLASS(ETapiNoMultipleInstance, ETapi);  // -13886
APD_EXCEPTION_CLASS(ETapiBusy, ETapi);                // -13928
APD_EXCEPTION_CLASS(ETapiNotSet, ETapi);              // -13929
APD_EXCEPTION_CLASS(ETapiNoSelect, ETapi);            // -13930
APD_EXCEPTION_CLASS(ETapiLoadFail, ETapi);            // -13931
APD_EXCEPTION_CLASS(ETapiGetAddrFail, ETapi);         // -13932
APD_EXCEPTION_CLASS(ETapi16Disabled, ETapi);          // -13933
APD_EXCEPTION_CLASS(ETapiVoiceNotSupported, ETapi);   // -13935
APD_EXCEPTION_CLASS(ETapiWaveFail, ETapi);            // -13936
APD_EXCEPTION_CLASS(ETapiTranslateFail, ETapi);       // -13942

// ERas has only this one leaf, -13980. Like every line here it adds no members, so a handler for
// ERas sees only the ErrorCode and message that EAPDException holds.
APD_EXCEPTION_CLASS(ERasLoadFail, ERas);  // -13980
