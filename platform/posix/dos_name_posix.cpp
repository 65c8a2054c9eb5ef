#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos_name.h"
#include "platform/host_internal.h"
#include "platform/testing.h"

namespace platform {
namespace {

// A directory listing: each name folded to lower case, with the entries that fold to it in byte
// order (the first is the one a lookup takes).
//
// A listing is revalidated by the directory's modification time. Time stamps are coarse (a
// clock tick on most file systems), so a change made just after the listing was read, within
// the tick of the directory's last change, can leave the time unchanged. A listing read while
// the directory's last change was that recent is therefore not trusted and is read again when
// next used; the cost is bounded by the few milliseconds for which that holds.
struct Listing {
  timespec modified{};
  bool trusted = false;
  bool modifiedByUs = false;  // modified is the time of a change of our own
  std::unordered_map<std::string, std::vector<std::string>> names;
};

constexpr long kTimeStampSlackNanoseconds = 50'000'000;

// One for the program, shared by the threads that open files: each use holds the lock.
struct Cache {
  std::mutex lock;
  std::map<std::pair<dev_t, ino_t>, Listing> listings;
  std::size_t reads = 0;
  std::string folded;  // scratch space of lookups
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// True when stamp lies more than the slack before now.
bool LongBefore(const timespec& stamp, const timespec& now) {
  long long stampNs = static_cast<long long>(stamp.tv_sec) * 1'000'000'000LL + stamp.tv_nsec;
  long long nowNs = static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
  return stampNs + kTimeStampSlackNanoseconds < nowNs;
}

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

void AddName(Listing& listing, std::string_view name) {
  std::vector<std::string>& same = listing.names[Folded(name)];
  auto at = std::lower_bound(same.begin(), same.end(), name);
  if (at == same.end() || *at != name) same.insert(at, std::string(name));
}

void RemoveName(Listing& listing, std::string_view name) {
  auto found = listing.names.find(Folded(name));
  if (found == listing.names.end()) return;
  std::vector<std::string>& same = found->second;
  auto at = std::lower_bound(same.begin(), same.end(), name);
  if (at != same.end() && *at == name) same.erase(at);
  if (same.empty()) listing.names.erase(found);
}

// Reads directory into listing; gives 0, or the errno of the failure.
int ReadListing(const std::string& directory, Listing& listing) {
  timespec started{};
  clock_gettime(CLOCK_REALTIME, &started);
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    const int error = errno;
    detail::ThrowIfOutOfMemory(error);
    return error;
  }
  struct stat status {};
  if (fstat(dirfd(dir), &status) != 0) {
    const int error = errno;
    closedir(dir);
    return error;
  }
  listing.names.clear();
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    std::string_view name(entry->d_name);
    if (detail::IsDotEntry(name)) continue;
    listing.names[Folded(name)].emplace_back(name);
  }
  closedir(dir);
  if (error != 0) return error;
  for (auto& [folded, same] : listing.names) {
    if (same.size() > 1) std::sort(same.begin(), same.end());
  }
  listing.modified = status.st_mtim;
  listing.trusted = LongBefore(status.st_mtim, started);
  listing.modifiedByUs = false;
  ++TheCache().reads;
  return 0;
}

using Identity = std::pair<dev_t, ino_t>;

// The up-to-date listing of directory, read when there is none or the cached one is stale,
// with the directory's identity; nullptr when the directory cannot be read, error then
// holding the errno of the failure.
const Listing* CurrentListing(const std::string& directory, Identity& identity, int& error) {
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0) {
    error = errno;
    return nullptr;
  }
  if (!S_ISDIR(status.st_mode)) {
    error = ENOTDIR;
    return nullptr;
  }
  Cache& cache = TheCache();
  identity = std::make_pair(status.st_dev, status.st_ino);
  auto found = cache.listings.find(identity);
  if (found != cache.listings.end()) {
    Listing& listing = found->second;
    if (SameTime(listing.modified, status.st_mtim)) {
      if (listing.trusted) return &listing;
      // Not trusted: read it again. When the directory still carries the time of our own last
      // change, this reading follows that change, and only a change made in the same instant
      // as ours could still hide behind the time; the listing is trusted from then on.
      bool ours = listing.modifiedByUs;
      error = ReadListing(directory, listing);
      if (error != 0) {
        cache.listings.erase(found);
        return nullptr;
      }
      if (ours && SameTime(listing.modified, status.st_mtim)) listing.trusted = true;
      return &listing;
    }
    error = ReadListing(directory, listing);
    if (error == 0) return &listing;
    cache.listings.erase(found);
    return nullptr;
  }
  Listing listing;
  error = ReadListing(directory, listing);
  if (error != 0) return nullptr;
  return &cache.listings.insert_or_assign(identity, std::move(listing)).first->second;
}

