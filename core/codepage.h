#pragma once
// Windows-1252 on disk, UTF-8 in memory: the conversion used at the boundary of
// every INI-style file.

#include <string>
#include <string_view>

namespace core {

// Every byte becomes its character (the five bytes that Windows-1252 leaves
// undefined become U+0081, U+008D, U+008F, U+0090, U+009D, as Windows maps them).
std::string cp1252ToUtf8(std::string_view bytes);

// Every character becomes its Windows-1252 byte; a character that Windows-1252
// lacks becomes "?". A byte that is not part of valid UTF-8 is kept as it is.
std::string utf8ToCp1252(std::string_view text);

}  // namespace core
