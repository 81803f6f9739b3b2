/*
 * Converts text between Windows-1252 bytes and UTF-8 in both directions around one 32-entry table
 * for bytes 0x80 to 0x9F. Bytes below 0x80 are the same in both encodings, and 0xA0 to 0xFF equal
 * their code points, so only that middle range needs a lookup. Text made by the first conversion
 * comes back byte for byte through the second, the five undefined bytes included.
 */
#include "core/codepage.h"

#include <algorithm>
#include <cstdint>

namespace core {
namespace {

// Code points of the bytes 0x80..0x9F.
constexpr char32_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are the longest form needed, as the largest code point passed in is 0x2122. For
// example 0xE9 gives C3 A9, and 0x20AC gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::string cp1252ToUtf8(std::string_view bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // Plain char may be signed, in which case bytes from 0x80 up would be negative and fail
        // the range tests.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out.push_back(c);
        else if (b < 0xA0)
            appendUtf8(out, kHigh[b - 0x80]);
        else
            appendUtf8(out, b);
    }
    return out;
}

std::string utf8ToCp1252(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        // Number of continuation bytes the lead byte calls for. Stray continuation bytes, C0, C1
        // and F5 upwards cannot start a character and give 0, which makes the sequence invalid.
        const int extra = b >= 0xC2 && b < 0xE0 ? 1 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xF0 && b < 0xF5 ? 3 : 0;
        char32_t cp = extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        // The last continuation byte must still lie inside the text: E2 82 at the very end needs
        // index 2 of a 2-byte text, so both bytes are kept as they are.
        bool valid = extra > 0 && i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto cb = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((cb & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (cb & 0x3F);
        }
        if (!valid) {
            out.push_back(static_cast<char>(b));  // not UTF-8: keep the byte
            // Only the lead byte is passed over, so the bytes after it are judged afresh and an
            // ordinary letter following a stray E9 is not lost.
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        char mapped = '?';
        if (cp >= 0xA0 && cp <= 0xFF) {
            mapped = static_cast<char>(cp);
        } else {
            // The position in the table gives the byte: 0x20AC is entry 0 and becomes 0x80. A code
            // point found nowhere, including any from a four-byte sequence, stays "?".
            for (int k = 0; k < 32; ++k)
                if (kHigh[k] == cp) {
                    mapped = static_cast<char>(0x80 + k);
                    break;
                }
        }
        out.push_back(mapped);
    }
    return out;
}

}  // namespace core
