// The ^page command (and its in-line form): a move to a form page by number or name, or
// to the next page, with the page options behind it (input tray, output bin, duplex);
// and ^subform: another page of the form drawn at the print position inside a saved
// device state. PlugDriverSteps hands these, the page start and the fax command to the
// merge engine at program start.
#pragma once

#include <string>
#include <string_view>

struct FormStepTable;

namespace drivers {

inline constexpr int kOptionTrayIn = 33, kOptionTrayOut = 34, kOptionDuplex = 35;

int PageOptionCode(std::string_view word);  // 33, 34, 35 or 0
// The next word of text from pos (white space delimits); false at the end.
bool NextWord(std::string_view text, std::size_t& pos, std::string& word);
int ParsePageOptions(const char* commandName, const char* text);  // 0 or -4
int DoPageCommand(int commandCode, const char* arguments, int advance);
int PlaceSubform(int commandCode, const char* text);

void PlugDriverSteps(FormStepTable& steps);

}  // namespace drivers
