#include "platform/bounded_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(BoundedQueue, ItemsArriveWholeAndInOrderThroughASmallQueue) {
  for (std::size_t room : {1u, 7u, 4096u}) {
    BoundedQueue<std::string> queue(room);
    std::thread writer([&] {
      for (int i = 0; i < 5000; ++i) {
        std::string item = std::to_string(i);
        const std::size_t weight = item.size();
        EXPECT_TRUE(queue.Put(std::move(item), weight));
      }
      queue.Close();
    });
    std::vector<std::string> received;
    while (std::optional<std::string> item = queue.Take()) received.push_back(*item);
    writer.join();
    ASSERT_EQ(received.size(), 5000u) << "room " << room;
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(received[i], std::to_string(i));
  }
}

TEST(BoundedQueue, AClosedQueueGivesWhatItHeldAndThenNothing) {
  BoundedQueue<int> queue(16);
  ASSERT_TRUE(queue.Put(1, 40));  // heavier than the room: it goes into the empty queue
  queue.Close();
  EXPECT_EQ(queue.Take(), 1);
  EXPECT_EQ(queue.Take(), std::nullopt);
}

TEST(BoundedQueue, AFullQueueKeepsItsWriterWaitingUntilAnItemIsTaken) {
  BoundedQueue<int> queue(10);
  ASSERT_TRUE(queue.Put(1, 10));
  std::atomic<bool> put{false};
  std::thread writer([&] {
    EXPECT_TRUE(queue.Put(2, 1));
    put = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(put);
  EXPECT_EQ(queue.Take(), 1);
  writer.join();
  EXPECT_TRUE(put);
  EXPECT_EQ(queue.Take(), 2);
}

TEST(BoundedQueue, CancellingWakesAWaitingWriterAndReader) {
  BoundedQueue<int> full(4);
  ASSERT_TRUE(full.Put(1, 4));
  std::thread writer([&] { EXPECT_FALSE(full.Put(2, 4)); });
  BoundedQueue<int> empty(4);
  std::thread reader([&] { EXPECT_EQ(empty.Take(), std::nullopt); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  full.Cancel();
  empty.Cancel();
  writer.join();
  reader.join();
  EXPECT_TRUE(full.Cancelled());
  EXPECT_EQ(full.Take(), std::nullopt);

  // Reset opens it again, empty.
  full.Reset();
  EXPECT_FALSE(full.Cancelled());
  ASSERT_TRUE(full.Put(3, 4));
  EXPECT_EQ(full.Take(), 3);
}

}  // namespace
}  // namespace platform
