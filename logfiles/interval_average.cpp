// Interval averages of the signal column and their text file.
#include <cmath>
#include <stdexcept>
#include <vector>

#include "core/number_text.h"
#include "core/regional.h"
#include "logfiles/log_open.h"

namespace modFileIO {

namespace {

// Rounding to a number of decimals, halves to the even digit.
double roundEven(double x, double scale) { return std::nearbyint(x * scale) / scale; }

}  // namespace

// Averages the signal over depth intervals in one pass: rows below the upper edge u are summed,
// and the first row at or past it closes the interval. The table gets one point per interval,
// centre depth first, then mean.
void IntervalAverages(Context& ctx) {
    auto& a = ctx.arrays;
    const auto& s = ctx.settings;
    // The width is cut to two decimals by way of text, so an entry that rounds to 0.00 also
    // becomes 0.2.
    float w = static_cast<float>(
        core::leadingNumber(core::formatNumber(core::leadingNumber(s.text("WaveMath", "txtAvgInterval")), "#0.00")));
    if (w == 0.0f) w = 0.2f;

    const std::int32_t n = a.gDataTable.pointCount() - 1;
    if (n < 0 || a.gDataTable.itemCount() < 2) {
        a.gIntervalAvg.assign(2, 1);
        return;
    }
    const double half = static_cast<double>(w) / 2.0;
    // The first interval is centred on the first depth rounded to one decimal: 1.02 with width 0.2
    // gives centre 1.0 and edge 1.1.
    const double d0 = roundEven(a.gDataTable(core::kColDepth, 0), 10.0);
    float u = static_cast<float>(d0 + half);
    std::vector<float> centre(static_cast<size_t>(n) + 1), mean(static_cast<size_t>(n) + 1);
    std::int32_t k = 0;
    double sum = 0.0;
    std::int32_t count = 0;
    float previous = 0.0f;
    for (std::int32_t i = 0; i <= n; ++i) {
        const float depth = a.gDataTable(core::kColDepth, i);
        const float signal = a.gDataTable(core::kColSignal, i);
        if (depth < u) {
            sum += signal;
            ++count;
            continue;
        }
        centre[static_cast<size_t>(k)] = static_cast<float>(roundEven(u - half, 100.0));
        // The count is 0 only when the very first row already lies past the first edge; the mean
        // is then the initial 0.
        mean[static_cast<size_t>(k)] = count != 0 ? static_cast<float>(sum / count) : previous;
        previous = mean[static_cast<size_t>(k)];
        ++k;
        // Rounding at each step keeps float error from building up in the edges.
        u = static_cast<float>(roundEven(static_cast<double>(u) + w, 100.0));
        // The row that closed an interval is the first of the next.
        sum = signal;
        count = 1;
    }
    // The last interval has no row past its edge to close it. Each row closes at most one, so k
    // can reach n + 1, where the arrays are full.
    if (count != 0 && k <= n) {
        centre[static_cast<size_t>(k)] = static_cast<float>(roundEven(u - half, 100.0));
        mean[static_cast<size_t>(k)] = static_cast<float>(sum / count);
        ++k;
    }
    a.gIntervalAvg.assign(2, k);
    for (std::int32_t j = 0; j < k; ++j) {
        a.gIntervalAvg(0, j) = centre[static_cast<size_t>(j)];
        a.gIntervalAvg(1, j) = mean[static_cast<size_t>(j)];
    }
    // A single interval writes no file.
    if (s.checked("WaveMath", "chkAvgInterval") && s.checked("WaveMath", "chkAvgOutput") && k - 1 > 0)
        Write_IntAvgTxt(ctx);
}

void Write_IntAvgTxt(Context& ctx) {
    const auto& d = ctx.data;
    const auto& t = ctx.arrays.gIntervalAvg;
    const std::string path = DropTail(d.File_FullPath(), 7) + "IntAvg.txt";
    std::string text = d.File_Title_NoExt() + "\t%RE Avg\r\n";
    for (std::int32_t j = 0; j < t.pointCount(); ++j)
        text += core::regional::formatNumber(t(0, j), "#0.00") + "\t" + core::regional::formatNumber(t(1, j), "#0.00") +
                "\r\n";
    std::string error;
    // The averages table is already filled when this throws.
    if (!WriteTextFile(path, text, error)) throw std::runtime_error(error);
}

}  // namespace modFileIO
