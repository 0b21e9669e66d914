// The texts of a port side's status bar: panel 0 the rate, panel 1 the open state, panel 2 the
// port.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kRatePanel = 0;
inline constexpr int kOpenPanel = 1;
inline constexpr int kPortPanel = 2;

inline const char kOpenText[] = "OPEN";
inline const char kCloseText[] = "CLOSE";

// "BR" and the rate, for example "BR9600".
std::string RatePanelText(std::int32_t baud);
// "Current Com Port = Com<n>", with the classic I/O range for COM1 and COM2.
std::string PortPanelText(int comNumber);
