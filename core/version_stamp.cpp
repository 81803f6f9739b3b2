/*
 * Writes and reads version stamps by modular exponentiation on byte strings. ModExp parses its hex
 * arguments, reduces the base, pads all three numbers to one width and runs bigPowMod, which works
 * through bigMulMod and bigAddMod; these rely on equal widths and on factors already below the
 * modulus. MyVersion_Encode packs the parts and applies the public exponent, MyVersion_Decode
 * applies the private one and cuts the digits apart, and LogVersionNumber folds the resulting text
 * into one number.
 */
#include "core/version_stamp.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "core/number_text.h"

namespace core {
namespace {

using Big = std::vector<std::uint8_t>;  // most significant byte first

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument(std::string("not a hexadecimal digit: ") + c);
}

// One byte per two digits, plus a leading zero byte.
Big bigFromHex(std::string_view hex) {
    std::string h(hex);
    if (h.size() % 2 != 0) h.insert(0, "0");
    // The spare byte takes the carry of bigAddMod, whose sum can reach almost twice the modulus.
    // "ABC" becomes 00 0A BC.
    Big b(1, 0);
    for (size_t i = 0; i < h.size(); i += 2)
        b.push_back(static_cast<std::uint8_t>(hexValue(h[i]) * 16 + hexValue(h[i + 1])));
    return b;
}

void bigPad(Big& b, size_t n) { b.insert(b.begin(), n - b.size(), 0); }

bool bigIsZero(const Big& b) {
    return std::all_of(b.begin(), b.end(), [](std::uint8_t v) { return v == 0; });
}

// The bit that leaves one byte enters the top of the next: 01 02 (258) becomes 00 81 (129).
void bigShiftRight(Big& b) {
    unsigned carry = 0;
    for (auto& byte : b) {
        const unsigned next = byte & 1u;
        byte = static_cast<std::uint8_t>((byte >> 1) | (carry << 7));
        carry = next;
    }
}

// Byte order equals numeric order only because both numbers have the same length and start with
// the most significant byte.
bool bigLess(const Big& a, const Big& b) { return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end()); }

// Needs a at or above b, since a final borrow is dropped. For 01 00 less 00 01 the low byte gives
// -1, stored as 255 with a borrow that takes the high byte to 0.
void bigSubtract(Big& a, const Big& b) {
    int borrow = 0;
    for (size_t i = a.size(); i-- > 0;) {
        int d = a[i] - b[i] - borrow;
        borrow = d < 0 ? 1 : 0;
        a[i] = static_cast<std::uint8_t>(d + (borrow ? 256 : 0));
    }
}

// (a + b) mod m, both below m.
Big bigAddMod(Big a, const Big& b, const Big& m) {
    unsigned carry = 0;
    for (size_t i = a.size(); i-- > 0;) {
        const unsigned s = a[i] + b[i] + carry;
        a[i] = static_cast<std::uint8_t>(s & 0xFF);
        carry = s >> 8;
    }
    // The sum is below 2m, so one subtraction is enough.
    if (!bigLess(a, m)) bigSubtract(a, m);
    return a;
}

// Doubles b for each further bit of a and adds it to r where the bit is set: a = 5 (binary 101)
// gives b + 4b. Reducing after every addition keeps the values within the width.
Big bigMulMod(Big a, Big b, const Big& m) {
    Big r(a.size(), 0);
    while (!bigIsZero(a)) {
        if (a.back() & 1u) r = bigAddMod(r, b, m);
        bigShiftRight(a);
        if (bigIsZero(a)) break;
        b = bigAddMod(b, b, m);
    }
    return r;
}

// Squares and multiplies from the lowest exponent bit: e = 17 (binary 10001) multiplies in b,
// squares four times, then multiplies in b^16.
Big bigPowMod(Big b, Big e, const Big& m) {
    Big r(b.size(), 0);
    r.back() = 1;
    if (!bigLess(r, m)) r.assign(r.size(), 0);  // modulus 1
    while (!bigIsZero(e)) {
        if (e.back() & 1u) r = bigMulMod(r, b, m);
        bigShiftRight(e);
        if (bigIsZero(e)) break;
        b = bigMulMod(b, b, m);
    }
    return r;
}

// b mod m in time linear in b's length: the bytes of b enter a remainder of
// m's width one at a time, each step leaving it below m again after at most
// 255 subtractions. m has a leading zero byte, as bigFromHex makes it.
Big bigReduce(const Big& b, const Big& m) {
    Big r(m.size(), 0);
    for (std::uint8_t byte : b) {
        // r < m < 256^(m.size()-1), so r x 256 + byte still fits in m.size() bytes.
        r.erase(r.begin());
        r.push_back(byte);
        while (!bigLess(r, m)) bigSubtract(r, m);
    }
    return r;
}

