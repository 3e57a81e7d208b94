// The console's numbered message texts and the one formatter that fills texts used as
// formats.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

// Sets the runtime's message-number flag: with false, texts come without their "[n]".
void ConsoleSetMessageNumbers(bool on);
// The text of console message n from the [Messages] section, without its level.
std::string ConsoleMsgText(int n);

// One argument of a format: a text or a number.
using MsgArg = std::variant<std::string_view, std::int64_t>;

// Fills the conversions %s %d %i %u and %ld of format, in order, from args; "%%" is a
// percent sign. A text argument for a number conversion is put in as text and a number
// for %s in decimal. Every other '%' sequence, and any conversion past the last argument,
// is copied as it stands: a text from an INI file cannot make the formatter read what it
// was not given. The result is cut at max characters.
std::string ConsoleFormat(std::string_view format, std::initializer_list<MsgArg> args, std::size_t max = 1023);
