/*
 * Gathers receiver text into rxBuffer_ until a whole GGA sentence with a matching checksum is
 * there, then parses it into a copy of the fix and announces it with NewGPS. Text arrives either
 * as an argument of OnComm or, when that is empty, from the host's port; with the HD board the
 * local port is left alone. StatusOK_ and DateOfLast_ tell two things apart: that sentences arrive
 * intact, and when one last carried a real fix. The UTM conversion at the end is independent of
 * all this state.
 */
#include "instruments/gps/cryn_gps.h"

#include <cmath>
#include <optional>
#include <vector>

#include "core/number_text.h"
#include "instruments/io/device_host.h"
#include "instruments/io/event_wait.h"
#include "instruments/io/serial_port.h"

namespace {

constexpr double kFtPerM = 3.28084;
constexpr size_t kBufferBound = 4096;

std::optional<double> number(std::string_view s) {
    return core::parseDouble(s);
}

// Halves round to the even neighbour under the default rounding mode, so "2.5" gives 2. The range
// test comes first because casting a double that does not fit into int32_t is undefined.
std::optional<int32_t> integer(std::string_view s) {
    const auto v = number(s);
    if (!v || std::fabs(*v) > 2147483647.0) return std::nullopt;
    return static_cast<int32_t>(std::nearbyint(*v));
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Empty fields are kept, so a field's index does not depend on which others are filled: "a,,b"
// gives "a", "", "b". An empty string gives one empty part.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t p = s.find(sep, start);
        out.emplace_back(s, start, p == std::string::npos ? std::string::npos : p - start);
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

// Start of the next GGA sentence at or after from: "$", a two-letter talker
// ("GP", "GN", "GL", "GA", "GB", ...) and "GGA".
size_t findGga(const std::string& buffer, size_t from) {
    for (size_t p = buffer.find('$', from); p != std::string::npos; p = buffer.find('$', p + 1)) {
        // The header needs six characters, "$GPGGA". With fewer left it may still be arriving, and
        // any later "$" would have even less behind it, so the search ends here.
        if (buffer.size() - p < 6) return std::string::npos;
        const auto upper = [&](size_t i) { return buffer[i] >= 'A' && buffer[i] <= 'Z'; };
        if (upper(p + 1) && upper(p + 2) && buffer.compare(p + 3, 3, "GGA") == 0) return p;
    }
    return std::string::npos;
}

// An NMEA coordinate: exactly `degreeDigits` digits of degrees, then the minutes
// as digits with at most one decimal point; no blank, sign or exponent anywhere.
// Gives decimal degrees, or nothing when the text is malformed or the minutes
// are 60 or more.
std::optional<double> coordinate(std::string_view text, size_t degreeDigits) {
    if (text.size() <= degreeDigits) return std::nullopt;
    bool point = false;
    size_t minuteDigits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (i >= degreeDigits) ++minuteDigits;
        } else if (c == '.' && i >= degreeDigits && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // Catches a text such as "48.", which is longer than its degrees but has no minutes.
    if (minuteDigits == 0) return std::nullopt;
    const auto degrees = number(text.substr(0, degreeDigits));
    const auto minutes = number(text.substr(degreeDigits));
    if (!degrees || !minutes || *minutes >= 60.0) return std::nullopt;
    // "4807.038" with two degree digits is 48 degrees and 7.038 minutes: 48 + 7.038 / 60 =
    // 48.1173.
    return *degrees + *minutes / 60.0;
}

double degToRad(double deg) {
    return deg * 0.0174532925199433;
}

}  // namespace

cRYN_GPS::cRYN_GPS(io::DeviceHost& host, QObject* parent) : QObject(parent), host_(host) {}

io::SerialPort& cRYN_GPS::port() {
    return host_.comm(2);
}

// Empties the port's input only. Callers that also want the collected text gone clear rxBuffer_
// themselves.
void cRYN_GPS::ClearInputBuffer() {
    if (!host_.hdSerial()) port().clearInput();
}

void cRYN_GPS::Init(int32_t portNumber) {
    if (!host_.hdSerial()) {
        CommPort_ = portNumber;
        io::SerialPort& p = port();
        // When the number is refused while the port is open, the port is closed and the number set
        // once more.
        if (!p.setCommPort(portNumber) && p.portOpen()) {
            p.setPortOpen(false);
            p.setCommPort(portNumber);
        }
        p.setRThreshold(1);
        io::pauseMs(0);
        if (p.portOpen()) p.setPortOpen(false);
        // The port is opened, closed and opened again; ok stays true only if both opens succeed,
        // and the second is not tried after a failed first.
        bool ok = p.setPortOpen(true);
        io::pauseMs(0);
        p.setPortOpen(false);
        io::pauseMs(0);
        ok = ok && p.setPortOpen(true);
        if (!ok) {
            PortOpen_ = false;
            StatusOK_ = false;
            return;
        }
        PortOpen_ = p.portOpen();
    }
    ClearInputBuffer();
    // Starts the age of the last fix at now instead of at an invalid date. From here on only a
    // sentence with a nonzero quality moves it.
    DateOfLast_ = QDateTime::currentDateTime();
}

void cRYN_GPS::setPortOpen(bool v) {
    if (v == PortOpen_) return;
    if (host_.hdSerial()) {
        PortOpen_ = true;
        return;
    }
    port().setPortOpen(v);
    // The flag is read back from the port, so an open that failed shows as closed and also takes
    // StatusOK_ down.
    PortOpen_ = port().portOpen();
    if (!PortOpen_) StatusOK_ = false;
}

// setPortOpen ignores a request that matches the current state. The first open therefore makes
// sure that the close after it is acted on, whatever the state was before.
void cRYN_GPS::Restart() {
    setPortOpen(true);
    setPortOpen(false);
    setPortOpen(true);
    ClearInputBuffer();
}

// Non-empty text is appended whatever the port setup. Empty text stands for a port event, and only
// a receive event makes the port be read.
void cRYN_GPS::OnComm(const std::string& text) {
    if (!text.empty()) {
        rxBuffer_ += text;
    } else {
        if (host_.hdSerial()) return;
        if (port().commEvent() != io::SerialPort::comEvReceive) return;
        rxBuffer_ += port().input().toStdString();
    }
    const auto fail = [&] {
        ClearInputBuffer();
        rxBuffer_.clear();
    };
    size_t s = findGga(rxBuffer_, 0);
    size_t a = std::string::npos;
    for (;;) {
        if (s == std::string::npos) {
            // Text of other sentences only: keep the tail from the last "$", which may
            // be the start of a GGA sentence, and nothing when that tail is longer
            // than any sentence could be.
            if (rxBuffer_.size() > kBufferBound) {
                const size_t last = rxBuffer_.rfind('$');
                if (last == std::string::npos || rxBuffer_.size() - last > kBufferBound)
                    rxBuffer_.clear();
                else
                    rxBuffer_.erase(0, last);
            }
            return;
        }
        a = rxBuffer_.find('*', s);
        // The sentence is complete only with both checksum digits after the "*": with "*" at index
        // 70, the buffer must hold at least 73 characters. Until then the text waits for the next
        // call.
        if (a == std::string::npos || a + 2 >= rxBuffer_.size()) {
            if (rxBuffer_.size() > kBufferBound)
                rxBuffer_.erase(0, s);                    // what lies before the sentence is never used
            if (rxBuffer_.size() > kBufferBound) fail();  // a sentence this long is not NMEA
            return;
        }
        unsigned sum = 0;
        // The checksum is the XOR of all characters between "$" and "*", with neither of them
        // included.
        for (size_t i = s + 1; i < a; ++i) sum ^= static_cast<unsigned char>(rxBuffer_[i]);
        const int hi = hexDigit(rxBuffer_[a + 1]);
        const int lo = hexDigit(rxBuffer_[a + 2]);
        // The two hex digits make one byte: "4F" is 4 * 16 + 15 = 79. If a sentence was cut off,
        // the "*" found may belong to the one after it; the sum then fails and the search resumes
        // one character past this "$", so that the following sentence is still found.
        if (hi >= 0 && lo >= 0 && static_cast<unsigned>(hi * 16 + lo) == sum) break;
        // Damaged or cut sentence: look for the next one in what has arrived.
        const size_t next = findGga(rxBuffer_, s + 1);
        if (next == std::string::npos) return fail();
        s = next;
    }
    const std::string sentence = rxBuffer_.substr(s + 1, a - s - 1);
    // Set on the checksum alone, so it stays true even when a field is refused below.
    StatusOK_ = true;
    if (!Parse_GPGGA(sentence)) return fail();
    ClearInputBuffer();
    // Emptied before the signal, so a slot that calls OnComm starts with a clear buffer. One call
    // gives at most one NewGPS.
    rxBuffer_.clear();
    emit NewGPS();
}

bool cRYN_GPS::Parse_GPGGA(const std::string& sentence) {
    const std::vector<std::string> f = split(sentence, ',');
    if (f.size() < 15) return true;
    // All fields go into this copy, which replaces fix_ only at the end; a return of false on the
    // way leaves the last fix whole.
    Fix n = fix_;
    n.UTC = f[1];
    // A position off the globe is refused like any malformed field: the last fix stays.
    if (!f[2].empty()) {
        const auto lat = coordinate(f[2], 2);
        if (!lat || *lat > 90.0) return false;
        // The text form splits degrees from minutes: "4807.038" and "N" become "48 07.038 N".
        n.Latitude = f[2].substr(0, 2) + " " + f[2].substr(2) + " " + f[3];
        n.Latitude_Dec = static_cast<float>(*lat);
    } else {
        n.Latitude = "0";
        n.Latitude_Dec = 0;
    }
    if (!f[4].empty()) {
        const auto lon = coordinate(f[4], 3);
        if (!lon || *lon > 180.0) return false;
        n.Longitude = f[4].substr(0, 3) + " " + f[4].substr(3) + " " + f[5];
        n.Longitude_Dec = static_cast<float>(*lon);
    } else {
        n.Longitude = "0";
        n.Longitude_Dec = 0;
    }
    // The range checks above work on unsigned degrees; the hemisphere letter turns into a sign
    // only here.
    if (f[3] == "S") n.Latitude_Dec = -n.Latitude_Dec;
    if (f[5] == "W") n.Longitude_Dec = -n.Longitude_Dec;
    const auto quality = integer(f[6]);
    if (!quality) return false;
    n.QualityIndicator = *quality;
    if (f[7].empty()) {
        n.Satellites = 0;
    } else {
        const auto sats = integer(f[7]);
        if (!sats) return false;
        n.Satellites = *sats;
    }
    // n starts as the previous fix, so an empty field must be reset explicitly or the old value
    // would pass for a new one.
    n.HDOP = 0;
    if (!f[8].empty()) {
        const auto h = number(f[8]);
        if (!h) return false;
        n.HDOP = static_cast<float>(*h);
    }
    // Fills both units from one number: 100 with unit "M" gives 100 m and 328.084 ft. With any
    // other unit the number is taken as feet. An empty value gives 0 in both.
    const auto height = [](const std::string& value, const std::string& unit, float& ft, float& m) {
        ft = m = 0;
        if (value.empty()) return true;
        const auto v = number(value);
        if (!v) return false;
        if (unit == "M") {
            m = static_cast<float>(*v);
            ft = static_cast<float>(static_cast<double>(m) * kFtPerM);
        } else {
            ft = static_cast<float>(*v);
            m = static_cast<float>(static_cast<double>(ft) / kFtPerM);
        }
        return true;
    };
    if (!height(f[9], f[10], n.Altitude_Ft, n.Altitude_M)) return false;
    if (!height(f[11], f[12], n.Geoidal_Ft, n.Geoidal_M)) return false;
    if (f[13].empty()) {
        // -1 keeps "no age given" apart from an age of 0 seconds.
        n.DGPS_Age = -1;
    } else {
        const auto age = number(f[13]);
        if (!age) return false;
        n.DGPS_Age = static_cast<float>(*age);
    }
    n.BaseStationID = f[14];
    n.Text_Raw = sentence;
    fix_ = std::move(n);
    // Quality 0 means no fix in NMEA, so a receiver that talks without a position lets this date
    // grow old.
    if (fix_.QualityIndicator != 0) DateOfLast_ = QDateTime::currentDateTime();
    return true;
}

void cRYN_GPS::LL_UTM(float lat, float lon, float& easting, float& northing, int16_t& zone, bool& northern) {
    if (!std::isfinite(lat) || !std::isfinite(lon)) return;
    const double a = 6378137.0;
    const double e2 = 0.00669437999;
    const double ep2 = e2 / 0.99330562001;
    const double k0 = 0.9996;
    const double Lat = lat;
    // Wraps the longitude into -180 up to but not including 180: 190 becomes -170, and 180 becomes
    // -180. This keeps the zone below within 1 to 60.
    const double L = (lon + 180.0) - std::floor((lon + 180.0) / 360.0) * 360.0 - 180.0;
    const double latRad = degToRad(Lat);
    const double longRad = degToRad(L);
    // Zones are 6 degrees wide, counted from -180: longitude 9 gives floor(189 / 6) + 1 = 32.
    int z = static_cast<int>(std::floor((L + 180.0) / 6.0)) + 1;
    // The standard grid widens zone 32 over south-west Norway: latitude 60, longitude 4 would be
    // zone 31 by the formula but belongs to 32.
    if (Lat >= 56.0 && Lat < 64.0 && L >= 3.0 && L < 12.0) z = 32;
    // Around Svalbard the grid uses only the odd zones 31 to 37, with wider bands.
    if (Lat >= 72.0 && Lat < 84.0) {
        if (L >= 0.0 && L < 9.0)
            z = 31;
        else if (L >= 9.0 && L < 21.0)
            z = 33;
        else if (L >= 21.0 && L < 33.0)
            z = 35;
        else if (L >= 33.0 && L < 42.0)
            z = 37;
    }
    zone = static_cast<int16_t>(z);
    // The zone's central meridian: zone 32 gives 186 - 180 + 3 = 9 degrees.
    const double longOriginRad = degToRad((z - 1) * 6.0 - 180.0 + 3.0);
    const double sinLat = std::sin(latRad), cosLat = std::cos(latRad), tanLat = std::tan(latRad);
    const double N = a / std::sqrt(1.0 - e2 * sinLat * sinLat);
    const double T = tanLat * tanLat;
    const double C = ep2 * cosLat * cosLat;
    // Offset from the central meridian in radians, shrunk by the cosine of the latitude; the
    // series below are powers of it.
    const double A = cosLat * (longRad - longOriginRad);
    // M is the distance along the meridian from the equator to this latitude, in metres, negative
    // in the south.
    const double M =
        a * ((1.0 - e2 / 4.0 - 3.0 * e2 * e2 / 64.0 - 5.0 * e2 * e2 * e2 / 256.0) * latRad -
             (3.0 * e2 / 8.0 + 3.0 * e2 * e2 / 32.0 + 45.0 * e2 * e2 * e2 / 1024.0) * std::sin(2.0 * latRad) +
             (15.0 * e2 * e2 / 256.0 + 45.0 * e2 * e2 * e2 / 1024.0) * std::sin(4.0 * latRad) -
             (35.0 * e2 * e2 * e2 / 3072.0) * std::sin(6.0 * latRad));
    const double E = k0 * N *
                         (A + (1.0 - T + C) * A * A * A / 6.0 +
                          (5.0 - 18.0 * T + T * T + 72.0 * C - 58.0 * ep2) * std::pow(A, 5) / 120.0) +
                     500000.0;
    double Nn = k0 * (M + N * tanLat *
                              (A * A / 2.0 + (5.0 - T + 9.0 * C + 4.0 * C * C) * std::pow(A, 4) / 24.0 +
                               (61.0 - 58.0 * T + T * T + 600.0 * C - 330.0 * ep2) * std::pow(A, 6) / 720.0));
    easting = static_cast<float>(E);
    northing = static_cast<float>(Nn);
    if (Lat < 0.0) {
        // Southern northings are negative, so 10,000,000 m is added: -1,000 becomes 9,999,000. The
        // hemisphere flag is needed to undo this.
        northing = static_cast<float>(static_cast<double>(northing) + 10000000.0);
        northern = false;
    } else {
        northern = true;
    }
}
