// A pseudo-terminal pair for tests: the test holds the master side and plays the far end
// (a board, another program); the slave side is what the system opens as its serial device.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

class PtyPair {
 public:
  PtyPair();  // master opened non-blocking and raw; throws std::runtime_error on failure
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int masterFd() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }

  // Points the environment variable COM<n> at the slave, so "\\.\COM<n>" opens it.
  void exportAs(int comNumber) const;

  // Writes all bytes to the master (waits for room as needed).
  void write(const std::string& bytes) const;
  void write(const std::vector<unsigned char>& bytes) const;
  // Reads until `count` bytes arrived or the time-out passed; returns what arrived.
  std::string read(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Reads whatever arrives until nothing more comes for `quiet`.
  std::string readAvailable(std::chrono::milliseconds quiet = std::chrono::milliseconds(100)) const;
  // Closes the master: the slave side sees a hang-up.
  void closeMaster();

 private:
  int master_ = -1;
  std::string slavePath_;
};

// Clears COM<n> from the environment on destruction.
class ScopedComEnv {
 public:
  ScopedComEnv(int comNumber, const std::string& path);
  ~ScopedComEnv();

 private:
  std::string name_;
};

}  // namespace testsupport
