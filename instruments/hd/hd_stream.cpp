#include "instruments/hd/hd_stream.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
    startStream();
}

void HdStreamDecoder::startStream() {
    pending_.clear();
    pos_ = 0;
    locked_ = !checked();
    hasLast_ = false;
    lost_ = false;
    taken_ = 0;
    skippedSinceTaken_ = 0;
}

HdStreamDecoder::Keys HdStreamDecoder::keysAt(std::size_t p) const {
    Keys k;
    const std::span<const std::uint8_t> b(pending_);
    if (layout_.has(kHdTime))
        k.time = static_cast<std::uint32_t>(Y4L(b, p + static_cast<std::size_t>(fieldOffset(kHdTime))));
    if (layout_.has(kHdCounter))
        k.counter = static_cast<std::uint16_t>(Y2L(b, p + static_cast<std::size_t>(fieldOffset(kHdCounter)), false));
    return k;
}

bool HdStreamDecoder::follows(const Keys& before, const Keys& after) const {
    if (layout_.has(kHdTime)) {
        // The board's time moves forward with every record (a 32-bit count that may wrap).
        const std::uint32_t step = after.time - before.time;
        if (step == 0 || step > kMaxTimeStepMs) return false;
    }
    if (layout_.has(kHdCounter)) {
        // The counter stands or moves forward a little. Cleared, it does not follow: the records
        // are taken again once those after the clear follow one another.
        const auto step = static_cast<std::uint16_t>(after.counter - before.counter);
        if (step > kMaxCounterStep) return false;
    }
    return true;
}

bool HdStreamDecoder::chainAt(std::size_t position, int count, const Keys* before) const {
    const auto length = static_cast<std::size_t>(layout_.recordLength);
    Keys last = before ? *before : keysAt(position);
    std::uint32_t shortest = 0, longest = 0;
    for (int i = before ? 0 : 1; i < count; ++i) {
        const Keys next = keysAt(position + static_cast<std::size_t>(i) * length);
        if (!follows(last, next)) return false;
        const std::uint32_t step = next.time - last.time;
        shortest = shortest == 0 ? step : std::min(shortest, step);
        longest = std::max(longest, step);
        last = next;
    }
    // The board makes its records at a steady pace: their times move by much the same step.
    return !layout_.has(kHdTime) || longest <= shortest + shortest / 4;
}

