// The outbox folder: segment files of framed records, the acknowledged number, the tail, the lock.
#include "publish/COutbox.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kHeaderBytes = 8; // length and CRC-32 of the body
constexpr std::uint32_t kMaxBodyBytes = 64u << 20;
constexpr std::size_t kReadChunk = 256u << 10;
constexpr std::uint64_t kAckedMagic = 0x56584f55544258ull; // "VXOUTBX"
constexpr std::size_t kTailFileBytes = 40; // four numbers and their check
constexpr std::uint32_t kTailMagic = 0x4c545856u; // "VXTL"
constexpr const char* kSegmentSuffix = ".seg";

void PutU32(char* at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>(v >> (8 * i));
}

std::uint32_t GetU32(const char* at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return v;
}

void PutU64(char* at, std::uint64_t v)
{
    PutU32(at, static_cast<std::uint32_t>(v));
    PutU32(at + 4, static_cast<std::uint32_t>(v >> 32));
}

std::uint64_t GetU64(const char* at)
{
    return GetU32(at) | static_cast<std::uint64_t>(GetU32(at + 4)) << 32;
}

// CRC-32 (IEEE), eight bytes a step: the host's thread frames every row.
const std::array<std::array<std::uint32_t, 256>, 8>& CrcTables()
{
    static const auto tables = [] {
        std::array<std::array<std::uint32_t, 256>, 8> t {};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (std::uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        return t;
    }();
    return tables;
}

bool MakeFolders(const std::string& dir)
{
    for (std::size_t at = 1; at <= dir.size(); ++at) {
        if (at < dir.size() && dir[at] != '/')
            continue;
        const std::string part = dir.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st { };
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads exactly `n` bytes at `offset`, fewer only at the end of the file.
ssize_t ReadAt(int fd, char* out, std::size_t n, std::uint64_t offset)
{
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, out + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

bool WriteAll(int fd, const char* data, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace

COutbox::~COutbox()
{
    Close();
}

void COutbox::Close()
{
    for (int* fd : { &m_writeFd, &m_readFd, &m_ackedFd, &m_tailFd, &m_lockFd })
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

std::uint32_t COutbox::Crc32(std::string_view bytes)
{
    const auto& t = CrcTables();
    std::uint32_t c = 0xFFFFFFFFu;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        const std::uint32_t low = c
            ^ (static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
                | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
        c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24]
            ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; n > 0; ++p, --n)
        c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void COutbox::AppendFrame(std::string& out, std::string_view body)
{
    const std::size_t at = out.size();
    out.resize(at + kHeaderBytes);
    out.append(body);
    PutU32(out.data() + at, static_cast<std::uint32_t>(body.size()));
    PutU32(out.data() + at + 4, Crc32(body));
}

std::string COutbox::SegmentPath(std::uint64_t first) const
{
    char name[32];
    std::snprintf(name, sizeof name, "%016llx%s", static_cast<unsigned long long>(first), kSegmentSuffix);
    return m_strDir + "/" + name;
}

bool COutbox::Open(
    const std::string& dir, std::uint64_t limitBytes, std::string& error, std::uint64_t segmentBytes)
{
    Close();
    m_strDir = dir;
    while (m_strDir.size() > 1 && m_strDir.back() == '/')
        m_strDir.pop_back();
    m_nLimit = limitBytes;
    // The acknowledged records of the segment being written still count against the limit: segments are
    // a sixteenth of it.
    m_nSegmentBytes
        = segmentBytes ? segmentBytes : std::clamp<std::uint64_t>(limitBytes / 16, 1u << 10, 8u << 20);
    if (!MakeFolders(m_strDir)) {
        error = "cannot make the outbox folder " + m_strDir + ": " + std::strerror(errno);
        return false;
    }
    m_lockFd = ::open((m_strDir + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0) {
        error = "cannot open the outbox folder " + m_strDir + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        error = "the outbox " + m_strDir
            + " is in use by another capture or window of the same driver; close that one first";
        Close();
        return false;
    }
    for (const auto& [fd, name] : { std::pair { &m_ackedFd, "acked" }, std::pair { &m_tailFd, "tail" } }) {
        *fd = ::open((m_strDir + "/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (*fd < 0) {
            error = "cannot open " + m_strDir + "/" + name + ": " + std::strerror(errno);
            Close();
            return false;
        }
    }
    if (!Recover(error)) {
        Close();
        return false;
    }
    return true;
}

const char* COutbox::ReadBuffer::At(int fd, std::uint64_t at, std::size_t n, std::uint64_t end)
{
    if (at < offset || at + n > offset + bytes.size()) {
        const std::uint64_t available = end > at ? end - at : 0;
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::max<std::size_t>(n, kReadChunk), available));
        if (want < n)
            return nullptr;
        bytes.resize(want);
        const ssize_t got = ReadAt(fd, bytes.data(), want, at);
        offset = at;
        if (got < static_cast<ssize_t>(n)) {
            bytes.clear();
            return nullptr;
        }
        bytes.resize(static_cast<std::size_t>(got));
    }
    return bytes.data() + (at - offset);
}

COutbox::FrameScan COutbox::ScanFrames(int fd, std::uint64_t offset, std::uint64_t end)
{
    FrameScan scan;
    scan.end = offset;
    ReadBuffer buffer;
    while (scan.end + kHeaderBytes <= end) {
        // The buffer may be read again for the body: the header's values are taken first.
        const char* header = buffer.At(fd, scan.end, kHeaderBytes, end);
        if (!header)
            break;
        const std::uint32_t length = GetU32(header);
        const std::uint32_t crc = GetU32(header + 4);
        const char* body
            = length <= kMaxBodyBytes ? buffer.At(fd, scan.end + kHeaderBytes, length, end) : nullptr;
        if (!body || Crc32(std::string_view(body, length)) != crc)
            break;
        scan.lastFrame = scan.end;
        scan.end += kHeaderBytes + length;
        ++scan.frames;
    }
    return scan;
}

bool COutbox::ReadTail(Tail& tail) const
{
    char stored[kTailFileBytes];
    if (ReadAt(m_tailFd, stored, sizeof stored, 0) != static_cast<ssize_t>(sizeof stored)
        || GetU32(stored + 36) != kTailMagic || GetU32(stored + 32) != Crc32(std::string_view(stored, 32)))
        return false;
    tail = { GetU64(stored), GetU64(stored + 8), GetU64(stored + 16), GetU64(stored + 24) };
    return true;
}

void COutbox::WriteTail(const Tail& tail)
{
    char stored[kTailFileBytes];
    PutU64(stored, tail.segment);
    PutU64(stored + 8, tail.bytes);
    PutU64(stored + 16, tail.records);
    PutU64(stored + 24, tail.lastFrame);
    PutU32(stored + 32, Crc32(std::string_view(stored, 32)));
    PutU32(stored + 36, kTailMagic);
    // As "acked": one small write in place. Torn or lost, it fails its check or its segment's, and the
    // next Open reads the last segment through instead.
    (void)!::pwrite(m_tailFd, stored, sizeof stored, 0);
}

bool COutbox::RecoverLastSegment(
    std::uint64_t first, std::uint64_t& bytes, std::uint64_t& records, std::string& error)
{
    const std::string path = SegmentPath(first);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // The tail file counts for this segment when its last record is where it says, whole: the file may
    // be shorter than the tail says, or hold other bytes there, after a power loss or an older version.
    Tail tail;
    const bool known = ReadTail(tail) && tail.segment == first && tail.records > 0 && tail.lastFrame > 0
        && tail.bytes <= bytes && [&] {
               const FrameScan last = ScanFrames(fd, tail.lastFrame, tail.bytes);
               return last.frames == 1 && last.end == tail.bytes;
           }();
    // Otherwise everything from the segment's header on is read; its first frame is the header.
    const FrameScan scan = ScanFrames(fd, known ? tail.bytes : 0, bytes);
    records = known ? tail.records + scan.frames : (scan.frames > 0 ? scan.frames - 1 : 0);
    const std::uint64_t lastFrame = scan.frames > 0 ? scan.lastFrame : tail.lastFrame;
    // A crash may have left half a record at the end.
    if (scan.end < bytes && ::ftruncate(fd, static_cast<off_t>(scan.end)) != 0) {
        error = "cannot cut the damaged end off " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    ::close(fd);
    bytes = scan.end;
    // What was read here is not read again by the next Open.
    if (records > 0 && (!known || scan.frames > 0))
        WriteTail({ first, bytes, records, lastFrame });
    return true;
}

bool COutbox::Recover(std::string& error)
{
    std::vector<Segment> found;
    if (DIR* folder = ::opendir(m_strDir.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name.size() != 16 + std::strlen(kSegmentSuffix) || name.substr(16) != kSegmentSuffix)
                continue;
            char* end = nullptr;
            const unsigned long long first = std::strtoull(name.c_str(), &end, 16);
            // Sizes taken here, relative to the folder: a full outbox has a hundred segments and more.
            struct stat st { };
            if (end == name.c_str() + 16 && ::fstatat(::dirfd(folder), entry->d_name, &st, 0) == 0)
                found.push_back({ first, static_cast<std::uint64_t>(st.st_size) });
        }
        ::closedir(folder);
    }
    std::sort(
        found.begin(), found.end(), [](const Segment& a, const Segment& b) { return a.first < b.first; });

    std::uint64_t acked = 0;
    char stored[16];
    if (ReadAt(m_ackedFd, stored, sizeof stored, 0) == static_cast<ssize_t>(sizeof stored)
        && (GetU64(stored) ^ kAckedMagic) == GetU64(stored + 8))
        acked = GetU64(stored);

    m_segments.clear();
    std::uint64_t total = 0;
    std::uint64_t written = std::max<std::uint64_t>(acked, 1);
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::uint64_t bytes = found[i].bytes;
        if (i + 1 == found.size()) {
            // Only the last segment was being written; the ones before it are taken as their names and
            // sizes say, and read by the reader as it comes to them.
            std::uint64_t records = 0;
            if (!RecoverLastSegment(found[i].first, bytes, records, error))
                return false;
            written = std::max(written, found[i].first + records);
            if (records == 0) {
                // A header and nothing else (or less): the next run starts its own segment there.
                ::unlink(SegmentPath(found[i].first).c_str());
                continue;
            }
        }
        m_segments.push_back({ found[i].first, bytes });
        total += bytes;
    }
    if (!m_segments.empty())
        acked = std::clamp(acked, m_segments.front().first, written);
    else
        acked = written;
    m_nWritten = written;
    m_nAcked = acked;
    m_nBytes = total;
    m_nReadNumber = acked;
    m_nReadSegment = UINT64_MAX;
    // Segments acknowledged whole by the last run (it ended before it could delete them).
    while (m_segments.size() > 1 && m_segments[1].first <= acked) {
        ::unlink(SegmentPath(m_segments.front().first).c_str());
        m_nBytes -= m_segments.front().bytes;
        m_segments.pop_front();
    }
    return true;
}

bool COutbox::ReclaimAcknowledgedSegment()
{
    // Only when every record written is acknowledged: the reader has read them all and is done with it.
    if (!m_strPending.empty() || m_nAcked.load() < m_nWritten.load())
        return false;
    std::lock_guard lock(m_mutex);
    if (m_segments.empty())
        return false;
    ::unlink(SegmentPath(m_segments.back().first).c_str());
    m_nBytes -= m_segments.back().bytes;
    m_segments.pop_back();
    if (m_writeFd >= 0)
        ::close(m_writeFd);
    m_writeFd = -1;
    m_bNeedSegment = true;
    return true;
}

COutbox::AddResult COutbox::Add(std::string_view body)
{
    const auto fits = [&] {
        const std::uint64_t frameBytes
            = kHeaderBytes + body.size() + (m_bNeedSegment ? kHeaderBytes + m_strHeader.size() : 0);
        return m_nBytes.load() + m_strPending.size() + frameBytes <= m_nLimit;
    };
    // The segment being written holds acknowledged records too; once all are, it goes and makes room.
    if (!fits() && (!ReclaimAcknowledgedSegment() || !fits()))
        return AddResult::Full;
    m_nPendingLastFrame = m_strPending.size();
    AppendFrame(m_strPending, body);
    ++m_nPendingRecords;
    return AddResult::Ok;
}

bool COutbox::StartSegment(std::uint64_t first, std::string& error)
{
    if (m_writeFd >= 0)
        ::close(m_writeFd);
    const std::string path = SegmentPath(first);
    m_writeFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    std::string header;
    AppendFrame(header, m_strHeader);
    if (m_writeFd < 0 || !WriteAll(m_writeFd, header.data(), header.size())) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        if (m_writeFd >= 0) {
            ::close(m_writeFd);
            ::unlink(path.c_str());
        }
        m_writeFd = -1;
        return false;
    }
    m_bNeedSegment = false;
    m_nSegmentRecords = 0;
    std::lock_guard lock(m_mutex);
    // A segment that got no record (its write failed) is made again in its place.
    if (!m_segments.empty() && m_segments.back().first == first) {
        m_nBytes -= m_segments.back().bytes;
        m_segments.pop_back();
    }
    m_segments.push_back({ first, header.size() });
    m_nBytes += header.size();
    return true;
}

bool COutbox::Flush(std::string& error)
{
    if (m_strPending.empty())
        return true;
    std::uint64_t lastBytes = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_segments.empty())
            lastBytes = m_segments.back().bytes;
    }
    // A new run, or a full segment: a new segment, with this writer's header.
    bool ok = true;
    if (m_bNeedSegment || m_writeFd < 0 || lastBytes >= m_nSegmentBytes) {
        ok = StartSegment(m_nWritten.load(), error);
        std::lock_guard lock(m_mutex);
        lastBytes = m_segments.empty() ? 0 : m_segments.back().bytes;
    }
    if (ok && !WriteAll(m_writeFd, m_strPending.data(), m_strPending.size())) {
        const int err = errno;
        // Cut back to the last whole record, so the next write does not follow half a frame.
        if (::ftruncate(m_writeFd, static_cast<off_t>(lastBytes)) != 0) {
            ::close(m_writeFd);
            m_writeFd = -1;
        }
        error = "writing the outbox " + m_strDir + " failed: " + std::strerror(err ? err : ENOSPC);
        ok = false;
    }
    if (ok) {
        std::uint64_t segment = 0;
        {
            std::lock_guard lock(m_mutex);
            segment = m_segments.back().first;
            m_segments.back().bytes += m_strPending.size();
            m_nBytes += m_strPending.size();
            m_nWritten += m_nPendingRecords;
        }
        // After the records, so that a tail on disk never names bytes that were not written.
        m_nSegmentRecords += m_nPendingRecords;
        WriteTail(
            { segment, lastBytes + m_strPending.size(), m_nSegmentRecords, lastBytes + m_nPendingLastFrame });
    }
    m_strPending.clear();
    m_nPendingRecords = 0;
    return ok;
}

std::uint64_t COutbox::SizeBytes() const
{
    return m_nBytes.load();
}

bool COutbox::Next(Record& record)
{
    return ReadFrame(record);
}

bool COutbox::ReadFrame(Record& record)
{
    for (;;) {
        Segment segment {};
        std::uint64_t endNumber = 0;
        {
            std::lock_guard lock(m_mutex);
            if (m_nReadNumber >= m_nWritten.load() || m_segments.empty())
                return false;
            auto it = std::upper_bound(m_segments.begin(), m_segments.end(), m_nReadNumber,
                [](std::uint64_t n, const Segment& s) { return n < s.first; });
            if (it == m_segments.begin())
                it = m_segments.begin(); // trimmed below the reader: start at the first kept
            else
                --it;
            segment = *it;
            endNumber = (it + 1 == m_segments.end()) ? m_nWritten.load() : (it + 1)->first;
        }
        if (m_nReadNumber < segment.first)
            m_nReadNumber = segment.first;
        if (m_nReadNumber >= endNumber) {
            // Nothing more here yet (or this segment is done): on to the next one, if any.
            if (m_nReadNumber >= m_nWritten.load())
                return false;
            m_nReadNumber = endNumber;
            continue;
        }
        if (segment.first != m_nReadSegment) {
            if (m_readFd >= 0)
                ::close(m_readFd);
            m_readFd = ::open(SegmentPath(segment.first).c_str(), O_RDONLY | O_CLOEXEC);
            m_nReadSegment = segment.first;
            m_nReadOffset = 0;
            m_nOffsetNumber = segment.first;
            m_readBuffer = {};
            m_bReadHeader = false;
        }
        // Frames before the wanted one (the acknowledged start of the first segment) are read past.
        bool damaged = m_readFd < 0;
        while (!damaged && m_nOffsetNumber <= m_nReadNumber) {
            // The buffer may be read again for the body: the header's values are taken first.
            const char* header = m_readBuffer.At(m_readFd, m_nReadOffset, kHeaderBytes, segment.bytes);
            const std::uint32_t length = header ? GetU32(header) : 0;
            const std::uint32_t crc = header ? GetU32(header + 4) : 0;
            // No header (the segment ends first) is damage too, not an empty record.
            const char* body = header && length <= kMaxBodyBytes
                ? m_readBuffer.At(m_readFd, m_nReadOffset + kHeaderBytes, length, segment.bytes)
                : nullptr;
            if (!body || Crc32(std::string_view(body, length)) != crc) {
                damaged = true;
                break;
            }
            m_nReadOffset += kHeaderBytes + length;
            if (!m_bReadHeader) {
                m_strReadHeader.assign(body, length);
                m_bReadHeader = true;
                continue;
            }
            const std::uint64_t number = m_nOffsetNumber++;
            if (number == m_nReadNumber) {
                record.number = number;
                record.segment = segment.first;
                record.body.assign(body, length);
                ++m_nReadNumber;
                return true;
            }
        }
        if (!damaged)
            continue;
        // What this segment holds from here on cannot be read: counted, and reading goes on after it.
        m_nDamaged += endNumber - m_nReadNumber;
        m_nReadNumber = endNumber;
        m_nOffsetNumber = endNumber;
        m_nReadOffset = segment.bytes;
        m_readBuffer = {};
    }
}

void COutbox::Acknowledge(std::uint64_t number)
{
    if (number <= m_nAcked.load())
        return;
    m_nAcked = number;
    WriteAcked(number);
    std::lock_guard lock(m_mutex);
    while (m_segments.size() > 1 && m_segments[1].first <= number) {
        ::unlink(SegmentPath(m_segments.front().first).c_str());
        m_nBytes -= m_segments.front().bytes;
        m_segments.pop_front();
    }
}

void COutbox::Rewind()
{
    m_nReadNumber = m_nAcked.load();
    m_nReadSegment = UINT64_MAX;
}

void COutbox::WriteAcked(std::uint64_t number)
{
    char stored[16];
    PutU64(stored, number);
    PutU64(stored + 8, number ^ kAckedMagic);
    // One small write at the start of the file: it lands whole or, torn, fails its check and counts as
    // nothing acknowledged (records sent again, none lost).
    (void)!::pwrite(m_ackedFd, stored, sizeof stored, 0);
}
