#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>
#include <variant>

#include "platform/shared_library.h"

// libarchive's functions that the reading of a description member calls, as one table that
// the run makes when it is to read an archive (--describe) and passes down: the library is
// loaded then and not before, so that no other run maps it and what it brings (ACLs, lz4,
// libxml2, ICU and the decompressors). A program linked statically has it linked in instead.

namespace areas {

// The library, as its package installs it.
inline constexpr const char* ArchiveLibraryName = "libarchive.so.13";
// True where libarchive is linked into the program (a static build): nothing is loaded then,
// and Load cannot fail.
inline constexpr bool ArchiveLibraryLinkedIn = KV_ARCHIVE_LINKED != 0;

// Every function of libarchive's that the readers call, each once.
#define KV_ARCHIVE_FUNCTIONS(X)        \
  X(archive_read_new)                  \
  X(archive_read_free)                 \
  X(archive_read_support_format_zip)   \
  X(archive_read_support_format_rar)   \
  X(archive_read_support_format_rar5)  \
  X(archive_read_support_format_7zip)  \
  X(archive_read_support_format_lha)   \
  X(archive_read_support_format_cab)   \
  X(archive_read_support_format_tar)   \
  X(archive_read_support_filter_gzip)  \
  X(archive_read_support_filter_bzip2) \
  X(archive_read_support_filter_xz)    \
  X(archive_read_set_read_callback)    \
  X(archive_read_set_seek_callback)    \
  X(archive_read_set_callback_data)    \
  X(archive_read_open1)                \
  X(archive_read_next_header)          \
  X(archive_read_data)                 \
  X(archive_read_data_block)           \
  X(archive_set_error)                 \
  X(archive_errno)                     \
  X(archive_entry_filetype)            \
  X(archive_entry_pathname)

// The table: each field the function of its name, of its type in libarchive's header.
struct ArchiveFunctions {
#define KV_ARCHIVE_FIELD(name) decltype(&::name) name = nullptr;
  KV_ARCHIVE_FUNCTIONS(KV_ARCHIVE_FIELD)
#undef KV_ARCHIVE_FIELD
};

class ArchiveLibrary {
 public:
  // libarchive's functions, the library loaded (name: the library to load; a test gives
  // another); the loader's reason when it cannot be loaded or lacks one of them. Where the
  // program has libarchive linked in, its own functions, whatever name says.
  static std::variant<ArchiveLibrary, platform::LoadFailure> Load(
      const std::string& name = ArchiveLibraryName);

  ArchiveLibrary(ArchiveLibrary&&) noexcept;
  ArchiveLibrary& operator=(ArchiveLibrary&&) noexcept;
  ~ArchiveLibrary();

  // Valid as long as the object is.
  const ArchiveFunctions& Functions() const { return functions_; }

 private:
  struct Holder;  // what keeps the functions valid: the loaded library, or nothing
  ArchiveLibrary(ArchiveFunctions functions, std::unique_ptr<Holder> holder);

  ArchiveFunctions functions_;
  std::unique_ptr<Holder> holder_;
};

}  // namespace areas
