// Windows-874: ASCII, a few typographic marks in 0x80-0x97, NBSP, and the Thai block.
#include "platform/rtl/codepage.h"

#include <array>
#include <unordered_map>

namespace rtl {

namespace {

// Given to bytes with no mapping; also the decoder's replacement character, and left out of the
// reverse map.
constexpr char32_t kUnassigned = 0xFFFD;

// constexpr, so the whole table is computed at compile time.
constexpr std::array<char32_t, 256> BuildByteToUnicode() {
  std::array<char32_t, 256> table{};
  // Bytes below 0x80 map to themselves; every higher byte starts unassigned and only the
  // assignments below fill it in.
  for (int b = 0; b < 256; ++b) table[b] = b < 0x80 ? static_cast<char32_t>(b) : kUnassigned;
  table[0x80] = 0x20AC;                                               // euro sign
  table[0x85] = 0x2026;                                               // horizontal ellipsis
  table[0x91] = 0x2018;                                               // left single quotation mark
  table[0x92] = 0x2019;                                               // right single quotation mark
  table[0x93] = 0x201C;                                               // left double quotation mark
  table[0x94] = 0x201D;                                               // right double quotation mark
  table[0x95] = 0x2022;                                               // bullet
  table[0x96] = 0x2013;                                               // en dash
  table[0x97] = 0x2014;                                               // em dash
  table[0xA0] = 0x00A0;                                               // no-break space
  // Each range is linear: byte 0xA3 gives 0x0E01 + (0xA3 - 0xA1) = 0x0E03. Bytes 0xDB-0xDE and
  // 0xFC-0xFF stay unassigned.
  for (int b = 0xA1; b <= 0xDA; ++b) table[b] = 0x0E01 + (b - 0xA1);  // ko kai .. phinthu
  for (int b = 0xDF; b <= 0xFB; ++b) table[b] = 0x0E3F + (b - 0xDF);  // baht sign .. khomut
  return table;
}

constexpr std::array<char32_t, 256> kByteToUnicode = BuildByteToUnicode();

// Built on first use from every assigned byte; the function-local static is initialised once even
// with concurrent callers, and is never destroyed.
const std::unordered_map<char32_t, char>& UnicodeToByte() {
  static const auto* table = [] {
    auto* map = new std::unordered_map<char32_t, char>;
    for (int b = 0; b < 256; ++b) {
      if (kByteToUnicode[b] != kUnassigned) map->emplace(kByteToUnicode[b], static_cast<char>(b));
    }
    return map;
  }();
  return *table;
}

// Standard UTF-8 by value range; for example U+0E01 becomes E0, then 0x80 | 0x38 = B8, then 0x80 |
// 0x01 = 81.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes UTF-8; a malformed sequence (bad lead, missing continuation, overlong form, surrogate or
// value above U+10FFFF) yields one U+FFFD and resynchronises after its lead byte.
std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  // Reserved for the all-ASCII case, where each byte yields one character.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int extra;
    char32_t c;
    char32_t minimum;
    if (lead < 0x80) {
      out += lead;
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
      out += kUnassigned;
      ++i;
      continue;
    }
    // The last continuation byte, at i + extra, must lie inside the input, or the sequence is
    // malformed.
    bool ok = i + extra < utf8.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80)
        ok = false;
      else
        c = (c << 6) | (next & 0x3F);
    }
    // Rejects overlong forms: C0 80 decodes to 0, below the minimum 0x80 for a two-byte form.
    if (ok && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (!ok) {
      out += kUnassigned;
      // Only the lead is skipped, so the next bytes are read again: a truncated E0 B8 at the end
      // yields U+FFFD for E0, then another for B8 as a bad lead.
      ++i;
      continue;
    }
    out += c;
    i += extra + 1;
  }
  return out;
}

}  // namespace

std::u32string AnsiToUnicode(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  // Cast to unsigned char so bytes above 0x7F index 128-255 instead of going negative.
  for (char b : bytes) out += kByteToUnicode[static_cast<unsigned char>(b)];
  return out;
}

std::string AnsiToUtf8(std::string_view bytes) {
  std::string out;
  // Three bytes per input byte covers the longest encoding of any table value.
  out.reserve(bytes.size() * 3);
  for (char b : bytes) AppendUtf8(out, kByteToUnicode[static_cast<unsigned char>(b)]);
  return out;
}

std::string UnicodeToAnsi(std::u32string_view text) {
  const auto& table = UnicodeToByte();
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    auto it = table.find(c);
    // U+FFFD has no entry in the map, so unassigned bytes and malformed UTF-8 both come back as
    // '?'.
    out += it == table.end() ? '?' : it->second;
  }
  return out;
}

// Decoded to UTF-32 first, so each malformed sequence turns into one U+FFFD and so into one '?'.
std::string Utf8ToAnsi(std::string_view utf8) { return UnicodeToAnsi(DecodeUtf8(utf8)); }

}  // namespace rtl
