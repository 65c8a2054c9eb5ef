/*
 * Pushes a whole buffer through a descriptor, going on after short writes, and gives 0 or the
 * errno that stopped it.
 */
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "platform/host_internal.h"

namespace platform::detail {

int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = ::write(fd, data, size);
    if (put > 0) {
      data += put;
      size -= static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, -1);
      continue;
    }
    // A write that takes 0 bytes sets no errno, so EIO stands for it.
    return put < 0 ? errno : EIO;
  }
  return 0;
}

}  // namespace platform::detail
