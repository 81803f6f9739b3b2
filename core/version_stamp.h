#pragma once
// The version stamp of a raw log (INFO "Version"): the plain value "1" + two hex
// digits each of major, minor and revision, raised to a public exponent modulo a
// 32-bit modulus and written as upper-case hex digits. Decoding raises the stamp
// to the private exponent. Stamps are readable only with the key pair that wrote
// them; ours is kVersionKey below.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// Hexadecimal helpers and modular exponentiation on hex digit strings.
namespace basModExp {

// A non-negative whole number as upper-case hex digits without leading zeros ("0" for 0).
std::string DecimalToHex(std::uint64_t value);

// The decimal digits of a hex string's value (an odd length gets a leading "0");
// "Cannot convert" for 25 or more digits. std::invalid_argument for a character
// that is not a hex digit.
std::string HexToDecimal(std::string_view hex);

// base ^ exponent mod modulus, all as hex digit strings (either case); the result
// in upper case without leading zeros ("0" for zero). std::invalid_argument for
// a character that is not a hex digit, std::domain_error for a zero modulus.
// Exact for a base below the modulus.
std::string ModExp(std::string_view base, std::string_view exponent, std::string_view modulus);

}  // namespace basModExp

struct VersionKey {
    std::string modulus;          // 8 hex digits
    std::string publicExponent;   // 2 hex digits, used to encode
    std::string privateExponent;  // 8 hex digits, used to decode
};

// The program's key pair.
const VersionKey& kVersionKey();

// The stored stamp of a version (each part 0..255).
std::string MyVersion_Encode(int major, int minor, int revision, const VersionKey& key = kVersionKey());

// The version text "major.minor.revision" of a stamp; "" decodes to "0.0.0".
// nullopt for a stamp with a character that is not a hex digit.
std::optional<std::string> MyVersion_Decode(std::string_view stamp, const VersionKey& key = kVersionKey());

}  // namespace core

namespace core::modTools {

// major x 100 + minor x 10 + revision of a stamp's version; 0 when the decoded
// text is empty; nullopt for a stamp that cannot be decoded.
std::optional<float> LogVersionNumber(std::string_view stamp, const VersionKey& key = kVersionKey());

}  // namespace core::modTools
