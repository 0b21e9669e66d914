// A packet's start or end string prepared for matching: upper-cased when case is ignored, "\" makes
// the next character literal, an unescaped "?" matches any byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct TMatchString {
  std::string Match;  // the characters to compare; a wildcard stands as '?'
  std::string Mask;   // '1' where Match has a wildcard, '0' elsewhere
  bool IgnoreCase = false;

  std::size_t Length() const { return Match.size(); }
  // Does `byte` match position `index` (0-based)?
  bool Matches(std::size_t index, unsigned char byte) const {
    if (Mask[index] == '1') return true;
    if (IgnoreCase && byte >= 'a' && byte <= 'z') byte = static_cast<unsigned char>(byte - 'a' + 'A');
    return static_cast<char>(byte) == Match[index];
  }
};

// The first position from `from` on, below `end`, whose byte can match position 0 of `match`;
// `end` when there is none.
std::size_t FindFirstCandidate(const TMatchString& match, const unsigned char* bytes, std::size_t from,
                               std::size_t end);

// "a\?b?" with case ignored gives the match "A?B?" and the mask "0001". A trailing "\" is dropped.
TMatchString PrepareMatchString(std::string_view text, bool ignoreCase);
