#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "areas/description_source.h"
#include "platform/ending_signals.h"
#include "platform/entry_facts.h"
#include "platform/file_replacement.h"
#include "platform/text_reader.h"
#include "text/fields.h"
#include "text/text.h"
#include "text/text_file.h"

// The null-description repair under /F. The repaired lines go to a copy beside the base file;
// the base file is kept under its temporary name (a second name of the same file), and the
// copy takes the base file's name when the check of the file is over. Until that moment the
// base file's own name holds the base as it was, whatever ends the run.

namespace checker {

// name with the extension of its last component replaced by extension (given without its
// dot): the text after that component's last "." is replaced; a component without a "." gets
// "." and the extension appended. Directory parts are never touched, whatever dots they hold.
text::Text ChangeExtension(std::string_view name, std::string_view extension);
// The same, whole: longer than a text holds where name is long.
std::string ChangeExtensionWhole(std::string_view name, std::string_view extension);

// What a repair filled: empty quotes that took a text other than empty quotes, and of them
// those that took an archive's description (--describe).
struct FillCounts {
  std::int64_t filled = 0;
  std::int64_t fromArchives = 0;
};

// How a repair meets the repairs before it. Once: as DOS did, a backup left by an earlier
// repair stops it, and every base repaired is rewritten and backed up. Unattended (repairs run
// again and again, from cron): a base in which no line changes is left as it is, with no
// backup made, and a backup that the base still holds whole (ProveRepairCopy,
// CopyReach::AllAndMore) is replaced by the new one.
enum class RepairMode { Once, Unattended };

// The repair of a line as its bytes come, in pieces of any size: the first empty quotes of a
// line are replaced, unless the line is a comment (first character ";"), which goes over as it
// is. What may still be the start of empty quotes (one quote at the end of a piece) is held
// back until the next piece or the end of the line.
//
// With descriptions (--describe), a line that fits the 255 characters the checker reads is
// held back whole until its end: where its first empty quotes are its description (field 2 of
// a file line), they take the description that descriptions gives for its file (fields 0 and
// 1 as written), made by areas::DescriptionText to fit the line's room, and the replacement
// when that is empty; where the reading of its archive was given up (stopped), the line goes
// over as it is, for a later run. A longer line goes over in pieces, repaired as without
// descriptions.
class NullDescriptionFilter {
 public:
  explicit NullDescriptionFilter(std::string replacement,
                                 areas::DescriptionSource* descriptions = nullptr);
  // Appends to out what bytes, the next piece of the line, give.
  void Piece(std::string_view bytes, std::string& out);
  // Appends what was held back, then CR LF; the next piece starts a new line.
  void EndOfLine(std::string& out);
  // Appends what was held back, for a last line that ends without a line end.
  void EndWithoutLineEnd(std::string& out);
  // No byte of the line under way has come yet.
  bool AtLineStart() const { return lineStart_ && held_.empty(); }
  // What the lines so far have had filled.
  const FillCounts& Fills() const { return fills_; }
  // A line held back whole, not yet ended, holds empty quotes that its end may fill.
  bool HoldsEmptyQuotes() const {
    return !held_.empty() && held_.front() != ';' && held_.find("\"\"") != std::string::npos;
  }

 private:
  void PieceAsItComes(std::string_view bytes, std::string& out);
  // Appends the replacement in the place of empty quotes.
  void AppendReplacement(std::string& out);
  // The line held back whole, repaired.
  std::string DescribedLine(std::string_view line);
  // Whether the empty quotes at at in line are the whole of its description field.
  bool AreTheDescription(std::string_view line, std::size_t at) const;

  std::string replacement_;
  areas::DescriptionSource* descriptions_ = nullptr;
  text::SplitRules rules_;  // the checker's: quotes stay in the fields
  bool holding_ = false;    // the line under way is held back until its end
  std::string held_;
  bool lineStart_ = true;
  bool passOn_ = false;  // a comment, or the empty quotes already replaced
  bool heldQuote_ = false;
  FillCounts fills_;
};

// One base file's repair, from the moment the base file has been opened for reading until the
// copy has taken its place. While it is under way the ending signals are held: they end the
// run at the next piece of a line, once the copy and the temporary name are gone again.
class BaseRepair {
 public:
  BaseRepair() = default;
  BaseRepair(const BaseRepair&) = delete;
  BaseRepair& operator=(const BaseRepair&) = delete;
  ~BaseRepair() { Abandon(); }

