/*
 * Shows numbered console messages in warning or note boxes, all through one function that adds the
 * common caption, and shortens long paths so that they fit in such texts.
 */
#include "qvserver/qvcntrl/msgbox.h"

#include "port/kit/kit.h"
#include "qvserver/qvcntrl/messages.h"

void MsgBoxShow(std::string_view text, bool warning) {
  const std::string caption = ConsoleMsgText(kMsgCaption);
  if (warning) kit::WarningBox(caption, text);
  else kit::NoteBox(caption, text);
}

void MsgWarn(int n) { MsgBoxShow(ConsoleMsgText(n), true); }

void MsgInfo(int n) { MsgBoxShow(ConsoleMsgText(n), false); }

void MsgWarnArgs(int n, MsgArg a) { MsgBoxShow(ConsoleFormat(ConsoleMsgText(n), {a}), true); }

void MsgWarnArgs(int n, MsgArg a, MsgArg b) { MsgBoxShow(ConsoleFormat(ConsoleMsgText(n), {a, b}), true); }

void MsgWarnArgs(int n, MsgArg a, MsgArg b, MsgArg c) {
  MsgBoxShow(ConsoleFormat(ConsoleMsgText(n), {a, b, c}), true);
}

void PathShorten(std::string& text, std::size_t n) {
  // Below 2 the start index would pass the end of the text and substr would throw.
  if (text.size() <= n || n < 2) return;
  // With n 30 and 40 characters the search starts at index 12, so at most 28 characters follow the
  // dots.
  const std::size_t sep = text.find_first_of("\\/", text.size() - n + 2);
  if (sep != std::string::npos) text = ".." + text.substr(sep);
  else text = ".." + text.substr(text.size() - n + 2);
}

std::string PathShortened(std::string_view text, std::size_t n) {
  std::string s(text);
  PathShorten(s, n);
  return s;
}
