// Colour computation: the spectrum to XYZ against the references, the single
// conversions, the Munsell searches, the nudges, the table readers, and the
// calculator that the "Color Conversion" window shows.
#include "core/color_waveform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

#include "core/color_conv.h"
#include "core/log_arrays.h"
#include "support/temp_dir.h"

namespace {

using core::cRYN_ColorWaveform;

// The program's own tables, in a folder that the build passes in. Tests that need real colours
// load these; the others write small tables whose results can be worked out by hand.
const std::string kShipped = std::string(RYN_PROGRAM_DATA_DIR) + "/lib";

// A weighting table of 81 rows with constant x, y, z weights and illuminant 1.
void writeRef(const std::string& folder, double xb, double yb, double zb, int rows = 81) {
    // Binary mode keeps the written CR LF as it is on every platform.
    std::ofstream f(folder + "/Ref.csv", std::ios::binary);
    f << "nm,x,y,z,x10,y10,z10,A,D65,D50,E,unused,C\r\n";
    // Row k stands for 380 + 5k nm, so 81 rows end at 780 nm. The last column, illuminant C, is 1
    // and the other illuminants are 0, so a result that used another column would show at once.
    for (int k = 0; k < rows; ++k)
        f << 380 + 5 * k << "," << xb << "," << yb << "," << zb << ",0,0,0,0,0,0,0,0,1\r\n";
}

// An empty body leaves a table with its header only, which Init has to refuse.
void writeMunsell(const std::string& folder, const std::string& body) {
    std::ofstream f(folder + "/xyY.csv", std::ios::binary);
    f << "x,y,Y,Hue,Value,Chroma\r\n" << body;
}

// Log arrays with the four references of a colour log, one value per band.
core::LogArrays refs(float cal, float black, float calWhite = 0.0f, float white = 0.0f) {
    core::LogArrays a;
    // The arrays hold 131 bands, more than the 81 rows of the weighting table. The colour uses
    // bands 6 to 86, one for each row.
    a.gColorRefCal.assign(131, cal);
    a.gColorRefBlack.assign(131, black);
    a.gColorRefCalWhite.assign(131, calWhite);
    a.gColorRefWhite.assign(131, white);
    return a;
}

TEST(ColorWaveform, ShippedTablesLoad) {
    cRYN_ColorWaveform c;
    ASSERT_TRUE(c.Init(kShipped)) << c.lastError();
    EXPECT_EQ(c.munsellRows(), 4995);  // the public renotation table
    // S2 divides the sums so that a reflectance of 1 gives Y = 100; it must not be 0.
    EXPECT_GT(c.S2(), 0.0f);
}

TEST(ColorWaveform, StandardGivesYOf100AndBlackGivesZero) {
    cRYN_ColorWaveform c;
    ASSERT_TRUE(c.Init(kShipped));
    auto a = refs(40000.0f, 0.0f);
    c.setReferences(&a);
    std::vector<float> rec(131, 40000.0f);
    // The record equals the standard and black is 0, so the reflectance is 40000 / 40000 = 1 in
    // each band. Y is then 100, and X and Z are the table sums S1 and S3 on the same scale.
    c.Process_Wave(rec);
    EXPECT_FLOAT_EQ(c.XYZ_y(), 100.0f);
    EXPECT_NEAR(c.XYZ_x(), 100.0f * c.S1() / c.S2(), 1e-3);
    EXPECT_NEAR(c.XYZ_z(), 100.0f * c.S3() / c.S2(), 1e-3);
    // Illuminant C's white: x 0.3101, y 0.3162.
    EXPECT_NEAR(c.xyY_x(), 0.3101, 5e-4);
    EXPECT_NEAR(c.xyY_y(), 0.3162, 5e-4);
    EXPECT_FLOAT_EQ(c.Wave_WaveMax(), 40000.0f);

    // Only the array is changed; setReferences is not called again. The calculator keeps the
    // pointer and reads the references at each record, so the array has to live as long as it is
    // in use.
    a = refs(40000.0f, 500.0f);
    rec.assign(131, 500.0f);
    // The record equals black, so the reflectance is (500 - 500) / (40000 - 500) = 0. X + Y + Z is
    // then 0 as well, and x and y have to be given as 0 instead of the result of a division by
    // zero.
    c.Process_Wave(rec);
    EXPECT_EQ(c.XYZ_x(), 0.0f);
    EXPECT_EQ(c.XYZ_y(), 0.0f);
    EXPECT_EQ(c.XYZ_z(), 0.0f);
    EXPECT_EQ(c.xyY_x(), 0.0f);
    EXPECT_EQ(c.xyY_y(), 0.0f);
    EXPECT_EQ(c.RGB_R() + c.RGB_G() + c.RGB_B(), 0);
    EXPECT_EQ(c.RGB_Color(), 0);
}

TEST(ColorWaveform, WhiteOf100IsRedAbove255) {
    std::int32_t R = 0, G = 0, B = 0;
    // XYZ_RGB leaves values above 255 as they are, so callers can see that a colour is out of
    // range. The limit is applied in packColor, which stores 279 as 255, with red in the lowest
    // byte and blue in the highest.
    cRYN_ColorWaveform::XYZ_RGB(100.0f, 100.0f, 100.0f, R, G, B);
    EXPECT_EQ(R, 279);
    EXPECT_EQ(G, 248);
    EXPECT_EQ(B, 244);
    EXPECT_EQ(cRYN_ColorWaveform::packColor(R, G, B), 255 + 256 * 248 + 65536 * 244);
    // Negative components are black.
    cRYN_ColorWaveform::XYZ_RGB(0.0f, 50.0f, 0.0f, R, G, B);
    EXPECT_EQ(R, 0);
    EXPECT_EQ(B, 0);
}

TEST(ColorWaveform, ConversionsRoundTrip) {
    float x, y, YY, X, Y, Z;
    // The sum is 100, so x = 20 / 100 and y = 30 / 100, while Y is carried over. The way back is X
    // = x * Y / y = 0.2 * 30 / 0.3 = 20 and Z = (1 - x - y) * Y / y = 50, which needs a y other
    // than 0.
    cRYN_ColorWaveform::XYZ_xyY(20.0f, 30.0f, 50.0f, x, y, YY);
    EXPECT_FLOAT_EQ(x, 0.2f);
    EXPECT_FLOAT_EQ(y, 0.3f);
    EXPECT_FLOAT_EQ(YY, 30.0f);
    cRYN_ColorWaveform::xyY_XYZ(x, y, YY, X, Y, Z);
    EXPECT_NEAR(X, 20.0f, 1e-4);
    EXPECT_NEAR(Z, 50.0f, 1e-4);
    // Full RGB gives the D65 white of sRGB, not the illuminant C white that the tables give for a
    // perfect standard.
    cRYN_ColorWaveform::RGB_XYZ(255, 255, 255, X, Y, Z);
    EXPECT_NEAR(X, 95.0467, 1e-3);
    EXPECT_NEAR(Y, 100.0, 1e-3);
    EXPECT_NEAR(Z, 108.897, 1e-3);
}

TEST(ColorWaveform, MunsellSearchTakesFirstOfEqualRowsAndLookUpIsExact) {
    testsupport::TempDir dir;
    writeRef(dir.path().string(), 1, 1, 1);
    // Rows 0 and 2 are equally far from (0.30, 0.30, 10); row 3 repeats row 1's notation.
    writeMunsell(dir.path().string(),
                 "0.3100,0.3000,10.0,5YR,2.0,4\r\n"
                 "0.9000,0.9000,90.0,5YR,2.0,2\r\n"
                 "0.2900,0.3000,10.0,10R,3,4\r\n"
                 "0.4000,0.4000,20.0,5YR,2,2\r\n");
    cRYN_ColorWaveform c;
    ASSERT_TRUE(c.Init(dir.path().string())) << c.lastError();
    std::string h, v, ch;
    c.xyY_Munsell(0.30f, 0.30f, 10.0f, h, v, ch);
    EXPECT_EQ(h + " " + v + "/" + ch, "5YR 2.0/4");
    // The error is the distance to the chosen row, here 0.01 in x alone, as a percentage of 1.752:
    // about 0.571.
    EXPECT_NEAR(c.MunsellError(), 0.01 / 1.752 * 100, 1e-4);
    c.xyY_Munsell_Scan(0.30f, 0.30f, 10.0f, h, v, ch);
    EXPECT_EQ(h, "5YR");

    float x, y, YY;
    // Value and chroma are compared as numbers, so rows 1 and 3 both match. Row 3 gives x 0.4 and
    // Y 20, where row 1 would give 0.9 and 90. The nearest-colour search above settles its ties
    // the other way, on the first row.
    c.Munsell_xyY("5YR", "2", "2", x, y, YY);  // "2" matches "2.0"; the last matching row wins
    EXPECT_FLOAT_EQ(x, 0.4f);
    EXPECT_FLOAT_EQ(YY, 20.0f);
    // The hue is compared as exact text, so another letter case or a leading space fails just like
    // a hue that is not in the table. All three results are then -1, which callers have to check
    // for.
    for (const char* hue : {"5yr", " 5YR", "7.5YR"}) {
        c.Munsell_xyY(hue, "2", "2", x, y, YY);
        EXPECT_EQ(x, -1.0f) << hue;
        EXPECT_EQ(y, -1.0f) << hue;
        EXPECT_EQ(YY, -1.0f) << hue;
    }
}

TEST(ColorWaveform, IndexedMunsellSearchMatchesThePlainScan) {
    cRYN_ColorWaveform c;
    ASSERT_TRUE(c.Init(kShipped));
    // The fixed seed gives the same points in each run, so a failure can be repeated.
    std::mt19937 gen(7);
    // The ranges reach past real colours, with Y below 0 and above 100, because the indexed search
    // also has to find the nearest row for a point outside the table.
    std::uniform_real_distribution<float> cx(0.0f, 0.8f), cY(-5.0f, 110.0f);
    for (int n = 0; n < 3000; ++n) {
        const float x = cx(gen), y = cx(gen), Y = cY(gen);
        std::string h1, v1, c1, h2, v2, c2;
        c.xyY_Munsell(x, y, Y, h1, v1, c1);
        // Read before the scan runs on the same object, so that the value after each search can be
        // compared. The comparison is exact: both searches have to compute the distance in the
        // same way, down to the last bit.
        const float e1 = c.MunsellError();
        c.xyY_Munsell_Scan(x, y, Y, h2, v2, c2);
        ASSERT_EQ(h1 + v1 + c1, h2 + v2 + c2) << x << " " << y << " " << Y;
        ASSERT_EQ(e1, c.MunsellError());
    }
    // Points exactly on table rows, and a table of duplicates: ties go to the first row.
    testsupport::TempDir dir;
    writeRef(dir.path().string(), 1, 1, 1);
    std::string body;
    // Forty rows share x and y, and Y goes round 10, 11, 12, 13, so each colour occurs ten times.
    // The hue carries the row number and shows which duplicate was taken.
    for (int k = 0; k < 40; ++k)
        body += "0.3000,0.3000," + std::to_string(10 + k % 4) + ",H" + std::to_string(k) + ",1,2\r\n";
    writeMunsell(dir.path().string(), body);
    cRYN_ColorWaveform d;
    ASSERT_TRUE(d.Init(dir.path().string()));
    // 10 is found first in H0 and 13 in H3. 11.5 lies halfway between H1 and H2 and goes to H1. 30
    // and -3 lie outside the table and go to the first row at its nearest end, H3 and H0.
    for (float Y : {10.0f, 11.5f, 12.0f, 13.0f, 30.0f, -3.0f}) {
        std::string h1, v1, c1, h2, v2, c2;
        d.xyY_Munsell(0.3f, 0.3f, Y, h1, v1, c1);
        d.xyY_Munsell_Scan(0.3f, 0.3f, Y, h2, v2, c2);
        EXPECT_EQ(h1, h2) << Y;
    }
}

TEST(ColorWaveform, TweakSetsNudgesFromTheMidTile) {
    testsupport::TempDir dir;
    writeRef(dir.path().string(), 1.0, 1.0, 0.8);
    writeMunsell(dir.path().string(), "0.3,0.3,5,N,5,0\r\n");
    cRYN_ColorWaveform c;
    ASSERT_TRUE(c.Init(dir.path().string()));
    auto a = refs(20000.0f, 0.0f);
    c.setReferences(&a);
    const std::vector<float> mid(131, 1000.0f);  // reflectance 0.05: X 5, Y 5, Z 4
    // Measured value plus nudge gives 5.30, 4.89 and 3.76 for X, Y and Z. The nudges are kept in
    // the calculator until Nudge_Zero clears them.
    c.Process_Tweak(mid);
    EXPECT_NEAR(c.XYZ_x(), 5.0, 1e-4);
    EXPECT_NEAR(c.XYZ_z(), 4.0, 1e-4);
    EXPECT_NEAR(c.XYZ_Nudge_X(), 0.30, 1e-4);
    EXPECT_NEAR(c.XYZ_Nudge_Y(), -0.11, 1e-4);
    EXPECT_NEAR(c.XYZ_Nudge_Z(), -0.24, 1e-4);
    // The nudges do not enter the colour.
    c.Process_Wave(mid);
    EXPECT_NEAR(c.XYZ_x(), 5.0, 1e-4);
    c.Nudge_Zero();
    EXPECT_EQ(c.XYZ_Nudge_X(), 0.0f);
    EXPECT_EQ(c.XYZ_Nudge_Z(), 0.0f);
}

TEST(ColorWaveform, ReferencesAreReadOnlyWherePresent) {
    testsupport::TempDir dir;
    writeRef(dir.path().string(), 1.0, 1.0, 1.0);
    writeMunsell(dir.path().string(), "0.3,0.3,5,N,5,0\r\n");
    cRYN_ColorWaveform c;
    ASSERT_TRUE(c.Init(dir.path().string()));
    const std::vector<float> rec(131, 1000.0f);

    core::LogArrays none;  // before any calibration: no reflectance, no crash
    c.setReferences(&none);
    // With no standard there is nothing to divide by, so each band counts as 0 and Y is 0. A null
    // pointer has to end the same way.
    c.Process_Wave(rec);
    EXPECT_EQ(c.XYZ_y(), 0.0f);
    c.setReferences(nullptr);
    c.Process_Wave(rec);
    EXPECT_EQ(c.XYZ_y(), 0.0f);

    core::LogArrays a;  // a standard without black: black counts as 0
    // Only the standard is filled. The reflectance is 1000 / 2000 = 0.5, so Y is 50.
    a.gColorRefCal.assign(131, 2000.0f);
    c.setReferences(&a);
    c.Process_Wave(rec);
    EXPECT_NEAR(c.XYZ_y(), 50.0, 1e-3);

    // With 46 values the last band is 45. Of the bands 6 to 86 that enter the colour, 6 to 45
    // still have a standard, which is 40 of 81. The weights are all equal, so Y drops from 50 to
    // 50 * 40 / 81, about 24.7.
    a.gColorRefCal.assign(46, 2000.0f);  // the standard ends at band 45: half of 81 bands remain
    c.Process_Wave(rec);
    EXPECT_NEAR(c.XYZ_y(), 50.0 * 40 / 81, 1e-3);

    // Field tile: drift of the white tile rescales; a field white of 0 is skipped.
    a = refs(2000.0f, 0.0f, 1200.0f, 1000.0f);
    // The correction multiplies by the white at calibration over the white in the field: 0.5 *
    // 1200 / 1000 = 0.6, so Y is 60. Where the field white is 0 or absent the factor is left out,
    // and Y goes back to 50.
    c.FieldTile(true);
    c.Process_Wave(rec);
    EXPECT_NEAR(c.XYZ_y(), 60.0, 1e-3);
    a.gColorRefWhite.assign(131, 0.0f);
    c.Process_Wave(rec);
    EXPECT_NEAR(c.XYZ_y(), 50.0, 1e-3);
    a.gColorRefWhite.clear();
    c.Process_Wave(rec);
    EXPECT_NEAR(c.XYZ_y(), 50.0, 1e-3);

    c.Process_Wave(std::vector<float>(20, 1000.0f));  // a record short of band 86
    EXPECT_TRUE(std::isfinite(c.XYZ_y()));
}

TEST(ColorWaveform, BadTablesAreRefusedNamingTheFile) {
    struct Case {
        const char* what;
        // One row short of the 81 that are needed is already enough for Init to refuse the table.
        int refRows;
        std::string munsell;
        const char* file;
    };
    const Case cases[] = {
        {"short weights", 80, "0.3,0.3,5,N,5,0\r\n", "Ref.csv"},
        {"empty Munsell", 81, "", "xyY.csv"},
        {"Munsell not numeric", 81, "0.3,abc,5,N,5,0\r\n", "xyY.csv"},
        {"Munsell too few fields", 81, "0.3,0.3,5,N\r\n", "xyY.csv"},
    };
    for (const auto& k : cases) {
        // A new folder for each case, with the other table always valid, so the file named in the
        // error can only be the one at fault.
        testsupport::TempDir dir;
        writeRef(dir.path().string(), 1, 1, 1, k.refRows);
        writeMunsell(dir.path().string(), k.munsell);
        cRYN_ColorWaveform c;
        EXPECT_FALSE(c.Init(dir.path().string())) << k.what;
        EXPECT_FALSE(c.ready());
        EXPECT_NE(c.lastError().find(k.file), std::string::npos) << k.what << ": " << c.lastError();
    }
    {
        testsupport::TempDir dir;  // a weight that is not a number
        writeMunsell(dir.path().string(), "0.3,0.3,5,N,5,0\r\n");
        std::ofstream f(dir.file("Ref.csv"), std::ios::binary);
        f << "header\r\n";
        // The bad weight is in data row k = 40. The error counts rows from 1 and leaves out the
        // header, hence "row 41".
        for (int k = 0; k < 81; ++k) f << "380," << (k == 40 ? "x" : "1") << ",1,1,0,0,0,0,0,0,0,0,1\r\n";
        // Closed before Init reads the file; otherwise rows could still be waiting in the stream's
        // buffer and the table would look short.
        f.close();
        cRYN_ColorWaveform c;
        EXPECT_FALSE(c.Init(dir.path().string()));
        EXPECT_NE(c.lastError().find("Ref.csv"), std::string::npos);
        EXPECT_NE(c.lastError().find("row 41"), std::string::npos) << c.lastError();
    }
    cRYN_ColorWaveform missing;
    // Both tables are absent here, and the Munsell table is the one reported.
    EXPECT_FALSE(missing.Init("/nonexistent-ryn-folder"));
    EXPECT_NE(missing.lastError().find("xyY.csv"), std::string::npos);
}

// --- the calculator of the conversion window ---

TEST(ColorConv, OpensShowingTheColourOf875) {
    core::ColorConvLogic w(kShipped);
    ASSERT_TRUE(w.tablesReady()) << w.initError();
    // The window opens already converted from XYZ 8, 7, 5. The sum is 20, so x = 8 / 20 = 0.400
    // and y = 7 / 20 = 0.350. XYZ is shown with two decimals, x and y with three, and the Y of xyY
    // with one.
    EXPECT_EQ(w.txtXYZ, (std::array<std::string, 3>{"8.00", "7.00", "5.00"}));
    EXPECT_EQ(w.txtxyY, (std::array<std::string, 3>{"0.400", "0.350", "7.0"}));
    EXPECT_FALSE(w.txtMunsell[0].empty());
    // Each pair of arrows shows the direction of the last conversion. The first is lit when it ran
    // from the notation named first, the second when it ran the other way.
    EXPECT_EQ(w.img_XYZ_xyY, (std::array<bool, 2>{true, false}));
    EXPECT_EQ(w.img_xyY_Mun, (std::array<bool, 2>{true, false}));
    EXPECT_EQ(w.img_XYZ_RGB, (std::array<bool, 2>{true, false}));
    EXPECT_FALSE(w.imgMun_Warning);
    std::int32_t R, G, B;
    cRYN_ColorWaveform::XYZ_RGB(8, 7, 5, R, G, B);
    EXPECT_EQ(w.txtRGB[0], std::to_string(R));
    EXPECT_EQ(w.swatchColor, cRYN_ColorWaveform::packColor(R, G, B));
}

TEST(ColorConv, EachNotationConverts) {
    core::ColorConvLogic w(kShipped);
    std::string err;
    w.txtRGB = {"255", "255", "255"};
    ASSERT_TRUE(w.cmdConvert(core::ColorConvLogic::kFromRGB, err)) << err;
    EXPECT_EQ(w.txtXYZ, (std::array<std::string, 3>{"95.05", "100.00", "108.90"}));
    EXPECT_EQ(w.img_XYZ_RGB, (std::array<bool, 2>{false, true}));
    EXPECT_EQ(w.swatchColor, 0xFFFFFF);

    // The Munsell row found from RGB leads back to its own xyY.
    const auto mun = w.txtMunsell;
    ASSERT_TRUE(w.cmdConvert(core::ColorConvLogic::kFromMunsell, err)) << err;
    EXPECT_FALSE(w.imgMun_Warning);
    EXPECT_EQ(w.txtMunsell, mun);
    EXPECT_EQ(w.img_xyY_Mun, (std::array<bool, 2>{false, true}));

    w.txtxyY = {"0.3101", "0.3162", "100"};
    ASSERT_TRUE(w.cmdConvert(core::ColorConvLogic::kFromxyY, err)) << err;
    EXPECT_EQ(w.txtXYZ[1], "100.00");
    // The boxes that were the source are rewritten as well, rounded to their own decimals: 0.3101
    // becomes 0.310.
    EXPECT_EQ(w.txtxyY, (std::array<std::string, 3>{"0.310", "0.316", "100.0"}));
    EXPECT_EQ(w.img_XYZ_xyY, (std::array<bool, 2>{false, true}));

    // A hue in another letter case is not in the table: warnings, and the conversion of -1, -1, -1.
    w.txtMunsell = {"5yr", "4", "6"};
    // The conversion still succeeds; only the warning and the beep tell of the miss. The -1 values
    // go through the usual formulas: X = -1 * -1 / -1 = -1, and Z = (1 + 1 + 1) * -1 / -1 = 3.
    ASSERT_TRUE(w.cmdConvert(core::ColorConvLogic::kFromMunsell, err));
    EXPECT_TRUE(w.imgMun_Warning);
    EXPECT_TRUE(w.beep);
    EXPECT_EQ(w.txtXYZ, (std::array<std::string, 3>{"-1.00", "-1.00", "3.00"}));
    EXPECT_EQ(w.txtMunsell[0], "5yr");
}

TEST(ColorConv, BoxesThatAreNoNumberConvertNothing) {
    struct Case {
        int index;
        std::array<std::string, 3> boxes;
        const char* named;
    };
    // A y of 0 is refused although it is a number, because the conversion to XYZ divides by it.
    // Green 40000 is refused as well, and each message names the box concerned.
    const Case cases[] = {
        {core::ColorConvLogic::kFromXYZ, {"8", "seven", "5"}, "XYZ box \"Y\""},
        {core::ColorConvLogic::kFromxyY, {"0.3", "0", "20"}, "xyY box \"y\" is 0"},
        {core::ColorConvLogic::kFromxyY, {"", "0.3", "20"}, "xyY box \"x\""},
        {core::ColorConvLogic::kFromMunsell, {"5YR", "4", "six"}, "Munsell box \"Chroma\""},
        {core::ColorConvLogic::kFromRGB, {"12", "40000", "0"}, "RGB box \"G\""},
    };
    for (const auto& k : cases) {
        core::ColorConvLogic fresh(kShipped);
        // Both copies are taken before the bad text goes in. Where the case writes into one of
        // these two groups, its copy is replaced by the typed text, so the checks below ask that a
        // refused conversion leaves the operator's entry and the other results as they were.
        auto before = fresh.txtRGB;
        auto xyz = fresh.txtXYZ;
        switch (k.index) {
            case 0: fresh.txtXYZ = k.boxes; xyz = k.boxes; break;
            case 1: fresh.txtxyY = k.boxes; break;
            case 2: fresh.txtMunsell = k.boxes; break;
            default: fresh.txtRGB = k.boxes; before = k.boxes; break;
        }
        std::string err;
        EXPECT_FALSE(fresh.cmdConvert(k.index, err));
        EXPECT_NE(err.find(k.named), std::string::npos) << err;
        EXPECT_EQ(fresh.txtRGB, before);
        EXPECT_EQ(fresh.txtXYZ, xyz);
        EXPECT_TRUE(fresh.img_XYZ_xyY[0]);  // the arrows of the last conversion stay
    }
}

}  // namespace
