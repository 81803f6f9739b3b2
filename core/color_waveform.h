#pragma once
// cRYN_ColorWaveform: one spectrometer record (131 bands of 5 nm from 350 nm,
// counts per second) to the soil colour of colour mode - reflectance against
// the calibration references, CIE XYZ (100 for a perfect white), chromaticity
// xyY, a display RGB with its packed GDI value, and the nearest row of the
// Munsell table - and the single conversions between these spaces.
//
// Init reads the program folder's colour tables (lib/Ref.csv: weighting
// functions, lib/xyY.csv: Munsell renotation). A table that is missing, short
// or not numeric makes Init return false with a message naming the file; the
// instance then converts nothing that needs the table.
//
// The reference spectra are the log's (gColorRefCal, gColorRefCalWhite,
// gColorRefBlack, gColorRefWhite); they are read only where present: a missing
// black counts as 0 and a band without a standard has reflectance 0.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace core {

struct LogArrays;

class cRYN_ColorWaveform {
  public:
    // Rows of the tables.
    static constexpr int kRefRows = 81;        // 380 to 780 nm
    static constexpr int kMunsellRows = 5155;  // at most; the shipped table has fewer
    static constexpr int kFirstBand = 6;       // 380 nm
    static constexpr int kLastBand = 86;       // 780 nm

    // --- tables ---
    // Reads libFolder/xyY.csv, then libFolder/Ref.csv. False (lastError names the file) when
    // either is missing, short, or holds a field that is not a number.
    bool Init(const std::string& libFolder);
    bool ready() const { return ready_; }
    const std::string& lastError() const { return lastError_; }
    // The folder of the shipped tables: the program folder's "data/lib".
    static std::string LibFolder();
    int munsellRows() const { return static_cast<int>(mx_.size()); }

    // The log's reference spectra; none: every reflectance is 0.
    void setReferences(const LogArrays* arrays) { refs_ = arrays; }

    // --- processing ---
    // XYZ, RGB, xyY and Munsell of a record (bands 0 to at least 86; missing bands count as 0).
    void Process_Wave(std::span<const float> record, bool& done);
    void Process_Wave(std::span<const float> record) {
        bool done = false;
        Process_Wave(record, done);
    }
    // Nudges from the mid tile's record (computed and kept, applied nowhere).
    void Process_Tweak(std::span<const float> record);
    void Nudge_Zero() { nudgeX_ = nudgeY_ = nudgeZ_ = 0.0f; }

    // --- single conversions ---
    static void XYZ_xyY(float X, float Y, float Z, float& x, float& y, float& YY);
    static void xyY_XYZ(float x, float y, float YY, float& X, float& Y, float& Z);
    static void XYZ_RGB(float X, float Y, float Z, std::int32_t& R, std::int32_t& G, std::int32_t& B);
    static void RGB_XYZ(std::int32_t R, std::int32_t G, std::int32_t B, float& X, float& Y, float& Z);
    // Packed GDI colour with each component limited to 0..255.
    static std::int32_t packColor(std::int32_t R, std::int32_t G, std::int32_t B);
    // Nearest table row (first of equally near rows); sets MunsellError.
    void xyY_Munsell(float x, float y, float YY, std::string& hue, std::string& value, std::string& chroma);
    // The same search as a plain scan of every row (the reference for the indexed search).
    void xyY_Munsell_Scan(float x, float y, float YY, std::string& hue, std::string& value,
                          std::string& chroma);
    // Last row with exactly this hue and numerically equal value and chroma; -1, -1, -1 when none.
    void Munsell_xyY(const std::string& hue, const std::string& value, const std::string& chroma, float& x,
                     float& y, float& YY) const;
    void XYZ_Munsell(float X, float Y, float Z, std::string& hue, std::string& value, std::string& chroma);

    // --- results ---
    float XYZ_Nudge_X() const { return nudgeX_; }
    float XYZ_Nudge_Y() const { return nudgeY_; }
    float XYZ_Nudge_Z() const { return nudgeZ_; }
    void XYZ_Nudge_X(float v) { nudgeX_ = v; }
    void XYZ_Nudge_Y(float v) { nudgeY_ = v; }
    void XYZ_Nudge_Z(float v) { nudgeZ_ = v; }
    float MunsellError() const { return munsellError_; }
    float Wave_WaveMax() const { return waveMax_; }
    float XYZ_x() const { return X_; }
    float XYZ_y() const { return Y_; }
    float XYZ_z() const { return Z_; }
    float xyY_x() const { return x_; }
    float xyY_y() const { return y_; }
    float xyY_YY() const { return YY_; }
    std::int32_t RGB_R() const { return R_; }
    std::int32_t RGB_G() const { return G_; }
    std::int32_t RGB_B() const { return B_; }
    std::int32_t RGB_Color() const { return color_; }
    const std::string& Munsell_Hue() const { return hue_; }
    const std::string& Munsell_Value() const { return value_; }
    const std::string& Munsell_Chroma() const { return chroma_; }
    bool FieldTile() const { return fieldTile_; }
    void FieldTile(bool on) { fieldTile_ = on; }

    // Weighting sums (S2 normalises X, Y and Z).
    float S1() const { return s1_; }
    float S2() const { return s2_; }
    float S3() const { return s3_; }

  private:
    void Spectrum_XYZ(std::span<const float> record, float& X, float& Y, float& Z, bool& done);
    bool LoadRef(const std::string& path);
    bool LoadMunsell(const std::string& path);
    void buildIndex();
    float distance(std::size_t row, float x, float y, float YY) const;
    void takeRow(std::size_t row, std::string& hue, std::string& value, std::string& chroma) const;

    const LogArrays* refs_ = nullptr;
    bool ready_ = false;
    std::string lastError_;

    float waveMax_ = 0.0f;
    float X_ = 0.0f, Y_ = 0.0f, Z_ = 0.0f;
    float nudgeX_ = 0.0f, nudgeY_ = 0.0f, nudgeZ_ = 0.0f;
    float tweakX_ = 0.0f, tweakY_ = 0.0f, tweakZ_ = 0.0f;
    float x_ = 0.0f, y_ = 0.0f, YY_ = 0.0f;
    std::int32_t R_ = 0, G_ = 0, B_ = 0, color_ = 0;
    std::string hue_, value_, chroma_;
    bool fieldTile_ = false;
    float munsellError_ = 0.0f;

    // Munsell table.
    std::vector<float> mx_, my_, mY_;
    std::vector<std::string> mHue_, mValue_, mChroma_;
    // Rows ordered by Y (ties by row), for the search that starts at the nearest luminance.
    std::vector<std::uint32_t> byY_;
    std::vector<float> sortedY_;

    // Weighting tables.
    std::vector<float> w1_, w2_, w3_;
    float s1_ = 0.0f, s2_ = 0.0f, s3_ = 0.0f;
};

}  // namespace core