  // baseFile is open for reading on baseFileName (its Name), nothing read yet. Refuses, with one
  // line and exit code 5 before anything is made, a base whose temporary name is its own name, a
  // base that is a symbolic link, no plain file, or a file of more than one name (a repair would
  // part the names). Creates the copy with the base file's owner, group and mode (refused: one
  // line, exit code 5), keeps the base file under its temporary name (a name taken in any
  // case: the run-time error 5 report, as a refused rename gives it; on a file system that
  // keeps no links and renames nothing without replacing, only where hold is Exclusive), and
  // makes every line read from baseFile go to the copy. A name that does not fit a text whole
  // ends the run with the run-time error 3 report.
  // With descriptions (--describe; null without), the filter takes the descriptions of the
  // files that the lines record from them.
  // Unattended, a file under the temporary name that is no name of the base file, and whose
  // every line the base file still holds (read through both, a failed read ending the run
  // with the I/O code), is replaced by the new backup when the copy takes the base's place.
  void Begin(text::TextFile& baseFile, std::string_view baseFileName, std::string_view nullDescText,
             platform::DirectoryHold hold, areas::DescriptionSource* descriptions = nullptr,
             RepairMode mode = RepairMode::Once);

  // The copy takes the base file's name. A base file changed since it was opened (another
  // program appended to it or replaced it) is left as it is: one line, exit code 33. Records
  // appended to the base file while the copy took its place are carried into it, repaired;
  // where the file in its place was written to as well, they are left in the backup alone:
  // one line, exit code 33. A failed write ends the run with the I/O code (run-time error
  // report).
  // Where an end-of-file mark (Ctrl-Z) ends the base's text, the text before it on its line
  // is the last line, repaired as every line is and without a line end of its own, and every
  // byte from the mark on follows it as it stands in the base (no record is cut in two);
  // then one line tells how many bytes stand after the mark, unless they are only the
  // padding of a DOS file (Ctrl-Z, CR and LF).
  // Unattended, where no line was changed, the copy and the backup this repair made are
  // removed instead, and the base file stands as it was (Changed() is false).
  void Finish();

  // The run is ending before Finish: removes the copy and the temporary name this repair
  // made, so that the base file stands as it was. Never throws.
  void Abandon() noexcept;
  // After Abandon, for a run that ends otherwise than by a signal: the line that says the
  // base file was left as it was, and what to do when an earlier backup stood in the way.
  void ShowWhatWasLeft() const;

  bool Active() const { return active_; }
  // After Finish: whether the copy took the base file's place, and what it filled there.
  bool Changed() const { return replacement_.Committed(); }
  const FillCounts& Fills() const { return filter_.Fills(); }

 private:
  void Piece(std::string_view bytes);
  void EndOfLine();
  void EndAtMark(std::int64_t markAt);
  // The mark and what follows it, as they stand in the base.
  void AfterMark(std::string_view bytes);
  // Counts bytes, which stand from the mark on, and whether they are a DOS file's padding.
  void NoteAfterMark(std::string_view bytes);
  void ShowWhatFollowsTheMark() const;
  // Unattended: whether the file under the temporary name is an earlier backup that the base
  // file still holds whole.
  bool IsEarlierBackupHeld(const text::TextFile& baseFile,
                           const platform::EntryFacts& baseEntry) const;
  void WriteToCopy(const std::string& bytes);
  [[noreturn]] void Refuse(std::string_view why);
  // The base file changed since it was opened: one line, exit code 33.
  [[noreturn]] void EndAsChanged();
  void CarryLateRecords();
  // Hands bytes, appended late at at, to the filter line by line as the reader cuts lines;
  // afterCarriageReturn carries a CR at the end of the bytes before. From a Ctrl-Z on, bytes
  // go to out as they are, as the mark and what follows it in the base do.
  void CutIntoLines(std::string_view bytes, std::int64_t at, bool& afterCarriageReturn,
                    std::string& out);
  [[noreturn]] void EndByRecordedSignal() const;

  bool active_ = false;
  bool told_ = false;            // the base file's state has been told already
  bool backupInTheWay_ = false;  // the temporary name was taken
  RepairMode mode_ = RepairMode::Once;
  text::Text baseName_;
  text::Text temporaryName_;
  std::string temporaryHostName_;  // as the host is handed it (the base file's HostName)
  NullDescriptionFilter filter_{std::string()};
  std::string repaired_;
  std::int64_t markAt_ = -1;    // where the base's end-of-file mark stands; -1 for none
  std::int64_t afterMark_ = 0;  // the bytes carried after it (-1: the mark alone)
  bool onlyPadding_ = true;     // and they are Ctrl-Z, CR and LF alone
  platform::FileReplacement replacement_;
  std::unique_ptr<platform::EndingSignalsHeld> signalsHeld_;
  // Where the reader hands the bytes of every line it reads.
  const platform::LinePieceSink copySink_{
      this,
      [](void* repair, std::string_view bytes) { static_cast<BaseRepair*>(repair)->Piece(bytes); },
      [](void* repair) { static_cast<BaseRepair*>(repair)->EndOfLine(); },
      [](void* repair, std::int64_t markAt) {
        static_cast<BaseRepair*>(repair)->EndAtMark(markAt);
      },
      [](void* repair, std::string_view bytes) {
        static_cast<BaseRepair*>(repair)->AfterMark(bytes);
      }};
};

}  // namespace checker
