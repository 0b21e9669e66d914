// The operating system's message texts for system error numbers, as the Win32 message table words
// them (each ends in "\r\n"). Only numbers that the error table lacks are needed here.
#pragma once

#include <cstdint>
#include <string>

// Empty when the number has no text.
std::string SystemMessageText(std::uint32_t errorNumber);

// The text of a refused open (75) when the device is known: it names the device and, when one is
// given, the group that may read and write it (the group the user would join).
std::string PermissionRefusedText(const std::string& device, const std::string& group);
