#pragma once
// Number and string formatting shared by the PDF writer. Every number is written
// with "." as decimal point, whatever the process locale says.

#include <cstdint>
#include <string>

namespace output::pdf {

// The value with exactly `decimals` decimals, at least one integer digit, no
// grouping, halves rounded away from zero (on the value's 15 significant digits).
// With 0 decimals the text ends in the point: 3 gives "3.".
std::string formatFixed(double value, int decimals);

// The value as a plain decimal of up to 15 significant digits without trailing
// zeros and without exponent: 612, 841.89, -0.5.
std::string formatReal(double value);

// "0" characters put in front until the text is 10 characters long.
std::string padOffset10(const std::string& text);

// Escapes a text for a PDF literal string: "\" -> "\\", "(" -> "\(", ")" -> "\)".
std::string escapeLiteral(const std::string& text);

// A text string of the document (Info entries, bookmark titles), UTF-8 in memory:
// "(" + escaped Latin-1 bytes + ")" when every character is Latin-1 printable and
// reads the same in PDFDocEncoding (not U+00A0, not U+00AD), else a UTF-16BE hex
// string "<FEFF...>". Bytes that are not valid UTF-8 are taken
// as Windows-1252 characters.
std::string pdfTextString(const std::string& utf8);

// UTF-8 text to single-byte Windows-1252 (the fonts' WinAnsiEncoding); a character
// the code page lacks becomes "?". Bytes that are not valid UTF-8 are kept.
std::string toWinAnsi(const std::string& utf8);

}  // namespace output::pdf