std::string twoHex(int v) {
    // 5 gives "005" and so "05"; the fixed width is what lets MyVersion_Decode cut by position.
    const std::string h = "00" + basModExp::DecimalToHex(static_cast<std::uint64_t>(v));
    return h.substr(h.size() - 2);
}

}  // namespace

namespace basModExp {

std::string DecimalToHex(std::uint64_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), digits[value % 16]);
        value /= 16;
    } while (value != 0);
    return out;
}

std::string HexToDecimal(std::string_view hex) {
    std::string h(hex);
    if (h.size() % 2 != 0) h.insert(0, "0");
    if (h.size() >= 25) return "Cannot convert";
    // At most 24 digits (96 bits): base-10^9 limbs, least significant first.
    std::vector<std::uint32_t> limbs{0};
    for (size_t i = 0; i < h.size(); i += 2) {
        std::uint64_t carry = static_cast<std::uint64_t>(hexValue(h[i]) * 16 + hexValue(h[i + 1]));
        for (auto& limb : limbs) {
            // Each byte multiplies the number by 256 and adds itself. For "0100000000" the last
            // step makes 16777216 x 256 = 4294967296, which leaves 294967296 in the limb and
            // pushes 4 as a new one.
            const std::uint64_t v = static_cast<std::uint64_t>(limb) * 256 + carry;
            limb = static_cast<std::uint32_t>(v % 1000000000u);
            carry = v / 1000000000u;
        }
        while (carry) {
            limbs.push_back(static_cast<std::uint32_t>(carry % 1000000000u));
            carry /= 1000000000u;
        }
    }
    std::string out = std::to_string(limbs.back());
    for (size_t i = limbs.size() - 1; i-- > 0;) {
        const std::string part = std::to_string(limbs[i]);
        // Lower limbs need their leading zeros: limbs 5 and 1 read 1000000005.
        out += std::string(9 - part.size(), '0') + part;
    }
    return out;
}

std::string ModExp(std::string_view base, std::string_view exponent, std::string_view modulus) {
    Big b = bigFromHex(base), e = bigFromHex(exponent), m = bigFromHex(modulus);
    if (bigIsZero(m)) throw std::domain_error("ModExp: zero modulus");
    // A base at or above the modulus (a damaged or forged stamp, of any
    // length) is reduced first; the result is the same power.
    b = bigReduce(b, m);
    const size_t n = std::max({b.size(), e.size(), m.size()});
    bigPad(b, n);
    bigPad(e, n);
    bigPad(m, n);
    const Big r = bigPowMod(b, e, m);
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t byte : r) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 15]);
    }
    const size_t first = out.find_first_not_of('0');
    return first == std::string::npos ? "0" : out.substr(first);
}

}  // namespace basModExp

const VersionKey& kVersionKey() {
    static const VersionKey key{"8EA494ED", "11", "192BD6D1"};
    return key;
}

std::string MyVersion_Encode(int major, int minor, int revision, const VersionKey& key) {
    // ModExp drops leading zeros, so the "1" holds the positions: 2.1.5 becomes "1020105", where
    // "020105" alone would come back as "20105".
    const std::string plain = "1" + twoHex(major) + twoHex(minor) + twoHex(revision);
    return basModExp::ModExp(plain, key.publicExponent, key.modulus);
}

std::optional<std::string> MyVersion_Decode(std::string_view stamp, const VersionKey& key) {
    std::string t;
    try {
        t = basModExp::ModExp(stamp, key.privateExponent, key.modulus);
    } catch (const std::invalid_argument&) {
        // The exception from hexValue marks an unreadable stamp; the domain_error of a zero
        // modulus still reaches the caller.
        return std::nullopt;
    }
    t = t.empty() ? t : t.substr(1);
    auto part = [&](size_t from, size_t len) {
        const std::string piece = from < t.size() ? t.substr(from, len) : std::string();
        return piece.empty() ? std::string("0") : basModExp::HexToDecimal(piece);
    };
    const std::string last = t.size() >= 2 ? t.substr(t.size() - 2) : t;
    return part(0, 2) + "." + part(2, 2) + "." + (last.empty() ? "0" : basModExp::HexToDecimal(last));
}

}  // namespace core

namespace core::modTools {

std::optional<float> LogVersionNumber(std::string_view stamp, const VersionKey& key) {
    const auto v = MyVersion_Decode(stamp, key);
    if (!v) return std::nullopt;
    if (v->empty()) return 0.0f;
    double parts[3] = {0, 0, 0};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t dot = v->find('.', start);
        parts[i] = leadingNumber(v->substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // 2.1.5 gives 200 + 10 + 5 = 215.
    return static_cast<float>(parts[0] * 100 + parts[1] * 10 + parts[2]);
}

}  // namespace core::modTools
