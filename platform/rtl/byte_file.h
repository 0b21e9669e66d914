// An untyped file of bytes (record size 1): opened for reading, created or appended to, read and
// written in blocks. Every call answers 0 or an I/O result code (io_result.h); nothing raises.
//
// OpenRead takes regular files only: a folder, FIFO, device or socket is refused with 5 (access
// denied) without blocking. A file opened for reading holds a shared advisory lock, so that a writer
// that asks for the lock is kept out while it is read; its size and date are taken at the open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rtl {

class TByteFile {
 public:
  TByteFile() = default;
  ~TByteFile() { Close(); }
  TByteFile(const TByteFile&) = delete;
  TByteFile& operator=(const TByteFile&) = delete;

  int OpenRead(const std::string& path);
  // Creates the file or empties an existing one.
  int Rewrite(const std::string& path);
  // Opens for writing at the end, creating the file when it is missing.
  int Append(const std::string& path);
  // Closes an open file; a failure of the close is ignored.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Reads up to count bytes; got < count only at the end of the file.
  int BlockRead(void* buffer, std::size_t count, std::size_t& got);
  // Writes all count bytes (103 when not open).
  int BlockWrite(const void* buffer, std::size_t count);
  int Seek(std::int64_t position);

  // Taken at the open (a file opened for writing: its size then).
  std::int64_t Size() const { return size_; }
  // Modification time at the open, seconds since the epoch.
  std::int64_t Date() const { return date_; }
  const std::string& Path() const { return path_; }

 private:
  int OpenWith(const std::string& path, int flags);

  int fd_ = -1;
  std::int64_t size_ = 0;
  std::int64_t date_ = 0;
  std::string path_;
};

}  // namespace rtl
