/*
 * Runs the queue with a real writing thread and a reading one, then checks what is left after
 * Close, Cancel and Reset. The expected bytes come from Pattern, so that a piece lost, repeated or
 * out of place shows as a difference.
 */
#include "platform/hand_over_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace platform {
namespace {

// The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0, byte 256 is (1792 + 1) &
// 0xFF = 1.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

TEST(HandOverQueue, BytesPutInPiecesArriveWholeAndInOrderThroughASmallQueue) {
  for (std::size_t capacity : {1u, 7u, 4096u}) {
    const std::string sent = Pattern(capacity < 16 ? 20000 : 300000);
    HandOverQueue queue(capacity);
    std::thread writer([&] {
      std::size_t at = 0;
      // piece runs from 1 to 97 and starts again, so a Put carries 13 to 1261 bytes, more than the
      // two small queues hold at once.
      for (std::size_t piece = 1; at < sent.size(); piece = piece % 97 + 1) {
        const std::size_t n = std::min(piece * 13, sent.size() - at);
        EXPECT_TRUE(queue.Put(std::string_view(sent).substr(at, n)));
        at += n;
      }
      queue.Close();
    });
    std::string received;
    char buffer[600];
    for (std::size_t round = 0;; ++round) {
      if (round % 2 == 0) {
        const std::size_t n = queue.TakeSome(buffer, 1 + round % sizeof buffer);
        if (n == 0) break;
        received.append(buffer, n);
      } else {
        // Never more than is still to come, since a Take that asks for more would fail at Close
        // and lose its bytes.
        const std::size_t want =
            std::min<std::size_t>(1 + round % 300, sent.size() - received.size());
        if (want == 0 || !queue.Take(buffer, want)) break;
        received.append(buffer, want);
      }
    }
    writer.join();
    EXPECT_TRUE(received == sent) << "capacity " << capacity << ": " << received.size();
  }
}

TEST(HandOverQueue, AClosedQueueGivesWhatItHeldAndThenNothing) {
  HandOverQueue queue(16);
  ASSERT_TRUE(queue.Put("abc"));
  queue.Close();
  char buffer[8];
  EXPECT_FALSE(queue.Take(buffer, 4));  // only three came
  // A new queue, because the failed Take has emptied the first.
  HandOverQueue again(16);
  again.Put("abc");
  again.Close();
  EXPECT_EQ(again.TakeSome(buffer, 2), 2u);
  EXPECT_EQ(again.TakeSome(buffer, 8), 1u);
  EXPECT_EQ(again.TakeSome(buffer, 8), 0u);
}

TEST(HandOverQueue, CancellingWakesAWaitingWriterAndReader) {
  HandOverQueue full(4);
  std::thread writer([&] { EXPECT_FALSE(full.Put("more than four bytes")); });
  HandOverQueue empty(4);
  std::thread reader([&] {
    char buffer[4];
    EXPECT_EQ(empty.TakeSome(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(empty.Take(buffer, 1));
  });
  // Gives both threads time to be waiting; the results are the same if Cancel comes first.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  full.Cancel();
  empty.Cancel();
  writer.join();
  reader.join();
  EXPECT_TRUE(full.Cancelled());

  // Reset opens it again, empty.
  full.Reset();
  EXPECT_FALSE(full.Cancelled());
  ASSERT_TRUE(full.Put("ab"));
  char buffer[2];
  ASSERT_TRUE(full.Take(buffer, 2));
  EXPECT_EQ(std::string(buffer, 2), "ab");
}

}  // namespace
}  // namespace platform
