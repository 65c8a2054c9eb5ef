#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/posix/pseudo_terminal_test_support.h"
#include "platform/run_end.h"
#include "platform/test_support.h"
#include "platform/testing.h"

namespace platform {
namespace {

using fixture::ReadFile;
using fixture::RunInChild;
using fixture::TempDir;

TEST(Console, CapturesWhatIsWrittenForTests) {
  console::CaptureForTests();
  console::Write("a");
  console::Write("\r");
  console::Write("b");
  console::WriteLine();
  console::ClearWindow();  // not a terminal: nothing
  console::WriteLine("line");
  console::Flush();
  console::WaitForKey();  // returns at once
  EXPECT_EQ(console::TakeCaptured(), "a\rb\nline\n");
  EXPECT_EQ(console::TakeCaptured(), "");
  console::EndCaptureForTests();
}

// A progress drawing of the number n: "n" and as many dots.
std::size_t DrawDots(const std::array<std::int32_t, 4>& numbers, std::span<char> line) {
  const std::string drawn =
      std::to_string(numbers[0]) + std::string(static_cast<std::size_t>(numbers[0]), '.');
  drawn.copy(line.data(), line.size());
  return std::min(drawn.size(), line.size());
}

void Progress(std::int32_t n) { console::ShowProgress({DrawDots, {n, 0, 0, 0}}); }

TEST(ConsoleProgress, OffATerminalOnlyTheDrawingThatSomethingElseFollowsIsWritten) {
  struct Case {
    const char* what;
    void (*steps)();
    const char* written;
  } cases[] = {
      {"drawings in a row, then a line",
       [] {
         Progress(1);
         Progress(2);
         Progress(3);
         console::WriteLine();
       },
       "\r3...\n"},
      {"a drawing between texts",
       [] {
         console::Write("a");
         Progress(1);
         console::Write("b");
         Progress(2);
         Progress(3);
         console::WriteLine("c");
       },
       "a\r1.b\r3...c\n"},
      {"the own line of a report",
       [] {
         Progress(1);
         Progress(2);
         console::StartOwnLine();
         console::WriteLine("Runtime error 101");
       },
       "\r2..\nRuntime error 101\n"},
      {"no drawing: the own line starts where the last line ended",
       [] {
         console::WriteLine("x");
         console::StartOwnLine();
         console::WriteLine("Runtime error 101");
       },
       "x\nRuntime error 101\n"},
      {"a carriage return and a flush",
       [] {
         Progress(1);
         console::Write("\r");
         Progress(2);
         console::Flush();
         Progress(3);
         console::Flush();
         console::Flush();
       },
       "\r1.\r\r2..\r3..."},
      {"a window cleared off a terminal writes nothing, and the drawing waits",
       [] {
         Progress(1);
         console::ClearWindow();
         Progress(2);
       },
       "\r2.."},
      {"the drawing left when the run ends", [] { Progress(4); }, "\r4...."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console::CaptureForTests();
    c.steps();
    EXPECT_EQ(console::TakeCaptured(), c.written);
    EXPECT_EQ(console::TakeCaptured(), "");
    console::EndCaptureForTests();
  }
}

TEST(ConsoleProgress, OnATerminalADrawingIsWrittenAtMostEvery50Milliseconds) {
  constexpr std::int64_t ms = 1'000'000;
  fixture::FixedMonotonicClock clock(1000 * ms);
  console::CaptureForTests(console::CaptureAs::Terminal);
  // The first drawing is due at once; the ones within 50 ms wait, each in place of the last.
  Progress(1);
  EXPECT_EQ(console::TakeCaptured(), "\r1.");
  FixMonotonicClock(1010 * ms);
  Progress(2);
  FixMonotonicClock(1049 * ms);
  Progress(3);
  FixMonotonicClock(1050 * ms);
  Progress(4);
  FixMonotonicClock(1060 * ms);
  Progress(5);
  // Taking the capture writes what waits, as the end of a run does.
  EXPECT_EQ(console::TakeCaptured(), "\r4....\r5.....");
  // Text that comes while a drawing waits comes after it; that drawing counts as written.
  FixMonotonicClock(1200 * ms);
  Progress(6);
  Progress(7);
  FixMonotonicClock(1220 * ms);
  console::Write("x");
  FixMonotonicClock(1250 * ms);
  Progress(8);
  FixMonotonicClock(1270 * ms);
  Progress(9);
  console::ClearWindow();
  EXPECT_EQ(console::TakeCaptured(), "\r6......\r7.......x\r9.........\x1b[H\x1b[2J");
  console::EndCaptureForTests();
}

TEST(ConsoleHoldBack, TextHeldBackGoesOutBeforeWhatFollowsItOrNotAtAll) {
  struct Case {
    const char* what;
    void (*steps)();
    const char* written;
    bool droppedAtEnd;  // DropHeldBack after the steps still found it held
  } cases[] = {
      {"nothing follows", [] {}, "", true},
      {"a flush leaves it held", [] { console::Flush(); }, "", true},
      {"a line follows", [] { console::WriteLine("line"); }, "head\nline\n", false},
      {"a drawing follows", [] { Progress(2); }, "head\n\r2..", false},
      {"a line of its own begun", [] { console::StartOwnLine(); }, "head\n", false},
      {"dropped, then a line",
       [] {
         EXPECT_TRUE(console::DropHeldBack());
         console::WriteLine("line");
       },
       "line\n", false},
      {"held anew: only the last",
       [] {
         console::HoldBack("again\n");
         console::WriteLine("line");
       },
       "again\nline\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console::CaptureForTests();
    console::HoldBack("head\n");
    c.steps();
    EXPECT_EQ(console::TakeCaptured(), c.written);
    EXPECT_EQ(console::DropHeldBack(), c.droppedAtEnd);
    EXPECT_FALSE(console::DropHeldBack());
    console::EndCaptureForTests();
  }
}

TEST(ConsoleKeepWindow, AKeptWindowIsNeverCleared) {
  console::CaptureForTests(console::CaptureAs::Terminal);
  EXPECT_TRUE(console::IsTerminal());
  console::ClearWindow();
  EXPECT_EQ(console::TakeCaptured(), "\x1b[H\x1b[2J");
  console::KeepWindow();
  console::ClearWindow();
  console::WriteLine("kept");
  EXPECT_EQ(console::TakeCaptured(), "kept\n");
  console::EndCaptureForTests();
  console::CaptureForTests();
  EXPECT_FALSE(console::IsTerminal());
  console::EndCaptureForTests();
}

TEST(RunProgram, GivesTheExitCodeOfTheRunsEnd) {
  struct Case {
    const char* what;
    int (*body)(int, char**);
    int exitCode;
    const char* output;
  } cases[] = {
      {"returns", [](int, char**) { return 0; }, 0, ""},
      {"returns 3", [](int argc, char**) { return argc; }, 3, ""},
      {"ends the program",
       [](int, char**) -> int {
         console::WriteLine("before");
         EndProgram(7);
       },
       7, "before\n"},
      {"run-time error",
       [](int, char**) -> int { RuntimeError(DosWriteFault, "writing", "vettrix.log"); }, 101,
       "Runtime error 101 writing vettrix.log\n"},
      {"run-time error without a name",
       [](int, char**) -> int { RuntimeError(DosReadFault, "", ""); }, 100, "Runtime error 100\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console::CaptureForTests();
    char arg[] = "x";
    char* argv[] = {arg, arg, arg, nullptr};
    EXPECT_EQ(RunProgram(c.body, 3, argv), c.exitCode);
    EXPECT_EQ(console::TakeCaptured(), c.output);
    console::EndCaptureForTests();
  }
}

off_t SizeOfStandardOutput() {
  struct stat status {};
  fstat(STDOUT_FILENO, &status);
  return status.st_size;
}

TEST(Console, OffATerminalWritesOnlyAFullBufferOrOnFlush) {
  TempDir dir;
  std::string path = dir / "out.txt";
  std::string big(600'000, 'x');
  int code = RunInChild([&] {
    console::EndCaptureForTests();
    dup2(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
    console::Start();
    console::WriteLine("abc");
    console::Write("\r");
    if (SizeOfStandardOutput() != 0) return 1;
    console::Write(big);  // more than the buffer holds
    if (SizeOfStandardOutput() < static_cast<off_t>(big.size())) return 2;
    console::Write("tail");
    off_t before = SizeOfStandardOutput();
    console::Flush();
    if (SizeOfStandardOutput() != before + 4) return 3;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFile(path), "abc\n\r" + big + "tail");
}

TEST(Console, OffATerminalManyFullBuffersArriveWholeAndInOrder) {
  TempDir dir;
  std::string path = dir / "out.txt";
  std::string expected;
  for (int i = 0; i < 60'000; ++i) expected += "\r Lines : " + std::to_string(i);
  int code = RunInChild([&] {
    console::EndCaptureForTests();
    dup2(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
    console::Start();
    for (int i = 0; i < 60'000; ++i) {
      console::Write("\r");
      console::Write(" Lines : " + std::to_string(i));
    }
    console::Flush();
    return SizeOfStandardOutput() == static_cast<off_t>(expected.size()) ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFile(path), expected);
}

int WriteReport(int, char**) {
  console::WriteLine("report");
  return 0;
}

int WriteMoreThanTheBuffer(int, char**) {
  console::Write(std::string(600'000, 'x'));
  return 0;
}

int WriteManyBuffers(int, char**) {
  for (int i = 0; i < 100'000; ++i) console::Write("a redrawn totals line ");
  return 0;
}

TEST(Console, AFailedWriteEndsTheRunWith101) {
  enum class Output { ClosedPipe, FullDisk };
  struct Case {
    Output output;
    int (*body)(int, char**);
  } cases[] = {
      // The failure comes with the final flush, at the end of the run.
      {Output::ClosedPipe, WriteReport},
      {Output::FullDisk, WriteReport},
      {Output::FullDisk,
       [](int, char**) -> int {
         console::WriteLine("report");
         EndProgram(15);
       }},
      // The failure comes with a full buffer, in the middle of the run.
      {Output::ClosedPipe, WriteMoreThanTheBuffer},
      // Or with one of many full buffers.
      {Output::ClosedPipe, WriteManyBuffers},
      {Output::FullDisk, WriteManyBuffers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output == Output::ClosedPipe ? "closed pipe" : "full disk");
    int code = RunInChild([&] {
      console::EndCaptureForTests();
      if (c.output == Output::ClosedPipe) {
        int ends[2];
        if (pipe(ends) != 0) return 1;
        close(ends[0]);
        dup2(ends[1], STDOUT_FILENO);
      } else {
        int full = open("/dev/full", O_WRONLY);
        if (full < 0) return 101;  // nothing to test here
        dup2(full, STDOUT_FILENO);
      }
      char name[] = "test";
      char* argv[] = {name, nullptr};
      return RunProgram(c.body, 1, argv);
    });
    EXPECT_EQ(code, 101);
  }
}

TEST(Console, WaitForKeyReadsOneByteAndNeverHangs) {
  enum class Input { Empty, Closed, TwoBytes };
  for (Input input : {Input::Empty, Input::Closed, Input::TwoBytes}) {
    SCOPED_TRACE(static_cast<int>(input));
    int code = RunInChild([&] {
      console::EndCaptureForTests();
      alarm(5);
      if (input == Input::Empty) {
        dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
      } else if (input == Input::Closed) {
        close(STDIN_FILENO);
      } else {
        int ends[2];
        if (pipe(ends) != 0 || write(ends[1], "ab", 2) != 2) return 1;
        close(ends[1]);
        dup2(ends[0], STDIN_FILENO);
      }
      console::WaitForKey();
      if (input == Input::TwoBytes) {
        char rest[4];
        if (read(STDIN_FILENO, rest, sizeof rest) != 1 || rest[0] != 'b') return 2;
      }
      return 0;
    });
    EXPECT_EQ(code, 0);
  }
}

// What has arrived on the terminal's master side within timeoutMs.
std::string ReadTerminal(int master, int timeoutMs) {
  std::string got;
  pollfd ready{master, POLLIN, 0};
  while (poll(&ready, 1, timeoutMs) == 1) {
    char bytes[256];
    ssize_t n = read(master, bytes, sizeof bytes);
    if (n <= 0) break;
    got.append(bytes, static_cast<std::size_t>(n));
    timeoutMs = 20;
  }
  return got;
}

TEST(Console, OnATerminalClearsFlushesAtIntervalsDrawsProgressAndReadsAKeyRaw) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  int code = RunInChild([] {
    console::EndCaptureForTests();
    alarm(5);
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 9;
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) return 9;
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDIN_FILENO);
    console::Start();

    // The monotonic clock moves only where the test moves it: the waits for the terminal
    // take their own time.
    constexpr std::int64_t ms = 1'000'000;
    const std::int64_t grain = MonotonicGrain();  // as the console took it when it started
    const std::int64_t start = MonotonicNanoseconds();
    FixMonotonicClock(start);
    console::ClearWindow();
    console::Flush();
    if (ReadTerminal(master, 1000) != "\x1b[H\x1b[2J") return 1;
    console::Write("\r");
    FixMonotonicClock(start + 49 * ms);
    console::Write("1");
    if (!ReadTerminal(master, 0).empty()) return 2;  // within 50 ms of the last flush
    // 50 ms and the clock's grain after the flush.
    FixMonotonicClock(start + 50 * ms + grain);
    console::Write("2");
    if (ReadTerminal(master, 1000) != "\r12") return 3;
    // The first progress drawing goes out at once; the next, within 50 ms, with what follows.
    Progress(3);
    if (ReadTerminal(master, 1000) != "\r3...") return 6;
    Progress(4);
    if (!ReadTerminal(master, 0).empty()) return 7;
    console::Flush();
    if (ReadTerminal(master, 1000) != "\r4....") return 8;
    ClearFixedMonotonicClock();

    // A key without Enter: cooked mode would wait here until the alarm.
    std::thread typist([master] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (write(master, "k", 1) != 1) _exit(4);
    });
    console::WaitForKey();
    typist.join();
    termios mode{};
    tcgetattr(STDIN_FILENO, &mode);
    if ((mode.c_lflag & (ICANON | ECHO)) != (ICANON | ECHO)) return 5;  // restored
    return 0;
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace platform
