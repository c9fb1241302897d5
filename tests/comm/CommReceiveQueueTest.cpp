// The receive queue at its limit: the rest stays in the kernel and nothing is dropped or reordered.
#include "comm/CCommReceiveQueue.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(CommReceiveQueue, AFullQueueLeavesTheRestOnTheLine)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::string data;
    for (int i = 0; i < 3000; ++i)
        data.push_back(static_cast<char>(i % 251));
    ASSERT_TRUE(pty.WriteMaster(data));
    ASSERT_TRUE(vtest::WaitReadable(fd, std::chrono::seconds(5)));

    CCommReceiveQueue queue(1000);
    std::string got;
    std::size_t added = 0;
    for (int round = 0; round < 100 && got.size() < data.size(); ++round) {
        auto result = queue.Pump(fd, added);
        EXPECT_LE(queue.Size(), 1000u);
        EXPECT_LE(queue.Capacity(), 1000u); // the memory too stays within the limit
        if (result == CCommReceiveQueue::PumpResult::Full) {
            EXPECT_TRUE(queue.Full());
            char head[10];
            bool wasFull = false;
            std::size_t n = queue.Take(head, sizeof head, &wasFull); // a partial take frees room, too
            EXPECT_TRUE(wasFull)
                << "the take that frees a full queue must say so, or the pump is never woken";
            got.append(head, n);
        }
        bool wasFull = true;
        got += queue.TakeAll(&wasFull);
        EXPECT_FALSE(wasFull);
        if (result == CCommReceiveQueue::PumpResult::Drained)
            vtest::WaitReadable(fd, std::chrono::milliseconds(100));
    }
    EXPECT_EQ(got, data);
    ::close(fd);
}

// Arrival times: a take hands out the marks of the bytes it takes, the first at offset 0, even when the
// bytes of one read are taken in two; with the times off there are none.
TEST(CommReceiveQueue, TakesHandOutWhenTheirBytesArrived)
{
    CCommReceiveQueue queue;
    ByteArrivals marks;
    queue.Append("ab", 2);
    char buffer[16];
    ASSERT_EQ(queue.Take(buffer, sizeof buffer, nullptr, &marks), 2u);
    EXPECT_TRUE(marks.empty());

    queue.KeepArrivalTimes(true);
    queue.Append("abc", 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(3)); // more than the marks' 1 ms apart
    queue.Append("defg", 4);
    ASSERT_EQ(queue.Take(buffer, 5, nullptr, &marks), 5u);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].offset, 0u);
    EXPECT_EQ(marks[1].offset, 3u);
    EXPECT_GE(marks[1].time - marks[0].time, std::chrono::milliseconds(3));
    const auto second = marks[1].time;
    ASSERT_EQ(queue.Take(buffer, sizeof buffer, nullptr, &marks), 2u);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0], (ByteArrival { 0, second }));
    EXPECT_EQ(std::string(buffer, 2), "fg");

    // What is cleared leaves no marks behind for the next bytes.
    queue.Append("x", 1);
    queue.Clear();
    queue.Append("y", 1);
    ASSERT_EQ(queue.Take(buffer, sizeof buffer, nullptr, &marks), 1u);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].offset, 0u);
    EXPECT_GE(marks[0].time, second);
}

// A flood fills the ring far beyond what it keeps; taken in pieces of other sizes than it came in, so
// that the bytes wrap around the ring's end, it gives every byte back in order and then its memory.
TEST(CommReceiveQueue, AFloodsMemoryGoesBackOnceTheQueueHasDrained)
{
    CCommReceiveQueue queue;
    std::string sent;
    std::string got;
    std::vector<char> buffer(1000003);
    for (int round = 0; round < 200; ++round) {
        std::string piece(65536 - round, '\0');
        for (std::size_t i = 0; i < piece.size(); ++i)
            piece[i] = static_cast<char>((sent.size() + i) * 7 % 251);
        queue.Append(piece.data(), piece.size());
        sent += piece;
        if (round % 3 == 0)
            got.append(buffer.data(), queue.Take(buffer.data(), round % 2 ? 4093 : 100003));
    }
    EXPECT_GT(queue.Capacity(), CCommReceiveQueue::kKeepCapacity);
    EXPECT_LE(queue.Capacity(), CCommReceiveQueue::kDefaultLimit);
    while (queue.Size() > 0)
        got.append(buffer.data(), queue.Take(buffer.data(), buffer.size()));
    EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size() << " bytes, or not in order";
    EXPECT_EQ(queue.Capacity(), 0u);

    // A trickle keeps its small ring from one read to the next.
    queue.Append("abc", 3);
    const std::size_t small = queue.Capacity();
    EXPECT_EQ(queue.TakeAll(), "abc");
    EXPECT_EQ(queue.Capacity(), small);
    EXPECT_LE(small, CCommReceiveQueue::kKeepCapacity);
}

} // namespace
