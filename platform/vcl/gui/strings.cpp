// String lists (TStrings) for the Items of combo boxes and the like.
#include "platform/vcl/gui/strings.h"

#include "platform/rtl/exceptions.h"

namespace vcl {

namespace {
// Every bounds check in TStringList ends here, and the message carries the bad index: Get(5) on a
// three-line list reports 5.
[[noreturn]] void IndexError(int index) {
  throw rtl::Exception("List index out of bounds (" + std::to_string(index) + ")");
}
}  // namespace

// This is a linear search through the virtual Get, so it works for any subclass. With duplicates
// the first match wins, and an empty list or a missing string gives -1.
int TStrings::IndexOf(const std::string& s) const {
  for (int i = 0; i < Count(); ++i)
    if (Get(i) == s) return i;
  return -1;
}

void TStrings::Assign(const std::vector<std::string>& lines) {
  // The list is cleared, then each line is added with Add, so a TStringList fires OnChange once
  // for the clear (only when it was not empty) and once per line.
  Clear();
  for (const std::string& line : lines) Add(line);
}

void TStrings::Assign(const TStrings& other) {
  // Assigning a list to itself does nothing and fires no OnChange.
  if (&other == this) return;
  Assign(other.ToVector());
}

std::vector<std::string> TStrings::ToVector() const {
  std::vector<std::string> out;
  for (int i = 0; i < Count(); ++i) out.push_back(Get(i));
  return out;
}

std::string TStrings::Text() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) out += Get(i) + "\r\n";
  return out;
}

std::string TStringList::Get(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return lines_[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, const std::string& s) {
  if (index < 0 || index >= Count()) IndexError(index);
  lines_[static_cast<std::size_t>(index)] = s;
  Changed();
}

void TStringList::Insert(int index, const std::string& s) {
  // Unlike the other checks, index == Count is allowed and appends; Add relies on this.
  if (index < 0 || index > Count()) IndexError(index);
  lines_.insert(lines_.begin() + index, s);
  Changed();
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) IndexError(index);
  lines_.erase(lines_.begin() + index);
  Changed();
}

void TStringList::Clear() {
  // An already empty list fires no OnChange.
  if (lines_.empty()) return;
  lines_.clear();
  Changed();
}

}  // namespace vcl
