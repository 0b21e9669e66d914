// The capture file of a terminal: an untyped file written in blocks, with the run-time library's
// I/O codes for its failures (2 file not found, 3 path not found, 5 access denied, 101 disk write
// error, a short write included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TCaptureFile {
 public:
  TCaptureFile() = default;
  ~TCaptureFile() { Close(); }
  // Copies share nothing: a copy is closed (the file stays with the original).
  TCaptureFile(const TCaptureFile&) {}
  TCaptureFile& operator=(const TCaptureFile&) { return *this; }

  // Creates or empties the file; with append, opens it at its end (a missing one is created).
  // 0 or the I/O code.
  int Open(const std::string& name, bool append);
  // All bytes or an I/O code (101 for a short write).
  int Write(const std::uint8_t* bytes, std::size_t count);
  // 0 or the I/O code of the close.
  int Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};
