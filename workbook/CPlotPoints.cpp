// The block store of a plotted series.
#include "workbook/CPlotPoints.h"

// Point i lives in block i / kBlockPoints at slot i % kBlockPoints, and its x is read back as the
// block's base plus a float offset. Append and Truncate work only at the end of the series and
// adjust the count of falls in x, which Ascending() reads. The two bisections rely on that count
// being zero.
void CPlotPoints::Append(double x, double y)
{
    if (m_nSize > 0 && x < Back().x)
        ++m_nDescents;
    const std::size_t j = m_nSize % kBlockPoints;
    // True only when every block is full: at 4,096 points with one block a second is added, at
    // 4,097 there is still room.
    if (m_nSize == m_blocks.size() * kBlockPoints)
        m_blocks.push_back(Block { x, std::make_unique_for_overwrite<Data>() });
    Block& block = m_blocks[m_nSize / kBlockPoints];
    if (j == 0)
        block.base = x;
    block.data->dx[j] = static_cast<float>(x - block.base);
    block.data->y[j] = y;
    ++m_nSize;
}

void CPlotPoints::Truncate(std::size_t size)
{
    for (; m_nSize > size && m_nSize > 0; --m_nSize) {
        // A fall belongs to the later point of its pair: cutting 5, 3, 4 down to one point lowers
        // the count once, when 3 goes.
        if (m_nSize > 1 && (*this)[m_nSize - 1].x < (*this)[m_nSize - 2].x)
            --m_nDescents;
    }
    // A block is given back once nothing in it is used.
    m_blocks.resize((m_nSize + kBlockPoints - 1) / kBlockPoints);
}

void CPlotPoints::Clear()
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_nSize = 0;
    m_nDescents = 0;
}

std::size_t CPlotPoints::LowerBound(double x) const
{
    std::size_t lo = 0;
    std::size_t hi = m_nSize;
    // Points before lo are below x, those from hi on are not: 1, 2, 2, 3 with x = 2 gives 1, where
    // UpperBound gives 3.
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if ((*this)[mid].x < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::size_t CPlotPoints::UpperBound(double x) const
{
    std::size_t lo = 0;
    std::size_t hi = m_nSize;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if ((*this)[mid].x <= x)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::size_t CPlotPoints::MemoryBytes() const
{
    return sizeof(*this) + m_blocks.capacity() * sizeof(Block) + m_blocks.size() * sizeof(Data);
}
