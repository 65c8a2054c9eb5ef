#include <windows.h>

#include <string>
#include <vector>

#include "platform/host_internal.h"

namespace platform::detail {

void TakeHostArguments(int& argc, char**& argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return;  // the run time's arguments, as they came
  // Kept for the whole run: the program holds on to its arguments until it ends.
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  texts.clear();
  for (int i = 0; i < count; ++i) {
    const int size = WideCharToMultiByte(CP_OEMCP, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
    if (size > 0)
      WideCharToMultiByte(CP_OEMCP, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
    text.resize(text.size() - 1);  // the terminating NUL
    texts.push_back(std::move(text));
  }
  LocalFree(wide);
  pointers.clear();
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
}

}  // namespace platform::detail
