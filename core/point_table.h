#pragma once
// A two-dimensional array indexed (item, point) whose items vary fastest: the
// items of one point (one data-table row, one waveform) are contiguous, and the
// whole table is one std::vector in exactly the layout of the raw log's
// waveform block, so a block can be read or written with one call on data().
//
// Counts are element counts; the log's stored upper bounds are counts minus one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace core {

template <typename T>
class PointTable {
  public:
    PointTable() = default;
    PointTable(std::int32_t items, std::int32_t points, const T& fill = T{}) { assign(items, points, fill); }

    std::int32_t itemCount() const { return items_; }
    std::int32_t pointCount() const { return points_; }
    bool empty() const { return values_.empty(); }

    // Unchecked element access (item fastest).
    T& operator()(std::int32_t item, std::int32_t point) {
        return values_[static_cast<std::size_t>(point) * static_cast<std::size_t>(items_) +
                       static_cast<std::size_t>(item)];
    }
    const T& operator()(std::int32_t item, std::int32_t point) const {
        return values_[static_cast<std::size_t>(point) * static_cast<std::size_t>(items_) +
                       static_cast<std::size_t>(item)];
    }
    // Checked element access: std::out_of_range outside the table.
    T& at(std::int32_t item, std::int32_t point) {
        check(item, point);
        return (*this)(item, point);
    }
    const T& at(std::int32_t item, std::int32_t point) const {
        check(item, point);
        return (*this)(item, point);
    }

    // The items of one point, contiguous (std::out_of_range outside the table).
    std::span<T> point(std::int32_t p) {
        checkPoint(p);
        return {values_.data() + static_cast<std::size_t>(p) * static_cast<std::size_t>(items_),
                static_cast<std::size_t>(items_)};
    }
    std::span<const T> point(std::int32_t p) const {
        checkPoint(p);
        return {values_.data() + static_cast<std::size_t>(p) * static_cast<std::size_t>(items_),
                static_cast<std::size_t>(items_)};
    }

    // The whole block, point after point.
    T* data() { return values_.data(); }
    const T* data() const { return values_.data(); }
    std::size_t size() const { return values_.size(); }
    std::vector<T>& values() { return values_; }
    const std::vector<T>& values() const { return values_; }

    // New shape, every element set to fill (the old contents are dropped).
    void assign(std::int32_t items, std::int32_t points, const T& fill = T{}) {
        if (items < 0 || points < 0) throw std::invalid_argument("PointTable: negative size");
        values_.assign(static_cast<std::size_t>(items) * static_cast<std::size_t>(points), fill);
        items_ = items;
        points_ = points;
    }
    // Changes the number of points keeping the contents of the points that stay;
    // added points are set to fill. (A trim at log end, a growth while loading.)
    void resizePoints(std::int32_t points, const T& fill = T{}) {
        if (points < 0) throw std::invalid_argument("PointTable: negative size");
        values_.resize(static_cast<std::size_t>(items_) * static_cast<std::size_t>(points), fill);
        points_ = points;
    }
    void clear() {
        values_.clear();
        items_ = 0;
        points_ = 0;
    }

  private:
    void check(std::int32_t item, std::int32_t point) const {
        if (item < 0 || item >= items_ || point < 0 || point >= points_)
            throw std::out_of_range("PointTable: element (" + std::to_string(item) + ", " +
                                    std::to_string(point) + ") outside the table");
    }
    void checkPoint(std::int32_t p) const {
        if (p < 0 || p >= points_)
            throw std::out_of_range("PointTable: point " + std::to_string(p) + " outside the table");
    }

    std::vector<T> values_;
    std::int32_t items_ = 0;
    std::int32_t points_ = 0;
};

}  // namespace core
