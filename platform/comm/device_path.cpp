// COMn names to device paths: the environment variable COMn, else /dev/ttyS<n-1>.
#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/comm/comm.h"

namespace win {

namespace {

// The number n of "COMn" (1..9999), or 0 when the text is not such a name.
int ComNumber(const std::string& name) {
  if (name.size() < 4 || name.size() > 7) return 0;
  for (int i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
  }
  int n = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

}  // namespace

std::string CommDevicePath(const std::string& name) {
  static const std::string kDevicePrefix = "\\\\.\\";
  std::string bare = name.rfind(kDevicePrefix, 0) == 0 ? name.substr(kDevicePrefix.size()) : name;
  int n = ComNumber(bare);
  if (n == 0) return name;
  std::string variable = "COM" + std::to_string(n);
  if (const char* mapped = std::getenv(variable.c_str()); mapped != nullptr && *mapped != '\0') return mapped;
  return "/dev/ttyS" + std::to_string(n - 1);
}

}  // namespace win
