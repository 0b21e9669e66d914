// Types and subtypes of the dispatcher's own log entries (their names are message-table texts
// 15001 + type and 15100 + subtype).
#pragma once

#include <cstdint>

namespace logcode {

// Log entry types. The values have gaps. Example: ltTrigger, 2, names text 15003.
inline constexpr std::uint8_t ltDispatch = 1;
inline constexpr std::uint8_t ltTrigger = 2;
inline constexpr std::uint8_t ltTrigAlloc = 5;
inline constexpr std::uint8_t ltTrigDispose = 6;
inline constexpr std::uint8_t ltHandlerAlloc = 7;
inline constexpr std::uint8_t ltHandlerDispose = 8;
inline constexpr std::uint8_t ltTrigDataChange = 9;

// Subtypes. ReadInput and PutBlock log lsReadCom and lsWriteCom under ltDispatch with the byte
// count and the bytes. Example: lsWindow, 17, names text 15117.
inline constexpr std::uint8_t lsReadCom = 1;
inline constexpr std::uint8_t lsWriteCom = 2;
inline constexpr std::uint8_t lsAvail = 5;
inline constexpr std::uint8_t lsTimer = 6;
inline constexpr std::uint8_t lsData = 7;
inline constexpr std::uint8_t lsStatus = 8;
inline constexpr std::uint8_t lsTimerTrigger = 14;
inline constexpr std::uint8_t lsStatusTrigger = 15;
inline constexpr std::uint8_t lsAvailTrigger = 16;
inline constexpr std::uint8_t lsWindow = 17;
inline constexpr std::uint8_t lsProcedure = 18;
inline constexpr std::uint8_t lsMethod = 19;

}  // namespace logcode
