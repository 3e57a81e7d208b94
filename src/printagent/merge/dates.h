// Date settings of the job: the century split and the month name tables, and the job's
// date. The date and time layouts and pictures come with field formatting.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// One digit becomes "0" and the digit; two characters are taken when they are "AA" or two
// digits. Anything else restores "10" and gives -99; else 0.
int SetCenturySplit(const char* text);
const std::string& GetCenturySplit();
// Replaces one month name (language 1 or 2, month 1-12, long or short table) with a copy
// of text and clears the table's built-in flag; a null text puts the built-in name back
// (the flag is left). -99 for a language or month out of range; else 0.
int SetMonthName(int language, int month, bool longName, const char* text);
// The user's name, or none while the slot holds the built-in name.
const std::optional<std::string>& GetMonthName(int language, int month, bool longName);
// Today's local date: years since 1900, month 0-11, day of month.
std::array<uint8_t, 3> GetTodayDate();
