#include "areas/crc32.h"

#include <cstddef>

// One library per build (areas/CMakeLists.txt chooses it): ISA-L is the fastest on x86-64, but
// its packages cannot be installed for two architectures at once, so the aarch64 build takes
// libdeflate; the Windows build takes zlib, which Debian packages for MinGW-w64.
#if defined(KV_CRC_ISAL)
#include <isa-l/crc.h>
#elif defined(KV_CRC_LIBDEFLATE)
#include <libdeflate.h>
#elif defined(KV_CRC_ZLIB)
#include <zlib.h>
#else
#error "no CRC-32 library chosen"
#endif

namespace areas {

std::uint32_t Crc32(std::uint32_t crc, std::span<const char> bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
#if defined(KV_CRC_ISAL)
  // crc32_gzip_refl takes its length as 64 bits and inverts before and after, as zlib does.
  return crc32_gzip_refl(crc, data, bytes.size());
#elif defined(KV_CRC_LIBDEFLATE)
  return libdeflate_crc32(crc, data, bytes.size());
#else
  // crc32_z takes a size_t length, so no piece need be cut to an unsigned int.
  return static_cast<std::uint32_t>(crc32_z(crc, data, bytes.size()));
#endif
}

const char* Crc32Library() {
#if defined(KV_CRC_ISAL)
  return "ISA-L";
#elif defined(KV_CRC_LIBDEFLATE)
  return "libdeflate " LIBDEFLATE_VERSION_STRING;
#else
  return "zlib " ZLIB_VERSION;
#endif
}

}  // namespace areas
