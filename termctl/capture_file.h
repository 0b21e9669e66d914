// The capture file of the terminal control: received bytes written as they are, to a file held
// exclusively (an advisory lock keeps a second capture of the same file out) while it is open.
#pragma once

#include <cstddef>
#include <string>

class TAdCaptureFile {
 public:
  enum Mode { Create, Append };
  // Create empties or makes the file; Append opens an existing one at its end. Raises
  // rtl::EInOutError ("Cannot create file ..." / "Cannot open file ...") on failure.
  TAdCaptureFile(const std::string& path, Mode mode);
  ~TAdCaptureFile();
  TAdCaptureFile(const TAdCaptureFile&) = delete;
  TAdCaptureFile& operator=(const TAdCaptureFile&) = delete;

  // Raises rtl::EInOutError when the bytes cannot all be written (a full disk).
  void Write(const void* bytes, std::size_t n);

 private:
  int fd_ = -1;
  std::string path_;
};