// The entries of directory that equal name ignoring case, name itself left out, in byte order,
// into variants, and the directory's identity. Gives 0, or the errno of the failure to read
// the directory.
int CaseVariants(const std::string& directory, std::string_view name,
                 std::vector<std::string>& variants, Identity& identity) {
  variants.clear();
  std::lock_guard<std::mutex> hold(TheCache().lock);
  int error = 0;
  const Listing* listing = CurrentListing(directory, identity, error);
  if (listing == nullptr) return error;
  std::string& folded = TheCache().folded;
  folded.assign(name);
  for (char& c : folded) c = FoldCase(c);
  auto found = listing->names.find(folded);
  if (found == listing->names.end()) return 0;
  for (const std::string& entry : found->second) {
    if (entry != name) variants.push_back(entry);
  }
  return 0;
}

// The way of one lookup through the components of a name. path holds the name with "/"
// separators, each component already passed spelled as it was found; the components are
// spans of it. Case variants have the length of what they replace, so the spans hold.
struct Walk {
  std::string path;
  std::vector<std::pair<std::size_t, std::size_t>> components;
  std::string furthest;  // path as it stood when the walk had found the most components
  std::size_t found = 0;
  bool refused = false;
  // (directory, component) pairs from which the rest of the name is known not to resolve:
  // a directory reached again (through ".." or a link) is not searched again.
  std::set<std::tuple<dev_t, ino_t, std::size_t>> deadEnds;
};

// lstat of path up to end (the end of a component); gives 0 or the errno. With asDirectory
// the entry must be a directory (links followed): ENOTDIR otherwise.
int StatUpTo(Walk& walk, std::size_t end, bool asDirectory) {
  const char kept = walk.path[end];
  walk.path[end] = '\0';  // end == size overwrites the terminator with itself
  struct stat status {};
  int error = lstat(walk.path.c_str(), &status) == 0 ? 0 : errno;
  if (error == 0 && asDirectory && !S_ISDIR(status.st_mode)) {
    if (!S_ISLNK(status.st_mode) || stat(walk.path.c_str(), &status) != 0 ||
        !S_ISDIR(status.st_mode)) {
      error = ENOTDIR;
    }
  }
  walk.path[end] = kept;
  if (error == EACCES) walk.refused = true;
  return error;
}

void Found(Walk& walk, std::size_t count) {
  if (count <= walk.found) return;
  walk.found = count;
  walk.furthest = walk.path;
}

// True when the components from k on resolve; path then spells them as found. A component that
// exists as written is taken as it is; one that does not (or is no directory where the name
// goes on below it) is looked up, and each of its matches in byte order is tried until the
// rest of the name resolves below one.
bool ResolveFrom(Walk& walk, std::size_t k) {
  const std::size_t count = walk.components.size();
  if (k == count) return true;
  const auto [begin, end] = walk.components[k];
  const bool below = k + 1 < count;  // a directory is wanted here
  if (StatUpTo(walk, end, below) == 0) {
    Found(walk, k + 1);
    return ResolveFrom(walk, k + 1);
  }
  const std::string written = walk.path.substr(begin, end - begin);
  if (detail::IsDotEntry(written)) return false;
  const std::string directory = begin == 0 ? std::string(".") : walk.path.substr(0, begin);
  Identity identity{};
  std::vector<std::string> variants;
  const int listError = CaseVariants(directory, written, variants, identity);
  if (listError != 0) {
    if (listError == EACCES) walk.refused = true;
    return false;
  }
  const auto deadEnd = std::make_tuple(identity.first, identity.second, k);
  if (walk.deadEnds.count(deadEnd) != 0) return false;
  for (const std::string& variant : variants) {
    walk.path.replace(begin, end - begin, variant);
    if (StatUpTo(walk, end, below) != 0) continue;  // gone, or no directory
    Found(walk, k + 1);
    if (ResolveFrom(walk, k + 1)) return true;
  }
  walk.path.replace(begin, end - begin, written);
  walk.deadEnds.insert(deadEnd);
  return false;
}

