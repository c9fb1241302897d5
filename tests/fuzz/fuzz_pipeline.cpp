// libFuzzer target for the receive pipeline, with the split of the reads as its oracle: any driver
// script and any received bytes, fed in one read, byte by byte and at random splits, must give the same
// window text, cells, rows, unmatched strings and counts.
//
// Input layout: byte 0 holds the modes (bit 0 registered input strings, 1 CR -> CR LF on receiving,
// 2 control characters shown, 3 worksheet, 4 debug record, 5 strings cut at a few bytes), byte 1 seeds
// the splits. Up to the first 0xFF follows the script: entries separated by 0x01, the first the
// end-of-string text, each further one an input string and its commands separated by 0x02 (all in
// control-code notation, as stored). The rest is what the instrument sends.
#include "tests/pipeline/PipelineHarness.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

struct Outcome {
    CString text;
    std::vector<ptest::Cell> cells;
    std::vector<DWORD> rows;
    std::uint64_t totalBytes = 0;
    std::vector<DWORD> debug;
    std::vector<std::pair<CString, UnmatchedCause>> unmatched;
    std::uint64_t unmatchedCount = 0;
    std::size_t errors = 0;

    bool operator==(const Outcome&) const = default;
};

std::vector<std::string_view> Split(std::string_view text, char at)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t end = text.find(at);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return parts;
        text.remove_prefix(end + 1);
    }
}

struct Setup {
    std::uint8_t modes = 0;
    CString endOfString;
    std::vector<std::pair<CString, CStringArray>> inputs;
};

// Runs the blocks through a fresh window; all in one notification (`oneNotification`) or one each.
Outcome Run(const Setup& setup, const std::vector<CString>& blocks, bool oneNotification)
{
    ptest::Window w;
    if (setup.modes & 1)
        w.Register(setup.endOfString, setup.inputs);
    w.m_terminal.m_bReceiveCrLf = (setup.modes & 2) ? TRUE : FALSE;
    w.m_terminal.m_bShowControlChars = (setup.modes & 4) ? TRUE : FALSE;
    w.m_driver.m_bExcel = (setup.modes & 8) ? TRUE : FALSE;
    w.m_pipeline.m_bDebugConnection = (setup.modes & 16) ? TRUE : FALSE;
    if (setup.modes & 32)
        w.m_pipeline.m_nMaxStringLength = 2 + (setup.modes >> 6);
    if (oneNotification) {
        w.Notify(blocks);
    } else {
        for (const CString& block : blocks)
            w.Notify({ block });
    }
    while (w.m_rec.FireTimer()) { }
    w.m_pipeline.ReleaseHeldString();

    Outcome out { w.m_rec.Joined(), w.m_rec.m_cells, w.m_rec.m_endedRows, w.m_pipeline.m_nTotalBytes,
        w.m_pipeline.m_arrDebug, w.m_rec.m_unmatched, w.m_pipeline.m_unmatched.Total(), 0 };
    // Reports are gathered per notification (a long run gives one summary line), so only one
    // notification's errors compare.
    if (oneNotification)
        out.errors = w.m_rec.m_errors.size();
    // What is held never passes the bound.
    for (const auto& [text, cause] : out.unmatched)
        if (text.empty() || text.size() > std::max<std::size_t>(2, w.m_pipeline.m_nMaxStringLength))
            std::abort();
    if (out.unmatchedCount != out.unmatched.size())
        std::abort();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    Setup setup;
    setup.modes = data[0];
    std::uint32_t seed = data[1] | 0x100u;

    const std::size_t scriptEnd = std::min(bytes.find('\xFF'), bytes.size());
    const std::vector<std::string_view> entries = Split(bytes.substr(0, scriptEnd), '\x01');
    setup.endOfString = CString(entries[0]);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const std::vector<std::string_view> parts = Split(entries[i], '\x02');
        CStringArray commands(parts.begin() + 1, parts.end());
        setup.inputs.emplace_back(CString(parts[0]), std::move(commands));
    }
    const CString received = scriptEnd < bytes.size() ? CString(bytes.substr(scriptEnd + 1)) : CString();

    const Outcome whole = Run(setup, { received }, true);

    std::vector<CString> single;
    for (char c : received)
        single.emplace_back(1, c);
    Outcome oneByOne = Run(setup, single, false);
    oneByOne.errors = whole.errors;
    if (!(oneByOne == whole))
        std::abort();

    // Random pieces of 1 to 16 bytes, from a small xorshift generator.
    std::vector<CString> pieces;
    for (std::size_t at = 0; at < received.size();) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        const std::size_t n = std::min<std::size_t>(1 + seed % 16, received.size() - at);
        pieces.push_back(received.substr(at, n));
        at += n;
    }
    if (!(Run(setup, pieces, true) == whole))
        std::abort();
    return 0;
}
