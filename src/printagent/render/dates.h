// Dates and times of the print agent: the job's date, calendar arithmetic on day
// numbers (1 January 1900 is day 1), the 28 numbered date layouts and 8 time layouts,
// reading a date text in a numbered layout, the two-digit century rule and the month
// names of two date languages. The date and time pictures are in date_pictures.h.
//
// Date bytes: years since 1900, month 0-11, day of month 1-31. Time bytes: hour 0-23,
// minute, second. Valid dates run from 1 January 1900 to 31 December 2155.
//
// The century split and the month names are process-wide and keep their values from job
// to job; the options change them only when given.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

using DateBytes = std::array<uint8_t, 3>;
using TimeBytes = std::array<uint8_t, 3>;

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
// The name a named layout prints: built-in names (stored in PC-850) converted into the
// field symbol set while the table is in its built-in state, else copied with escape
// translation; at most 31 bytes.
std::string MonthNameForLayout(int language, int month, bool longName);

// Today's local date.
DateBytes GetTodayDate();
// Today's date in layout 20 (MM/DD/YYYY). 0.
int FormatTodayDate(std::string& out);

// True for layouts 0 to 27.
bool IsValidDateFormat(int layout);
// The date in a numbered layout. False, with out empty, for a layout outside 0-27 and for
// 24, 25 and 26, which write nothing.
bool FormatDateByNumber(const DateBytes& date, std::string& out, int layout);
// The time in a numbered time layout (layout 0: the three bytes as they are). False, with
// out empty, for a layout outside 0-7.
bool FormatTimeByNumber(const TimeBytes& time, std::string& out, int layout);

// Reads a date text in a numbered layout into the normalised text "MM/DD/ccYY" (10
// characters); parts that are not read keep the starting "00/00/cc00", and a century that
// was not given is decided by the century split.
std::string ParseDateByNumber(std::string_view text, int layout);
// The day number of a date text in a layout; 0 when the date is not valid. An absent text
// is first set to today's date in layout 20.
int DateTextToDayNumber(std::optional<std::string>& text, int layout);
// The same parse as a calendar record for strftime (with the current local time of day);
// false when the date is not valid.
bool DateTextToTm(std::optional<std::string>& text, int layout, std::tm& out);
// The date of a day number in a layout; empty for a day below 1, a year past 2155 or a
// layout that is not valid. 0.
int DayNumberToDateText(int dayNumber, std::string& out, int layout);

int32_t DateToJulianDay(int month, int day, int year);
// weekday: 0 Sunday.
void JulianDayToDate(int32_t julianDay, int& month, int& day, int& year, int& weekday);
bool IsValidDate(int month, int day, int year);
// The day number of a valid date (1 January 1900 is 1).
int DayNumberOf(int month, int day, int year);
// A calendar record of a valid date, with the current local time of day.
std::tm DateToTm(int month, int day, int year);
