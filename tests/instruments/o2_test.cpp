// The oxygen sensor channel: reply parsing, capture, decay trace, colour map and
// the reply source on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <string>
#include <vector>

#include "core/settings.h"
#include "instruments/io/event_wait.h"
#include "instruments/io/serial_port.h"
#include "instruments/o2/cryn_o2.h"
#include "sim/o2_sim.h"
#include "support/absent_port.h"

namespace {

struct Rgb {
    int r, g, b;
};
Rgb rgb(std::int32_t c) { return {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF}; }

TEST(O2Parse, FieldsOfAReplyAndTheLetterRules) {
    cRYN_O2 o2;
    EXPECT_TRUE(o2.O2_Parse("A1234;P2350;T2150;O2095;E0"));
    EXPECT_EQ(o2.Amplitude_Temp(), 1234);
    EXPECT_FLOAT_EQ(o2.Phase_Temp(), 23.5f);
    EXPECT_FLOAT_EQ(o2.Temperature_Temp(), 21.5f);
    EXPECT_FLOAT_EQ(o2.Oxygen_Temp(), 20.95f);
    EXPECT_EQ(o2.Error_Temp(), 0);
    // Nothing is captured until O2_Capture.
    EXPECT_EQ(o2.Amplitude(), 0);

    // Lower-case letters match nothing; a later duplicate wins; a missing letter keeps its value;
    // a trailing ";" and empty fields are skipped; amplitude and error round halves to even.
    EXPECT_TRUE(o2.O2_Parse("o1000;O2095;;O2100;A2.5;E-3.5;"));
    EXPECT_FLOAT_EQ(o2.Oxygen_Temp(), 21.0f);
    EXPECT_EQ(o2.Amplitude_Temp(), 2);
    EXPECT_EQ(o2.Error_Temp(), -4);
    EXPECT_FLOAT_EQ(o2.Phase_Temp(), 23.5f);
    EXPECT_TRUE(o2.O2_Parse("A 7 ;P+12.5e2"));
    EXPECT_EQ(o2.Amplitude_Temp(), 7);
    EXPECT_FLOAT_EQ(o2.Phase_Temp(), 12.5f);
}

TEST(O2Parse, AReplyWithABadFieldOrNoKnownFieldChangesNothing) {
    const char* bad[] = {"",           ";;",         "x1;y2",        "A",          "O20.9x",       "A1;Pabc",
                         "P1;A3000000000", "E40000",  "E-32769",      "O0x10",      "Tinf",         "Onan",
                         "A-",         "P1e39",      "O2095;A12;E1.2.3"};
    for (const char* reply : bad) {
        SCOPED_TRACE(reply);
        cRYN_O2 o2;
        ASSERT_TRUE(o2.O2_Parse("A11;P22;T33;O44;E5"));
        EXPECT_NO_THROW(EXPECT_FALSE(o2.O2_Parse(reply)));
        EXPECT_EQ(o2.Amplitude_Temp(), 11);
        EXPECT_FLOAT_EQ(o2.Phase_Temp(), 0.22f);
        EXPECT_FLOAT_EQ(o2.Temperature_Temp(), 0.33f);
        EXPECT_FLOAT_EQ(o2.Oxygen_Temp(), 0.44f);
        EXPECT_EQ(o2.Error_Temp(), 5);
    }
    // The range limits themselves are numbers.
    cRYN_O2 o2;
    EXPECT_TRUE(o2.O2_Parse("E-32768;A-2000000000"));
    EXPECT_EQ(o2.Error_Temp(), -32768);
}

TEST(O2Capture, TraceOfTheCapturedReplyAndRepeatedCaptures) {
    cRYN_O2 o2;
    o2.setWavePoints(100);
    ASSERT_TRUE(o2.O2_Parse("A1000;P1000;O1250"));
    o2.O2_Capture();
    const auto w = o2.Waveform();
    ASSERT_EQ(w.size(), 101u);
    EXPECT_FLOAT_EQ(w[0], 1000.0f);
    EXPECT_NEAR(w[10], 367.879f, 1e-3);
    EXPECT_EQ(o2.Amplitude(), 1000);
    EXPECT_FLOAT_EQ(o2.Oxygen(), 12.5f);
    // A capture without a new parse repeats the reading exactly.
    const auto color = o2.WaveColor();
    o2.O2_Capture();
    EXPECT_EQ(o2.Waveform(), w);
    EXPECT_EQ(o2.WaveColor(), color);

    // A negative phase and a phase of 0 ("P0", or no reply yet) trace as a phase of 1.
    std::vector<std::vector<float>> traces;
    for (const char* phase : {"P-500", "P0", "P100"}) {
        ASSERT_TRUE(o2.O2_Parse(phase));
        o2.O2_Capture();
        traces.push_back(o2.Waveform());
    }
    EXPECT_EQ(traces[0], traces[2]);
    EXPECT_EQ(traces[1], traces[2]);
    EXPECT_NEAR(traces[2][1], 1000.0 / std::exp(1.0), 1e-3);
    for (float v : traces[1]) EXPECT_TRUE(std::isfinite(v));

    // Before any oxygen start the trace has one point; a fresh object captures zeros.
    cRYN_O2 fresh;
    fresh.O2_Capture();
    EXPECT_EQ(fresh.Waveform(), std::vector<float>{0.0f});
}

TEST(O2Color, RowsOfTheJetMap) {
    struct Case {
        float oxygen;
        Rgb want;
    };
    const Case cases[] = {{-3.0f, {0, 0, 143}},    {0.0f, {0, 0, 143}},    {5.0f, {0, 96, 255}},
                          {12.5f, {143, 255, 112}}, {20.9f, {255, 32, 0}}, {25.0f, {128, 0, 0}},
                          {40.0f, {128, 0, 0}},     {NAN, {0, 0, 143}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oxygen);
        cRYN_O2 o2;  // the first lookup of each object builds the table
        const Rgb got = rgb(o2.O2toColor(c.oxygen));
        EXPECT_EQ(got.r, c.want.r);
        EXPECT_EQ(got.g, c.want.g);
        EXPECT_EQ(got.b, c.want.b);
    }
    EXPECT_FLOAT_EQ(cRYN_O2::colorTable(0, 63), 0.5f);
    EXPECT_FLOAT_EQ(cRYN_O2::colorTable(2, 0), 0.5625f);
    EXPECT_FLOAT_EQ(cRYN_O2::colorTable(1, 55), 0.0f);
}

TEST(O2ReplySource, LinesFromTheSensorRaiseOneReadingEach) {
    sim::O2Sim sensor;
    ASSERT_TRUE(sensor.ok());
    core::Settings settings;
    cRYN_O2 o2(&settings);
    EXPECT_EQ(settings.text("O2", "txtO2_Settings"), "9600,n,8,1");
    const QString device = sensor.slaveName();
    o2.port().setDeviceResolver([device](int) { return device; });
    ASSERT_TRUE(o2.O2_Init()) << o2.lastError();
    QSignalSpy readings(&o2, &cRYN_O2::NewReading);

    sensor.sendReading();
    ASSERT_TRUE(io::waitUntil([&] { return readings.count() == 1; }, 5000));
    EXPECT_TRUE(o2.gO2NewReading);
    EXPECT_FLOAT_EQ(o2.Oxygen_Temp(), 20.95f);
    EXPECT_EQ(o2.Amplitude_Temp(), 1000);

    // A reply split over several writes, a garbled one, an endless line and a good one after.
    o2.gO2NewReading = false;
    sensor.sendRaw("A2000;P5");
    io::pauseMs(50);
    sensor.sendRaw("00;O1800\r\n");
    ASSERT_TRUE(io::waitUntil([&] { return readings.count() == 2; }, 5000));
    EXPECT_EQ(o2.Amplitude_Temp(), 2000);
    EXPECT_FLOAT_EQ(o2.Phase_Temp(), 5.0f);
    o2.gO2NewReading = false;
    sensor.sendRaw("A12;Pgarbage\r\n" + QByteArray(1000, 'O') + "\r\n\r\n");
    sensor.sendRaw("O1500\n");
    ASSERT_TRUE(io::waitUntil([&] { return readings.count() == 3; }, 5000));
    io::pauseMs(50);
    EXPECT_EQ(readings.count(), 3);
    EXPECT_EQ(o2.Amplitude_Temp(), 2000);
    EXPECT_FLOAT_EQ(o2.Oxygen_Temp(), 15.0f);
}

TEST(O2ReplySource, APortThatCannotBeOpenedIsReported) {
    core::Settings settings;
    settings.setText("O2", "txtO2_Comm", "3");
    cRYN_O2 o2(&settings);
    o2.port().setDeviceResolver([](int) { return testsupport::absentPort(QStringLiteral("o2")); });
    EXPECT_FALSE(o2.O2_Init());
    EXPECT_NE(o2.lastError().find(testsupport::absentPort(QStringLiteral("o2")).toStdString()),
              std::string::npos)
        << o2.lastError();
    EXPECT_FALSE(o2.port().portOpen());
}

}  // namespace
