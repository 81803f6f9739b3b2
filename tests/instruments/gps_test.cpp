// The GPS receiver against its simulator on a pseudo-terminal, the GGA fields,
// the checksum, and the UTM conversion.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "instruments/gps/cryn_gps.h"
#include "instruments/io/event_wait.h"
#include "io_fake_host.h"
#include "sim/gps_sim.h"

namespace {

// The text between "$" and "*". The two commas at its end matter: they stand for an empty age and
// an empty station, which bring the sentence to the required 15 fields.
const QByteArray kGga = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";

// Adds the frame and a matching checksum, so a test that expects rejection of such a sentence is
// testing its content and not its checksum.
std::string sentence(const QByteArray& body) {
    return sim::nmeaSentence(body).toStdString();
}

TEST(Gps, FixFromTheReceiverOnAPseudoTerminal) {
    testsupport::FakeHost host;
    sim::GpsSim rx;
    host.attach(7, rx);
    cRYN_GPS gps(host);
    // The signal carries no text, so OnComm is given an empty string and takes the received bytes
    // from the port itself.
    QObject::connect(&host.comm(2), &io::SerialPort::comm, [&] { gps.OnComm(""); });
    QSignalSpy fixes(&gps, &cRYN_GPS::NewGPS);
    gps.Init(7);
    ASSERT_TRUE(gps.PortOpen()) << host.comm(2).lastError().toStdString();
    EXPECT_FALSE(gps.StatusOK());
    // A sentence of another type comes first and must be skipped without being taken for a fix.
    rx.send("$GPGSV,3,1,11,03,03,111,00*74\r\n");
    rx.sendSentence(kGga);
    ASSERT_TRUE(io::waitUntil([&] { return fixes.count() > 0; }, 3000));
    EXPECT_TRUE(gps.StatusOK());
    EXPECT_EQ(gps.UTC(), "123519");
    // The last two digits before the decimal point belong to the minutes: 4807.038 is 48 degrees
    // and 07.038 minutes, and 48 + 7.038 / 60 = 48.1173.
    EXPECT_EQ(gps.Latitude(), "48 07.038 N");
    EXPECT_NEAR(gps.Latitude_Dec(), 48.1173, 1e-4);
    // Longitude has three degree digits, so 01131.000 splits into 011 and 31.000, or 11.516667
    // degrees.
    EXPECT_EQ(gps.Longitude(), "011 31.000 E");
    EXPECT_NEAR(gps.Longitude_Dec(), 11.516667, 1e-5);
    EXPECT_EQ(gps.QualityIndicator(), 1);
    EXPECT_EQ(gps.Satellites(), 8);
    EXPECT_FLOAT_EQ(gps.HDOP(), 0.9f);
    EXPECT_FLOAT_EQ(gps.Altitude_M(), 545.4f);
    EXPECT_NEAR(gps.Altitude_Ft(), 1789.37, 1e-2);
    EXPECT_FLOAT_EQ(gps.Geoidal_M(), 46.9f);
    // An empty age is reported as -1, which keeps it apart from a real age of 0.
    EXPECT_FLOAT_EQ(gps.DGPS_Age(), -1.0f);
    EXPECT_EQ(gps.Text_Raw(), kGga.toStdString());
    // Nothing is left over: the skipped sentence and the line ends were consumed along with the
    // GGA.
    EXPECT_TRUE(gps.pending().empty());

    // Closing for a push and restarting.
    gps.setPortOpen(false);
    EXPECT_FALSE(host.comm(2).portOpen());
    EXPECT_FALSE(gps.StatusOK());
    // Takes no port number; it reopens the port that Init was given.
    gps.Restart();
    EXPECT_TRUE(gps.PortOpen());
    EXPECT_TRUE(host.comm(2).portOpen());
}

TEST(Gps, SentencesCompleteAcrossArrivals) {
    testsupport::FakeHost host;
    host.hdSerialFlag = true;  // text handed over directly
    cRYN_GPS gps(host);
    const std::string full = sentence(kGga);
    const size_t star = full.find('*');
    gps.OnComm(full.substr(0, star + 2));  // one checksum character: waits
    EXPECT_FALSE(gps.StatusOK());
    gps.OnComm(full.substr(star + 2));
    EXPECT_TRUE(gps.StatusOK());
    EXPECT_EQ(gps.Latitude(), "48 07.038 N");

    // Another sentence and a partial GGA are kept together until the GGA completes.
    const std::string other = sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
    // The six empty fields after the quality must read as 0. S and W make the decimal values
    // negative, while the text forms keep positive digits followed by the letter.
    const std::string gga2 = sentence("GPGGA,1,4807.038,S,01131.000,W,2,,,,,,,5.5,0012");
    gps.OnComm(other + gga2.substr(0, 20));
    // The finished GPRMC sentence stays in the buffer too, until the GGA behind it is complete.
    EXPECT_EQ(gps.pending(), other + gga2.substr(0, 20));
    gps.OnComm(gga2.substr(20));
    EXPECT_TRUE(gps.pending().empty());
    EXPECT_EQ(gps.Latitude(), "48 07.038 S");
    EXPECT_NEAR(gps.Latitude_Dec(), -48.1173, 1e-4);
    EXPECT_EQ(gps.Longitude(), "011 31.000 W");
    EXPECT_NEAR(gps.Longitude_Dec(), -11.516667, 1e-5);
    EXPECT_EQ(gps.Satellites(), 0);
    EXPECT_FLOAT_EQ(gps.HDOP(), 0.0f);
    EXPECT_FLOAT_EQ(gps.Altitude_M(), 0.0f);
    EXPECT_FLOAT_EQ(gps.DGPS_Age(), 5.5f);
    // The station is kept as text, so its leading zeros survive.
    EXPECT_EQ(gps.BaseStationID(), "0012");
}

TEST(Gps, FieldRules) {
    testsupport::FakeHost host;
    host.hdSerialFlag = true;
    cRYN_GPS gps(host);
    gps.Init(1);
    // Init has already set the date, so the comparison below shows that a sentence without a
    // position leaves it alone.
    const QDateTime before = gps.DateOfLast();
    gps.OnComm(sentence("GPGGA,000000,,,,,0,00,,,M,,M,,"));  // no fix
    EXPECT_EQ(gps.Latitude(), "0");
    EXPECT_EQ(gps.Longitude(), "0");
    EXPECT_FLOAT_EQ(gps.Latitude_Dec(), 0.0f);
    EXPECT_EQ(gps.DateOfLast(), before);

    // The altitude unit is F here, so 545.4 is taken as feet and converted to 166.24 m. The
    // geoidal height is in metres, and its minus sign must survive the conversion to feet.
    gps.OnComm(sentence("GPGGA,1,4807.038,N,01131.000,E,1,08,0.9,545.4,F,-3.2,M,,"));
    EXPECT_FLOAT_EQ(gps.Altitude_Ft(), 545.4f);
    EXPECT_NEAR(gps.Altitude_M(), 166.24, 1e-2);
    EXPECT_NEAR(gps.Geoidal_Ft(), -3.2 * 3.28084, 1e-4);

    // Fewer than 15 fields: fix unchanged, but the sentence counts as received.
    QSignalSpy fixes(&gps, &cRYN_GPS::NewGPS);
    gps.OnComm(sentence("GPGGA,2,1234.5,N"));
    EXPECT_EQ(fixes.count(), 1);
    // Still the time of the previous full sentence, not the "2" of the short one.
    EXPECT_EQ(gps.UTC(), "1");
}

TEST(Gps, BadChecksumOrBadFieldChangesNothing) {
    testsupport::FakeHost host;
    host.hdSerialFlag = true;
    cRYN_GPS gps(host);
    gps.OnComm(sentence(kGga));
    // Created after the good sentence, so its count covers just the ones sent from here on.
    QSignalSpy fixes(&gps, &cRYN_GPS::NewGPS);

    std::string corrupt = sentence("GPGGA,1,5000.000,N,00100.000,E,1,08,0.9,545.4,M,46.9,M,,");
    // Flipping the low bit changes the first checksum character, for example "4" to "5", while the
    // body stays well formed.
    corrupt[corrupt.find('*') + 1] ^= 1;  // wrong checksum
    gps.OnComm(corrupt);
    // A good checksum over a malformed longitude: no new latitude with the old longitude.
    gps.OnComm(sentence("GPGGA,2,5000.000,N,001x0.000,E,1,08,0.9,545.4,M,46.9,M,,"));
    // The position is valid here, but a quality that is not a number rejects the whole sentence,
    // including the time.
    gps.OnComm(sentence("GPGGA,3,5000.000,N,00100.000,E,one,08,0.9,545.4,M,46.9,M,,"));
    // Framed by hand, because sentence() would add a correct checksum where this needs one that is
    // not hexadecimal.
    gps.OnComm("$GPGGA,4,5000.000,N,00100.000,E,1,08,0.9,545.4,M,46.9,M,,*ZZ\r\n");
    EXPECT_EQ(fixes.count(), 0);
    EXPECT_EQ(gps.UTC(), "123519");
    EXPECT_EQ(gps.Latitude(), "48 07.038 N");
    EXPECT_EQ(gps.Longitude(), "011 31.000 E");
    // Rejected sentences must leave the buffer as well, or they would stand in the way of the next
    // one.
    EXPECT_TRUE(gps.pending().empty());
    // The next good sentence is taken.
    gps.OnComm(sentence("GPGGA,5,5000.000,N,00100.000,E,1,08,0.9,545.4,M,46.9,M,,"));
    EXPECT_EQ(fixes.count(), 1);
    EXPECT_EQ(gps.Latitude(), "50 00.000 N");
}

TEST(Gps, GgaFromAnyTalker) {
    for (const char* talker : {"GP", "GN", "GL", "GA", "GB", "BD", "GQ"}) {
        // A new receiver for each talker, so a latitude left from the previous round cannot
        // satisfy the check.
        testsupport::FakeHost host;
        host.hdSerialFlag = true;
        cRYN_GPS gps(host);
        // Dropping the first two characters leaves "GGA,...", so the talker is the one thing that
        // changes.
        const QByteArray body = QByteArray(talker) + kGga.mid(2);
        // Another sentence of the same talker ahead of it is passed over.
        gps.OnComm(sentence(QByteArray(talker) + "GSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"));
        gps.OnComm(sentence(body));
        EXPECT_EQ(gps.Text_Raw(), body.toStdString()) << talker;
        EXPECT_EQ(gps.Latitude(), "48 07.038 N") << talker;
        EXPECT_TRUE(gps.pending().empty()) << talker;
    }
    // Not a talker: lower case, digits, or a three-letter one.
    testsupport::FakeHost host;
    host.hdSerialFlag = true;
    cRYN_GPS gps(host);
    for (const char* body : {"gpGGA,1,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                             "G1GGA,1,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                             "PGPGGA,1,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"})
        gps.OnComm(sentence(body));
    // One receiver saw all three sentences, so a single accepted one would have set the status.
    EXPECT_FALSE(gps.StatusOK());
}

TEST(Gps, ImpossiblePositionKeepsTheLastFix) {
    // In each pair one field is wrong and the other good, so a rejection can be traced to that
    // field. "4807e1" is here because a general number parser would accept the exponent, and
    // 18000.500 is just half a minute past 180 degrees.
    const char* fields[][2] = {
        {"48 7.038", "01131.000"},   // blank inside the number
        {"48-7.038", "01131.000"},   // sign inside the number
        {"-4807.038", "01131.000"},  // sign in front
        {"+4807.038", "01131.000"}, {"4807.0.38", "01131.000"}, {"4807.038 ", "01131.000"},
        {"4807e1", "01131.000"},    {"48", "01131.000"},        // degrees only
        {"4860.000", "01131.000"},                              // minutes of 60
        {"4899.000", "01131.000"},  {"9100.000", "01131.000"},  // latitude above 90
        {"9000.001", "01131.000"},  {"4807.038", "18100.000"},  // longitude above 180
        {"4807.038", "18000.500"},  {"4807.038", "011 31.000"}, {"4807.038", "0-131.000"},
        {"4807.038", "01160.000"},  {"4807.038", "011"},
    };
    testsupport::FakeHost host;
    host.hdSerialFlag = true;
    cRYN_GPS gps(host);
    gps.OnComm(sentence(kGga));
    QSignalSpy fixes(&gps, &cRYN_GPS::NewGPS);
    for (const auto& f : fields) {
        // The time is "2", so finding "123519" afterwards proves that not even the fields ahead of
        // the bad one were stored.
        const QByteArray body = QByteArray("GNGGA,2,") + f[0] + ",N," + f[1] + ",E,1,08,0.9,545.4,M,46.9,M,,";
        gps.OnComm(sentence(body));
        EXPECT_EQ(gps.UTC(), "123519") << body.toStdString();
        EXPECT_NEAR(gps.Latitude_Dec(), 48.1173, 1e-4) << body.toStdString();
        EXPECT_NEAR(gps.Longitude_Dec(), 11.516667, 1e-5) << body.toStdString();
        EXPECT_TRUE(gps.pending().empty()) << body.toStdString();
    }
    EXPECT_EQ(fixes.count(), 0);
    // The edges of the globe are positions.
    gps.OnComm(sentence("GNGGA,3,9000.000,S,18000.000,W,1,08,0.9,545.4,M,46.9,M,,"));
    EXPECT_FLOAT_EQ(gps.Latitude_Dec(), -90.0f);
    EXPECT_FLOAT_EQ(gps.Longitude_Dec(), -180.0f);
    // Minutes just below 60 are valid, and "00000" shows that the decimal part may be left out.
    gps.OnComm(sentence("GNGGA,4,0059.9999,N,00000,E,1,08,0.9,545.4,M,46.9,M,,"));
    EXPECT_NEAR(gps.Latitude_Dec(), 59.9999 / 60, 1e-6);
    EXPECT_FLOAT_EQ(gps.Longitude_Dec(), 0.0f);
    EXPECT_EQ(fixes.count(), 2);
}

TEST(Gps, WaitingTextStaysWithinItsBoundForAnyInput) {
    // The most text that may wait in the receiver, measured below after each arrival.
    constexpr size_t bound = 4096;
    struct Case {
        const char* name;
        std::string head;  // sent once
        char fill;         // then a megabyte of this in pieces
    };
    // Each case is a way to keep the buffer from emptying: a "$" that may start a sentence, a GGA
    // that never reaches its "*", or bytes that are not text. The binary head is given its length
    // because it begins with a zero byte, which would otherwise end the string at once.
    const Case cases[] = {
        {"lone dollar", "$", 'x'},
        {"binary", std::string("\x00\xff$\x80", 4), '\xA5'},
        {"dollars", "", '$'},
        {"open GGA", "$GPGGA,1,4807.038,N,", '7'},
        {"other sentence", "$GPGSV,3,1,11,03,03,111,00", ','},
    };
    for (const Case& c : cases) {
        testsupport::FakeHost host;
        host.hdSerialFlag = true;
        cRYN_GPS gps(host);
        gps.OnComm(c.head);
        size_t largest = 0;
        for (int i = 0; i < 1000; ++i) {
            // Piece sizes run from 1000 to 1006, so any trimming falls at shifting places and not
            // at the same boundary each time.
            gps.OnComm(std::string(1000 + i % 7, c.fill));
            largest = std::max(largest, gps.pending().size());
        }
        EXPECT_LE(largest, bound) << c.name;
        // The receiver recovers with the next sentence.
        gps.OnComm("\r\n" + sentence(kGga));
        EXPECT_EQ(gps.Latitude(), "48 07.038 N") << c.name;
        EXPECT_TRUE(gps.pending().empty()) << c.name;
    }
    // A GGA split right after its "$" behind a long run of other text still completes.
    testsupport::FakeHost host;
    host.hdSerialFlag = true;
    cRYN_GPS gps(host);
    const std::string full = sentence(kGga);
    // 4196 characters of other text exceed the bound and must go, but the "$GP" at the end has to
    // stay, because the rest of the sentence follows in the next call.
    gps.OnComm(std::string(bound + 100, 'z') + full.substr(0, 3));
    EXPECT_EQ(gps.pending(), full.substr(0, 3));
    gps.OnComm(full.substr(3));
    EXPECT_EQ(gps.Latitude(), "48 07.038 N");
}

TEST(Gps, HdSerialPortOpenFlagAndFailedInit) {
    testsupport::FakeHost host;
    host.hdSerialFlag = true;
    cRYN_GPS gps(host);
    gps.Init(3);
    // In HD-serial mode Init opens no port, yet it does set the date of the last sentence.
    EXPECT_FALSE(gps.PortOpen());
    EXPECT_TRUE(gps.DateOfLast().isValid());
    gps.setPortOpen(false);
    EXPECT_FALSE(gps.PortOpen());
    gps.setPortOpen(true);
    EXPECT_TRUE(gps.PortOpen());
    // In this mode a false does not lower the flag once it is raised; with a serial port the same
    // call closes the link. The host's port stays closed throughout.
    gps.setPortOpen(false);
    EXPECT_TRUE(gps.PortOpen());
    EXPECT_FALSE(host.comm(2).portOpen());

    testsupport::FakeHost serial;
    cRYN_GPS nothing(serial);
    nothing.Init(4);  // no device behind port 4
    EXPECT_FALSE(nothing.PortOpen());
    EXPECT_FALSE(nothing.StatusOK());
    // Unlike the HD-serial case above, an Init that fails to open its port leaves the date unset.
    EXPECT_FALSE(nothing.DateOfLast().isValid());
}

TEST(Gps, Utm) {
    struct Case {
        float lat, lon;
        int zone;
        double easting, northing;  // < 0: not checked
        bool north;
    };
    // Zones are 6 degrees wide from 180 west, so longitude 0 falls in 31. At 60 N, 5 E the plain
    // rule gives 31, but the exception for Norway makes it 32. Longitude 180 would give 61 and
    // must wrap to 1. The point at 78 N, 75 W checks that the Svalbard rule leaves western
    // longitudes alone.
    const Case cases[] = {
        {0.0f, 0.0f, 31, 166021.44, 0.0, true}, {60.0f, 5.0f, 32, -1, -1, true},
        {78.0f, 15.0f, 33, -1, -1, true},       {78.0f, -75.0f, 18, -1, -1, true},
        {10.0f, 180.0f, 1, -1, -1, true},       {-33.9f, 18.4f, 34, -1, -1, false},
    };
    for (const Case& c : cases) {
        float e = -1, n = -1;
        int16_t zone = 0;
        // Starts as the opposite of the expected value, so the check fails if LL_UTM does not
        // write it.
        bool north = !c.north;
        cRYN_GPS::LL_UTM(c.lat, c.lon, e, n, zone, north);
        EXPECT_EQ(zone, c.zone) << c.lat << "," << c.lon;
        EXPECT_EQ(north, c.north) << c.lat << "," << c.lon;
        if (c.easting >= 0) {
            EXPECT_NEAR(e, c.easting, 2.0) << c.lat << "," << c.lon;
        }
        if (c.northing >= 0) {
            EXPECT_NEAR(n, c.northing, 2.0) << c.lat << "," << c.lon;
        }
        // At 33.9 S the distance from the equator is about 3,750 km, so the northing should be
        // near 6,250 km, inside these limits.
        if (c.lat < 0) {
            EXPECT_GT(n, 5000000.0f);  // southern: 10,000 km false northing added
            EXPECT_LT(n, 10000000.0f);
        }
    }
    float e = 5, n = 6;
    int16_t zone = 7;
    bool north = false;
    // A latitude that is not a number leaves the outputs as the caller set them, which is why they
    // start with recognisable values.
    cRYN_GPS::LL_UTM(std::nanf(""), 0.0f, e, n, zone, north);
    EXPECT_EQ(zone, 7);
    EXPECT_FLOAT_EQ(e, 5.0f);
}

}  // namespace
