#pragma once
// The USB link under the spectrometer's back-end: find and open a device by its
// ids, bulk transfers on its endpoints, close. LibusbTransport
// (libusb_transport.h) is the real one; the tests replay recorded byte
// sequences through a fake.
//
// Transfers are synchronous and have time-outs; one caller at a time.

#include <cstdint>
#include <string>
#include <vector>

namespace instruments {

enum class UsbStatus {
    Ok,
    NotFound,  // no device with the ids is attached
    Access,    // a device is there but this user may not open it
    Busy,      // another program holds the device
    NoDevice,  // the device went away (unplugged)
    Timeout,
    Overflow,  // the device sent more than was asked for
    Pipe,      // the endpoint stalled
    Io,
    Other
};

struct UsbTransfer {
    UsbStatus status = UsbStatus::Ok;
    int transferred = 0;  // bytes moved, also when the transfer failed part-way
};

// A short text for a status, for messages.
inline const char* usbStatusText(UsbStatus s) {
    switch (s) {
        case UsbStatus::Ok: return "no error";
        case UsbStatus::NotFound: return "no such device";
        case UsbStatus::Access: return "access denied";
        case UsbStatus::Busy: return "device in use";
        case UsbStatus::NoDevice: return "device disconnected";
        case UsbStatus::Timeout: return "time-out";
        case UsbStatus::Overflow: return "more data than expected";
        case UsbStatus::Pipe: return "endpoint stalled";
        case UsbStatus::Io: return "input/output error";
        case UsbStatus::Other: break;
    }
    return "USB error";
}

class UsbTransport {
  public:
    virtual ~UsbTransport() = default;
    // Number of attached devices with the vendor id and one of the product ids.
    virtual int count(std::uint16_t vendor, const std::vector<std::uint16_t>& products) = 0;
    // Opens the first such device and claims its interface 0; on Ok, product is its product id.
    virtual UsbStatus open(std::uint16_t vendor, const std::vector<std::uint16_t>& products,
                           std::uint16_t& product) = 0;
    // Releases the device, resets it and closes it (Ok and nothing done when none is open). The
    // reset's result: Ok (the device dropped what it had to send), NoDevice (it left the bus, or
    // came back as another device: what it had to send went with it), or why the reset failed (what
    // it had to send may still come, to whoever opens it next).
    [[nodiscard]] virtual UsbStatus close() = 0;
    // The device runs at high speed (480 Mbit/s) rather than full speed.
    virtual bool highSpeed() = 0;
    virtual UsbTransfer bulkWrite(std::uint8_t endpoint, const std::vector<std::uint8_t>& data, int timeoutMs) = 0;
    // Reads up to length bytes into buffer.
    virtual UsbTransfer bulkRead(std::uint8_t endpoint, std::uint8_t* buffer, int length, int timeoutMs) = 0;
    // The device opened is still on the bus (false when none is open, or it was unplugged).
    virtual bool attached() { return true; }
    // Clears a stall on an endpoint.
    virtual void clearHalt(std::uint8_t /*endpoint*/) {}
    // Resets the device on the bus: it drops what it had to send and takes its power-up state; it
    // stays open. NoDevice when it did not come back as the device opened (it must be opened again).
    virtual UsbStatus reset() { return UsbStatus::Other; }
    // Why the last count() or open() could not look at the bus ("" when it could).
    virtual std::string lastError() const { return {}; }
};

}  // namespace instruments
