/*
 * Plays the device side of a fibre spectrometer, turning the host's command bytes into replies and
 * spectra queued per endpoint. command() answers a query at once but merely counts a spectrum
 * request. advance() moves the device's time on, turns an ended scan into an entry in `leaving` if
 * a request waits, and hands due entries to queueSpectrum(). That applies the faults set and fills
 * `queued` or, behind a pause, `paused`. expectedCounts() supplies the pixel values both for the
 * packets and for lastCounts(), so the two agree.
 */
#include "emulated_spectrometer.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace usbemu {

namespace {

std::string hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (const auto v : b) {
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

// Low byte first, as USB descriptors need: 0x0200 becomes 00 02. Bits above the sixteenth are
// dropped.
void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

}  // namespace

// Takes hex numbers parted by white space, such as "0A 01". Text that is not hex makes std::stoul
// throw; empty text gives no bytes.
Bytes hexBytes(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte) out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return out;
}

std::string EmulatedSpectrometer::sysfsRecord(const std::string& devicePath, int devnum) const {
    // Device, configuration, interface 0 (vendor class) and its bulk endpoints.
    const bool split = product == kUsb4000;
    // A USB4000 declares 0x86 at full speed too, although spectrumPackets() sends on it at high
    // speed only. This count must match the address list below.
    const int endpoints = split ? 4 : 3;
    const unsigned maxPacket = static_cast<unsigned>(packetSize());
    Bytes d{0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40};
    put16(d, kVendor);
    put16(d, product);
    put16(d, 0x0200);
    d.insert(d.end(), {0x01, 0x02, 0x03, 0x01});
    d.insert(d.end(), {0x09, 0x02});
    // Total length of the configuration: its own 9 bytes, 9 for the interface and 7 per endpoint,
    // so 39 with three endpoints and 46 with four. The host relies on it to find the end of the
    // block.
    put16(d, 9 + 9 + 7 * static_cast<unsigned>(endpoints));
    d.insert(d.end(), {0x01, 0x01, 0x00, 0x80, 0xFA});
    d.insert(d.end(), {0x09, 0x04, 0x00, 0x00, static_cast<std::uint8_t>(endpoints), 0xFF, 0x00, 0x00, 0x00});
    std::vector<std::uint8_t> addresses{0x01, 0x81, 0x82};
    if (split) addresses.push_back(0x86);
    for (const auto ep : addresses) {
        d.insert(d.end(), {0x07, 0x05, ep, 0x02});
        put16(d, maxPacket);
        d.push_back(0x00);
    }
    char number[4];
    std::snprintf(number, sizeof number, "%03d", devnum);
    std::ostringstream r;
    // In the attribute lines the escaped \n belongs to the attribute's value, and the real line
    // break after it ends the record line.
    r << "P: " << devicePath << "\n"
      << "N: bus/usb/001/" << number << "\n"
      << "E: SUBSYSTEM=usb\n"
      << "E: DEVTYPE=usb_device\n"
      << "E: DEVNAME=/dev/bus/usb/001/" << number << "\n"
      << "E: BUSNUM=001\n"
      << "E: DEVNUM=" << number << "\n"
      << "A: busnum=1\\n\n"
      << "A: devnum=" << devnum << "\\n\n"
      << "A: bConfigurationValue=1\\n\n"
      << "A: speed=" << (highSpeed ? "480" : "12") << "\\n\n"
      << "A: emulated=1\\n\n"
      << "H: descriptors=" << hex(d) << "\n";
    return r.str();
}

// Commands, sent spectrum times and fault settings survive, so the numbering of spectra runs on
// across a reset.
void EmulatedSpectrometer::reset() {
    ++resets;
    integrationUs = scanUs = kPowerUpUs;
    scanStart = now;
    lamp = 0;
    trigger = 0;
    requests = 0;
    leaving.clear();
    queued.clear();
    paused.clear();
    pausedUntilRequest = false;
}

// Sets the time of every waiting answer, including those not held. Paused packets are left alone,
// and nothing moves until the next advance().
void EmulatedSpectrometer::sendHeldAt(Clock::time_point at) {
    for (auto& answer : leaving) {
        answer.at = at;
        answer.untilRequest = false;
    }
}

void EmulatedSpectrometer::release() { releaseAt(now); }

void EmulatedSpectrometer::releaseAt(Clock::time_point at) {
    sendHeldAt(at);
    if (!paused.empty()) pausedUntil = at;
    pausedUntilRequest = false;
}

