// HTTP dates (RFC 1123, "Sun, 06 Nov 1994 08:49:37 GMT") for If-Modified-Since and
// Last-Modified.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

std::string FormatHttpDate(std::time_t t);
// Reads the day after the ',', the month by its three letters, the year (two or four
// digits) and hh:mm:ss, as universal time. Nothing when a part is missing or out of range,
// or for a year before 1970.
std::optional<std::time_t> ParseHttpDate(std::string_view text);
