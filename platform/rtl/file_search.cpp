// Windows-style file search over opendir/readdir.
#include "platform/rtl/file_search.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/rtl/io_result.h"

namespace rtl {

namespace {

unsigned char Fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// '*' any run, '?' exactly one character; iterative with one backtrack point (no recursion).
bool Glob(std::string_view name, std::string_view mask) {
  std::size_t n = 0, m = 0;
  std::size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == '?' || Fold(static_cast<unsigned char>(mask[m])) ==
                                                         Fold(static_cast<unsigned char>(name[n])))) {
      ++m;
      ++n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

// Folder part ("" for none, "/" for the root) and last part of a mask.
void SplitMask(const std::string& mask, std::string& folder, std::string& last) {
  const std::size_t slash = mask.rfind('/');
  if (slash == std::string::npos) {
    folder.clear();
    last = mask;
  } else {
    folder = slash == 0 ? "/" : mask.substr(0, slash);
    last = mask.substr(slash + 1);
  }
}

// The record of an entry that the attribute set lets in; false for anything else.
bool Describe(const std::string& path, const std::string& name, int attr, TSearchRec& rec) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  int found = 0;
  if (S_ISDIR(st.st_mode)) {
    if (!(attr & faDirectory)) return false;
    found |= faDirectory;
  } else if (S_ISREG(st.st_mode)) {
    found |= faArchive;
  } else {
    return false;
  }
  if (!name.empty() && name[0] == '.') {
    if (!(attr & faHidden)) return false;
    found |= faHidden;
  }
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) found |= faReadOnly;
  rec.Name = name;
  rec.Size = static_cast<std::int64_t>(st.st_size);
  rec.Time = static_cast<std::int64_t>(st.st_mtime);
  rec.Attr = found;
  return true;
}

bool FolderExists(const std::string& folder) {
  struct stat st;
  return ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int TakeNext(TSearchRec& rec) {
  if (!rec.Pending || rec.Pending->empty()) return ioNoMoreFiles;
  TSearchRec next = std::move(rec.Pending->back());
  rec.Pending->pop_back();
  rec.Name = std::move(next.Name);
  rec.Size = next.Size;
  rec.Time = next.Time;
  rec.Attr = next.Attr;
  return 0;
}

}  // namespace

bool HasWildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

bool MatchesMask(std::string_view name, std::string_view mask) {
  if (Glob(name, mask)) return true;
  // "X.*" also takes the names that "X" takes: a name without a dot has an empty extension.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
    return Glob(name, mask.substr(0, mask.size() - 2));
  return false;
}

int FindFirst(const std::string& mask, int attr, TSearchRec& rec) {
  FindClose(rec);
  std::string folder, last;
  SplitMask(mask, folder, last);
  rec.Pending = std::make_shared<std::vector<TSearchRec>>();

  // A literal name first: it is the one entry found, whatever its characters.
  TSearchRec literal;
  if (!last.empty() && Describe(mask, last, attr | faHidden, literal)) {
    rec.Pending->push_back(std::move(literal));
    return TakeNext(rec);
  }
  if (last.empty() || !HasWildcards(last)) {
    errno = 0;
    return FolderExists(folder) ? ioFileNotFound : ioPathNotFound;
  }

  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) {
    const int r = IOResultFromErrno(errno);
    return r == ioFileNotFound ? ioPathNotFound : r;
  }
  const std::string prefix = folder.empty() ? "" : (folder == "/" ? "/" : folder + "/");
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || !MatchesMask(name, last)) continue;
    TSearchRec match;
    if (Describe(prefix + name, name, attr, match)) rec.Pending->push_back(std::move(match));
  }
  ::closedir(dir);
  if (rec.Pending->empty()) return ioFileNotFound;
  // Handed out from the back: sort descending so that the first match is the smallest name.
  std::sort(rec.Pending->begin(), rec.Pending->end(),
            [](const TSearchRec& a, const TSearchRec& b) { return a.Name > b.Name; });
  return TakeNext(rec);
}

int FindNext(TSearchRec& rec) { return TakeNext(rec); }

void FindClose(TSearchRec& rec) { rec.Pending.reset(); }

}  // namespace rtl
