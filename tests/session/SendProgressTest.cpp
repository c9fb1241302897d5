// What the status bar says of a file that goes out, at chosen moments: the bytes, the rate of the last
// seconds and the time left, a stalled line (judged by what a chunk takes at the line's rate), a stream
// without a length, and how much went out of a file that was stopped or failed.
#include "comm/FileSendResult.h"
#include "session/CSendProgress.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = CSendProgress::Clock;

TEST(SendProgressTest, BytesRateTimeLeftAndAStalledLineAtChosenMoments)
{
    const Clock::time_point t0 {};
    struct Step {
        std::chrono::milliseconds at;
        std::int64_t sent; // a progress message at `at`; -1: none
        const char* text;
    };
    // 40,960 bytes at 9600 baud: a chunk of 2048 bytes takes 2.1 s, so a stall takes 6.4 s to show.
    const Step steps[] = {
        { 0ms, -1, "Sending file d.bin: 0 of 40960 bytes" },
        { 500ms, 2048, "Sending file d.bin: 2048 of 40960 bytes" },
        { 2000ms, 4096, "Sending file d.bin: 4096 of 40960 bytes, 2.0 kB/s, 00:00:18 left" },
        { 5000ms, -1, "Sending file d.bin: 4096 of 40960 bytes, 819 bytes/s, 00:00:45 left" },
        { 9000ms, -1, "Sending file d.bin: 4096 of 40960 bytes, the line has taken nothing for 00:00:07" },
        { 9500ms, 6144, "Sending file d.bin: 6144 of 40960 bytes, 647 bytes/s, 00:00:54 left" },
    };
    CSendProgress progress;
    progress.Start(t0, 9600);
    progress.SetLength(40960);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at.count());
        if (step.sent >= 0)
            progress.Update(static_cast<std::uint64_t>(step.sent), 40960, t0 + step.at);
        EXPECT_EQ(progress.StatusText(QStringLiteral("d.bin"), t0 + step.at).toStdString(), step.text);
    }
    EXPECT_EQ(progress.ElapsedText(t0 + 9500ms), QStringLiteral("00:00:09"));
    EXPECT_EQ(progress.Percent(), 15);

    // Chunks are counted whole: the last one passes the length.
    progress.Update(43008, 40960, t0 + 20s);
    EXPECT_EQ(progress.Sent(), 40960u);
    EXPECT_EQ(progress.Percent(), 100);

    // A fast line stalls after three seconds; a stream has no length and no time left.
    CSendProgress stream;
    stream.Start(t0, 115200);
    stream.Update(5000, -1, t0 + 5s);
    EXPECT_EQ(stream.StatusText(QStringLiteral("fifo"), t0 + 5s).toStdString(),
        "Sending file fifo: 5000 bytes, 1.0 kB/s");
    EXPECT_EQ(stream.StatusText(QStringLiteral("fifo"), t0 + 8s).toStdString(),
        "Sending file fifo: 5000 bytes, the line has taken nothing for 00:00:03");
    EXPECT_EQ(stream.Percent(), 0);
    // Days are hours on: a transmission of 25 hours is not one of one.
    EXPECT_EQ(CSendProgress::DurationText(25h + 2min + 3s), QStringLiteral("25:02:03"));
}

TEST(SendProgressTest, TheEndSaysHowMuchOfTheFileWentOut)
{
    using End = FileSendResult::End;
    struct Case {
        End end;
        bool stream;
        const char* text;
    };
    const Case cases[] = {
        { End::Stopped, false, "Send File stopped: 2048 of 4096 bytes sent (/tmp/d.bin)." },
        { End::Stopped, true, "Send File stopped: 2048 bytes sent (/tmp/d.bin)." },
        { End::Failed, false,
            "Send File failed: 2048 of 4096 bytes sent (/tmp/d.bin); the rest did not reach the line." },
        { End::ReadError, false,
            "Send File failed: 2048 of 4096 bytes sent (/tmp/d.bin); the file could not be read to its "
            "end." },
        { End::Completed, false, "" },
        { End::NotOpened, false, "" },
    };
    for (const Case& c : cases) {
        FileSendResult result;
        result.end = c.end;
        result.stream = c.stream;
        result.length = 4096;
        result.written = 2048;
        EXPECT_EQ(CSendProgress::EndText(result, QStringLiteral("/tmp/d.bin")).toStdString(), c.text);
    }
}

} // namespace
