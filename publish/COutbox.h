// COutbox: the rows a publisher has not yet seen acknowledged, on disk, so that none is lost while the
// broker is away or when the program is killed. A folder holds numbered segment files that are only
// ever appended to; each record is framed by its length and a CRC-32, so a tail torn by a crash is found
// and cut off when the folder is opened again. Each segment begins with a header that the writer gives
// (what all its records share: the run, the topic), so a record holds only its own part; a writer
// opened anew starts a segment of its own. Records are numbered across runs; the number of the
// first record not yet acknowledged sits in the small file "acked", rewritten in place. Acknowledged
// records go by whole segments: a segment whose records are all acknowledged is deleted, so trimming
// never rewrites a large file. A lock on the folder keeps a second publisher out.
//
// A record is written before it is sent: the reader side sees only what Flush has written.
//
// Errors: Open fails with a message when the folder cannot be made or is in use. Add refuses a record
// that would take the folder past its size limit (Full). Flush reports a write that failed; the records
// it held are dropped and the segment is cut back to its last whole record. A record that reads back
// damaged (not at the tail) costs the rest of its segment, which is counted in Damaged().
//
// Threads: one writer thread (Add, Flush) and one reader thread (Next, Acknowledge); Waiting, Damaged
// and the size may be read from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

class COutbox {
public:
    struct Record {
        std::uint64_t number = 0;
        std::uint64_t segment = 0; // number of its segment's first record: same segment, same header
        std::string body;
    };
    enum class AddResult { Ok, Full };

    COutbox() = default;
    ~COutbox();
    COutbox(const COutbox&) = delete;
    COutbox& operator=(const COutbox&) = delete;

    // Opens (and creates) the folder, takes its lock and finds where the records stand. segmentBytes 0
    // picks a size from the limit.
    bool Open(
        const std::string& dir, std::uint64_t limitBytes, std::string& error, std::uint64_t segmentBytes = 0);
    const std::string& Dir() const { return m_strDir; }

    // ---- Writer ----------------------------------------------------------------------------------
    // The header of the segments this writer starts (before the first Flush).
    void SetHeader(std::string header) { m_strHeader = std::move(header); }
    AddResult Add(std::string_view body);
    // Writes what Add took since the last flush; false (with the reason) when the write failed.
    bool Flush(std::string& error);
    bool HasPending() const { return !m_strPending.empty(); }
    std::uint64_t PendingRecords() const { return m_nPendingRecords; }

    // ---- Reader ----------------------------------------------------------------------------------
    // The next record after the last one read; false when none is written yet.
    bool Next(Record& record);
    // The header of the segment of the record Next gave last.
    const std::string& SegmentHeader() const { return m_strReadHeader; }
    // Every record numbered below `number` is acknowledged.
    void Acknowledge(std::uint64_t number);
    // Starts reading again at the first record not acknowledged.
    void Rewind();

    // Records written and not acknowledged.
    std::uint64_t Waiting() const { return m_nWritten.load() - m_nAcked.load(); }
    std::uint64_t Damaged() const { return m_nDamaged.load(); }
    std::uint64_t SizeBytes() const;
    std::uint64_t LimitBytes() const { return m_nLimit; }

    static std::uint32_t Crc32(std::string_view bytes);

private:
    struct Segment {
        std::uint64_t first; // number of its first record
        std::uint64_t bytes; // what the writer has written into it
    };
    std::string SegmentPath(std::uint64_t first) const;
    bool Recover(std::string& error);
    std::uint64_t CountValid(int fd, std::uint64_t size, std::uint64_t& validBytes) const;
    static void AppendFrame(std::string& out, std::string_view body);
    bool StartSegment(std::uint64_t first, std::string& error);
    bool ReclaimAcknowledgedSegment();
    void WriteAcked(std::uint64_t number);
    bool ReadFrame(Record& record);
    void Close();

    std::string m_strDir;
    std::uint64_t m_nLimit = 0;
    std::uint64_t m_nSegmentBytes = 0;
    int m_lockFd = -1;
    int m_ackedFd = -1;

    mutable std::mutex m_mutex; // guards m_segments
    std::deque<Segment> m_segments;
    std::atomic<std::uint64_t> m_nWritten { 0 }; // number of the next record to be written
    std::atomic<std::uint64_t> m_nAcked { 0 }; // number of the first record not acknowledged
    std::atomic<std::uint64_t> m_nDamaged { 0 };
    std::atomic<std::uint64_t> m_nBytes { 0 }; // of every segment on disk

    // Writer: the open segment and the records waiting for Flush.
    int m_writeFd = -1;
    bool m_bNeedSegment = true;
    std::string m_strHeader;
    std::string m_strPending;
    std::uint64_t m_nPendingRecords = 0;

    // Reader: the segment being read, its file and a buffer of what was read from it.
    std::uint64_t m_nReadNumber = 0; // number of the next record to read
    std::uint64_t m_nReadSegment = UINT64_MAX; // first record of the segment open for reading
    int m_readFd = -1;
    std::uint64_t m_nReadOffset = 0; // in the segment, of the next frame
    std::uint64_t m_nOffsetNumber = 0; // number of the record at m_nReadOffset
    std::string m_strReadBuffer;
    std::string m_strReadHeader;
    bool m_bReadHeader = false;
    std::uint64_t m_nBufferOffset = 0; // of m_strReadBuffer's first byte in the segment
};
