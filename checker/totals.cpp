#include "checker/totals.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "checker/check_log.h"
#include "platform/console.h"
#include "text/strings.h"

namespace checker {

namespace {

constexpr std::size_t CountWidth = 6;

// The console draws a totals line only when it writes one: a few times a run, not per line.
std::size_t DrawTotals(const std::array<std::int32_t, 4>& counts, std::span<char> line) {
  const text::Text drawn = TotalsLine(counts[0], counts[1], counts[2], counts[3]);
  const std::size_t length = std::min(drawn.Length(), line.size());
  std::memcpy(line.data(), drawn.View().data(), length);
  return length;
}

std::size_t DrawFilesRead(const std::array<std::int32_t, 4>& numbers, std::span<char> line) {
  const text::Text drawn = FilesReadLine(numbers[0], numbers[1], numbers[2], numbers[3]);
  const std::size_t length = std::min(drawn.Length(), line.size());
  std::memcpy(line.data(), drawn.View().data(), length);
  return length;
}

std::int32_t Clamped(std::uint64_t value) {
  return static_cast<std::int32_t>(std::min<std::uint64_t>(value, INT32_MAX));
}

}  // namespace

text::Text FilesReadLine(std::int32_t filesDone, std::int32_t filesAsked, std::int32_t mibDone,
                         std::int32_t mibAsked) {
  text::Text line = " Area files read : ";
  line += text::LongToText(filesDone);
  line += " of ";
  line += text::LongToText(filesAsked);
  line += "   MiB : ";
  line += text::LongToText(mibDone);
  line += " of ";
  line += text::LongToText(mibAsked);
  return text::PadRight(line.View(), TotalsLine(0, 0, 0, 0).Length());
}

text::Text TotalsLine(std::int32_t lines, std::int32_t sessions, std::int32_t files,
                      std::int32_t errors) {
  text::Text line = " Lines : ";
  line += text::PadRight(text::LongToText(lines), CountWidth);
  line += " Sessions : ";
  line += text::PadRight(text::LongToText(sessions), CountWidth);
  line += " Files : ";
  line += text::PadRight(text::LongToText(files), CountWidth);
  line += " Errors : ";
  line += text::PadRight(text::LongToText(errors), CountWidth);
  return line;
}

void RunTally::Add(const FileCounts& counts) {
  ++bases;
  if (counts.errors > 0) ++basesWithFaults;
  faults += counts.errors;
}

void RunTally::AddRepair(std::int64_t filled, std::int64_t fromArchives) {
  if (filled > 0) ++basesChanged;
  descriptionsFilled += filled;
  filledFromArchives += fromArchives;
}

std::string RepairClosingLine(const RunTally& tally, bool withArchives) {
  if (tally.descriptionsFilled == 0) return "No empty description filled";
  std::string line = std::to_string(tally.descriptionsFilled);
  line.append(tally.descriptionsFilled == 1 ? " empty description filled in "
                                            : " empty descriptions filled in ");
  line.append(std::to_string(tally.basesChanged));
  line.append(tally.basesChanged == 1 ? " base file" : " base files");
  if (withArchives) {
    line.append(", ").append(std::to_string(tally.filledFromArchives)).append(" from the archives");
  }
  return line;
}

std::string QuietClosingLine(const RunTally& tally) {
  std::string line = std::to_string(tally.faults);
  line.append(tally.faults == 1 ? " fault in " : " faults in ");
  line.append(std::to_string(tally.basesWithFaults)).append(" of ");
  line.append(std::to_string(tally.bases));
  line.append(tally.bases == 1 ? " base file; see " : " base files; see ");
  line.append(CheckLogName);
  return line;
}

void ShowTotals(const FileCounts& counts) {
  platform::console::ShowProgress(
      {DrawTotals, {counts.lines, counts.sessions, counts.files, counts.errors}});
}

void ShowFilesRead(const areas::HashingProgress& progress) {
  if (!platform::console::IsTerminal()) return;
  constexpr std::uint64_t MiB = 1024 * 1024;
  platform::console::ShowProgress(
      {DrawFilesRead,
       {Clamped(static_cast<std::uint64_t>(progress.filesDone)),
        Clamped(static_cast<std::uint64_t>(progress.filesAsked)), Clamped(progress.bytesDone / MiB),
        Clamped(progress.bytesAsked / MiB)}});
}

}  // namespace checker
