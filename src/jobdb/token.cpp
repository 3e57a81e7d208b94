/*
 * Cuts a line into tokens through one shared position: TokenNext moves it, and TokenSkip and
 * TokenFind both work by calling TokenNext and reading where it stopped.
 */
#include "jobdb/token.h"

#include <cstring>

#include "jobdb/wildcard.h"

namespace {

char* g_position = nullptr;

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Room for a token of 1024 characters and its NUL.
constexpr std::size_t kFindBuffer = 1025;

}  // namespace

char* TokenPosition() { return g_position; }
void TokenReset() { g_position = nullptr; }

bool TokenNext(char* line, char* buffer, std::size_t size) {
  if (line) g_position = line;
  std::size_t used = 0;
  bool cut = false;
  auto store = [&](char c) {
    // The last byte of the buffer is kept for the NUL.
    if (used + 1 < size)
      buffer[used++] = c;
    else
      cut = true;
  };
  if (g_position) {
    char* p = g_position;
    while (IsWhite(*p)) ++p;
    bool quoted = false;
    while (*p != '\0' && (quoted || !IsWhite(*p))) {
      // A doubled quote is tested first and stores one quote without switching the mode, so ""
      // alone gives a quote, not an empty token. An unclosed quote runs to the end of the line.
      if (*p == '"') {
        ++p;
        if (*p == '"') {
          store('"');
          ++p;
        } else {
          quoted = !quoted;
        }
        continue;
      }
      store(*p++);
    }
    g_position = p;
  }
  if (size > 0) buffer[used] = '\0';
  return cut;
}

void TokenSkip(char* line) {
  char* start = line ? line : g_position;
  if (!start) return;
  char none[1];
  TokenNext(start, none, sizeof none);
  // The ranges overlap, hence memmove; the + 1 brings the NUL along.
  std::memmove(start, g_position, std::strlen(g_position) + 1);
  g_position = start;
}

char* TokenFind(char* line, const char* pattern, bool caseSensitive) {
  if (line) g_position = line;
  char token[kFindBuffer];
  for (;;) {
    char* noted = g_position;
    TokenNext(nullptr, token, sizeof token);
    // An empty token is taken as the end of the line.
    if (token[0] == '\0') return nullptr;
    if (WildcardCompare(pattern, token, caseSensitive)) return noted;
  }
}
