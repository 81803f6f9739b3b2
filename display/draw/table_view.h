#pragma once
// A read-only view of a two-dimensional log table of Singles indexed (column,
// row), as the log arrays hold them, whatever their memory layout.
#include "core/point_table.h"

#include <cstddef>
#include <cstdint>

namespace display {

struct TableView {
    const float* data = nullptr;
    int columns = 0;        // number of columns (last column index + 1)
    int rows = 0;           // number of rows (last row index + 1)
    std::ptrdiff_t columnStride = 1;
    std::ptrdiff_t rowStride = 0;

    bool valid() const { return data != nullptr && columns > 0 && rows > 0; }
    int lastColumn() const { return columns - 1; }
    int lastRow() const { return rows - 1; }
    float at(int column, int row) const { return data[column * columnStride + row * rowStride]; }

    // Column index fastest: element (c, r) at c + r * columns (the log file's layout).
    static TableView columnFastest(const float* data, int columns, int rows) {
        return TableView{data, columns, rows, 1, columns};
    }
    // A log table: its items are the columns, its points the rows.
    static TableView of(const core::PointTable<float>& t) {
        return columnFastest(t.data(), t.itemCount(), t.pointCount());
    }
};

}  // namespace display
