// Reads the "STR0" message tables that hold the engine's texts.
#include "engine/errors/message_tables.h"

#include <cstring>
#include <optional>

#include "engine/errors/errors.h"
#include "platform/rtl/codepage.h"

// Defined by the generated message_tables_data.cpp.
const RawResource* FindLinkedResource(std::string_view name);

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kEntrySize = 12;

std::uint32_t Read32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct Entry {
  std::int32_t id;
  std::uint32_t offset;
  std::uint32_t length;
};

Entry EntryAt(const std::uint8_t* table, std::uint32_t index) {
  const std::uint8_t* p = table + kHeaderSize + kEntrySize * index;
  return {static_cast<std::int32_t>(Read32(p)), Read32(p + 4), Read32(p + 8)};
}

// The magic, and every entry's text inside the blob, so that no lookup reads past its end.
bool IsValidTable(const std::uint8_t* table, std::size_t size) {
  if (size < kHeaderSize || std::memcmp(table, "STR0", 4) != 0) return false;
  std::uint64_t count = Read32(table + 4);
  if (kHeaderSize + kEntrySize * count > size) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    Entry e = EntryAt(table, i);
    if (std::uint64_t{e.offset} + 2 * std::uint64_t{e.length} > size) return false;
  }
  return true;
}

// Halving search over the entries sorted by signed id.
std::optional<Entry> FindEntry(const std::uint8_t* table, std::int32_t id) {
  std::int64_t lo = 0;
  std::int64_t hi = static_cast<std::int64_t>(Read32(table + 4)) - 1;
  while (lo <= hi) {
    auto mid = static_cast<std::uint32_t>(static_cast<std::uint64_t>(lo + hi) >> 1);
    Entry e = EntryAt(table, mid);
    if (e.id == id) return e;
    if (e.id < id)
      lo = std::int64_t{mid} + 1;
    else
      hi = std::int64_t{mid} - 1;
  }
  return std::nullopt;
}

std::u32string DecodeUtf16Le(const std::uint8_t* p, std::uint32_t units) {
  std::u32string out;
  for (std::uint32_t i = 0; i < units; ++i) {
    char32_t u = static_cast<char32_t>(p[2 * i] | p[2 * i + 1] << 8);
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
      char32_t low = static_cast<char32_t>(p[2 * i + 2] | p[2 * i + 3] << 8);
      if (low >= 0xDC00 && low < 0xE000) {
        out.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    out.push_back(u >= 0xD800 && u < 0xE000 ? U'\uFFFD' : u);
  }
  return out;
}

// The reader's failure texts come from the reader-message table. While that table is itself being
// opened (or cannot be), its failure is reported with a fixed text instead.
const TAdStringResource* ReaderStringsIfAvailable() {
  thread_local bool opening = false;
  if (opening) return nullptr;
  opening = true;
  const TAdStringResource* reader = nullptr;
  try {
    reader = &ReaderStrings();
  } catch (...) {
  }
  opening = false;
  return reader;
}

// The text with its first "%s" or "%d" replaced by the argument (the texts are data, not formats).
std::string FillPlaceholder(std::string text, const std::string& argument) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%' && (text[i + 1] == 's' || text[i + 1] == 'd')) return text.replace(i, 2, argument);
  return text;
}

[[noreturn]] void RaiseReaderError(std::int32_t textId, std::string_view argument,
                                   std::string_view resourceName) {
  const TAdStringResource* reader = ReaderStringsIfAvailable();
  std::string text = reader != nullptr ? reader->GetString(textId) : std::string();
  if (text.empty())
    throw ETpsStringResourceError("Cannot open the message table " + std::string(resourceName));
  throw ETpsStringResourceError(FillPlaceholder(std::move(text), std::string(argument)));
}

class TLinkedModule : public TResourceModule {
 public:
  const RawResource* FindResource(std::string_view name) const override { return FindLinkedResource(name); }
};

}  // namespace

const TResourceModule& ProgramModule() {
  static const TLinkedModule module;
  return module;
}

TAdStringResource::TAdStringResource(const TResourceModule* instance, std::string_view name) {
  OpenNamed(instance, name);
}

TAdStringResource::~TAdStringResource() { CloseResource(); }

void TAdStringResource::OpenNamed(const TResourceModule* instance, std::string_view name) {
  CloseResource();
  if (!name.empty()) OpenTable(instance, name);
}

void TAdStringResource::CloseResource() {
  module_ = nullptr;
  resource_ = nullptr;
}

void TAdStringResource::OpenTable(const TResourceModule* instance, std::string_view name) {
  const TResourceModule* module = instance;
  const RawResource* resource = module != nullptr ? module->FindResource(name) : nullptr;
  if (resource == nullptr) {
    module = &ProgramModule();
    resource = module->FindResource(name);
  }
  if (resource == nullptr) RaiseReaderError(srResourceNotFound, name, name);
  if (!module->LoadResource(*resource)) RaiseReaderError(srCannotOpen, name, name);
  const std::uint8_t* bytes = module->LockResource(*resource);
  if (bytes == nullptr) RaiseReaderError(srCannotLock, name, name);
  if (!IsValidTable(bytes, resource->Size)) RaiseReaderError(srInvalidResource, name, name);
  module_ = module;
  resource_ = resource;
}

std::u32string TAdStringResource::FindText(std::int32_t id) const {
  if (resource_ == nullptr) return {};
  // Each lookup works on its own pointer to the table's bytes.
  const std::uint8_t* table = module_->LockResource(*resource_);
  if (table == nullptr) RaiseReaderError(srCannotLock, {}, {});
  std::optional<Entry> entry = FindEntry(table, id);
  if (!entry) {
    if (ReportMissing) RaiseReaderError(srStringNotFound, std::to_string(id), {});
    return {};
  }
  return DecodeUtf16Le(table + entry->offset, entry->length);
}

std::string TAdStringResource::GetString(std::int32_t id) const { return rtl::UnicodeToAnsi(FindText(id)); }

char* TAdStringResource::GetAsPChar(std::int32_t id, char* buffer, std::size_t size) const {
  if (size == 0) return buffer;
  std::u32string text = FindText(id);
  std::string ansi = rtl::UnicodeToAnsi(text);
  // Cut whole characters until the bytes leave room for the terminating zero.
  std::size_t k = text.size();
  while (ansi.size() >= size) ansi = rtl::UnicodeToAnsi(std::u32string_view(text).substr(0, --k));
  std::memcpy(buffer, ansi.data(), ansi.size());
  buffer[ansi.size()] = '\0';
  return buffer;
}

// Opened once and kept to the end of the process: lookups may still run on worker threads while
// static objects are destroyed.
const TAdStringResource& ReaderStrings() {
  static const TAdStringResource* reader = new TAdStringResource(nullptr, kReaderStringsResource);
  return *reader;
}

const TAdStringResource& ErrorStrings() {
  static const TAdStringResource* errors = [] {
    ReaderStrings();  // the reader's own texts are opened first
    return new TAdStringResource(nullptr, kErrorStringsResource);
  }();
  return *errors;
}
