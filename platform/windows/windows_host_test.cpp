#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/console_host.h"
#include "platform/directory_lock.h"
#include "platform/directory_search.h"
#include "platform/dos_name.h"
#include "platform/ending_signals.h"
#include "platform/entry_facts.h"
#include "platform/file_ops.h"
#include "platform/file_replacement.h"
#include "platform/host_internal.h"
#include "platform/run_end.h"
#include "platform/testing.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"
#include "platform/windows/windows_internal.h"
#include "platform/worker_thread.h"

// The Windows host on the real file system, in a fresh directory per test: what the POSIX
// host's tests check there that Windows gives in its own way (letter case, the read-only
// attribute, the lock, the console's control events) and the names in the OEM code page.

namespace platform {
namespace {

// Gives each test an empty directory of its own and helpers that take names relative to it.
class WindowsHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char base[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathA(sizeof base, base), 0u);
    // GetTempPath ends its answer with a backslash, so none is added. The process id keeps
    // parallel runs apart and the counter keeps the tests of one run apart, as in
    // kv_windows_test_1234_0.
    dir_ = std::string(base) + "kv_windows_test_" + std::to_string(GetCurrentProcessId()) + "_" +
           std::to_string(counter_++);
    ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << GetLastError();
  }
  void TearDown() override {
    std::error_code ignored;
    // Windows deletes no read-only file, and some tests leave one behind, so the attributes are
    // cleared before remove_all. Errors are ignored: a failed clean-up does not fail the test.
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ignored)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string At(std::string_view name) const { return dir_ + "\\" + std::string(name); }
  // The ASSERT macros return from this helper only; the test that called it goes on, though it is
  // marked as failed.
  void Make(std::string_view name, std::string_view bytes) {
    TextWriter writer;
    ASSERT_EQ(writer.Create(At(name)), DosOk);
    ASSERT_EQ(writer.Write(bytes), DosOk);
    ASSERT_EQ(writer.Close(), DosOk);
  }
  // A file that is missing reads as an empty string, so comparing with a text that is not empty
  // also proves that the file is there. Binary mode keeps CR LF as two bytes.
  std::string Read(std::string_view name) {
    std::ifstream in(At(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Collects the names in the order in which the search gives them. Any result but DosOk ends the
  // loop, so a search that fails and one that finds nothing both give an empty list.
  std::vector<std::string> Search(std::string_view pattern, std::uint8_t wanted = 0) {
    std::vector<std::string> names;
    DirectorySearch search;
    for (int found = search.FindFirst(dir_ + "\\" + std::string(pattern), wanted); found == DosOk;
         found = search.FindNext()) {
      names.push_back(search.Entry().name);
    }
    return names;
  }

  std::string dir_;
  static inline int counter_ = 0;
};

TEST_F(WindowsHostTest, NamesAreFoundInAnyCaseAndWithEitherSeparator) {
  Make("Base.KVB", "one\r\n");
  std::string forward = dir_;
  for (char& c : forward) {
    if (c == '\\') c = '/';
  }
  // The file was made as Base.KVB; the three names differ from it in case, and the last has
  // forward slashes all the way through.
  for (const std::string& name : {At("BASE.kvb"), At("base.kvb"), forward + "/bAsE.KvB"}) {
    TextReader reader;
    ASSERT_EQ(reader.Open(name), DosOk) << name;
    std::string line;
    EXPECT_EQ(reader.ReadLine(line, 255), TextReader::Status::Line) << name;
    EXPECT_EQ(line, "one");
  }
  // The search gives the name as on disk.
  EXPECT_EQ(Search("*.kvb"), std::vector<std::string>{"Base.KVB"});
  // A pattern without wildcards must also answer with the case on the disk, not with the case it
  // was asked in.
  EXPECT_EQ(Search("BASE.KVB"), std::vector<std::string>{"Base.KVB"});
}

TEST_F(WindowsHostTest, ANameWithBytesAbove127GoesToDiskInTheOemCodePageAndComesBack) {
  const std::string name = "\x80\x9a\xe1.kvb";  // in code page 437: a C cedilla, U umlaut, sharp s
  Make(name, "x\r\n");
  EXPECT_EQ(Search("*.kvb"), std::vector<std::string>{name});
  // On the disk it is the OEM code page's reading of the bytes, in UTF-16.
  wchar_t wide[16] = {};
  // The length is passed explicitly, so the count includes no terminating null: in code page 437
  // the seven bytes become seven characters.
  const int count =
      MultiByteToWideChar(CP_OEMCP, 0, name.data(), static_cast<int>(name.size()), wide, 15);
  ASSERT_GT(count, 0);
  // The directory holds this one file, so its first entry is the one wanted. The wide name is read
  // past the layer under test, which shows what is really stored.
  const std::wstring onDisk =
      std::filesystem::directory_iterator(dir_)->path().filename().wstring();
  EXPECT_EQ(onDisk, std::wstring(wide, static_cast<std::size_t>(count)));
  TextReader reader;
  EXPECT_EQ(reader.Open(At(name)), DosOk);
}

TEST_F(WindowsHostTest, ErrorsAreTheDosNumbers) {
  TextReader reader;
  EXPECT_EQ(reader.Open(At("missing.kvb")), DosFileNotFound);
  EXPECT_EQ(reader.Open(At("nodir\\missing.kvb")), DosPathNotFound);
  EXPECT_EQ(reader.Open(dir_), DosAccessDenied);  // a directory where a file is wanted
  DirectorySearch search;
  // A directory that is there but has no match gives DosNoMoreFiles, while a directory that is not
  // there gives DosPathNotFound.
  EXPECT_EQ(search.FindFirst(At("*.kvb"), 0), DosNoMoreFiles);
  EXPECT_EQ(search.FindFirst(At("nodir\\*.kvb"), 0), DosPathNotFound);
  TextWriter writer;
  // Append does not create the file: a missing one is an error.
  EXPECT_EQ(writer.Append(At("missing.log")), DosFileNotFound);

  const std::string inDir = At("missing.kvb");
  const std::string inMissingDir = At("nodir\\missing.kvb");
  // For two of these errors the Windows number alone does not settle the answer.
  // ERROR_INVALID_NAME gives 2 when the path's directory exists and 3 when it does not, which is
  // why real paths are passed; ERROR_CRC gives 100 for Read and Attributes but 101 for Close and
  // Remove.
  const struct {
    DWORD windows;
    FileOperation operation;
    std::string hostPath;
    int dos;
  } cases[] = {
      {ERROR_SUCCESS, FileOperation::Read, "", 0},
      {ERROR_FILE_NOT_FOUND, FileOperation::Open, inDir, 2},
      {ERROR_PATH_NOT_FOUND, FileOperation::Open, inMissingDir, 3},
      // An ill-formed name is not found, in a directory that is there or not, whatever the
      // operation.
      {ERROR_INVALID_NAME, FileOperation::Open, At("a?b.kvb"), 2},
      {ERROR_INVALID_NAME, FileOperation::Rename, At("a?b.kvb"), 2},
      {ERROR_INVALID_NAME, FileOperation::Search, At("nodir\\a?b.kvb"), 3},
      {ERROR_INVALID_NAME, FileOperation::Attributes, At("nodir\\a?b.kvb"), 3},
      {ERROR_BAD_PATHNAME, FileOperation::Open, inDir, 3},
      {ERROR_TOO_MANY_OPEN_FILES, FileOperation::Open, inDir, 4},
      {ERROR_ACCESS_DENIED, FileOperation::Write, "", 5},
      {ERROR_WRITE_PROTECT, FileOperation::Create, inDir, 5},
      {ERROR_ALREADY_EXISTS, FileOperation::Rename, inDir, 5},
      {ERROR_FILE_EXISTS, FileOperation::Create, inDir, 5},
      {ERROR_NOT_ENOUGH_MEMORY, FileOperation::Read, "", 8},
      {ERROR_OUTOFMEMORY, FileOperation::Open, inDir, 8},
      {ERROR_NOT_SAME_DEVICE, FileOperation::Rename, inDir, 17},
      {ERROR_NO_MORE_FILES, FileOperation::Search, inDir, 18},
      {ERROR_SHARING_VIOLATION, FileOperation::Open, inDir, 32},
      {ERROR_DISK_FULL, FileOperation::Write, "", 101},
      {ERROR_CRC, FileOperation::Read, "", 100},
      {ERROR_CRC, FileOperation::Attributes, inDir, 100},
      {ERROR_CRC, FileOperation::Close, "", 101},
      {ERROR_CRC, FileOperation::Remove, inDir, 101},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows::DosErrorOf(c.windows, c.operation, c.hostPath), c.dos)
        << c.windows << " operation " << static_cast<int>(c.operation) << " on " << c.hostPath;
  }
}

TEST_F(WindowsHostTest, RenameNeverReplacesNotEvenInAnotherCase) {
  Make("a.kvb", "a");
  Make("b.kvb", "b");
  // B.KVB reaches the existing b.kvb, so RenameFile finds both names taken and refuses before it
  // asks Windows.
  EXPECT_EQ(RenameFile(At("a.kvb"), At("B.KVB")), DosAccessDenied);
  // Source and target are the same file here. Windows itself would carry out this change of case,
  // so the refusal comes from RenameFile's own check.
  EXPECT_EQ(RenameFile(At("a.kvb"), At("A.KVB")), DosAccessDenied);
  EXPECT_EQ(Read("b.kvb"), "b");
  EXPECT_EQ(RenameFile(At("A.kvb"), At("c.kvb")), DosOk);
  EXPECT_EQ(Read("c.kvb"), "a");
  // The rename to c.kvb has taken the name a.kvb away, so the source is missing now.
  EXPECT_EQ(RenameFile(At("a.kvb"), At("d.kvb")), DosFileNotFound);
}

// The counterpart of the POSIX host's read-only test, which cannot hold as root: Windows keeps
// the attribute whoever runs.
TEST_F(WindowsHostTest, TheReadOnlyAttributeIsShownAndKeepsTheFile) {
  Make("locked.kvb", "x");
  ASSERT_TRUE(SetFileAttributesA(At("locked.kvb").c_str(), FILE_ATTRIBUTE_READONLY));
  std::uint8_t attributes = 0;
  ASSERT_EQ(GetAttributes(At("locked.kvb"), attributes), DosOk);
  EXPECT_NE(attributes & AttrReadOnly, 0);
  DirectorySearch search;
  // Nothing extra is asked for with 0, yet the file is found: a read-only entry, unlike a hidden
  // one, needs no asking.
  ASSERT_EQ(search.FindFirst(At("*.kvb"), 0), DosOk);
  EXPECT_NE(search.Entry().attributes & AttrReadOnly, 0);
  EXPECT_EQ(RemoveFile(At("locked.kvb")), DosAccessDenied);
  // The source does not exist, so the check for two existing names lets the call through and
  // Windows reports the missing source, not the target that is taken.
  EXPECT_EQ(RenameFile(At("other.kvb"), At("LOCKED.KVB")), DosFileNotFound);
  EXPECT_EQ(Read("locked.kvb"), "x");
}

// Wine's ntdll exports this function and that of Windows does not, so finding its address tells
// the two apart.
bool UnderWine() {
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

TEST_F(WindowsHostTest, AReadOnlyFileIsNotEmptied) {
  if (UnderWine()) {
    GTEST_SKIP() << "wine keeps the read-only attribute as the file's mode bits, which a run "
                    "as root (as CI's) writes through";
  }
  Make("locked.kvb", "x");
  ASSERT_TRUE(SetFileAttributesA(At("locked.kvb").c_str(), FILE_ATTRIBUTE_READONLY));
  TextWriter writer;
  EXPECT_EQ(writer.Create(At("locked.kvb")), DosAccessDenied);
  // The content is checked as well as the error, since a refusal that came after the file had been
  // emptied would still have lost the data.
  EXPECT_EQ(Read("locked.kvb"), "x");
}

TEST_F(WindowsHostTest, HiddenEntriesAreLeftOutUnlessWanted) {
  Make("seen.kvb", "");
  Make("hidden.kvb", "");
  // This file never gets the hidden attribute; the search leaves it out for its leading dot alone.
  Make(".dot.kvb", "");
  ASSERT_TRUE(SetFileAttributesA(At("hidden.kvb").c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(Search("*.kvb"), std::vector<std::string>{"seen.kvb"});
  EXPECT_EQ(Search("*.kvb", AttrHidden),
            (std::vector<std::string>{".dot.kvb", "hidden.kvb", "seen.kvb"}));
}

// The lock's objects belong to the directory, whatever name reaches it; a run's second lock
// is taken on a thread of its own, as another run would take it.
DirectoryLock::Outcome TakeElsewhere(const std::string& directory, LockKind kind) {
  DirectoryLock::Outcome outcome{};
  // The lock lives inside the thread's function, so it is let go before join returns. An outcome
  // of Held therefore tells that the lock could be taken, not that it is still held.
  std::thread([&] {
    DirectoryLock other;
    outcome = other.Take(directory, kind);
  }).join();
  return outcome;
}

TEST_F(WindowsHostTest, TheDirectoryLockKeepsASecondRunOut) {
  using Outcome = DirectoryLock::Outcome;
  std::string upper = dir_;
  for (char& c : upper) c = UpperAscii(c);
  {
    DirectoryLock changing;
    ASSERT_EQ(changing.Take(dir_, LockKind::Exclusive), Outcome::Held);
    // The same directory in upper case and with a trailing separator must lead to the same lock;
    // otherwise two runs could both change it.
    EXPECT_EQ(TakeElsewhere(upper + "\\", LockKind::Exclusive), Outcome::InUse);
    EXPECT_EQ(TakeElsewhere(dir_, LockKind::Shared), Outcome::InUse);
  }
  {
    DirectoryLock reading;
    ASSERT_EQ(reading.Take(dir_, LockKind::Shared), Outcome::Held);
    EXPECT_EQ(TakeElsewhere(dir_, LockKind::Shared), Outcome::Held);
    EXPECT_EQ(TakeElsewhere(upper, LockKind::Exclusive), Outcome::InUse);
    // Released by hand while the object still exists, so that the next line shows Release itself
    // to free the lock, not the end of the scope.
    reading.Release();
    EXPECT_EQ(TakeElsewhere(dir_, LockKind::Exclusive), Outcome::Held);
  }
  DirectoryLock missing;
  EXPECT_EQ(missing.Take(At("nodir"), LockKind::Exclusive), Outcome::NotLockable);
}

// A run that waits for the lock: it takes it once the run that held it lets go, and gives up
// when its time is over. The holder is a thread of its own, as another run would be.
TEST_F(WindowsHostTest, AWaitingRunTakesTheLockWhenItIsFreedOrGivesUpInTime) {
  using Outcome = DirectoryLock::Outcome;
  // The first round frees the lock within the waiting time; the second holds it until the waiting
  // run has given up.
  for (const bool freed : {true, false}) {
    SCOPED_TRACE(freed ? "freed after 400 ms" : "held throughout");
    // The holder reports through this flag that it has the lock. The wait starts only after that,
    // or the waiting run could get the lock first.
    std::atomic<bool> taken{false};
    std::atomic<bool> done{false};
    std::thread holder([&] {
      DirectoryLock changing;
      taken = changing.Take(dir_, LockKind::Exclusive) == Outcome::Held;
      if (freed) {
        Sleep(400);
      } else {
        while (!done) Sleep(10);
      }
    });
    while (!taken) Sleep(10);
    int calls = 0;
    // Lives for one round only: the lock taken in the first must be gone before the holder of the
    // second asks for it exclusively.
    DirectoryLock lock;
    const ULONGLONG start = GetTickCount64();
    // The limit of 1 is one second, which the bounds of 1000 ms below check from both sides. The
    // callback counts its calls and must run once, however long the wait lasts.
    const Outcome outcome = lock.TakeWaiting(dir_, LockKind::Shared, {true, 1}, [&] { ++calls; });
    const ULONGLONG waited = GetTickCount64() - start;
    // Set before the join, as the holder of the second round loops until it sees this flag and the
    // join would otherwise never return.
    done = true;
    holder.join();
    EXPECT_EQ(calls, 1);
    if (freed) {
      EXPECT_EQ(outcome, Outcome::Held);
      EXPECT_LT(waited, 1000u);
    } else {
      EXPECT_EQ(outcome, Outcome::InUse);
      EXPECT_GE(waited, 1000u);
    }
  }
}

// The counterpart of the POSIX key wait's signal test: Ctrl-C comes as a console control event
// while the key is awaited; the handler only records it, the wait ends, and the run ends with
// 130. The test makes a console of its own for the event (a test runner gives none); wine's
// console without a terminal has no input mode, so the key comes through a pipe, which the run
// waits on as it waits on a console. One event is recorded per process: this is the only test
// that sends one.
// The key wait with the ending signals held, and Ctrl-C sent to the console: what it ends
// with, as an exit code of its own process (0: ended with 130 and the signal recorded), for a
// recorded signal stays for the rest of its process.
int EndOfAKeyWaitThatCtrlCBreaksOff() {
  if (RecordedSignal() != 0) return 1;
  FreeConsole();
  if (!AllocConsole()) return 2;
  HANDLE keys = nullptr;
  HANDLE typed = nullptr;
  if (!CreatePipe(&keys, &typed, nullptr, 0) || !SetStdHandle(STD_INPUT_HANDLE, keys)) return 3;
  std::atomic<bool> ended{false};
  std::atomic<bool> sent{false};
  std::thread events([&] {
    Sleep(200);
    sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
    // Should the event not end the wait, a key does, and the test fails instead of hanging.
    for (int i = 0; i < 300 && !ended; ++i) Sleep(10);
    DWORD written = 0;
    if (!ended) WriteFile(typed, "x", 1, &written, nullptr);
  });
  int exitCode = 0;
  try {
    console::host::WaitForKey();
  } catch (const RunEnd& end) {
    exitCode = end.exitCode;
  }
  ended = true;
  events.join();
  if (!sent) return 4;
  if (exitCode != 130) return 5;
  return RecordedSignal() == 2 ? 0 : 6;
}

TEST(WindowsHost, CtrlCAtTheKeyWaitIsRecordedAndEndsTheWaitWith130) {
  // Its own process: the signal it records would end every run of the tests after it. No
  // fixture, whose directory that process, ended by exit, would leave behind for a later
  // process of the same number to find in its way.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(EndOfAKeyWaitThatCtrlCBreaksOff()), ::testing::ExitedWithCode(0), "")
      << "1: a signal recorded before, 2: no console, 3: no pipe for the keys, "
         "4: GenerateConsoleCtrlEvent failed, 5: the wait did not end with 130, 6: not recorded";
}

using WindowsReplacementTest = WindowsHostTest;

TEST_F(WindowsReplacementTest, CommittedTheCopyHasTheNameAndTheBackupTheOldContent) {
  Make("04_1999.kvb", "old\r\n");
  TextReader reader;
  ASSERT_EQ(reader.Open(At("04_1999.KVB")), DosOk);
  FileReplacement replacement;
  ASSERT_EQ(replacement.CreateCopy(reader), DosOk);
  ASSERT_EQ(replacement.TakeOwnerAndMode(), DosOk);
  ASSERT_EQ(replacement.MakeBackup(At("04_1999.kvx"), DirectoryHold::Exclusive), DosOk);
  EXPECT_TRUE(LookAtEntry(At("04_1999.kvx")).SameFileAs(LookAtOpenFile(reader)));  // a link
  EXPECT_EQ(replacement.MakeBackup(At("04_1999.KVX"), DirectoryHold::Exclusive), DosAccessDenied);
  ASSERT_EQ(replacement.Write("new\r\n"), DosOk);
  EXPECT_EQ(ReplacementLeftovers(dir_ + "\\").CopiesBeside(reader).size(), 1u);
  ASSERT_EQ(reader.Close(), DosOk);
  ASSERT_EQ(replacement.Commit(), DosOk);
  EXPECT_TRUE(replacement.Committed());
  EXPECT_EQ(Read("04_1999.kvb"), "new\r\n");
  EXPECT_EQ(Read("04_1999.kvx"), "old\r\n");
  // The base is not hidden for having been a hidden copy, and no copy is left.
  EXPECT_EQ(GetFileAttributesA(At("04_1999.kvb").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(Search("*", AttrHidden), (std::vector<std::string>{"04_1999.kvb", "04_1999.kvx"}));
}

TEST_F(WindowsReplacementTest, AbandonedOrChangedMeanwhileTheFileIsLeftAlone) {
  Make("a.kvb", "old\r\n");
  {
    TextReader reader;
    ASSERT_EQ(reader.Open(At("a.kvb")), DosOk);
    FileReplacement replacement;
    ASSERT_EQ(replacement.CreateCopy(reader), DosOk);
    ASSERT_EQ(replacement.MakeBackup(At("a.kvx"), DirectoryHold::Exclusive), DosOk);
    ASSERT_EQ(replacement.Write("new\r\n"), DosOk);
  }
  EXPECT_EQ(Search("*", AttrHidden), std::vector<std::string>{"a.kvb"});
  EXPECT_EQ(Read("a.kvb"), "old\r\n");

  TextReader reader;
  ASSERT_EQ(reader.Open(At("a.kvb")), DosOk);
  FileReplacement replacement;
  ASSERT_EQ(replacement.CreateCopy(reader), DosOk);
  ASSERT_EQ(replacement.Write("new\r\n"), DosOk);
  ASSERT_EQ(reader.Close(), DosOk);
  TextWriter other;
  ASSERT_EQ(other.Append(At("a.kvb")), DosOk);
  ASSERT_EQ(other.Write("more\r\n"), DosOk);
  ASSERT_EQ(other.Close(), DosOk);
  EXPECT_EQ(replacement.Commit(), DosLockViolation);
  replacement.Abandon();
  EXPECT_EQ(Read("a.kvb"), "old\r\nmore\r\n");
  EXPECT_EQ(Search("*", AttrHidden), std::vector<std::string>{"a.kvb"});
}

// What a repair cut short leaves: a second name of the base, removed by the next repair, which
// then makes its own backup under that name.
TEST_F(WindowsHostTest, ASecondNameLeftOverIsRemovedAndTheNameTakenAgain) {
  Make("a.kvb", "old\r\n");
  // Made directly through Windows, so that a.kvx is a second name of a.kvb and not a file of its
  // own.
  ASSERT_TRUE(CreateHardLinkA(At("a.kvx").c_str(), At("a.kvb").c_str(), nullptr)) << GetLastError();
  TextReader reader;
  ASSERT_EQ(reader.Open(At("a.kvb")), DosOk);
  EXPECT_TRUE(LookAtEntry(At("A.KVX")).SameFileAs(LookAtOpenFile(reader)));
  ASSERT_EQ(RemoveSecondName(reader, At("a.kvx")), DosOk);
  FileReplacement replacement;
  ASSERT_EQ(replacement.CreateCopy(reader), DosOk);
  // The reader is still open, so this works only if the removal freed the name at once; a name
  // that still existed would be refused with DosAccessDenied.
  ASSERT_EQ(replacement.MakeBackup(At("a.kvx"), DirectoryHold::Exclusive), DosOk);
  ASSERT_EQ(replacement.Write("new\r\n"), DosOk);
  ASSERT_EQ(reader.Close(), DosOk);
  ASSERT_EQ(replacement.Commit(), DosOk);
  EXPECT_EQ(Read("a.kvb"), "new\r\n");
  EXPECT_EQ(Read("a.kvx"), "old\r\n");
  Make("b.kvb", "b");
  TextReader other;
  ASSERT_EQ(other.Open(At("b.kvb")), DosOk);
  // By now a.kvx holds the old content of a.kvb. It is no name of the file that b.kvb's reader has
  // open, so it must not be removed.
  EXPECT_EQ(RemoveSecondName(other, At("a.kvx")), DosAccessDenied);  // another file: kept
}

// What an informer appends to the base between the check and the rename is in the backup (the
// base's second name) after it, and is carried over; what it appends to the new base after the
// rename is seen as such. The appends come through the step hook, as on the POSIX host.
std::string lateBytes;
void AppendAtStep(const std::string& hostPath) {
  TextWriter informer;
  if (informer.Append(hostPath) != DosOk || informer.Write(lateBytes) != DosOk ||
      informer.Close() != DosOk) {
    lateBytes = "the append failed";
  }
}

TEST_F(WindowsReplacementTest, WhatIsAppendedWhileTheCopyTakesThePlaceIsFound) {
  const struct {
    ReplaceStep step;
    std::int64_t originalSize;
    bool replacedGrew;
    std::string base;  // after the late bytes, if any, are carried over
  } cases[] = {
      {ReplaceStep::Checked, 11, false, "new\r\nlate\r\n"},
      {ReplaceStep::Replaced, 5, true, "new\r\nlate\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    Make("a.kvb", "old\r\n");
    TextReader reader;
    ASSERT_EQ(reader.Open(At("a.kvb")), DosOk);
    lateBytes = "late\r\n";
    static ReplaceStep at;
    at = c.step;
    SetReplaceStepHook([](ReplaceStep step, const std::string& hostPath) {
      if (step == at) AppendAtStep(hostPath);
    });
    {
      FileReplacement replacement;
      ASSERT_EQ(replacement.CreateCopy(reader), DosOk);
      ASSERT_EQ(replacement.MakeBackup(At("a.kvx"), DirectoryHold::Exclusive), DosOk);
      ASSERT_EQ(replacement.Write("new\r\n"), DosOk);
      ASSERT_EQ(reader.Close(), DosOk);
      ASSERT_EQ(replacement.Commit(), DosOk);
      SetReplaceStepHook(nullptr);
      EXPECT_EQ(lateBytes, "late\r\n");
      LateGrowth growth;
      ASSERT_EQ(replacement.FindLateGrowth(growth), DosOk);
      EXPECT_EQ(growth.checkedSize, 5);
      EXPECT_EQ(growth.originalSize, c.originalSize);
      EXPECT_EQ(growth.replacedGrew, c.replacedGrew);
      char late[16] = {};
      DosError error = DosOk;
      const long long got = replacement.ReadOriginal(5, late, sizeof late, error);
      ASSERT_EQ(got, c.originalSize - 5) << error;
      if (got > 0) {
        ASSERT_EQ(
            replacement.AppendToReplaced(std::string_view(late, static_cast<std::size_t>(got))),
            DosOk);
      }
      EXPECT_EQ(replacement.KeepInBackup(5, c.originalSize), DosOk);
      ASSERT_EQ(replacement.CloseReplaced(), DosOk);
    }
    EXPECT_EQ(Read("a.kvb"), c.base);
    EXPECT_EQ(Read("a.kvx"), c.step == ReplaceStep::Checked ? "old\r\nlate\r\n" : "old\r\n");
    ASSERT_TRUE(DeleteFileA(At("a.kvb").c_str()));
    ASSERT_TRUE(DeleteFileA(At("a.kvx").c_str()));
  }
}

// A volume that keeps no links leaves no second name through which the late records could be
// found: the replacement is refused, with its reason, before anything changes.
TEST_F(WindowsReplacementTest, WithoutLinksTheReplacementIsRefusedAndNothingIsLeft) {
  Make("a.kvb", "old\r\n");
  TextReader reader;
  ASSERT_EQ(reader.Open(At("a.kvb")), DosOk);
  RefuseCallsForTests({.links = true});
  {
    FileReplacement replacement;
    ASSERT_EQ(replacement.CreateCopy(reader), DosOk);
    EXPECT_EQ(replacement.MakeBackup(At("a.kvx"), DirectoryHold::Exclusive), DosAccessDenied);
    EXPECT_EQ(replacement.RefusedWhy(),
              "its file system keeps no links, without which records appended while the "
              "repaired copy takes its place would be lost");
  }
  RefuseCallsForTests({});
  EXPECT_EQ(Read("a.kvb"), "old\r\n");
  EXPECT_EQ(Search("*", AttrHidden), std::vector<std::string>{"a.kvb"});
}

// The names that stand for no file on a disk by their form: refused before the system is
// asked about them.
TEST(WindowsHost, NamesOfPipesAndDevicesAreKnownByTheirForm) {
  const struct {
    const char* name;
    bool noDiskFile;
  } cases[] = {
      {"\\\\.\\pipe\\kv", true},
      {"//./PIPE/kv", true},
      {"\\\\?\\pipe\\kv", true},
      {"\\??\\pipe\\kv", true},
      {"\\\\.\\pipe.\\kv", true},
      {"\\\\server\\pipe\\kv", true},
      {"\\\\?\\UNC\\server\\Pipe\\kv", true},
      {"\\\\?\\GLOBALROOT\\Device\\NamedPipe\\kv", true},
      {"\\\\.\\COM1", true},
      {"\\\\.\\mailslot\\kv", true},
      {"C:\\bases\\CON", true},
      {"con.txt", true},
      {"bases\\COM3.log", true},
      {"C:LPT1", true},
      {"C:\\bases\\04_2026.kvb", false},
      {"vettrix.log", false},
      {"\\\\server\\share\\04_2026.kvb", false},
      {"\\\\server\\pipes\\04_2026.kvb", false},
      {"\\\\?\\C:\\bases\\04_2026.kvb", false},
      {"\\\\?\\UNC\\server\\share\\a.kvb", false},
      {"\\\\?\\Volume{0a1b}\\bases\\a.kvb", false},
      {"\\\\.\\NUL", false},
      {"NUL", false},
      {"bases\\console.kvb", false},
      {"COM10", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows::NamesNoDiskFile(c.name), c.noDiskFile) << c.name;
  }
  EXPECT_TRUE(windows::NamesNullDevice("NUL"));
  EXPECT_TRUE(windows::NamesNullDevice("C:\\bases\\nul.txt"));
  EXPECT_FALSE(windows::NamesNullDevice("null"));
}

// A named pipe in the place of a file is refused as a FIFO is on the POSIX host, and its
// server never sees a client: no open, look or attribute of it reached the pipe.
TEST(WindowsHost, ANamedPipeIsRefusedWithoutBecomingItsClient) {
  const std::string name = "\\\\.\\pipe\\kv_windows_test_" + std::to_string(GetCurrentProcessId());
  const HANDLE server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                         PIPE_TYPE_BYTE, 1, 512, 512, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
  std::string spelled = name;
  for (char& c : spelled) {
    if (c == '\\') c = '/';
  }
  for (const std::string& as : {name, spelled}) {
    SCOPED_TRACE(as);
    TextReader reader;
    EXPECT_EQ(reader.Open(as), DosAccessDenied);
    TextWriter writer;
    EXPECT_EQ(writer.Create(as), DosAccessDenied);
    EXPECT_EQ(writer.Append(as), DosAccessDenied);
    std::uint8_t attributes = 0;
    EXPECT_EQ(GetAttributes(as, attributes), DosAccessDenied);
    EXPECT_FALSE(LookAtEntry(as).exists);
  }
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(ConnectNamedPipe(server, &overlapped));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING)) << "a client came (535, 232)";
  CancelIo(server);
  CloseHandle(overlapped.hEvent);
  CloseHandle(server);
}

// NUL is kept, as the POSIX host keeps /dev/null; a console, by its name, is not a file.
TEST_F(WindowsHostTest, NulIsReadAndWrittenAndAConsoleIsRefused) {
  TextReader reader;
  ASSERT_EQ(reader.Open("NUL"), DosOk);
  std::string line;
  EXPECT_EQ(reader.ReadLine(line, 255), TextReader::Status::End);
  TextWriter writer;
  ASSERT_EQ(writer.Create(At("nul.log")), DosOk);
  ASSERT_EQ(writer.Write("x\r\n"), DosOk);
  EXPECT_EQ(writer.Close(), DosOk);
  EXPECT_EQ(writer.Append("CONOUT$"), DosAccessDenied);
  EXPECT_EQ(reader.Open("CON"), DosAccessDenied);
}

// The console as a file gets it: lines end with CR LF, and the rule is the OEM code page's
// box-drawing byte; a CR LF written as such stays one.
TEST_F(WindowsHostTest, TheConsoleWritesCrLfAndTheOemRule) {
  const HANDLE file = CreateFileA(At("out.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  // The output is swapped before Start, so whatever Start learns of the output it learns of this
  // file.
  ASSERT_TRUE(SetStdHandle(STD_OUTPUT_HANDLE, file));
  console::Start();
  console::WriteLine("\u2500\u2500 box");
  console::Write("a\r\nb");
  console::Write("\r");
  console::WriteLine("c");
  console::ClearWindow();  // a file is not cleared
  // Flushed while the file is still the standard output, so that no text held back is lost or ends
  // up in the test's own output.
  console::Flush();
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  CloseHandle(file);
  wchar_t rule = L'\u2500';
  char oem[4] = {};
  // The expected byte is worked out from the code page of the machine that runs the test, not
  // written as a constant; a page that gives other than one byte fails here.
  ASSERT_EQ(WideCharToMultiByte(CP_OEMCP, 0, &rule, 1, oem, sizeof oem, nullptr, nullptr), 1);
  // Both rule characters go out as one byte each. The lone CR before c stays alone, and only the
  // two WriteLine calls add a CR LF.
  EXPECT_EQ(Read("out.txt"), std::string(2, oem[0]) + " box\r\na\r\nb\rc\r\n");
}

TEST(WindowsHost, ProcessorsAndClock) {
  EXPECT_GE(ProcessorCount(), 1u);
  const DateTime now = Now();
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.dayOfWeek, 0);
  EXPECT_LE(now.dayOfWeek, 6);
  const std::int64_t before = MonotonicNanoseconds();
  // Longer than the usual tick of the system timer, about 16 ms, so that even a coarse clock must
  // have moved on.
  Sleep(40);
  EXPECT_GT(MonotonicNanoseconds(), before);
}

}  // namespace
}  // namespace platform