bool HdStreamDecoder::findStep() {
    const auto length = static_cast<std::size_t>(layout_.recordLength);
    auto skip = [this](std::size_t n) {
        if (n == 0) return;
        if (report_.skippedAfter < 0) report_.skippedAfter = taken_;
        report_.skippedBytes += static_cast<std::int64_t>(n);
        skippedSinceTaken_ += static_cast<std::int64_t>(n);
        pos_ += n;
    };
    auto lose = [this] {
        lost_ = true;
        report_.lost = true;
        report_.skippedBytes += static_cast<std::int64_t>(pending_.size() - pos_);
        if (report_.skippedAfter < 0) report_.skippedAfter = taken_;
        pending_.clear();
        pos_ = 0;
        return false;
    };
    // Records that follow one another from one offset: three with the time, which moves with every
    // record, and four to read them from another offset than where they should be; eight with only
    // the counter, which may stand.
    const int least = layout_.has(kHdTime) ? 3 : 8;
    const int shifted = layout_.has(kHdTime) ? 4 : 8;
    const auto bound = static_cast<std::size_t>(kLostAfterRecords) * length;
    // Records that follow one another, whatever their steps.
    auto followAt = [&](std::size_t position, int count) {
        for (int i = 1; i < count; ++i)
            if (!follows(keysAt(position + static_cast<std::size_t>(i - 1) * length),
                         keysAt(position + static_cast<std::size_t>(i) * length)))
                return false;
        return true;
    };
    for (;;) {
        const std::size_t held = pending_.size() - pos_;
        if (held < static_cast<std::size_t>(least) * length) return false;
        if (hasLast_) {
            // After a record that did not follow the last one taken: the one reading whose records
            // go on from that one (after a clear of the counter, or a board whose time was set
            // again, none goes on, and the position is taken).
            if (held < length - 1 + static_cast<std::size_t>(shifted) * length) return false;
            std::vector<std::size_t> goingOn;
            for (std::size_t s = 0; s < length; ++s)
                if (chainAt(pos_ + s, shifted, &last_)) goingOn.push_back(s);
            if (goingOn.size() > 1)
                std::erase_if(goingOn, [&](std::size_t s) { return !chainAt(pos_ + s, static_cast<int>((held - s) / length), &last_); });
            if (goingOn.size() == 1) {
                skip(goingOn.front());
                return true;
            }
        }
        // The position: a stream starts at a record's first byte (its first step may be shorter or
        // longer than the board's pace).
        if (taken_ == 0 && skippedSinceTaken_ == 0 ? followAt(pos_, least) : chainAt(pos_, least)) return true;
        // Every other offset within one record; where several fit, every record held tells them apart.
        if (held < length - 1 + static_cast<std::size_t>(shifted) * length) return false;
        std::vector<std::size_t> passing;
        for (std::size_t s = 1; s < length; ++s)
            if (chainAt(pos_ + s, shifted)) passing.push_back(s);
        if (passing.size() > 1)
            std::erase_if(passing, [&](std::size_t s) { return !chainAt(pos_ + s, static_cast<int>((held - s) / length)); });
        if (passing.size() == 1) {
            skip(passing.front());
            return true;
        }
        if (!passing.empty()) {
            // Bytes that stand still fit more than one reading: where records begin is not known.
            if (static_cast<std::size_t>(skippedSinceTaken_) + held >= bound) return lose();
            return false;
        }
        // No offset within one record: none of its bytes starts a record in step.
        skip(length);
        if (skippedSinceTaken_ >= static_cast<std::int64_t>(bound)) return lose();
    }
}

std::int32_t HdStreamDecoder::feed(std::span<const std::uint8_t> bytes, core::PointTable<float>& table) {
    report_ = {};
    const auto length = static_cast<std::size_t>(layout_.recordLength);
    if (length == 0 || lost_) {
        pending_.clear();
        pos_ = 0;
        return 0;
    }
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<std::size_t> starts;
    for (;;) {
        if (!locked_) {
            if (!findStep()) break;
            locked_ = true;
            hasLast_ = false;
        }
        if (pending_.size() - pos_ < length) break;
        if (checked()) {
            const Keys k = keysAt(pos_);
            if (hasLast_ && !follows(last_, k)) {
                locked_ = false;
                continue;
            }
            last_ = k;
            hasLast_ = true;
        }
        starts.push_back(pos_);
        pos_ += length;
        ++taken_;
        skippedSinceTaken_ = 0;
    }
    const auto n = static_cast<std::int32_t>(starts.size());
    if (n > 0) {
        table.assign(layout_.columns, n, 0.0f);
        times_.clear();
        const std::span<const std::uint8_t> all(pending_);
        for (std::int32_t k = 0; k < n; ++k) {
            const std::size_t at = starts[static_cast<std::size_t>(k)];
            parseRecord(all.subspan(at, length), k, table);
            if (layout_.has(kHdTime))
                times_.push_back(
                    static_cast<std::uint32_t>(Y4L(all, at + static_cast<std::size_t>(fieldOffset(kHdTime)))));
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ = 0;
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

    // The background belongs to the four integrators alone, and to one record.
    const bool take = backgroundCapture_ && !backgroundTaken_;
    for (int i = 0; i < 4; ++i) {
        const std::int32_t col = l.integratorColumn(i);
        float& background = background_[static_cast<std::size_t>(i)];
        if (take)
            background = col >= 0 ? table(col, k) : 0.0f;
        else if (col >= 0)
            table(col, k) = table(col, k) - background;
    }
    if (take) backgroundTaken_ = true;
}

}  // namespace instruments
