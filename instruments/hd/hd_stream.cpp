#include "instruments/hd/hd_stream.h"

#include <cmath>

namespace instruments {

std::int32_t Y4L(std::span<const std::uint8_t> b, std::size_t p) {
    const std::uint32_t u = (static_cast<std::uint32_t>(b[p + 2]) << 24) |
                            (static_cast<std::uint32_t>(b[p + 3]) << 16) |
                            (static_cast<std::uint32_t>(b[p]) << 8) | static_cast<std::uint32_t>(b[p + 1]);
    return static_cast<std::int32_t>(u);
}

std::int32_t Y2L(std::span<const std::uint8_t> b, std::size_t p, bool isSigned) {
    std::int32_t v = b[p] * 256 + b[p + 1];
    if (isSigned && b[p] >= 128) v -= 65536;
    return v;
}

void HdStreamDecoder::setLayout(std::int32_t dataStream, bool statMode) {
    dataStream_ = dataStream;
    statMode_ = statMode;
    layout_ = logfiles::HdRecordLayout::of(dataStream, statMode);
    // A layout without analog 1 gives no depth column.
    depthLoc_ = layout_.at(kHdAnalog1);
    pending_.clear();
}

std::int32_t HdStreamDecoder::feed(std::span<const std::uint8_t> bytes, core::PointTable<float>& table) {
    const auto length = static_cast<std::size_t>(layout_.recordLength);
    if (length == 0) {
        pending_.clear();
        return 0;
    }
    const std::size_t total = pending_.size() + bytes.size();
    const auto n = static_cast<std::int32_t>(total / length);
    if (n == 0) {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        return 0;
    }
    // The records completed now: the held start of the first one, then this arrival's bytes.
    const std::size_t fromArrival = static_cast<std::size_t>(n) * length - pending_.size();
    std::vector<std::uint8_t> whole;
    whole.reserve(static_cast<std::size_t>(n) * length);
    whole.insert(whole.end(), pending_.begin(), pending_.end());
    whole.insert(whole.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(fromArrival));
    pending_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(fromArrival), bytes.end());

    table.assign(layout_.columns, n, 0.0f);
    const std::span<const std::uint8_t> records(whole);
    for (std::int32_t k = 0; k < n; ++k)
        parseRecord(records.subspan(static_cast<std::size_t>(k) * length, length), k, table);
    return n;
}

void HdStreamDecoder::parseRecord(std::span<const std::uint8_t> b, std::int32_t k, core::PointTable<float>& table) {
    const logfiles::HdRecordLayout& l = layout_;
    auto at = [&l](int field) { return static_cast<std::size_t>(l.offset[static_cast<std::size_t>(field)]); };
    auto put = [&](std::int32_t col, double v) { table(col, k) = static_cast<float>(v); };

    if (l.has(kHdTime)) put(l.at(kHdTime), Y4L(b, at(kHdTime)) / 1000.0);
    for (int i = 0; i < 4; ++i) {
        if (l.integratorColumn(i) < 0) continue;
        const std::size_t p = at(kHdIntegrator1 + i);
        put(l.integratorColumn(i), std::fabs(Y4L(b, p) / 10000.0));
        if (l.integratorSecondColumn(i) >= 0) put(l.integratorSecondColumn(i), Y4L(b, p + 4) / 10000.0);
    }
    for (int f = kHdQuad1; f <= kHdQuad2; ++f)
        if (l.has(f)) put(l.at(f), Y4L(b, at(f)));
    if (l.has(kHdCounter)) put(l.at(kHdCounter), Y2L(b, at(kHdCounter), true));
    if (l.has(kHdAnalog1)) {
        depthLoc_ = l.at(kHdAnalog1);
        put(depthLoc_, Y2L(b, at(kHdAnalog1), true) / 4096.0 * 3.0);
    }
    for (int f = kHdAnalog1 + 1; f <= kHdAnalog4; ++f)
        if (l.has(f)) put(l.at(f), Y2L(b, at(f), true) / 4096.0 * 5.0);

    // The background belongs to the four integrators alone.
    for (int i = 0; i < 4; ++i) {
        const std::int32_t col = l.integratorColumn(i);
        float& background = background_[static_cast<std::size_t>(i)];
        if (backgroundCapture_)
            background = col >= 0 ? table(col, k) : 0.0f;
        else if (col >= 0)
            table(col, k) = table(col, k) - background;
    }
}

}  // namespace instruments
