// A shared library for the tests of the loading of one, with one function of its own: the
// tests load it by its path, and the end-to-end tests put it where a library that lacks the
// functions wanted is looked for.

extern "C" int kv_test_library_answer() { return 42; }
