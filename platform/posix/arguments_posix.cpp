#include "platform/host_internal.h"

namespace platform::detail {

// The arguments are the bytes that the shell passed.
void TakeHostArguments(int&, char**&) {}

}  // namespace platform::detail
