// "STR0" message tables and their reader.
//
// A table is a little-endian blob: "STR0", a 32-bit count n, n entries of {id (signed), offset of
// the text from the start of the blob, length in UTF-16 units}, sorted by id, then the UTF-16LE
// texts. The program's tables are generated at build time from engine/strings/*.txt and linked in;
// a module is a name -> blob registry standing in for raw-data resources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* kErrorStringsResource = "RERA_ERROR_STRINGS_ENGLISH";
inline constexpr const char* kReaderStringsResource = "ADSRMGR_STRINGS";

// Ids of the reader's own failure texts in kReaderStringsResource.
inline constexpr std::int32_t srStringNotFound = 1;    // "String not found: %d"
inline constexpr std::int32_t srCannotLock = 2;        // "Cannot lock resource"
inline constexpr std::int32_t srResourceNotFound = 3;  // "String resource not found: %s"
inline constexpr std::int32_t srCannotOpen = 4;        // "Unable to open string resource: %s"
inline constexpr std::int32_t srInvalidResource = 5;   // "Invalid TPString resource"

struct RawResource {
  const std::uint8_t* Data = nullptr;
  std::size_t Size = 0;
};

// A module's raw-data resources. Finding, loading and locking are apart so that each can fail.
class TResourceModule {
 public:
  virtual ~TResourceModule() = default;
  // nullptr when the module has no resource of that name.
  virtual const RawResource* FindResource(std::string_view name) const = 0;
  virtual bool LoadResource(const RawResource& resource) const { return true; }
  // The resource's bytes, or nullptr when it cannot be locked.
  virtual const std::uint8_t* LockResource(const RawResource& resource) const { return resource.Data; }
};

// The program's own module: the tables linked into the program.
const TResourceModule& ProgramModule();

// One open table. Lookups may run on several threads at once; opening and closing may not race
// with them.
class TAdStringResource {
 public:
  // Opens the table `name`, looked up in `instance` (when given) and then in the program's module.
  // Failures raise ETpsStringResourceError with the reader's texts.
  TAdStringResource(const TResourceModule* instance, std::string_view name);
  ~TAdStringResource();
  TAdStringResource(const TAdStringResource&) = delete;
  TAdStringResource& operator=(const TAdStringResource&) = delete;

  // Closes any open table, then opens `name` when it is not empty.
  void OpenNamed(const TResourceModule* instance, std::string_view name);
  void CloseResource();

  // The text in the ANSI code page; empty when the id is missing (or raises "String not found: %d"
  // with ReportMissing on).
  std::string GetString(std::int32_t id) const;
  // The text cut to at most size - 1 bytes, zero-terminated (empty when missing). Returns buffer.
  char* GetAsPChar(std::int32_t id, char* buffer, std::size_t size) const;

  bool ReportMissing = false;

 private:
  void OpenTable(const TResourceModule* instance, std::string_view name);
  // Locks the table for one lookup and returns the entry's text; empty when the id is missing.
  std::u32string FindText(std::int32_t id) const;

  const TResourceModule* module_ = nullptr;
  const RawResource* resource_ = nullptr;
};

// The two process-wide readers: the reader's own texts (opened first) and the error table.
const TAdStringResource& ReaderStrings();
const TAdStringResource& ErrorStrings();
