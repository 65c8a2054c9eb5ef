// The destructors of a thread's thread_local objects must run before the thread's emulated TLS
// storage is freed. MinGW-w64's GCC keeps that storage under a winpthreads key of its own and
// runs the destructors from another key; winpthreads calls key destructors in the order in
// which the keys were made, and the storage's key is made at the first thread_local access.
// Registering a thread exit function before any such access makes the destructors' key the
// first, so that they run on storage that is still there (otherwise a worker thread that ends
// frees its objects' memory twice).

extern "C" int __cxa_thread_atexit(void (*function)(void*), void* object, void* dso);
extern "C" void* __dso_handle;

namespace {

void Nothing(void*) {}

[[gnu::constructor(101)]] void MakeTheDestructorsKeyFirst() {
  __cxa_thread_atexit(Nothing, nullptr, &__dso_handle);
}

}  // namespace
