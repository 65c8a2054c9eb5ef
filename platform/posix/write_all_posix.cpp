#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "platform/ending_signals.h"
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
    // Broken off by a signal that ends the run: the write waits no more (a stopped terminal
    // would keep it waiting for ever), and the run goes its way out.
    if (put < 0 && errno == EINTR) {
      if (RecordedSignal() != 0) return EINTR;
      continue;
    }
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      if (poll(&ready, 1, -1) < 0 && errno == EINTR && RecordedSignal() != 0) return EINTR;
      continue;
    }
    return put < 0 ? errno : EIO;
  }
  return 0;
}

}  // namespace platform::detail
