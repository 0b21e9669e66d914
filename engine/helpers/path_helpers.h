// Helpers for zero-terminated 8-bit paths. Destinations are buffers that the caller sizes.
//
// Delimiters are ':', '\' and '/': Windows-form names ("C:\dir\x") keep their meaning beside
// Linux paths ("/home/u/x").
#pragma once

#include <cstddef>
#include <cstdint>

// Copies at most `count` characters of source from index `start` and terminates the destination;
// empty when start is not below the source's length.
char* CopyRange(char* destination, const char* source, std::size_t start, std::size_t count);
// The folder part: empty without a delimiter; a delimiter in first place alone ("\x" -> "\");
// through a ':' ("C:x" -> "C:") or a separator right behind one ("C:\x" -> "C:\"); otherwise up to
// the last separator, without it ("C:\dir\x" -> "C:\dir", "/home/u/x" -> "/home/u").
char* FilePathPart(char* destination, const char* path);
// The text after the last delimiter (the whole text without one), at most 255 characters.
char* FileNamePart(char* destination, const char* path);
// Copies the path and, unless it is empty or ends in ':', '\' or '/', appends a separator: '\'
// for a Windows-form path (one holding '\' or ':'), '/' otherwise.
char* EnsureBackslash(char* destination, const char* path);
// True when a file (not a folder) of that name exists.
bool FileExistsZ(const char* name);
char* LongToPChar(char* destination, std::int32_t number);
