/*
 * Acts as a USB transport whose traffic is held in packet queues, one per endpoint. bulkWrite()
 * logs a command and queues its reply or a spectrum; bulkRead() takes packets off again and
 * reports time-outs, overflows and unplugging. Transfers need open() first and fail with NoDevice
 * once the device is unplugged. Nothing here waits: the time-out arguments are unused, and an
 * empty queue times out at once.
 */
#include "sim/ocean_usb_sim.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace sim {

using instruments::UsbStatus;
using instruments::UsbTransfer;

// Characters that are not hex digits are skipped, even between the two digits of a byte; an odd
// last digit is dropped.
Bytes hexBytes(std::string_view text) {
    Bytes out;
    int nibbles = 0, value = 0;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
        value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
        if (++nibbles == 2) {
            out.push_back(static_cast<std::uint8_t>(value));
            nibbles = value = 0;
        }
    }
    return out;
}

void OceanUsbSim::sheetDevice() {
    const bool big = product == 0x1022;
    // At power-up: integration time 6 ms.
    replies[hexBytes("FE")] = {hexBytes(big ? "00 0F 70 17 00 00 00 00 00 0F 00 00 00 00 80 00"
                                            : "00 08 70 17 00 00 00 00 00 08 00 00 00 00 80 55")};
    if (!highSpeedBus) replies[hexBytes("FE")][0][14] = 0x00;
    replies[hexBytes("05 00")] = {hexBytes("05 00 46 4C 4D 53 31 32 33 34 35 00 00 00 00 00 00")};
    replies[hexBytes("05 01")] = {hexBytes("05 01 33 33 39 2E 38 36 37 31 00 00 00 00 00 00 00")};
    replies[hexBytes("05 02")] = {hexBytes("05 02 30 2E 33 38 30 39 32 31 34 00 00 00 00 00 00")};
    replies[hexBytes("05 03")] = {hexBytes("05 03 2D 31 2E 36 45 2D 30 35 00 00 00 00 00 00 00")};
    replies[hexBytes("05 04")] = {hexBytes("05 04 2D 32 2E 33 45 2D 31 30 00 00 00 00 00 00 00")};
}

std::vector<Bytes> OceanUsbSim::spectrumPackets(const std::function<int(int)>& value) const {
    const int perPacket = packetSize() / 2;
    std::vector<Bytes> packets;
    // Pixel counts are multiples of perPacket, so no packet runs past the last pixel: 2048 pixels
    // make 8 packets at high speed (256 each) or 64 at full speed (32 each), plus the sync packet.
    for (int first = 0; first < pixels(); first += perPacket) {
        Bytes p;
        for (int i = first; i < first + perPacket; ++i) {
            // Low byte first, and only the low 16 bits: 1000 (0x03E8) becomes E8 03.
            const int v = value(i);
            p.push_back(static_cast<std::uint8_t>(v & 0xFF));
            p.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        }
        packets.push_back(std::move(p));
    }
    packets.push_back({0x69});
    return packets;
}

void OceanUsbSim::queueRamp() {
    const int offset = rampOffset;
    // With offset 0 and 2048 pixels, the third ramp ends in 1000 + 2047 + 2 = 3049.
    const int last = pixels() - 1, noise = ramps++ % 256;
    queueSpectrum(spectrumPackets([=](int i) { return 1000 + i + offset + (i == last ? noise : 0); }));
    rampOffset += rampStep;
}

void OceanUsbSim::queueSpectrum(std::vector<Bytes> packets) {
    std::size_t k = 0;
    // Four 512-byte packets hold pixels 0 to 1023; the other 11 and the sync packet go to 0x82. A
    // host must read both endpoints to get the whole spectrum.
    if (product == 0x1022 && highSpeedBus)
        for (; k < 4 && k < packets.size(); ++k) queues[0x86].push_back(packets[k]);
    for (; k < packets.size(); ++k) queues[0x82].push_back(packets[k]);
}

int OceanUsbSim::count(std::uint16_t vendor, const std::vector<std::uint16_t>& products) {
    const bool ours = vendor == 0x2457 && std::find(products.begin(), products.end(), product) != products.end();
    return ours ? attached : 0;
}

UsbStatus OceanUsbSim::open(std::uint16_t vendor, const std::vector<std::uint16_t>& products,
                            std::uint16_t& opened) {
    if (count(vendor, products) == 0) return UsbStatus::NotFound;
    if (openStatus != UsbStatus::Ok) return openStatus;
    opened = product;
    open_ = true;
    ++opens;
    return UsbStatus::Ok;
}

UsbStatus OceanUsbSim::close() {
    if (!open_) return UsbStatus::Ok;
    ++closes;
    open_ = false;
    // An unplugged device still counts as closed here, but its queues are kept.
    if (unplugged) return UsbStatus::NoDevice;
    if (resetStatus == UsbStatus::Ok) queues.clear();
    return resetStatus;
}

UsbTransfer OceanUsbSim::bulkWrite(std::uint8_t endpoint, const Bytes& data, int) {
    if (unplugged || !open_) return {UsbStatus::NoDevice, 0};
    if (endpoint != 0x01) return {UsbStatus::Pipe, 0};
    written.push_back(data);
    // Only the single byte 09 asks for a spectrum. Other commands need an exact match in replies;
    // an unknown one is still logged and reported as written, so the host sees a time-out on
    // reading.
    if (data == Bytes{0x09}) {
        if (onSpectrumRequest) {
            onSpectrumRequest();
        } else {
            queueRamp();
        }
    } else if (auto r = replies.find(data); r != replies.end()) {
        for (const auto& p : r->second) queues[0x81].push_back(p);
    }
    return {UsbStatus::Ok, static_cast<int>(data.size())};
}

UsbTransfer OceanUsbSim::bulkRead(std::uint8_t endpoint, std::uint8_t* buffer, int length, int) {
    if (unplugged || !open_) return {UsbStatus::NoDevice, 0};
    const bool data = endpoint == 0x82 || endpoint == 0x86;
    if (data) {
        ++dataReads;
        readEndpoints.push_back(endpoint);
        // Runs before the queue is looked at, so packets the callback adds can be taken by this
        // same read.
        if (beforeDataRead) beforeDataRead();
    }
    auto& q = queues[endpoint];
    int done = 0;
    while (done < length) {
        // The bytes copied so far have left the queue; the partial count is the caller's only sign
        // of them.
        if (q.empty()) return {UsbStatus::Timeout, done};
        const Bytes& p = q.front();
        // The packet that does not fit stays queued, so a later read with more room can still take
        // it.
        if (static_cast<int>(p.size()) > length - done) return {UsbStatus::Overflow, done};
        // Counts packets across reads: with 2, two packets pass and the third attempt finds 0 and
        // unplugs, leaving that packet in the queue. A negative value skips the countdown.
        if (data && unplugAfterPackets >= 0 && unplugAfterPackets-- == 0) {
            unplugged = true;
            return {UsbStatus::NoDevice, done};
        }
        std::memcpy(buffer + done, p.data(), p.size());
        done += static_cast<int>(p.size());
        // Worked out before pop_front(), which ends the life of the packet p refers to.
        const bool shortPacket = static_cast<int>(p.size()) < packetSize();
        q.pop_front();
        if (shortPacket) break;
    }
    return {UsbStatus::Ok, done};
}

UsbStatus OceanUsbSim::reset() {
    // Counted even when the reset then fails.
    ++resets;
    if (unplugged || !open_) return UsbStatus::NoDevice;
    if (resetStatus == UsbStatus::Ok) queues.clear();
    return resetStatus;
}

}  // namespace sim
