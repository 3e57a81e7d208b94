// The script interpreter: stored script lines are statements (OPEN, CLOSE, for, endfor,
// let after the script prefix) or text, which is written to the output after its
// substitutions (references, GetProfile, Replace, Strip and expressions).
#pragma once

#include <string>
#include <string_view>

#include "transform/context.h"

// A parsed reference: "@name[subscript, justification and width, lines, 'sep', 'mask',
// decimals]".
struct TransReference {
  bool prefixed = false;
  std::string name;
  int subscript = 0;
  char justify = '\0';  // the configured left, right or none character; 0 none given
  int width = 0;
  bool trim = false;
  int lineCount = 0;
  char separator = '\0';
  char mask = '\0';
  int decimals = 2;
};

// The state of one script run that substitutions need.
struct TransLoop {
  bool active = false;
  bool overItem = false;
  TransReference reference;
  const TransItem* item = nullptr;
  int64_t pass = 1;
  int64_t count = 0;
  bool suppressed = false;
  std::size_t line = 0;  // the loop body's start
  std::size_t pos = 0;
};

struct TransScriptRun {
  TransContext& c;
  std::string name;
  TransSection* section;
  TransLoop loop;
};

// 0 or an error; no script of that name is 0 when the section has no items, else 157.
int TransRunScript(TransContext& c, std::string_view name, TransSection* section);
// Closes every open entry, top first.
int TransCloseAll(TransContext& c);

// Parses a reference at text[pos] (after the prefix when prefixed); pos ends after it.
int TransParseReference(const TransContext& c, std::string_view text, std::size_t& pos, bool prefixed, TransReference& ref);
// The value a reference stands for in this run (null when none; 199 and 218 logged).
const std::string* TransLookupValue(TransScriptRun& run, const TransReference& ref);
// The value laid out as the reference asks; 0 or 165.
int TransFormatValue(const TransContext& c, const TransReference& ref, const std::string& value, std::string& out);
// The substituted text of one segment; 0 or an error.
int TransSubstitute(TransScriptRun& run, std::string_view segment, std::string& out);
// An expression as the let statement and "@(" evaluate it; 0 or an error.
int TransEvaluate(const TransContext& c, std::string text, int precision, std::string& out);
