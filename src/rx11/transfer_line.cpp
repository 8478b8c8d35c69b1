/*
 * Shows a transfer's progress on one fixed row and limits how often the count is rewritten.
 * ShowCount records in TransferCount what it wrote and when the next write may come. CountDue
 * reads that record to tell a waiting caller when to call ShowCount again.
 */
#include "rx11/transfer_line.h"

#include <string>

namespace rx11 {
namespace {

// Up to column 79: a character in column 80 would move the cursor on to the next row.
constexpr size_t kWidth = 79;
constexpr Duration kCountInterval = std::chrono::milliseconds(100);

}  // namespace

void ShowTransferLine(TextConsole& con, std::string_view text) {
  const int x = con.WhereX();
  const int y = con.WhereY();
  // Cut or padded to exactly 79 characters, so a shorter text, or the empty one of
  // ClearTransferLine, wipes what a longer one left.
  std::string row(text.substr(0, kWidth));
  row.resize(kWidth, ' ');
  con.GotoXY(1, kTransferRow);
  con.Write(row);
  con.GotoXY(x, y);
}

void ClearTransferLine(TextConsole& con) {
  ShowTransferLine(con, "");
}

void ShowCount(Pc& pc, TransferCount& count, size_t done, bool last) {
  const Time now = pc.clock.Now();
  // After a write at 0 ms, a call at 60 ms is dropped and one at 100 ms is written; the first and
  // the last count never wait.
  if (!last && count.shown && now < count.next) return;
  count.shown = true;
  count.shown_done = done;
  count.next = now + kCountInterval;
  ShowTransferLine(pc.console, std::string(count.verb) + " " + std::to_string(done) + " of " +
                                   std::to_string(count.total) + " bytes");
}

std::optional<Time> CountDue(const TransferCount& count, size_t done) {
  if (count.shown && count.shown_done == done) return std::nullopt;
  return count.next;
}

}  // namespace rx11
