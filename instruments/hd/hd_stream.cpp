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
    // The rest of a record the network split: the held bytes and this arrival make whole records.
    if (!pending_.empty() && (pending_.size() + bytes.size()) % length == 0) {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        std::vector<std::uint8_t> joined;
        joined.swap(pending_);
        return decode(joined, table);
    }
    // Otherwise this arrival is read from its first byte.
    pending_.clear();
    return decode(bytes, table);
}

std::int32_t HdStreamDecoder::decode(std::span<const std::uint8_t> bytes, core::PointTable<float>& table) {
    const auto length = static_cast<std::size_t>(layout_.recordLength);
    const auto n = static_cast<std::int32_t>(bytes.size() / length);
    const std::size_t used = static_cast<std::size_t>(n) * length;
    pending_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(used), bytes.end());
    if (n == 0) return 0;
    table.assign(layout_.columns, n, 0.0f);
    for (std::int32_t k = 0; k < n; ++k)
        parseRecord(bytes.subspan(static_cast<std::size_t>(k) * length, length), k, table);
    return n;
}

void HdStreamDecoder::parseRecord(std::span<const std::uint8_t> b, std::int32_t k, core::PointTable<float>& table) {
    const logfiles::HdRecordLayout& l = layout_;
    auto at = [&l](int field) { return static_cast<std::size_t>(l.offset[static_cast<std::size_t>(field)]); };
    auto put = [&](std::int32_t col, double v) { table(col, k) = static_cast<float>(v); };

    if (l.has(kHdTime)) put(l.at(kHdTime), Y4L(b, at(kHdTime)) / 1000.0);
    for (int f = kHdIntegrator1; f <= kHdIntegrator4; ++f) {
        if (!l.has(f)) continue;
        put(l.at(f), std::fabs(Y4L(b, at(f)) / 10000.0));
        if (statMode_) put(l.statColumn[static_cast<std::size_t>(f - 1)], Y4L(b, at(f) + 4) / 10000.0);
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

    // Columns 1 to 4 are the integrators when the record holds them.
    for (std::int32_t i = 0; i < 4 && i + 1 < l.columns; ++i) {
        float& v = table(i + 1, k);
        if (backgroundCapture_)
            background_[static_cast<std::size_t>(i)] = v;
        else
            v = v - background_[static_cast<std::size_t>(i)];
    }
}

}  // namespace instruments
