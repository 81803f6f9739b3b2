#pragma once
// The GPS receiver: collects NMEA text from the host's serial port 2 (or, with
// the HD board carrying the serial devices, text handed over through OnComm),
// keeps the latest GGA fix ("$GPGGA", or "$GNGGA", "$GLGGA", ... from any
// two-letter talker), and converts latitude and longitude to UTM.
// A sentence is used only when its checksum matches and its position lies on
// the globe, and its fields are applied all together or not at all. Text
// waiting for a sentence is bounded to 4,096 bytes whatever arrives.

#include <QDateTime>
#include <QObject>
#include <cstdint>
#include <string>

namespace io {
class DeviceHost;
class SerialPort;
}  // namespace io

class cRYN_GPS : public QObject {
    Q_OBJECT
  public:
    explicit cRYN_GPS(io::DeviceHost& host, QObject* parent = nullptr);

    int32_t CommPort() const { return CommPort_; }
    bool PortOpen() const { return PortOpen_; }
    void setPortOpen(bool v);
    bool StatusOK() const { return StatusOK_; }
    const QDateTime& DateOfLast() const { return DateOfLast_; }
    const std::string& Text_Raw() const { return fix_.Text_Raw; }
    const std::string& UTC() const { return fix_.UTC; }
    const std::string& Latitude() const { return fix_.Latitude; }
    const std::string& Longitude() const { return fix_.Longitude; }
    float Latitude_Dec() const { return fix_.Latitude_Dec; }
    float Longitude_Dec() const { return fix_.Longitude_Dec; }
    int32_t QualityIndicator() const { return fix_.QualityIndicator; }
    int32_t Satellites() const { return fix_.Satellites; }
    float HDOP() const { return fix_.HDOP; }
    float Altitude_Ft() const { return fix_.Altitude_Ft; }
    float Altitude_M() const { return fix_.Altitude_M; }
    float Geoidal_Ft() const { return fix_.Geoidal_Ft; }
    float Geoidal_M() const { return fix_.Geoidal_M; }
    float DGPS_Age() const { return fix_.DGPS_Age; }
    const std::string& BaseStationID() const { return fix_.BaseStationID; }

    void Init(int32_t port);
    void OnComm(const std::string& text);
    void Restart();
    // WGS 84 transverse Mercator; outputs are left alone for a latitude or longitude that is not finite.
    static void LL_UTM(float lat, float lon, float& easting, float& northing, int16_t& zone, bool& northern);

    // Text of the receive buffer still waiting for a complete sentence.
    const std::string& pending() const { return rxBuffer_; }

  signals:
    void NewGPS();

  private:
    struct Fix {
        std::string Text_Raw, UTC, Latitude, Longitude, BaseStationID;
        float Latitude_Dec = 0, Longitude_Dec = 0, HDOP = 0, Altitude_Ft = 0, Altitude_M = 0;
        float Geoidal_Ft = 0, Geoidal_M = 0, DGPS_Age = 0;
        int32_t QualityIndicator = 0, Satellites = 0;
    };
    io::SerialPort& port();
    void ClearInputBuffer();
    // Applies the sentence (from "GPGGA" or another talker's "..GGA" to the last field) to the fix;
    // false, fix untouched, when a number field is malformed or the position impossible.
    bool Parse_GPGGA(const std::string& sentence);

    io::DeviceHost& host_;
    int32_t CommPort_ = 0;
    bool PortOpen_ = false;
    bool StatusOK_ = false;
    QDateTime DateOfLast_;
    Fix fix_;
    std::string rxBuffer_;
};
