// A folder of its own for a test, removed with everything in it when the test ends.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace testsupport {

class TempFolder {
 public:
  TempFolder() {
    char tmpl[] = "/tmp/testfolderXXXXXX";
    if (::mkdtemp(tmpl) != nullptr) path_ = tmpl;
  }
  ~TempFolder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Writes a file of that name with the bytes as they are; its full path.
  std::string Write(const std::string& name, const std::string& data) const {
    const std::string full = path_ + "/" + name;
    std::ofstream(full, std::ios::binary) << data;
    return full;
  }

 private:
  std::string path_;
};

}  // namespace testsupport
