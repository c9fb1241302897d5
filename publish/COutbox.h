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
// Open reads no waiting record: the small file "tail", rewritten in place after each flush, says how
// many records the last segment holds and where its last one starts, so Open reads that one frame and
// only what was written after the tail file (a kill between the two writes). The whole last segment is
// read only when the tail file does not describe it (an outbox written before there was one, a tail
// lost with the power). So Open costs a look at each segment's name and size and at most one segment's
// read, whatever waits; the records are read by the reader as it sends them.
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
    // What the tail file holds: the segment being written after the last flush.
    struct Tail {
        std::uint64_t segment = 0; // its first record's number
        std::uint64_t bytes = 0; // its whole records end here
        std::uint64_t records = 0; // in it, the header not counted
        std::uint64_t lastFrame = 0; // offset of its last record's frame
    };
    // A window on a segment file: the bytes a frame needs, read a chunk at a time.
    struct ReadBuffer {
        std::string bytes;
        std::uint64_t offset = 0; // in the file, of bytes[0]
        // `n` bytes at `at` from `fd`, whose readable part ends at `end`; null when they are not there.
        const char* At(int fd, std::uint64_t at, std::size_t n, std::uint64_t end);
    };
    // The whole frames of `fd` from `offset` on, up to `end`: where they end, how many, the last's offset.
    struct FrameScan {
        std::uint64_t end = 0;
        std::uint64_t frames = 0;
        std::uint64_t lastFrame = 0;
    };
    static FrameScan ScanFrames(int fd, std::uint64_t offset, std::uint64_t end);

    std::string SegmentPath(std::uint64_t first) const;
    bool Recover(std::string& error);
    bool RecoverLastSegment(
        std::uint64_t first, std::uint64_t& bytes, std::uint64_t& records, std::string& error);
    bool ReadTail(Tail& tail) const;
    void WriteTail(const Tail& tail);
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
    int m_tailFd = -1;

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
    std::size_t m_nPendingLastFrame = 0; // in m_strPending, of the last frame Add put there
    std::uint64_t m_nSegmentRecords = 0; // written into the open segment

    // Reader: the segment being read, its file and a buffer of what was read from it.
    std::uint64_t m_nReadNumber = 0; // number of the next record to read
    std::uint64_t m_nReadSegment = UINT64_MAX; // first record of the segment open for reading
    int m_readFd = -1;
    std::uint64_t m_nReadOffset = 0; // in the segment, of the next frame
    std::uint64_t m_nOffsetNumber = 0; // number of the record at m_nReadOffset
    ReadBuffer m_readBuffer;
    std::string m_strReadHeader;
    bool m_bReadHeader = false;
};