// A `to` in the past does not turn the clock back, but answers and packets already due still
// leave.
void EmulatedSpectrometer::advance(Clock::time_point to) {
    if (to > now) {
        now = to;
        while (scanEnd() <= now) {
            // One scan serves one request: with 6 ms scans from 0 and two requests, running to 13
            // ms answers them with the scans ending at 6 and 12 ms.
            if (requests > 0) {
                --requests;
                // It leaves after the answers asked for before it (only the first waiting leaves),
                // and later still, or when let go, when it is held back.
                Leaving answer{scanEnd(), scanUs, false};
                if (lateAnswerMs == kHeld || lateAnswerMs == kUntilNextRequest) {
                    // This time is never reached, so the entry also blocks those behind it, since
                    // only the front of the queue is looked at.
                    answer.at = Clock::time_point::max();
                    answer.untilRequest = lateAnswerMs == kUntilNextRequest;
                } else {
                    answer.at += std::chrono::milliseconds(lateAnswerMs);
                }
                lateAnswerMs = 0;
                leaving.push_back(answer);
            }
            // The start must move before scanUs changes, because scanEnd() uses both. After a 6 ms
            // scan from 0, a new time of 100 ms gives a scan from 6 to 106 ms.
            scanStart = scanEnd();
            scanUs = integrationUs;
            // Nobody waits: the scans until now pass unseen.
            if (requests == 0 && scanEnd() <= now) {
                const auto scan = std::chrono::microseconds(scanUs);
                // The division drops the fraction, so the start moves by whole scans: from 12 ms,
                // with 6 ms scans and now at 40 ms, it moves by 4 scans to 36 ms.
                scanStart += scan * ((now - scanStart) / scan);
            }
        }
    }
    // What is due leaves, also what was let go at the time the device has run to.
    while (!leaving.empty() && leaving.front().at <= now) {
        queueSpectrum(leaving.front().us);
        leaving.pop_front();
    }
    endPause();
}

void EmulatedSpectrometer::endPause() {
    if (paused.empty() || pausedUntil > now) return;
    for (auto& [ep, p] : paused) queued[ep].push_back(std::move(p));
    paused.clear();
}

void EmulatedSpectrometer::queueReply(const Bytes& reply) {
    if (!silent) queued[0x81].push_back(reply);
}

void EmulatedSpectrometer::command(const Bytes& b) {
    commands.push_back(b);
    if (b.empty()) return;
    // The argument is low byte first; -1 marks a command too short to hold one, which the range
    // checks below then reject.
    const auto arg16 = [&] { return b.size() >= 3 ? (b[1] | (b[2] << 8)) : -1; };
    switch (b[0]) {
        case 0x01:
            // Initialise: lamp and trigger as at power-up. The time set stays, the scan under way
            // runs on, and data queued or asked for is kept.
            lamp = 0;
            trigger = 0;
            break;
        case 0x02:
            if (b.size() == 5) {
                // 02 A0 86 01 00 gives 100000 us. The top byte is widened first, as shifting it as
                // an int could overflow.
                const std::uint32_t us =
                    b[1] | (b[2] << 8) | (b[3] << 16) | (static_cast<std::uint32_t>(b[4]) << 24);
                // scanUs is left alone: advance() takes up the new time when the scan under way
                // ends.
                if (us >= minUs() && us <= maxUs()) integrationUs = us;  // out of range: ignored
            }
            break;
        case 0x03:
            if (arg16() >= 0) lamp = arg16();
            break;
        case 0x0A:
            if (arg16() >= 0 && arg16() <= 3) trigger = arg16();
            break;
        case 0x05: {
            if (b.size() != 2) break;
            // The reply is 17 bytes: the command, the index asked for and 15 characters. Short
            // text is padded with zeros, longer text is cut, and an index above 4 gives zeros
            // throughout.
            Bytes reply{0x05, b[1]};
            std::string text;
            if (b[1] == 0) text = serial;
            if (b[1] >= 1 && b[1] <= 4) text = coefficients[b[1] - 1u];
            for (std::size_t i = 0; i < 15; ++i)
                reply.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
            queueReply(reply);
            break;
        }
        case 0xFE: {
            Bytes s;
            put16(s, static_cast<unsigned>(pixels()));
            // Reports the time set, which may differ from that of the scan under way.
            put32(s, integrationUs);
            s.push_back(static_cast<std::uint8_t>(lamp));
            s.push_back(static_cast<std::uint8_t>(trigger));
            s.push_back(0);
            // Data packets per spectrum, without the sync packet: 2048 pixels at high speed give
            // 4096 / 512 = 8.
            s.push_back(static_cast<std::uint8_t>(pixels() * 2 / packetSize()));
            s.insert(s.end(), {0, 0, 0, 0});
            s.push_back(highSpeed ? 0x80 : 0x00);
            s.push_back(0);
            queueReply(s);
            break;
        }
        case 0x09:
            // A silent device counts no request, yet the request still lets go what was held for
            // it.
            if (!silent) ++requests;  // sent when the scan under way ends
            // What was held until the host asked for another spectrum leaves now.
            for (auto& answer : leaving) {
                if (answer.untilRequest) {
                    answer.at = now;
                    answer.untilRequest = false;
                }
            }
            if (pausedUntilRequest) {
                pausedUntil = now;
                pausedUntilRequest = false;
            }
            break;
        default:
            break;
    }
}