Listing* CachedListingOf(const std::string& hostPath, struct stat& status) {
  if (stat(detail::ParentDirectory(hostPath).c_str(), &status) != 0) return nullptr;
  Cache& cache = TheCache();
  auto found = cache.listings.find(std::make_pair(status.st_dev, status.st_ino));
  return found == cache.listings.end() ? nullptr : &found->second;
}

void RecordOwnChange(Listing& listing, const struct stat& status) {
  listing.modified = status.st_mtim;
  if (!listing.trusted) listing.modifiedByUs = true;
}

}  // namespace

namespace detail {

Resolution Resolve(std::string_view dosName) {
  Resolution result;
  if (dosName.empty()) return result;
  Walk walk;
  std::string& path = walk.path;
  path.assign(dosName);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0) {
    result.path = std::move(path);
    result.exists = true;
    return result;
  }
  // Only a missing component, a component that is no directory or a refused search can be
  // mended by a case variant; anything else (a name too long, a loop of links) stays as
  // written.
  const int error = errno;
  if (error != ENOENT && error != ENOTDIR && error != EACCES) {
    result.path = std::move(path);
    return result;
  }
  const std::size_t size = path.size();
  std::size_t begin = 0;
  while (begin < size && path[begin] == '/') ++begin;
  while (begin < size) {
    std::size_t end = path.find('/', begin);
    if (end == std::string::npos) end = size;
    walk.components.emplace_back(begin, end);
    begin = end;
    while (begin < size && path[begin] == '/') ++begin;
  }
  walk.furthest = path;
  if (ResolveFrom(walk, 0)) {
    result.path = std::move(path);
    result.exists = true;
    return result;
  }
  // Nothing below a missing component can exist: the name is spelled as far as it was found,
  // and as written from there.
  result.path = std::move(walk.furthest);
  result.refused = walk.refused;
  return result;
}

std::string ParentDirectory(std::string_view hostPath) {
  while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.remove_suffix(1);
  std::size_t slash = hostPath.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(hostPath.substr(0, slash));
}

std::string_view EntryName(std::string_view hostPath) {
  while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.remove_suffix(1);
  std::size_t slash = hostPath.rfind('/');
  return slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1);
}

// Two names that differ in case are two files here.
bool SameEntryName(std::string_view a, std::string_view b) { return a == b; }

void BeforeEntryChange(const std::string& hostPath) {
  std::lock_guard<std::mutex> hold(TheCache().lock);
  struct stat status {};
  Listing* listing = CachedListingOf(hostPath, status);
  if (listing != nullptr && !SameTime(listing->modified, status.st_mtim)) {
    TheCache().listings.erase(std::make_pair(status.st_dev, status.st_ino));
  }
}

void EntryAdded(const std::string& hostPath) {
  std::lock_guard<std::mutex> hold(TheCache().lock);
  struct stat status {};
  Listing* listing = CachedListingOf(hostPath, status);
  if (listing == nullptr) return;
  AddName(*listing, detail::EntryName(hostPath));
  RecordOwnChange(*listing, status);
}

void EntryRemoved(const std::string& hostPath) {
  std::lock_guard<std::mutex> hold(TheCache().lock);
  struct stat status {};
  Listing* listing = CachedListingOf(hostPath, status);
  if (listing == nullptr) return;
  RemoveName(*listing, detail::EntryName(hostPath));
  RecordOwnChange(*listing, status);
}

std::size_t ListingReads() {
  std::lock_guard<std::mutex> hold(TheCache().lock);
  return TheCache().reads;
}

}  // namespace detail

void ForgetDirectoryCache() {
  std::lock_guard<std::mutex> hold(TheCache().lock);
  TheCache().listings.clear();
}

}  // namespace platform
