#include "areas/area_files.h"

#include <algorithm>
#include <utility>

#include "areas/crc32.h"
#include "platform/ascii_case.h"
#include "platform/byte_file.h"
#include "platform/directory_search.h"
#include "platform/dos_name.h"
#include "platform/entry_facts.h"
#include "platform/file_ops.h"

namespace areas {

namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = platform::UpperAscii(c);
  return upper;
}

// The path with a separator at its end: a backslash where the path is written with them (on
// Windows, say), else a slash.
std::string DirectoryName(std::string_view path) {
  std::string directory(path);
  if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') {
    const bool backslashes =
        path.find('\\') != std::string_view::npos && path.find('/') == std::string_view::npos;
    directory.push_back(backslashes ? '\\' : '/');
  }
  return directory;
}

AreaKind KindOf(const FileArea& defined, const std::string& directory) {
  if (defined.passthrough) return AreaKind::Passthrough;
  std::uint8_t attributes = 0;
  const platform::DosError looked = platform::GetAttributes(defined.path, attributes);
  if (looked == platform::DosAccessDenied) return AreaKind::DirectoryRefused;
  if (looked != platform::DosOk || (attributes & platform::AttrDirectory) == 0) {
    return AreaKind::DirectoryMissing;
  }
  // Its own entry "." is there for whoever may search the directory: where it is not, no
  // file in it can be reached.
  if (!platform::LookAtEntry(directory + ".").exists) return AreaKind::DirectoryRefused;
  return AreaKind::Files;
}

// A record's name that could lead out of the area's directory names no file of it.
bool IsNameInDirectory(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string_view::npos;
}

// The entry dosName names; its name as on disk is entryName when the caller knows it, otherwise
// the search's (a host whose file system ignores case keeps the name as written in the path).
FoundFile FoundAt(std::string_view dosName, std::string_view entryName = {}) {
  const platform::EntryFacts facts = platform::LookAtEntry(dosName);
  FoundFile found;
  if (!facts.exists) {
    // The search tells a name that is not there from one the system would not show.
    platform::DirectorySearch search;
    if (search.FindFirst(dosName, platform::AttrHidden | platform::AttrSystem |
                                      platform::AttrDirectory) == platform::DosAccessDenied) {
      found.what = FoundFile::What::Refused;
    }
    return found;
  }
  // A link is read through: what it leads to must be a plain file once it is open.
  found.what =
      facts.regular || facts.symbolicLink ? FoundFile::What::Regular : FoundFile::What::NotRegular;
  found.symbolicLink = facts.symbolicLink;
  if (entryName.empty()) {
    platform::DirectorySearch search;
    entryName = search.FindFirst(dosName, platform::AttrHidden | platform::AttrSystem |
                                              platform::AttrDirectory) == platform::DosOk
                    ? std::string_view(search.Entry().name)
                    : platform::LastComponent(facts.hostPath);
    found.entryName = std::string(entryName);
  } else {
    found.entryName = std::string(entryName);
  }
  // The entry's path ends in its name as on disk, so that one file has one path however the
  // lines that record it write its name.
  const std::size_t last = facts.hostPath.find_last_of("/\\");
  found.hostPath =
      facts.hostPath.substr(0, last == std::string::npos ? 0 : last + 1) + found.entryName;
  found.size = facts.size;
  // A link is matched by the file it leads to.
  const platform::EntryFacts named =
      facts.symbolicLink ? platform::LookThroughEntry(dosName) : facts;
  if (named.exists) {
    found.device = named.device;
    found.file = named.file;
  }
  return found;
}

}  // namespace

Area::Area(FileArea defined, std::size_t index, AreaKind kind)
    : defined_(std::move(defined)),
      index_(index),
      kind_(kind),
      directory_(DirectoryName(defined_.path)) {}

Area::Area(FileArea defined, std::size_t index)
    : defined_(std::move(defined)), index_(index), directory_(DirectoryName(defined_.path)) {
  kind_ = KindOf(defined_, directory_);
}

AreaFiles::AreaFiles(const AreaConfig& config) {
  areas_.reserve(config.areas.size());
  for (const FileArea& defined : config.areas) {
    byTag_.emplace(Upper(defined.tag), areas_.size());
    areas_.emplace_back(defined, areas_.size());
  }
}

const Area* AreaFiles::Find(std::string_view tag) const {
  const auto found = byTag_.find(Upper(tag));
  return found == byTag_.end() ? nullptr : &areas_[found->second];
}

FoundFile FindAreaFile(const Area& area, std::string_view name) {
  if (area.Kind() != AreaKind::Files || !IsNameInDirectory(name)) return FoundFile{};
  return FoundAt(area.Directory() + std::string(name));
}

std::string_view NameAsRecorded(std::string_view field) {
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
    field = field.substr(1, field.size() - 2);
  }
  return field;
}

FileFacts ReadFileFacts(const std::string& hostPath, std::span<char> buffer,
                        void (*bytesRead)(void* context, std::size_t count), void* context) {
  FileFacts facts;
  platform::ByteFile file;
  if ((facts.error = file.Open(hostPath)) != platform::DosOk) return facts;
  const platform::EntryFacts before = platform::LookAtOpenFile(file);
  if (!before.exists) {
    facts.error = platform::DosReadFault;
    return facts;
  }
  while (facts.size < before.size) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), before.size - facts.size));
    const long long got = file.Read(buffer.data(), want, facts.error);
    if (got < 0) return facts;
    if (got == 0) break;
    const auto count = static_cast<std::size_t>(got);
    facts.crc = Crc32(facts.crc, buffer.first(count));
    facts.size += count;
    if (bytesRead != nullptr) bytesRead(context, count);
  }
  const platform::EntryFacts after = platform::LookAtOpenFile(file);
  if (!after.exists) {
    facts.error = platform::DosReadFault;
    return facts;
  }
  facts.changed =
      facts.size != before.size || after.size != before.size || after.modified != before.modified;
  facts.error = file.Close();
  return facts;
}

AreaListing ListAreaFiles(const Area& area) {
  AreaListing listing;
  if (area.Kind() != AreaKind::Files) return listing;
  platform::DirectorySearch search;
  // Ordinary entries only: no directories, no hidden names.
  platform::DosError found = search.FindFirst(area.Directory() + "*", 0);
  for (; found == platform::DosOk; found = search.FindNext()) {
    const std::string& name = search.Entry().name;
    if (name.empty() || name.front() == '.' || platform::EqualIgnoringCase(name, "FILES.BBS")) {
      continue;
    }
    FoundFile file = FoundAt(area.Directory() + name, name);
    // A link is passed over: only plain files are swept.
    if (file.what == FoundFile::What::Regular && !file.symbolicLink) {
      listing.files.push_back(std::move(file));
    }
  }
  if (found != platform::DosNoMoreFiles) listing.error = found;
  return listing;
}

}  // namespace areas
