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
    offsets_.fill(-1);
    std::int32_t columns = 0;
    std::int32_t offset = 0;
    for (int i = 0; i <= 11; ++i) {
        if (!(dataStream & (1 << i))) continue;
        offsets_[static_cast<std::size_t>(i)] = offset;
        if (i >= kHdIntegrator1 && i <= kHdIntegrator4 && statMode) {
            offset += 8;
            columns += 2;
        } else if (i >= kHdCounter) {
            offset += 2;
            columns += 1;
        } else {
            offset += 4;
            columns += 1;
        }
    }
    recordLength_ = offset;
    lastColumn_ = columns - 1;
    pending_.clear();
}

std::int32_t HdStreamDecoder::feed(std::span<const std::uint8_t> bytes, core::PointTable<float>& table) {
    if (recordLength_ <= 0) {
        pending_.clear();
        return 0;
    }
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    const auto length = static_cast<std::size_t>(recordLength_);
    const auto n = static_cast<std::int32_t>(pending_.size() / length);
    if (n == 0) return 0;
    table.assign(lastColumn_ + 1, n, 0.0f);
    for (std::int32_t k = 0; k < n; ++k)
        parseRecord(pending_.data() + static_cast<std::size_t>(k) * length, k, table);
    pending_.erase(pending_.begin(),
                   pending_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(n) * length));
    return n;
}

void HdStreamDecoder::parseRecord(const std::uint8_t* record, std::int32_t k,
                                  core::PointTable<float>& table) {
    const std::span<const std::uint8_t> b(record, static_cast<std::size_t>(recordLength_));
    auto at = [this](int field) {
        return static_cast<std::size_t>(offsets_[static_cast<std::size_t>(field)]);
    };
    auto has = [this](int field) { return offsets_[static_cast<std::size_t>(field)] >= 0; };
    std::int32_t col = 0;
    auto put = [&](double v) { table(col++, k) = static_cast<float>(v); };

    if (has(kHdTime)) put(Y4L(b, at(kHdTime)) / 1000.0);
    for (int f = kHdIntegrator1; f <= kHdIntegrator4; ++f)
        if (has(f)) put(std::fabs(Y4L(b, at(f)) / 10000.0));
    if (statMode_)
        for (int f = kHdIntegrator1; f <= kHdIntegrator4; ++f)
            if (has(f)) put(Y4L(b, at(f) + 4) / 10000.0);
    for (int f = kHdQuad1; f <= kHdQuad2; ++f)
        if (has(f)) put(Y4L(b, at(f)));
    if (has(kHdCounter)) put(Y2L(b, at(kHdCounter), true));
    if (has(kHdAnalog1)) {
        depthLoc_ = col;
        put(Y2L(b, at(kHdAnalog1), true) / 4096.0 * 3.0);
    }
    for (int f = kHdAnalog1 + 1; f <= kHdAnalog4; ++f)
        if (has(f)) put(Y2L(b, at(f), true) / 4096.0 * 5.0);

    // Columns 1 to 4 are the integrators when the record holds them.
    for (std::int32_t i = 0; i < 4 && i + 1 <= lastColumn_; ++i) {
        float& v = table(i + 1, k);
        if (backgroundCapture_)
            background_[static_cast<std::size_t>(i)] = v;
        else
            v = v - background_[static_cast<std::size_t>(i)];
    }
}

}  // namespace instruments
