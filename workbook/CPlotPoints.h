// CPlotPoints: the points of one plotted series, in blocks of a fixed size: a growing series never
// copies what it holds, and holds at most one block more than it uses. A point costs 12 bytes: y as a
// double, x as a float offset from the first x of its block, which keeps row numbers exact and times
// to a few milliseconds over a block of 4,096 readings a minute apart.
//
// Errors: none; indexes are the caller's to keep in range.
//
// Threads: one thread at a time (the workbook window's).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class CPlotPoints {
public:
    struct Point {
        double x;
        double y;
    };
    static constexpr std::size_t kBlockPoints = 4096;

    void Append(double x, double y);
    std::size_t Size() const { return m_nSize; }
    bool Empty() const { return m_nSize == 0; }
    Point operator[](std::size_t i) const
    {
        const Block& block = m_blocks[i / kBlockPoints];
        const std::size_t j = i % kBlockPoints;
        return Point { block.base + block.data->dx[j], block.data->y[j] };
    }
    Point Back() const { return (*this)[m_nSize - 1]; }
    // Drops the points from `size` on.
    void Truncate(std::size_t size);
    void Clear();

    // Whether x never falls from one point to the next, so that a range of x can be found by bisection.
    bool Ascending() const { return m_nDescents == 0; }
    // The first point whose x is not below `x` (Size() when there is none); for an ascending series.
    std::size_t LowerBound(double x) const;
    // The first point whose x is above `x`; for an ascending series.
    std::size_t UpperBound(double x) const;

    std::size_t MemoryBytes() const;

private:
    struct Data {
        float dx[kBlockPoints];
        double y[kBlockPoints];
    };
    struct Block {
        double base;
        std::unique_ptr<Data> data;
    };

    std::vector<Block> m_blocks;
    std::size_t m_nSize = 0;
    std::size_t m_nDescents = 0; // points whose x is below their predecessor's
};
