// File search with Windows-style masks over a POSIX folder: FindFirst / FindNext / FindClose.
//
// A mask is a path whose last part may hold '*' (any run) and '?' (one character), matched without
// regard to case; "*.*" matches every name, also names without a dot. '/' is the only separator.
// A mask that names an existing entry literally is taken as it is (Linux names may hold '*' or '?'),
// so a chosen file is never swapped for another that its name happens to match. Names are opaque
// bytes: nothing here changes their case.
//
// Only what the attribute set lets in is found: regular files always; folders with faDirectory;
// names starting with '.' (hidden on this system) with faHidden. FIFOs, devices and sockets are never
// found (opening one would block or read a stream). Matches come in name order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

inline constexpr int faReadOnly = 0x01;
inline constexpr int faHidden = 0x02;
inline constexpr int faSysFile = 0x04;
inline constexpr int faVolumeID = 0x08;
inline constexpr int faDirectory = 0x10;
inline constexpr int faArchive = 0x20;
inline constexpr int faAnyFile = 0x3F;

struct TSearchRec {
  std::string Name;       // the bare name of the match
  std::int64_t Size = 0;  // bytes
  std::int64_t Time = 0;  // modification time, seconds since the epoch
  int Attr = 0;           // fa* bits of the match
  // The matches not handed out yet (the search's own state).
  std::shared_ptr<std::vector<TSearchRec>> Pending;
};

// 0 and the first match in rec, or an I/O result (io_result.h): 2 nothing matches in an existing
// folder, 3 the folder does not exist, 5 it cannot be read. Close every search with FindClose.
int FindFirst(const std::string& mask, int attr, TSearchRec& rec);
// 0 and the next match, or 18 when there is none left.
int FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);

// The Windows-style, case-insensitive match of a bare name against a mask's last part.
bool MatchesMask(std::string_view name, std::string_view mask);
// True when the text holds '*' or '?'.
bool HasWildcards(std::string_view text);

}  // namespace rtl
