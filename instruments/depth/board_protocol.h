#pragma once
// The text protocol of the depth interface board, shared by the pressure and
// flow module: commands ended by CR, reply lines ended by CR ("U" + channel + 3
// hex digits, "I" + 4, "N" + 8), 12-bit counts over a 5 V span.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board {

// Trimmed text of 1 to 8 hex digits as a signed 32-bit value (8 digits wrap above 7FFFFFFF);
// nullopt for anything else.
std::optional<int32_t> HexToLong(std::string_view text);

// Increase of the board's 32-bit pulse counter from before to now. The counter
// runs on past 7FFFFFFF into the negative readings of HexToLong; the step is
// taken modulo 2^32 as the board counts, so it never overflows.
constexpr int32_t CounterStep(int32_t now, int32_t before) {
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(before));
}

// counts x 5/4096, rounded to single precision.
float CountsToVolts(int32_t counts);

// Moves the complete CR-ended lines out of buffer (oldest first); the unterminated
// rest stays. A rest longer than any reply line is cut to its last 10 characters:
// it can only end as an over-long line, which is skipped all the same.
// Returns false (no lines) when it holds no CR.
bool TakeLines(std::string& buffer, std::vector<std::string>& lines);

// Clamps the stream interval (below 2 -> 1000, above 65535 -> 65535) and returns
// the four register writes "W0400", "W0500", "W04hh", "W05ll".
std::vector<std::string> IntervalCommands(int32_t& intervalMs);

}  // namespace board
