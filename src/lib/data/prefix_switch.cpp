/*
 * Looks for lines that start with the command prefix, picks a replacement and writes the switch
 * there and back; the caller writes its text between the two calls and hands the character
 * returned by the first to the second.
 */
#include "lib/data/prefix_switch.h"

#include "lib/data/command_nodes.h"
#include "lib/data/data_stream.h"

namespace {

// A line starts at index 0 or after either line-end character, so with '^' the text "a^b" gives
// false and "a\n^b" true; an empty text gives false.
bool BeginsALine(const qvString& text, char16_t c) {
  for (uint32_t i = 0; i < text.Length(); ++i)
    if (text[i] == c && (i == 0 || text[i - 1] == u'\n' || text[i - 1] == u'\r')) return true;
  return false;
}

bool BeginsALine(std::initializer_list<const qvString*> texts, char16_t c) {
  for (const qvString* t : texts)
    if (BeginsALine(*t, c)) return true;
  return false;
}

}  // namespace

char16_t qvDataPrefixFor(std::initializer_list<const qvString*> texts, char16_t current) {
  if (!BeginsALine(texts, current)) return current;
  // For "^a\n!b" under '^', '!' is taken too, so '#' is returned.
  for (char16_t c : std::u16string_view(u"!#$%*()-+=?"))
    if (!BeginsALine(texts, c)) return c;
  return current;
}

char16_t qvDataSwitchPrefix(qvDataStreamFile& stream, std::initializer_list<const qvString*> texts) {
  const char16_t old = stream.Prefix();
  const char16_t to = qvDataPrefixFor(texts, old);
  if (to != old) qvDataPrefix(to).Output(stream, kDataFileImplicit);
  return old;
}

void qvDataSwitchPrefixBack(qvDataStreamFile& stream, char16_t old) {
  // The stream's present prefix decides, so no flag need be kept between the calls.
  if (stream.Prefix() != old) qvDataPrefix(old).Output(stream, kDataFileImplicit);
}
