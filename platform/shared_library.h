#pragma once

#include <optional>
#include <string>

// A shared library loaded while the program runs, for what only some runs need (the archives
// of --describe), so that every other run neither maps it nor pays its loading. POSIX hosts
// only: the Windows build loads none. Move-only; the destructor unloads it.

namespace platform {

// Why a library or one of its functions could not be had, in the loader's own words, and
// whether it was for memory that the loader could not have (the library's segments could not
// be mapped, say), which is no fault of the library's.
struct LoadFailure {
  std::string reason;
  bool outOfMemory = false;
};

class SharedLibrary {
 public:
  SharedLibrary() = default;
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // Loads the library name (a soname such as "libarchive.so.13", looked for where the loader
  // looks, or a path), every function it uses bound at once and its own kept to itself, so
  // that a library that lacks one fails here and not in the middle of a run. Gives nothing on
  // success. Only one library is held: an object that holds one unloads it first.
  std::optional<LoadFailure> Open(const std::string& name);
  bool IsOpen() const { return handle_ != nullptr; }

  // A function of the loaded library, to be cast to its own type; nullptr with failure set
  // when the library has no function of that name (or none is loaded).
  using Function = void (*)();
  Function Find(const std::string& name, LoadFailure& failure) const;

 private:
  void* handle_ = nullptr;
};

}  // namespace platform
