/*
 * Round-trips the reference files through real files on disk: a save writes one section picked by
 * an index, the raw text is checked, then a load must bring the values back into the session or
 * the caller's array. The tests share the session's arrays and data, so they overwrite them
 * between save and load to prove that the result came from the file. Later steps depend on
 * sections left by earlier ones within a test, while each test starts from an emptied reference
 * folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/regional.h"
#include "logfiles/reference_files.h"
#include "rawlog_fixture.h"

namespace {

using rawlogtest::Session;

// The base session is built first, then the folder holding the reference files is deleted, so
// sections from an earlier test can't leak in. Passing an error code keeps a folder that doesn't
// exist from throwing.
struct RefSession : Session {
    RefSession() {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(modFileIO::REReferencePath()).parent_path(), ec);
    }
};

TEST(ReferenceFiles, HdReferenceRoundTrip) {
    RefSession s;
    // With a decimal comma in force, 12.5 must be written as 12,5 and still read back as 12.5.
    core::ScopedRegionalConvention german(core::RegionalConvention::german());
    s.ctx.gLogIni.setPath("/nowhere/open.lif.raw.bin");
    s.arrays.gWave = {12.5f, 3.0f, 0.25f, 1000.0f};
    std::int16_t re = 0, bk = 1;
    ASSERT_TRUE(modFileIO::SaveREReference(s.ctx, re));  // the "ref" folder is made when missing
    // Different values for the second section: if it overwrote the first one, the CH1=12,5 check
    // below would fail.
    s.arrays.gWave = {1.0f, 2.0f, 3.0f, 4.0f};
    ASSERT_TRUE(modFileIO::SaveREReference(s.ctx, bk));
    const std::string text = rawlogtest::slurp(modFileIO::REReferencePath());
    EXPECT_NE(text.find("[HD-RE]\r\nTime="), std::string::npos);
    EXPECT_NE(text.find("CH1=12,5\r\nCH2=3\r\nCH3=0,25\r\nCH4=1000\r\n[HD-BK]"), std::string::npos) << text;

    core::cRYN_Waveform wave(s.modes, s.arrays, s.settings, s.prompter);
    // 500 zeros make the load prove that it replaces the length as well as the values, leaving
    // four.
    s.arrays.gWave.assign(500, 0.0f);
    std::vector<std::int16_t> handed;
    ASSERT_TRUE(modFileIO::LoadREReference(s.ctx, wave, re, [&](std::int16_t i) { handed.push_back(i); }));
    EXPECT_EQ(s.arrays.gWave, (std::vector<float>{12.5f, 3.0f, 0.25f, 1000.0f}));
    EXPECT_EQ(handed, (std::vector<std::int16_t>{0}));
    // The reference file has its own INI object: the open log's stays where it was.
    EXPECT_EQ(s.ctx.gLogIni.path(), "/nowhere/open.lif.raw.bin");

    // A missing key stops before anything reaches the processor.
    rawlogtest::spit(modFileIO::REReferencePath(), "[HD-RE]\r\nCH1=1\r\nCH2=2\r\nCH3=x\r\n");
    // A single marker value shows whether the failed load touched the array. The callback list
    // still holds its one entry from the successful load.
    s.arrays.gWave = {9.0f};
    EXPECT_FALSE(modFileIO::LoadREReference(s.ctx, wave, re, [&](std::int16_t i) { handed.push_back(i); }));
    EXPECT_EQ(s.arrays.gWave, (std::vector<float>{9.0f}));
    EXPECT_EQ(handed.size(), 1u);
    EXPECT_EQ(s.prompter.records().size(), 1u);
}

TEST(ReferenceFiles, ColourReferences) {
    RefSession s;
    s.data.Spec_WaveMax(1000.5f);
    s.data.Spec_WaveMin(340.25f);
    std::int16_t white = 1, four = 4, cal = 0, mid = 5;
    ASSERT_TRUE(modFileIO::SaveColorReference(s.ctx, white, {1.0f, 2.5f, 1000.126f}));
    // Index 4 is refused on saving, whereas loading index 5 below simply leaves the array as it
    // was.
    EXPECT_FALSE(modFileIO::SaveColorReference(s.ctx, four, {1.0f}));
    std::string text = rawlogtest::slurp(modFileIO::ColorReferencePath());
    EXPECT_NE(text.find("[Cal_White]\r\nTime="), std::string::npos);
    EXPECT_NE(text.find("Waveform=1.00,2.50,1000.13\r\n"), std::string::npos);
    // Saving index 1 must not create the section of index 0, because the defaults checked next
    // depend on its absence.
    EXPECT_EQ(text.find("[Cal_Spec]"), std::string::npos);

    // Index 0 without the wavelength keys: 11111 and 0; a missing Waveform keeps the array.
    std::vector<float> spectrum{7.0f};
    modFileIO::LoadColorReference(s.ctx, cal, spectrum);
    EXPECT_FLOAT_EQ(s.data.Spec_WaveMax(), 11111.0f);
    EXPECT_FLOAT_EQ(s.data.Spec_WaveMin(), 0.0f);
    EXPECT_EQ(spectrum, (std::vector<float>{7.0f}));
    std::vector<float> empty;
    modFileIO::LoadColorReference(s.ctx, mid, empty);
    EXPECT_TRUE(empty.empty());

    s.data.Spec_WaveMax(1000.5f);
    s.data.Spec_WaveMin(340.25f);
    ASSERT_TRUE(modFileIO::SaveColorReference(s.ctx, cal, {4.0f, 5.0f}));
    // Zeroed after the save, so the 1000.5 expected below can only come from the file.
    s.data.Spec_WaveMax(0.0f);
    modFileIO::LoadColorReference(s.ctx, cal, spectrum);
    EXPECT_FLOAT_EQ(s.data.Spec_WaveMax(), 1000.5f);
    EXPECT_FLOAT_EQ(s.data.Spec_WaveMin(), 340.25f);
    EXPECT_EQ(spectrum, (std::vector<float>{4.0f, 5.0f}));
    // Values are stored with two decimals, so 1000.126 comes back as 1000.13. Saving index 0 in
    // between left this section intact.
    modFileIO::LoadColorReference(s.ctx, white, spectrum);
    EXPECT_EQ(spectrum, (std::vector<float>{1.0f, 2.5f, 1000.13f}));
}

// Each reference carries the serial number of the spectrometer that took it; a section written again
// by a unit of unknown serial keeps none of the earlier one, and a file of an earlier version (no
// serial numbers) loads as before.
TEST(ReferenceFiles, ColourReferencesCarryTheSpectrometersSerialNumber) {
    RefSession s;
    std::int16_t cal = 0, black = 2, white = 3;
    EXPECT_EQ(modFileIO::ColorReferenceSerial(black), "");  // no file
    ASSERT_TRUE(modFileIO::SaveColorReference(s.ctx, black, {1.0f, 2.0f}, "FLMS12345"));
    ASSERT_TRUE(modFileIO::SaveColorReference(s.ctx, white, {3.0f}, "USB4C00001"));
    EXPECT_EQ(modFileIO::ColorReferenceSerial(black), "FLMS12345");
    EXPECT_EQ(modFileIO::ColorReferenceSerial(white), "USB4C00001");
    // The file exists by now but has no section for index 0, which gives an empty serial just as a
    // missing file does.
    EXPECT_EQ(modFileIO::ColorReferenceSerial(cal), "");
    const std::string text = rawlogtest::slurp(modFileIO::ColorReferencePath());
    EXPECT_NE(text.find("Serial=FLMS12345\r\nWaveform=1.00,2.00\r\n"), std::string::npos) << text;
    // Saved without a serial: the old FLMS12345 must vanish from this section while the
    // neighbouring section keeps its own.
    ASSERT_TRUE(modFileIO::SaveColorReference(s.ctx, black, {5.0f}));
    EXPECT_EQ(modFileIO::ColorReferenceSerial(black), "");
    EXPECT_EQ(modFileIO::ColorReferenceSerial(white), "USB4C00001");

    rawlogtest::spit(modFileIO::ColorReferencePath(),
                     "[Cal_Spec]\r\nSpec_WaveMax=45000\r\nSpec_WaveMin=12\r\nTime=2019-03-01 08:00:00\r\n"
                     "Waveform=1.5,2.5\r\n");
    std::vector<float> spectrum;
    modFileIO::LoadColorReference(s.ctx, cal, spectrum);
    EXPECT_EQ(spectrum, (std::vector<float>{1.5f, 2.5f}));
    // 45000 differs from the 11111 used when the key is absent, so it shows that the key was read.
    EXPECT_FLOAT_EQ(s.data.Spec_WaveMax(), 45000.0f);
    EXPECT_EQ(modFileIO::ColorReferenceSerial(cal), "");
}

}  // namespace
