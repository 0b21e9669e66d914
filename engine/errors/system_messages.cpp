// The texts of the operating system's error numbers that the engine shows, and the refused open's
// text that names the device.
#include "engine/errors/system_messages.h"

#include <algorithm>
#include <iterator>

namespace {

struct SystemMessage {
  std::uint32_t number;
  const char* text;
};

// Sorted by number. The device layer hands out 2, 3, 5, 6, 8, 31, 75 and 87 (the first five have
// error-table texts; 75 is the device layer's own); the rest are the other numbers a file or device
// call may report.
constexpr SystemMessage kMessages[] = {
    {1, "Incorrect function.\r\n"},
    {2, "The system cannot find the file specified.\r\n"},
    {3, "The system cannot find the path specified.\r\n"},
    {4, "The system cannot open the file.\r\n"},
    {5, "Access is denied.\r\n"},
    {6, "The handle is invalid.\r\n"},
    {8, "Not enough storage is available to process this command.\r\n"},
    {13, "The data is invalid.\r\n"},
    {14, "Not enough storage is available to complete this operation.\r\n"},
    {19, "The media is write protected.\r\n"},
    {20, "The system cannot find the device specified.\r\n"},
    {21, "The device is not ready.\r\n"},
    {22, "The device does not recognize the command.\r\n"},
    {23, "Data error (cyclic redundancy check).\r\n"},
    {29, "The system cannot write to the specified device.\r\n"},
    {30, "The system cannot read from the specified device.\r\n"},
    {31, "A device attached to the system is not functioning.\r\n"},
    {32, "The process cannot access the file because it is being used by another process.\r\n"},
    {38, "Reached the end of the file.\r\n"},
    {39, "The disk is full.\r\n"},
    {50, "The request is not supported.\r\n"},
    {55, "The specified network resource or device is no longer available.\r\n"},
    {75, "Permission to open the device was refused.\r\n"},
    {80, "The file exists.\r\n"},
    {87, "The parameter is incorrect.\r\n"},
    {110, "The system cannot open the device or file specified.\r\n"},
    {112, "There is not enough space on the disk.\r\n"},
    {117, "The IOCTL call made by the application is not correct.\r\n"},
    {121, "The semaphore timeout period has expired.\r\n"},
    {122, "The data area passed to a system call is too small.\r\n"},
    {123, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
};

}  // namespace

std::string SystemMessageText(std::uint32_t errorNumber) {
  auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), errorNumber,
                             [](const SystemMessage& m, std::uint32_t n) { return m.number < n; });
  return it != std::end(kMessages) && it->number == errorNumber ? it->text : std::string();
}

std::string PermissionRefusedText(const std::string& device, const std::string& group) {
  std::string text = "Permission to open " + device + " was refused.";
  if (!group.empty()) text += " Its group " + group + " may read and write it.";
  return text;
}
