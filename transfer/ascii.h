// The ASCII transmitter: sends a file as plain text in blocks of 60 bytes, each after the port's
// output ring has reported room for it, with an optional pause after every byte and after every
// end-of-line byte, optional CR/LF translation, and a final wait until the output ring has drained.
//
// Pauses are waited out inside the step (the thread sleeps) while one step's pauses stay below 250 ms;
// a longer one becomes the protocol timer in whole 55-ms ticks, after which the block goes on.
// Every wait for room and the final drain is limited by the transmit timeout; running out of it
// fails the send with -6006.
#pragma once

#include <cstdint>

#include "transfer/transfer_state.h"

inline constexpr std::uint8_t kAsciiProtocol = 9;
inline constexpr std::uint32_t kAsciiBlockLen = 60;
inline constexpr std::size_t kAsciiWorkBlock = 1024;

// The work buffer and the defaults; 0.
std::int32_t AsciiSetup(TransferState& state);
void AsciiRelease(TransferState& state);
void AsciiDefaults(TransferState& state);
// ms / 55 rounded up.
std::int32_t MsToTicks(std::uint32_t ms);
// -6015 while the state's protocol is not ASCII, else 0.
std::int32_t SetAsciiDelays(TransferState& state, std::uint32_t charDelay, std::uint32_t lineDelay);
std::int32_t SetAsciiEndOfLine(TransferState& state, std::uint8_t c);
std::int32_t SetAsciiTranslations(TransferState& state, std::uint32_t cr, std::uint32_t lf);
std::int32_t SetAsciiEofWait(TransferState& state, std::int32_t ticks);

// The prepare routine and the step function of a send.
bool AsciiPrepareTransmit(TransferState& state);
void AsciiTransmit(win::UINT msg, win::UINT triggerId, win::LPARAM lParam);
