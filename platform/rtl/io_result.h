// The run-time library's I/O result codes (2 file not found, 3 path not found, 5 access denied, ...)
// for system errors, so that the engine's texts for -2, -3, -5, -100 ... apply on this system too.
#pragma once

namespace rtl {

inline constexpr int ioFileNotFound = 2;
inline constexpr int ioPathNotFound = 3;
inline constexpr int ioTooManyFiles = 4;
inline constexpr int ioAccessDenied = 5;
inline constexpr int ioOutOfMemory = 8;
inline constexpr int ioNoMoreFiles = 18;
inline constexpr int ioDiskRead = 100;
inline constexpr int ioDiskFull = 101;
inline constexpr int ioNotOpen = 103;

// errno -> I/O result: ENOENT 2, ENOTDIR and ENAMETOOLONG 3, EACCES/EPERM/EISDIR/EROFS 5,
// EMFILE/ENFILE 4, ENOMEM 8, ENOSPC 101, 0 stays 0; anything else 100 (a read or device failure).
int IOResultFromErrno(int err);

}  // namespace rtl
