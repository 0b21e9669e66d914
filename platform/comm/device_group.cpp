// Who may open a device: the group whose members may read and write it.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/comm/comm.h"

namespace win {

std::string CommDeviceReadWriteGroup(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) return {};
  long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 1024);
  for (;;) {
    group entry{};
    group* found = nullptr;
    const int err = ::getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found);
    if (err == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // A group without a name is no help to the user; say nothing rather than a number.
    return err == 0 && found != nullptr && found->gr_name != nullptr ? found->gr_name : std::string();
  }
}

}  // namespace win
