#pragma once
// A fibre spectrometer on a fake USB bus, for the USB back-end's tests. It
// keeps one queue of USB packets per IN endpoint and a log of what the host
// wrote to 0x01. A command the device answers queues its reply packets on
// 0x81; a spectrum request (09) queues the packets of one spectrum: the ramp
// 1000 + pixel (plus rampOffset, raised by rampStep at each request) in
// 512-byte packets at high speed or 64-byte packets at full speed, then the
// one-byte sync packet 69; its last pixel reads the number of ramps queued
// before it (mod 256) more, as a detector's read noise makes no two scans
// alike. A USB4000 at high speed puts its first four packets on 0x86. Tests
// change the queued packets to make faults.
//
// A read of n bytes joins queued packets until n bytes are read or a packet
// shorter than the endpoint's packet size has been taken: a time-out (with
// the partial count) when the queue runs dry, an overflow when the next packet
// is larger than the room left, as libusb reports them.
//
// sheetDevice() answers the open with the example replies of the protocol
// notes: serial number "FLMS12345" and the coefficients 339.8671, 0.3809214,
// -1.6E-05 and -2.3E-10.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "instruments/spectrometer/usb_transport.h"

namespace sim {

using Bytes = std::vector<std::uint8_t>;

// "05 00 46" to its bytes.
Bytes hexBytes(std::string_view text);

class OceanUsbSim : public instruments::UsbTransport {
  public:
    // --- the bus ---
    int attached = 1;
    std::uint16_t product = 0x101E;
    instruments::UsbStatus openStatus = instruments::UsbStatus::Ok;  // Access, Busy...
    bool highSpeedBus = true;

    // --- the device ---
    // Replies by the exact bytes of the command; each a list of packets for 0x81.
    std::map<Bytes, std::vector<Bytes>> replies;
    // Called for each spectrum request (09); queueRamp() unless set.
    std::function<void()> onSpectrumRequest;
    int rampOffset = 0, rampStep = 0;
    int ramps = 0;  // ramps queued
    // Unplugs the device after this many more packets have been read from the data endpoints (-1: never).
    int unplugAfterPackets = -1;
    bool unplugged = false;
    // Called at the start of every read from a data endpoint (on the reading thread).
    std::function<void()> beforeDataRead;
    // What a reset of the device returns; an Ok reset drops every packet queued.
    instruments::UsbStatus resetStatus = instruments::UsbStatus::Ok;

    // --- what happened ---
    std::vector<Bytes> written;
    std::map<std::uint8_t, std::deque<Bytes>> queues;
    std::vector<std::uint8_t> readEndpoints;  // data endpoints in the order they were read
    std::atomic<int> dataReads{0};
    bool open_ = false;
    int opens = 0, closes = 0, resets = 0;

    // The replies of the protocol notes (status, serial number, coefficients) for the product.
    void sheetDevice();
    int pixels() const { return product == 0x1022 ? 3840 : 2048; }
    int packetSize() const { return highSpeedBus ? 512 : 64; }
    // The packets of one spectrum with pixel values value(i), and the sync packet.
    std::vector<Bytes> spectrumPackets(const std::function<int(int)>& value) const;
    // Queues one ramp spectrum on its endpoints.
    void queueRamp();
    // Queues packets of a spectrum on its endpoints as the device would (0x86 first for a USB4000 at high speed).
    void queueSpectrum(std::vector<Bytes> packets);

    // --- UsbTransport ---
    int count(std::uint16_t vendor, const std::vector<std::uint16_t>& products) override;
    instruments::UsbStatus open(std::uint16_t vendor, const std::vector<std::uint16_t>& products,
                                std::uint16_t& opened) override;
    // Resets the device as reset() does (not counted among the resets).
    [[nodiscard]] instruments::UsbStatus close() override;
    bool highSpeed() override { return highSpeedBus; }
    instruments::UsbTransfer bulkWrite(std::uint8_t endpoint, const Bytes& data, int timeoutMs) override;
    instruments::UsbTransfer bulkRead(std::uint8_t endpoint, std::uint8_t* buffer, int length,
                                      int timeoutMs) override;
    instruments::UsbStatus reset() override;
};

}  // namespace sim
