// A folder of its own for a test, removed with everything in it when the test ends. Its name is
// made unique by mkdtemp, so parallel runs of the same tests (other build folders, other checkouts)
// never meet in the shared temporary folder.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace testsupport {

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "testfolderXXXXXX").string();
    if (::mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  // The full path of a name in the folder (nothing is made).
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file of that name with the bytes as they are; its full path.
  std::string Write(const std::string& name, const std::string& data) const {
    const std::string full = File(name);
    std::ofstream(full, std::ios::binary) << data;
    return full;
  }

 private:
  std::string path_;
};

}  // namespace testsupport