std::vector<std::pair<std::uint8_t, Bytes>> EmulatedSpectrometer::spectrumPackets(std::uint32_t us,
                                                                                  int number) const {
    Bytes data;
    const auto counts = expectedCounts(us, number);
    for (const double c : counts) put16(data, static_cast<unsigned>(c));
    std::vector<std::pair<std::uint8_t, Bytes>> out;
    const std::size_t size = static_cast<std::size_t>(packetSize());
    for (std::size_t at = 0; at < data.size(); at += size) {
        // A USB4000 at high speed has 7680 bytes: four packets go to 0x86, the other eleven and
        // the sync packet to 0x82.
        const std::uint8_t ep = splitSpectrum() && at < 2048 ? 0x86 : 0x82;
        out.push_back(
            {ep, Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(std::min(at + size, data.size())))});
    }
    out.push_back({0x82, Bytes{0x69}});
    return out;
}

std::vector<double> EmulatedSpectrometer::expectedCounts(std::uint32_t us, int number) const {
    std::vector<double> c(static_cast<std::size_t>(pixels()));
    const double tag = tagScans ? 4096.0 * (number % 8) : 0.0;
    // Whole milliseconds count, as us / 1000 is an integer division: pixel 10 at 100000 us reads
    // 1110. The cap keeps values within 16 bits.
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = std::min<double>(65535.0, 1000.0 + i + us / 1000 + tag);
    c.back() = std::min<double>(65535.0, c.back() + number % 256);
    return c;
}

std::vector<double> EmulatedSpectrometer::lastCounts(std::uint32_t us, int scans) const {
    const int sent = static_cast<int>(spectrumTimesUs.size());
    std::vector<double> sum(static_cast<std::size_t>(pixels()), 0.0);
    // With five spectra sent and scans = 2, this averages numbers 3 and 4.
    for (int n = std::max(0, sent - scans); n < sent; ++n) {
        const auto one = expectedCounts(us, n);
        for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += one[i];
    }
    for (auto& v : sum) v /= scans;
    return sum;
}

void EmulatedSpectrometer::queueSpectrum(std::uint32_t us) {
    if (stalePacket) {
        queued[0x82].push_back(Bytes(static_cast<std::size_t>(packetSize()), 0x55));
        stalePacket = false;
    }
    // Taken before the time is recorded, so the first spectrum is number 0.
    const int number = static_cast<int>(spectrumTimesUs.size());
    spectrumTimesUs.push_back(us);
    auto packets = spectrumPackets(us, number);
    const bool twice = answerTwice != 0;
    // kEveryAnswer is negative, so it is not counted down and stays in force.
    if (answerTwice > 0) --answerTwice;
    if (wrongSync) {
        // Must come before packets are dropped or doubled, while the last packet is still the sync
        // packet.
        packets.back().second = Bytes{*wrongSync};
        wrongSync.reset();
    }
    if (shortPacket >= 0 && shortPacket < static_cast<int>(packets.size())) {
        packets[static_cast<std::size_t>(shortPacket)].second.resize(
            static_cast<std::size_t>(packetSize() / 2));
        shortPacket = -1;
    }
    if (dropPacket >= 0 && dropPacket < static_cast<int>(packets.size())) {
        packets.erase(packets.begin() + dropPacket);
        dropPacket = -1;
    }
    // The countdown runs only while an unplug is set: with spectraBeforeUnplug at 2, two spectra
    // go whole and the third is cut.
    if (unplugAfterPackets >= 0 && spectraBeforeUnplug-- <= 0) {
        packets.resize(std::min(packets.size(), static_cast<std::size_t>(unplugAfterPackets)));
        unplugAfterPackets = -1;
        spectraBeforeUnplug = 0;
        unplugWhenDrained = true;
    }
    if (twice) {
        // The same scan again, right behind it.
        const auto again = packets;
        packets.insert(packets.end(), again.begin(), again.end());
        ++duplicatesSent;
    }
    // Packets whose pause is over go first; otherwise a new pause below would overwrite
    // pausedUntil and hold them again.
    endPause();
    for (std::size_t k = 0; k < packets.size(); ++k) {
        auto& [ep, p] = packets[k];
        // The index counts packets after any drop, cut or doubling above.
        if (static_cast<int>(k) == pausePacket) {
            const bool held = pauseMs == kHeld || pauseMs == kUntilNextRequest;
            pausedUntil = held ? Clock::time_point::max() : now + std::chrono::milliseconds(pauseMs);
            pausedUntilRequest = pauseMs == kUntilNextRequest;
            pausePacket = -1;
            paused.emplace_back(ep, std::move(p));
        } else if (!paused.empty()) {
            paused.emplace_back(ep, std::move(p));  // behind the packets paused
        } else {
            queued[ep].push_back(std::move(p));
        }
    }
}

}  // namespace usbemu
