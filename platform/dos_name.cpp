#include "platform/dos_name.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/host_internal.h"

namespace platform {
namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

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

bool ReadListing(const std::string& directory, Listing& listing) {
  timespec started{};
  clock_gettime(CLOCK_REALTIME, &started);
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return false;
  struct stat status {};
  if (fstat(dirfd(dir), &status) != 0) {
    closedir(dir);
    return false;
  }
  listing.names.clear();
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    listing.names[Folded(name)].emplace_back(name);
  }
  bool failed = errno != 0;
  closedir(dir);
  if (failed) return false;
  for (auto& [folded, same] : listing.names) {
    if (same.size() > 1) std::sort(same.begin(), same.end());
  }
  listing.modified = status.st_mtim;
  listing.trusted = LongBefore(status.st_mtim, started);
  listing.modifiedByUs = false;
  ++TheCache().reads;
  return true;
}

// The up-to-date listing of directory, read when there is none or the cached one is stale;
// nullptr when the directory cannot be read.
const Listing* CurrentListing(const std::string& directory) {
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return nullptr;
  Cache& cache = TheCache();
  auto key = std::make_pair(status.st_dev, status.st_ino);
  auto found = cache.listings.find(key);
  if (found != cache.listings.end()) {
    Listing& listing = found->second;
    if (SameTime(listing.modified, status.st_mtim)) {
      if (listing.trusted) return &listing;
      // Not trusted: read it again. When the directory still carries the time of our own last
      // change, this reading follows that change, and only a change made in the same instant
      // as ours could still hide behind the time; the listing is trusted from then on.
      bool ours = listing.modifiedByUs;
      if (!ReadListing(directory, listing)) {
        cache.listings.erase(found);
        return nullptr;
      }
      if (ours && SameTime(listing.modified, status.st_mtim)) listing.trusted = true;
      return &listing;
    }
    if (ReadListing(directory, listing)) return &listing;
    cache.listings.erase(found);
    return nullptr;
  }
  Listing listing;
  if (!ReadListing(directory, listing)) return nullptr;
  return &cache.listings.insert_or_assign(key, std::move(listing)).first->second;
}

// The first entry of directory that equals name ignoring case, into actual; false when there
// is none.
bool FindIgnoringCase(const std::string& directory, std::string_view name, std::string& actual) {
  std::lock_guard<std::mutex> hold(TheCache().lock);
  const Listing* listing = CurrentListing(directory);
  if (listing == nullptr) return false;
  std::string& folded = TheCache().folded;
  folded.assign(name);
  for (char& c : folded) c = FoldCase(c);
  auto found = listing->names.find(folded);
  if (found == listing->names.end()) return false;
  actual = found->second.front();
  return true;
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
  std::string& path = result.path;
  path.assign(dosName);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0) {
    result.exists = true;
    return result;
  }
  // A component that exists as written is never looked up, so only a missing one can be
  // mended; anything else (a component that is a file, a refused search) stays as written.
  if (errno != ENOENT) return result;

  const std::size_t size = path.size();
  std::size_t begin = 0;
  while (begin < size && path[begin] == '/') ++begin;
  while (begin < size) {
    std::size_t end = path.find('/', begin);
    if (end == std::string::npos) end = size;
    std::size_t next = end;
    while (next < size && path[next] == '/') ++next;
    std::string_view component(path.data() + begin, end - begin);
    if (component != "." && component != "..") {
      path[end] = '\0';  // end == size overwrites the terminator with itself
      int rc = lstat(path.c_str(), &status);
      int error = errno;
      if (end < size) path[end] = '/';
      if (rc != 0) {
        // Nothing below a missing component can exist: resolving stops there.
        if (error != ENOENT) return result;
        std::string actual;
        if (!FindIgnoringCase(begin == 0 ? std::string(".") : path.substr(0, begin), component,
                              actual)) {
          return result;
        }
        path.replace(begin, end - begin, actual);  // same length: only the case differs
      }
    }
    begin = next;
  }
  result.exists = true;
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

int NotFoundError(const std::string& hostPath) {
  struct stat status {};
  if (stat(ParentDirectory(hostPath).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return 2;
  }
  return 3;
}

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

std::string HostPath(std::string_view dosName) { return detail::Resolve(dosName).path; }

std::string_view DirectoryPart(std::string_view dosName) {
  std::size_t at = dosName.size();
  while (at > 0 && !IsSeparator(dosName[at - 1])) --at;
  return dosName.substr(0, at);
}

std::string_view LastComponent(std::string_view dosName) {
  return dosName.substr(DirectoryPart(dosName).size());
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

void ForgetDirectoryCache() {
  std::lock_guard<std::mutex> hold(TheCache().lock);
  TheCache().listings.clear();
}

}  // namespace platform
