#pragma once
// What the log record asks of its neighbours, as small interfaces: the depth
// device's offsets and conductivity constants, the oscilloscope's name, the GPS
// receiver's last fix, and the clock. The hub wires the real devices (and
// SystemLogClock); tests use the plain doubles at the end of this file.

#include <array>
#include <cstdint>
#include <string>

#include "core/regional.h"

namespace core {

// Read-outs of the depth device taken at log start.
class DepthReadout {
  public:
    virtual ~DepthReadout() = default;
    virtual float Offset_Ft() const = 0;  // cone-to-window offset (ft)
    virtual float Offset_M() const = 0;   // the same in m
    virtual float Blow_Offset() const = 0;
    virtual float Cond_Offset() const = 0;
    virtual float Cond_Constant(std::int32_t i) const = 0;  // i 0..2
};

// The oscilloscope's name as read when it was initialised.
class ScopeReadout {
  public:
    virtual ~ScopeReadout() = default;
    virtual std::string ScopeName() const = 0;
};

// The GPS receiver's last valid fix.
class GpsReadout {
  public:
    virtual ~GpsReadout() = default;
    // Local date and time of the last valid fix; the zero date-time (DateTime{})
    // while no fix has been received.
    virtual DateTime DateOfLast() const = 0;
    virtual std::string UTC() const = 0;
    virtual std::string Latitude() const = 0;
    virtual std::string Longitude() const = 0;
    virtual std::string BaseStationID() const = 0;
    virtual float Latitude_Dec() const = 0;   // decimal degrees, negative south
    virtual float Longitude_Dec() const = 0;  // decimal degrees, negative west
    virtual float HDOP() const = 0;
    virtual float Altitude_Ft() const = 0;
    virtual float Altitude_M() const = 0;
    virtual float Geoidal_Ft() const = 0;
    virtual float Geoidal_M() const = 0;
    virtual float DGPS_Age() const = 0;
    virtual std::int32_t QualityIndicator() const = 0;
    virtual std::int32_t Satellites() const = 0;
};

// The present local time and the initials of the current time-zone name.
class LogClock {
  public:
    virtual ~LogClock() = default;
    virtual DateTime now() const = 0;
    virtual std::string timeZoneInitials() const = 0;
};

// The machine's clock: the local time and the time zone's initials.
class SystemLogClock : public LogClock {
  public:
    DateTime now() const override;
    std::string timeZoneInitials() const override;
};

// ---------------------------------------------------------------------------
// Test doubles: plain values the test sets.

struct FakeDepthReadout : DepthReadout {
    float offsetFt = 0.0f, offsetM = 0.0f, blowOffset = 0.0f, condOffset = 0.0f;
    std::array<float, 3> condConstant{};
    float Offset_Ft() const override { return offsetFt; }
    float Offset_M() const override { return offsetM; }
    float Blow_Offset() const override { return blowOffset; }
    float Cond_Offset() const override { return condOffset; }
    float Cond_Constant(std::int32_t i) const override {
        return condConstant.at(static_cast<std::size_t>(i));
    }
};

struct FakeScopeReadout : ScopeReadout {
    std::string name;
    std::string ScopeName() const override { return name; }
};

struct FakeGpsReadout : GpsReadout {
    DateTime dateOfLast{};
    std::string utc, latitude, longitude, baseStationID;
    float latitudeDec = 0.0f, longitudeDec = 0.0f, hdop = 0.0f, altitudeFt = 0.0f, altitudeM = 0.0f,
          geoidalFt = 0.0f, geoidalM = 0.0f, dgpsAge = 0.0f;
    std::int32_t quality = 0, satellites = 0;
    DateTime DateOfLast() const override { return dateOfLast; }
    std::string UTC() const override { return utc; }
    std::string Latitude() const override { return latitude; }
    std::string Longitude() const override { return longitude; }
    std::string BaseStationID() const override { return baseStationID; }
    float Latitude_Dec() const override { return latitudeDec; }
    float Longitude_Dec() const override { return longitudeDec; }
    float HDOP() const override { return hdop; }
    float Altitude_Ft() const override { return altitudeFt; }
    float Altitude_M() const override { return altitudeM; }
    float Geoidal_Ft() const override { return geoidalFt; }
    float Geoidal_M() const override { return geoidalM; }
    float DGPS_Age() const override { return dgpsAge; }
    std::int32_t QualityIndicator() const override { return quality; }
    std::int32_t Satellites() const override { return satellites; }
};

struct FakeLogClock : LogClock {
    DateTime time{2026, 5, 14, 9, 30, 0};
    std::string zone = "CEST";
    DateTime now() const override { return time; }
    std::string timeZoneInitials() const override { return zone; }
};

}  // namespace core
