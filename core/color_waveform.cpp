/*
 * Turns one spectrometer record into colour: reflectance against the reference spectra, then XYZ,
 * display RGB, chromaticity and the nearest Munsell row. Init loads both tables and has to succeed
 * before Process_Wave gives meaningful colours. Process_Wave runs the conversions as a fixed
 * chain, in which the later steps read the XYZ and xyY that earlier ones stored in the members.
 * The XYZ, xyY and RGB conversions are static and need no table, while the nearest-row searches
 * use the loaded Munsell rows and leave their distance in munsellError_.
 */
#include "core/color_waveform.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "core/file_system.h"
#include "core/log_arrays.h"
#include "core/number_text.h"

namespace core {

namespace {

// Fields of one table line split at ",", the line end (LF or CR LF) removed.
std::vector<std::string> fieldsOf(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        out.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

bool blank(const std::string& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

// Band value of a reference, or fallback where the reference does not reach.
float bandOf(const std::vector<float>* v, int band, float fallback) {
    if (v == nullptr || band >= static_cast<int>(v->size())) return fallback;
    return (*v)[static_cast<std::size_t>(band)];
}

}  // namespace

std::string cRYN_ColorWaveform::LibFolder() {
    return modTools::ProgramFolder() + "/data/lib";
}

// ready_ drops first, so a failed reload leaves the instance not ready. When both files are bad,
// lastError_ names xyY.csv, because Ref.csv is then not opened.
bool cRYN_ColorWaveform::Init(const std::string& libFolder) {
    ready_ = false;
    lastError_.clear();
    if (!LoadMunsell(libFolder + "/xyY.csv")) return false;
    if (!LoadRef(libFolder + "/Ref.csv")) return false;
    ready_ = true;
    return true;
}

// Each weight is one of columns 1 to 3 times column 12 of the same row, and s1_ to s3_ are the
// sums. Column 0 is not read, so rows match bands by position alone: the first row after the
// header belongs to kFirstBand.
bool cRYN_ColorWaveform::LoadRef(const std::string& path) {
    w1_.assign(kRefRows, 0.0f);
    w2_.assign(kRefRows, 0.0f);
    w3_.assign(kRefRows, 0.0f);
    s1_ = s2_ = s3_ = 0.0f;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        lastError_ = "The color table " + path + " cannot be read.";
        return false;
    }
    std::string line;
    std::getline(in, line);  // header
    for (int row = 0; row < kRefRows; ++row) {
        if (!std::getline(in, line) || blank(line)) {
            lastError_ = "The color table " + path + " ends after " + std::to_string(row) + " of " +
                         std::to_string(kRefRows) + " rows.";
            return false;
        }
        const auto f = fieldsOf(line);
        std::optional<double> e, xb, yb, zb;
        if (f.size() >= 13) {
            e = parseDouble(f[12]);
            xb = parseDouble(f[1]);
            yb = parseDouble(f[2]);
            zb = parseDouble(f[3]);
        }
        if (!e || !xb || !yb || !zb) {
            lastError_ = "The color table " + path + " has a row that is not a list of numbers (row " +
                         std::to_string(row + 1) + ").";
            return false;
        }
        const auto k = static_cast<std::size_t>(row);
        w1_[k] = static_cast<float>(*xb * *e);
        w2_[k] = static_cast<float>(*yb * *e);
        w3_[k] = static_cast<float>(*zb * *e);
        s1_ += w1_[k];
        s2_ += w2_[k];
        s3_ += w3_[k];
    }
    // s2_ later divides X, Y and Z, so it must be positive. Written as a negated comparison, the
    // test also rejects a NaN sum.
    if (!(s2_ > 0.0f)) {
        lastError_ = "The color table " + path + " has no luminance weights.";
        return false;
    }
    return true;
}

bool cRYN_ColorWaveform::LoadMunsell(const std::string& path) {
    mx_.clear(), my_.clear(), mY_.clear();
    mHue_.clear(), mValue_.clear(), mChroma_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        lastError_ = "The color table " + path + " cannot be read.";
        return false;
    }
    std::string line;
    std::getline(in, line);  // header
    // Reading stops at kMunsellRows without an error. Unlike in LoadRef, a shorter table is
    // accepted, and whatever follows a blank line is ignored.
    for (int row = 0; row < kMunsellRows && std::getline(in, line); ++row) {
        if (blank(line)) break;  // the end of the table
        auto f = fieldsOf(line);
        std::optional<double> x, y, Y;
        if (f.size() >= 6) {
            x = parseDouble(f[0]);
            y = parseDouble(f[1]);
            Y = parseDouble(f[2]);
        }
        if (!x || !y || !Y) {
            lastError_ = "The color table " + path + " has a row that is not x, y, Y, hue, value, chroma (row " +
                         std::to_string(row + 1) + ").";
            return false;
        }
        mx_.push_back(static_cast<float>(*x));
        my_.push_back(static_cast<float>(*y));
        mY_.push_back(static_cast<float>(*Y));
        mHue_.push_back(std::move(f[3]));
        mValue_.push_back(std::move(f[4]));
        mChroma_.push_back(std::move(f[5]));
    }
    if (mx_.empty()) {
        lastError_ = "The color table " + path + " holds no rows.";
        return false;
    }
    buildIndex();
    return true;
}

// sortedY_[k] is the Y of table row byY_[k]. For mY_ = {30, 10, 20}, byY_ becomes {1, 2, 0} and
// sortedY_ {10, 20, 30}. The index must be rebuilt whenever the rows change.
void cRYN_ColorWaveform::buildIndex() {
    byY_.resize(mY_.size());
    for (std::size_t i = 0; i < byY_.size(); ++i) byY_[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(byY_.begin(), byY_.end(), [this](std::uint32_t a, std::uint32_t b) { return mY_[a] < mY_[b]; });
    sortedY_.resize(byY_.size());
    for (std::size_t i = 0; i < byY_.size(); ++i) sortedY_[i] = mY_[byY_[i]];
}

// Sums reflectance times weight over the bands and scales by 100 / s2_, so a reflectance of 1 in
// every band gives Y = 100. With a reading of 60, a black of 10 and a standard of 110, rho is 50 /
// 100 = 0.5. done becomes true even without weights or references, so it signals completion, not
// success.
void cRYN_ColorWaveform::Spectrum_XYZ(std::span<const float> record, float& X, float& Y, float& Z, bool& done) {
    waveMax_ = 0.0f;
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    const std::vector<float>* cal = refs_ ? &refs_->gColorRefCal : nullptr;
    const std::vector<float>* black = refs_ ? &refs_->gColorRefBlack : nullptr;
    const std::vector<float>* calWhite = refs_ ? &refs_->gColorRefCalWhite : nullptr;
    const std::vector<float>* white = refs_ ? &refs_->gColorRefWhite : nullptr;
    if (w1_.size() == static_cast<std::size_t>(kRefRows)) {
        for (int i = kFirstBand; i <= kLastBand; ++i) {
            const auto k = static_cast<std::size_t>(i - kFirstBand);
            const float m = i < static_cast<int>(record.size()) ? record[static_cast<std::size_t>(i)] : 0.0f;
            if (m > waveMax_) waveMax_ = m;
            const float b = bandOf(black, i, 0.0f);
            float s = m - b;
            // A band the standard does not reach has no reflectance.
            const bool haveCal = cal != nullptr && i < static_cast<int>(cal->size());
            // haveCal matters when the black value is negative: with b = -2, a missing standard
            // read as 0 would give w = 2 and a false reflectance.
            const float w = haveCal ? bandOf(cal, i, 0.0f) - b : 0.0f;
            if (fieldTile_) {
                // Back to the instrument's response at calibration by the drift of the white tile.
                const float fw = bandOf(white, i, 0.0f);
                const bool haveCalWhite = calWhite != nullptr && i < static_cast<int>(calWhite->size());
                // If the tile read 90 at calibration and reads 45 now, s is doubled. It stays
                // unchanged when either tile reading is unusable.
                if (fw > 0.0f && haveCalWhite) s = s * bandOf(calWhite, i, 0.0f) / fw;
            }
            const float rho = (s > 0.0f && w > 0.0f) ? s / w : 0.0f;
            sx += rho * w1_[k];
            sy += rho * w2_[k];
            sz += rho * w3_[k];
        }
    }
    if (s2_ > 0.0f) {
        X = sx * 100.0f / s2_;
        Y = sy * 100.0f / s2_;
        Z = sz * 100.0f / s2_;
    } else {
        X = Y = Z = 0.0f;
    }
    done = true;
}

void cRYN_ColorWaveform::Process_Wave(std::span<const float> record, bool& done) {
    Spectrum_XYZ(record, X_, Y_, Z_, done);
    XYZ_RGB(X_, Y_, Z_, R_, G_, B_);
    color_ = packColor(R_, G_, B_);
    XYZ_xyY(X_, Y_, Z_, x_, y_, YY_);
    xyY_Munsell(x_, y_, YY_, hue_, value_, chroma_);
    done = true;
}

void cRYN_ColorWaveform::Process_Tweak(std::span<const float> record) {
    tweakX_ = 5.30f;
    tweakY_ = 4.89f;
    tweakZ_ = 3.76f;
    Process_Wave(record);
    nudgeX_ = tweakX_ - X_;
    nudgeY_ = tweakY_ - Y_;
    nudgeZ_ = tweakZ_ - Z_;
    Process_Wave(record);
}

void cRYN_ColorWaveform::XYZ_xyY(float X, float Y, float Z, float& x, float& y, float& YY) {
    const float sum = X + Y + Z;
    // A black record sums to 0; the test avoids 0 / 0, and the Munsell search still gets ordinary
    // numbers.
    if (sum == 0.0f) {
        x = 0.0f;
        y = 0.0f;
    } else {
        x = X / sum;
        y = Y / sum;
    }
    YY = Y;
}

// t is X + Y + Z recovered from y = Y / sum, so Z is what remains of it. For x = 0.25, y = 0.5, YY
// = 50, t is 100 and the result 25, 50, 25. y must not be 0.
void cRYN_ColorWaveform::xyY_XYZ(float x, float y, float YY, float& X, float& Y, float& Z) {
    const float t = YY / y;
    X = t * x;
    Y = YY;
    Z = t - X - Y;
}

// Applies a matrix to XYZ divided by 100, then a 1 / 2.2 power. Components above 255 are returned
// as they are; packColor does the limiting.
void cRYN_ColorWaveform::XYZ_RGB(float X, float Y, float Z, std::int32_t& R, std::int32_t& G, std::int32_t& B) {
    const double x = static_cast<double>(X) / 100.0;
    const double y = static_cast<double>(Y) / 100.0;
    const double z = static_cast<double>(Z) / 100.0;
    double r = 3.5057 * x - 1.73964 * y - 0.544011 * z;
    double g = -1.06906 * x + 1.97781 * y + 0.035172 * z;
    double b = 0.0563117 * x - 0.196994 * y + 1.05005 * z;
    auto component = [](double c) {
        if (!(c > 0.0)) c = 0.0;  // below 0 (or not a number) is black
        const double v = std::nearbyint(255.0 * std::pow(c, 1.0 / 2.2));
        return static_cast<std::int32_t>(std::min(v, 2.0e9));
    };
    R = component(r);
    G = component(g);
    B = component(b);
}

void cRYN_ColorWaveform::RGB_XYZ(std::int32_t R, std::int32_t G, std::int32_t B, float& X, float& Y, float& Z) {
    const double r = std::pow(R / 255.0, 2.2);
    const double g = std::pow(G / 255.0, 2.2);
    const double b = std::pow(B / 255.0, 2.2);
    X = static_cast<float>(100.0 * (0.393555 * r + 0.365253 * g + 0.191659 * b));
    Y = static_cast<float>(100.0 * (0.212395 * r + 0.701049 * g + 0.0865558 * b));
    Z = static_cast<float>(100.0 * (0.0187407 * r + 0.111932 * g + 0.958297 * b));
}

// Red sits in the low byte: 1, 2, 3 packs to 1 + 512 + 196608 = 197121. Limiting first keeps a
// component from spilling into its neighbour.
std::int32_t cRYN_ColorWaveform::packColor(std::int32_t R, std::int32_t G, std::int32_t B) {
    auto lim = [](std::int32_t c) { return std::clamp(c, 0, 255); };
    return lim(R) + 256 * lim(G) + 65536 * lim(B);
}

// A weighted sum of absolute differences. The search bound in xyY_Munsell repeats the Y term, so
// the divisor 102.333 must change in both places together.
float cRYN_ColorWaveform::distance(std::size_t i, float x, float y, float YY) const {
    const double d = std::fabs(static_cast<double>(x) - mx_[i]) / 1.752 +
                     std::fabs(static_cast<double>(y) - my_[i]) / 2.164 +
                     std::fabs(static_cast<double>(YY) - mY_[i]) / 102.333;
    return static_cast<float>(d);
}

void cRYN_ColorWaveform::takeRow(std::size_t i, std::string& hue, std::string& value, std::string& chroma) const {
    hue = mHue_[i];
    value = mValue_[i];
    chroma = mChroma_[i];
}

void cRYN_ColorWaveform::xyY_Munsell_Scan(float x, float y, float YY, std::string& hue, std::string& value,
                                          std::string& chroma) {
    // With no row nearer than 1000, as in an empty table, the output strings keep their previous
    // text and munsellError_ becomes 100000.
    float best = 1000.0f;
    for (std::size_t i = 0; i < mx_.size(); ++i) {
        const float d = distance(i, x, y, YY);
        if (d < best) {
            takeRow(i, hue, value, chroma);
            best = d;
        }
    }
    munsellError_ = best * 100.0f;
}

void cRYN_ColorWaveform::xyY_Munsell(float x, float y, float YY, std::string& hue, std::string& value,
                                     std::string& chroma) {
    // The luminance term alone is a lower bound of the distance, so the search walks out from the
    // rows of nearest Y in both directions and stops where that bound alone exceeds the best.
    // Equally near rows: the one first in the table, as the plain scan finds it.
    float best = 1000.0f;
    std::size_t bestRow = mx_.size();
    auto visit = [&](std::size_t row) {
        const float d = distance(row, x, y, YY);
        // Rows arrive in order of Y, not of table position, so a tie must go to the smaller row
        // number explicitly. The bestRow test keeps the starting 1000 from counting as a tie.
        if (d < best || (d == best && bestRow < mx_.size() && row < bestRow)) {
            best = d;
            bestRow = row;
        }
    };
    auto bound = [&](std::size_t k) {
        return static_cast<float>(std::fabs(static_cast<double>(YY) - sortedY_[k]) / 102.333);
    };
    const std::size_t n = sortedY_.size();
    // The first sorted Y not below YY. For sortedY_ = {10, 20, 30} and YY = 20 it is 1, so upward
    // starts at 20 and downward at 10.
    const std::size_t start =
        static_cast<std::size_t>(std::lower_bound(sortedY_.begin(), sortedY_.end(), YY) - sortedY_.begin());
    bool up = true, down = true;
    std::size_t hi = start, lo = start;  // next above: hi; next below: lo - 1
    while (up || down) {
        if (up) {
            // The test needs > and not >=, because a row whose bound equals best can still tie
            // with a smaller row number. Bounds grow outward and best only shrinks, so one failure
            // ends this direction for good.
            if (hi >= n || bound(hi) > best) {
                up = false;
            } else {
                visit(byY_[hi++]);
            }
        }
        if (down) {
            if (lo == 0 || bound(lo - 1) > best) {
                down = false;
            } else {
                visit(byY_[--lo]);
            }
        }
    }
    if (bestRow < mx_.size()) takeRow(bestRow, hue, value, chroma);
    munsellError_ = best * 100.0f;
}

void cRYN_ColorWaveform::Munsell_xyY(const std::string& hue, const std::string& value, const std::string& chroma,
                                     float& x, float& y, float& YY) const {
    // Set before parsing, so value or chroma text that is not a number gives the same answer as a
    // colour not in the table. The loop has no early exit, so a later match overwrites an earlier
    // one.
    x = y = YY = -1.0f;
    const auto v = parseDouble(value);
    const auto c = parseDouble(chroma);
    if (!v || !c) return;
    for (std::size_t i = 0; i < mx_.size(); ++i) {
        if (mHue_[i] != hue) continue;
        const auto rv = parseDouble(mValue_[i]);
        const auto rc = parseDouble(mChroma_[i]);
        if (rv && rc && *rv == *v && *rc == *c) {
            x = mx_[i];
            y = my_[i];
            YY = mY_[i];
        }
    }
}

// Works through locals, so the xyY kept from the last Process_Wave stays, but munsellError_ is
// replaced.
void cRYN_ColorWaveform::XYZ_Munsell(float X, float Y, float Z, std::string& hue, std::string& value,
                                     std::string& chroma) {
    float x = 0.0f, y = 0.0f, YY = 0.0f;
    XYZ_xyY(X, Y, Z, x, y, YY);
    xyY_Munsell(x, y, YY, hue, value, chroma);
}

}  // namespace core
