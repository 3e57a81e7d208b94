// The view manager's numbered errors (14 to 25): the text shown for each, with %1 the item
// named and %2 the system's text for the code ("Error: %d - %s").
#pragma once

#include <string>

namespace preview {

struct ViewerError {
  ViewerError() = default;
  ViewerError(int n, std::string i, int c, std::string d = {})
      : number(n), item(std::move(i)), code(c), detail(std::move(d)) {}
  int number = 0;
  std::string item;  // "" when the error names none
  int code = 0;
  std::string detail;  // in place of the system's text for the code, when set
};

// "Error: 2 - No such file or directory", or "Error: 2" when the system has no text.
std::string SystemErrorText(int code);
// The message box's text of the error.
std::string ViewerErrorText(const ViewerError& e);

}  // namespace preview
