// Message boxes of the installation programs: without a desktop each box is one line
// "caption: text" on standard error. SystemText is the system's own text for an errno value.
#pragma once

#include <string>
#include <string_view>

namespace install {

void ShowMessage(std::string_view caption, std::string_view text);
std::string SystemText(int error);

// Copies text with its terminating zero into a buffer of size bytes; false (nothing
// written) when it does not fit.
bool CopyOut(std::string_view text, char* out, std::size_t size);

// A C string from a caller, "" for a null pointer.
inline std::string TextOf(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace install
