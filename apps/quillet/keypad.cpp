// The keypad table of Quillet and the bytes and captions of its keys.
#include "apps/quillet/keypad.h"

#include <array>

namespace quillet {
namespace {

using K = KeyKind;

// A row's place in this table is its key's index: KeypadButton(index) and KeypadClick<Index> both
// count into it, so inserting or moving a row shifts every later key. Tab 0 fills indexes 0 to 38
// (ESC, A to Z, then 1 to 9, "*", 0, "#") and tab 1 fills 39 to 77 in the same shape.
// std::to_array deduces the size from the rows. Control names such as "Button5" and "Key_9" are
// kept exactly as stored.
constexpr std::array kKeys = std::to_array<KeypadKey>({
    // "ABC 123": ESC and the letters, then the digit block.
    {"KEY_ESC_0", "KEY_ESC_0Click", 0, K::Fixed, '\x1b'},
    {"KEY_A", "Key_AClick", 0, K::Letter, 'A'},
    {"KEY_B", "Key_BClick", 0, K::Letter, 'B'},
    {"KEY_C", "Key_CClick", 0, K::Letter, 'C'},
    {"KEY_D", "Key_DClick", 0, K::Letter, 'D'},
    {"KEY_E", "Key_EClick", 0, K::Letter, 'E'},
    {"KEY_F", "Key_FClick", 0, K::Letter, 'F'},
    {"KEY_G", "Key_GClick", 0, K::Letter, 'G'},
    {"KEY_H", "Key_HClick", 0, K::Letter, 'H'},
    {"KEY_I", "Key_IClick", 0, K::Letter, 'I'},
    {"KEY_J", "Key_JClick", 0, K::Letter, 'J'},
    {"KEY_K", "Key_KClick", 0, K::Letter, 'K'},
    {"KEY_L", "Key_LClick", 0, K::Letter, 'L'},
    {"KEY_M", "Key_MClick", 0, K::Letter, 'M'},
    {"KEY_N", "Key_NClick", 0, K::Letter, 'N'},
    {"KEY_O", "Key_OClick", 0, K::Letter, 'O'},
    {"KEY_P", "Key_PClick", 0, K::Letter, 'P'},
    {"KEY_Q", "Key_QClick", 0, K::Letter, 'Q'},
    {"KEY_R", "Key_RClick", 0, K::Letter, 'R'},
    {"KEY_S", "Key_SClick", 0, K::Letter, 'S'},
    {"KEY_T", "Key_TClick", 0, K::Letter, 'T'},
    {"KEY_U", "Key_UClick", 0, K::Letter, 'U'},
    {"KEY_V", "Key_VClick", 0, K::Letter, 'V'},
    {"KEY_W", "Key_WClick", 0, K::Letter, 'W'},
    {"KEY_X", "Key_XClick", 0, K::Letter, 'X'},
    {"KEY_Y", "Key_YClick", 0, K::Letter, 'Y'},
    {"KEY_Z", "Key_ZClick", 0, K::Letter, 'Z'},
    {"KEY_1", "Key_1Click", 0, K::Fixed, '1'},
    {"KEY_2", "Key_2Click", 0, K::Fixed, '2'},
    {"Button5", "Key_3Click", 0, K::Fixed, '3'},
    {"KEY_4", "Key_4Click", 0, K::Fixed, '4'},
    {"Button7", "Key_5Click", 0, K::Fixed, '5'},
    {"Button8", "Key_6Click", 0, K::Fixed, '6'},
    {"KEY_7", "Key_7Click", 0, K::Fixed, '7'},
    {"KEY_8", "Key_8Click", 0, K::Fixed, '8'},
    {"Key_9", "Key_9Click", 0, K::Fixed, '9'},
    {"KEY_Sting_0", "KEY_Sting_0Click", 0, K::Fixed, '*'},
    {"Key_0", "Key_0Click", 0, K::Fixed, '0'},
    {"KEY_Shap_0", "KEY_Shap_0Click", 0, K::Hash, '#'},
    // "?/><.*_+123": ESC and the symbols in the letters' places, then the digit block.
    {"KEY_ESC_1", "KEY_ESC_1Click", 1, K::Fixed, '\x1b'},
    {"KEY_SM_A", "KEY_SM_AClick", 1, K::Fixed, '!'},
    {"KEY_SM_B", "KEY_SM_BClick", 1, K::Fixed, '@'},
    {"KEY_SM_C", "KEY_SM_CClick", 1, K::Fixed, '$'},
    {"KEY_SM_D", "KEY_SM_DClick", 1, K::Fixed, '%'},
    {"KEY_SM_E", "KEY_SM_EClick", 1, K::Fixed, '&'},
    {"KEY_SM_F", "KEY_SM_FClick", 1, K::Fixed, '('},
    {"KEY_SM_G", "KEY_SM_GClick", 1, K::Fixed, ')'},
    {"KEY_SM_H", "KEY_SM_HClick", 1, K::Fixed, '-'},
    {"KEY_SM_I", "KEY_SM_IClick", 1, K::Fixed, '_'},
    {"KEY_SM_J", "KEY_SM_JClick", 1, K::Fixed, '+'},
    {"KEY_SM_K", "KEY_SM_KClick", 1, K::Fixed, '\\'},
    {"KEY_SM_L", "KEY_SM_LClick", 1, K::Fixed, '"'},
    {"KEY_SM_M", "KEY_SM_MClick", 1, K::Fixed, '^'},
    {"KEY_SM_N", "KEY_SM_NClick", 1, K::Fixed, ':'},
    {"KEY_SM_O", "KEY_SM_OClick", 1, K::Fixed, ';'},
    {"KEY_SM_P", "KEY_SM_PClick", 1, K::Fixed, '/'},
    {"KEY_SM_Q", "KEY_SM_QClick", 1, K::Fixed, '?'},
    {"KEY_SM_R", "KEY_SM_RClick", 1, K::Fixed, '<'},
    {"KEY_SM_S", "KEY_SM_SClick", 1, K::Fixed, '>'},
    {"KEY_SM_T", "KEY_SM_TClick", 1, K::Fixed, '.'},
    {"KEY_SM_U", "KEY_SM_UClick", 1, K::Fixed, ','},
    {"KEY_SM_V", "KEY_SM_VClick", 1, K::Fixed, '{'},
    {"KEY_SM_W", "KEY_SM_WClick", 1, K::Fixed, '}'},
    {"KEY_SM_X", "KEY_SM_XClick", 1, K::Fixed, '['},
    {"KEY_SM_Y", "KEY_SM_YClick", 1, K::Fixed, ']'},
    {"KEY_SM_Z", "KEY_SM_ZClick", 1, K::Fixed, '~'},
    {"KEY_SM_1", "KEY_SM_1Click", 1, K::Fixed, '1'},
    {"KEY_SM_2", "KEY_SM_2Click", 1, K::Fixed, '2'},
    {"KEY_SM_3", "KEY_SM_3Click", 1, K::Fixed, '3'},
    {"KEY_SM_4", "KEY_SM_4Click", 1, K::Fixed, '4'},
    {"KEY_SM_5", "KEY_SM_5Click", 1, K::Fixed, '5'},
    {"KEY_SM_6", "KEY_SM_6Click", 1, K::Fixed, '6'},
    {"KEY_SM_7", "KEY_SM_7Click", 1, K::Fixed, '7'},
    {"KEY_SM_8", "KEY_SM_8Click", 1, K::Fixed, '8'},
    {"KEY_SM_9", "KEY_SM_9Click", 1, K::Fixed, '9'},
    {"KEY_Sting_1", "KEY_Sting_1Click", 1, K::Fixed, '*'},
    {"KEY_SM_0", "KEY_SM_0Click", 1, K::Fixed, '0'},
    {"KEY_Shap_1", "KEY_Shap_1Click", 1, K::Hash, '#'},
});

// Only 'A' to 'Z' change, by shifting from 'A' to 'a' (for 'Q': 'Q' - 'A' + 'a' gives 'q'). Any
// other byte comes back unchanged, with no dependence on locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// The span views the static table, so it stays valid for the whole run and always covers all 78
// rows.
std::span<const KeypadKey> KeypadKeys() { return kKeys; }

// Every kind yields exactly one byte. CapsLock inverts the stored case: for the row 'A', capsLock
// true gives "a" and false gives "A". For a Hash row, enterForHash true gives a carriage return
// and false gives "#".
std::string KeyBytes(const KeypadKey& key, bool capsLock, bool enterForHash) {
  switch (key.kind) {
    case KeyKind::Letter:
      return std::string(1, capsLock ? Lower(key.byte) : key.byte);
    case KeyKind::Hash:
      return enterForHash ? "\r" : "#";
    // Fixed rows leave the switch and share the final return; so would any kind added without a
    // case.
    case KeyKind::Fixed:
      break;
  }
  // Built from a count and a char, so the ESC byte or any other control byte becomes a one-byte
  // string.
  return std::string(1, key.byte);
}

// The Hash test comes first, so a Hash key's caption follows only enterForHash ("ent" or "#") and
// never its byte.
std::string KeyCaption(const KeypadKey& key, bool capsLock, bool enterForHash) {
  if (key.kind == KeyKind::Hash) return enterForHash ? "ent" : "#";
  // The ESC rows show a word, since the byte itself has no printable form.
  if (key.byte == '\x1b') return "ESC";
  // A '&' caption would mark an accelerator; doubled it shows itself.
  if (key.byte == '&') return "&&";
  // Every other key shows what it writes, so a letter's caption changes case with capsLock just as
  // its byte does: 'B' with capsLock checked shows "b".
  return KeyBytes(key, capsLock, enterForHash);
}

}  // namespace quillet
