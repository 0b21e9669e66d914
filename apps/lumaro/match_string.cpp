// Prepares a packet's start or end string for matching (case, escapes, wildcards) and matches it.
#include "apps/lumaro/match_string.h"

#include <cstring>

// Upper-casing comes before the escape test, so escaped letters are upper-cased too, as Matches
// expects.
TMatchString PrepareMatchString(std::string_view text, bool ignoreCase) {
  TMatchString out;
  out.IgnoreCase = ignoreCase;
  bool escaped = false;
  for (char c : text) {
    if (ignoreCase && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (escaped) {
      out.Match += c;
      // Escaped characters are literal: "\?" stores '?' with mask '0', so Matches compares it
      // instead of accepting any byte.
      out.Mask += '0';
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else {
      out.Match += c;
      out.Mask += (c == '?') ? '1' : '0';
    }
  }
  return out;
}

std::size_t FindFirstCandidate(const TMatchString& match, const unsigned char* bytes, std::size_t from,
                               std::size_t end) {
  // An empty match or a leading wildcard accepts any byte, so `from` is returned; the same holds
  // when `from` is already at or past `end`.
  if (from >= end || match.Length() == 0 || match.Mask[0] == '1') return from;
  const unsigned char c = static_cast<unsigned char>(match.Match[0]);
  // Match is upper case here, so the lower-case byte is searched for too; memchr finds only one
  // value.
  if (match.IgnoreCase && c >= 'A' && c <= 'Z') {
    const unsigned char lower = static_cast<unsigned char>(c - 'A' + 'a');
    for (std::size_t i = from; i < end; ++i)
      if (bytes[i] == c || bytes[i] == lower) return i;
    return end;
  }
  const void* hit = std::memchr(bytes + from, c, end - from);
  return hit ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - bytes) : end;
}
