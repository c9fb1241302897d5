// libFuzzer target for the terminal screen: every emulation, what the line sends fed in random pieces
// with random resizes between 10x40 and 60x132 among them. A crash or a sanitizer report fails it, a hang
// fails it through libFuzzer's -timeout and unbounded memory through its -rss_limit_mb; the cursor must
// stay on the screen and the scroll-back within its limit.
//
// Input layout: byte 0 chooses the emulation (its value modulo 5) and, with bit 3, a scroll-back of 50
// rows; bytes 1 and 2 seed the pieces, resizes and queries; the rest is what the line sends.
#include "screen/CTerminalScreen.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct Listener : ITerminalScreenListener {
    void OnScreenChanged() override { }
    void OnScreenAnswer(const std::string& bytes) override { answered += bytes.size(); }
    void OnScreenBell() override { }
    std::size_t answered = 0;
};

void Check(const CTerminalScreen& screen, int limit)
{
    if (screen.CursorRow() < 0 || screen.CursorRow() >= screen.Rows() || screen.CursorColumn() < 0
        || screen.CursorColumn() >= screen.Columns() || screen.ScrollBackCount() > limit)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    std::uint32_t state = ((std::uint32_t(data[1]) << 8) | data[2]) * 2654435761u + 1;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    Listener listener;
    CTerminalScreen screen(&listener, 24, 80);
    screen.SetEmulation(static_cast<Emulation>(data[0] % 5));
    const int limit = data[0] & 8 ? 50 : 0;
    screen.SetScrollBackLimit(limit);
    const std::string_view line(reinterpret_cast<const char*>(data + 3), size - 3);
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t piece = 1 + next() % 64;
        screen.Feed(line.substr(at, piece));
        at += piece;
        Check(screen, limit);
        const std::uint32_t what = next() % 64;
        if (what == 0) {
            screen.SetSize(10 + static_cast<int>(next() % 51), 40 + static_cast<int>(next() % 93));
        } else if (what == 1) {
            screen.SetEmulation(static_cast<Emulation>(next() % 5));
        } else if (what == 2) {
            screen.Clear();
        } else if (what < 6) {
            const int row = static_cast<int>(next() % 80) - 20;
            (void)screen.LineText(row);
            (void)screen.RowSize(row);
            (void)screen.KeyBytes(static_cast<CTerminalScreen::Key>(next() % 24));
        }
        Check(screen, limit);
    }
    // Answers come from queries, each of a bounded length.
    if (listener.answered > 64 * (line.size() + 1))
        std::abort();
    return 0;
}
