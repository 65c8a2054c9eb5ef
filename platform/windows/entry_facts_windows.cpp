#include "platform/byte_file.h"
#include "platform/dos_name.h"
#include "platform/entry_facts.h"
#include "platform/host_internal.h"
#include "platform/text_reader.h"
#include "platform/windows/windows_internal.h"

namespace platform {
namespace {

EntryFacts FactsOf(HANDLE handle, bool symbolicLink, std::string hostPath) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) return EntryFacts{};
  EntryFacts facts;
  facts.exists = true;
  facts.symbolicLink = symbolicLink;
  facts.regular = !symbolicLink && (information.dwFileAttributes &
                                    (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  facts.device = information.dwVolumeSerialNumber;
  facts.file =
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  // A name this host removed while the file was open is no name any more, though Windows
  // counts it until the file's last handle closes.
  const std::uint64_t pending =
      windows::PendingRemovals(information.dwVolumeSerialNumber, facts.file);
  facts.names = information.nNumberOfLinks > pending ? information.nNumberOfLinks - pending : 1;
  facts.size =
      (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  facts.modified = (static_cast<std::int64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
                   information.ftLastWriteTime.dwLowDateTime;
  facts.hostPath = std::move(hostPath);
  return facts;
}

// The entry hostPath names, itself: a reparse point is opened as such, not followed.
EntryFacts FactsOfEntry(std::string hostPath) {
  EntryFacts missing;
  missing.hostPath = hostPath;
  if (windows::NamesNoDiskFile(hostPath)) return missing;  // never asked, see dos_name_windows
  const DWORD attributes = GetFileAttributesA(hostPath.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return missing;
  const HANDLE handle =
      CreateFileA(hostPath.c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return missing;
  EntryFacts facts =
      FactsOf(handle, (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, std::move(hostPath));
  CloseHandle(handle);
  return facts;
}

// The file hostPath leads to, a reparse point followed.
EntryFacts FactsThrough(std::string hostPath) {
  EntryFacts missing;
  missing.hostPath = hostPath;
  const HANDLE handle = CreateFileA(hostPath.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return missing;
  EntryFacts facts = FactsOf(handle, false, std::move(hostPath));
  CloseHandle(handle);
  return facts;
}

}  // namespace

bool EntryFacts::SameEntryAs(const EntryFacts& other) const {
  // Windows names one entry in any letter case.
  return exists && other.exists && EqualIgnoringCase(hostPath, other.hostPath);
}

EntryFacts LookAtEntry(std::string_view dosName) {
  detail::Resolution found = detail::Resolve(dosName);
  if (!found.exists) {
    EntryFacts missing;
    missing.hostPath = std::move(found.path);
    return missing;
  }
  return FactsOfEntry(std::move(found.path));
}

EntryFacts LookThroughEntry(std::string_view dosName) {
  detail::Resolution found = detail::Resolve(dosName);
  if (!found.exists) {
    EntryFacts missing;
    missing.hostPath = std::move(found.path);
    return missing;
  }
  return FactsThrough(std::move(found.path));
}

EntryFacts LookAtEntryOf(const TextReader& reader) {
  if (reader.fd_ < 0) return EntryFacts{};
  return FactsOfEntry(reader.path_);
}

EntryFacts LookAtOpenFile(const TextReader& reader) {
  if (reader.fd_ < 0) return EntryFacts{};
  return FactsOf(windows::HandleOf(reader.fd_), false, reader.path_);
}

EntryFacts LookAtOpenFile(const ByteFile& file) {
  if (file.fd_ < 0) return EntryFacts{};
  return FactsOf(windows::HandleOf(file.fd_), false, {});
}

}  // namespace platform
