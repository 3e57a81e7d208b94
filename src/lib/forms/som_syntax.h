// The syntax of SOM path expressions, the addressing language of forms nodes:
//
//   expression = [blank] ["!"] section { "." section }
//   section    = [blank] name [blank] [ "[" index "]" ] [blank]
//   index      = [blank] ( "*" [blank] | [ "+" | "-" ] [blank] digits [blank] )
//
// Sections are split at every "." (no quoting). The "]" must end the trimmed section; a
// section without "[" holds neither "]" nor "*". A name is never empty; a leading "$" makes
// it a model short cut, allowed in the first section only and only with index 0. Blanks and
// digits are those of the wide-character classification. Every violation raises 0x7200.
//
// The parser works on the expression's characters in place; only a section's name becomes
// a string of its own.
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"

// The kind of a bracket: "*", a relative index ("+n", "-n", 0 or no bracket), or an
// absolute index of at least 1.
enum class KivoSomBracket : int32_t { kAll = 0, kRelative = 1, kAbsolute = 2 };

// One piece of the expression's text.
struct KivoSomText {
  const char16_t* text = nullptr;
  uint32_t length = 0;
};

struct KivoSomSection {
  qvString name;
  KivoSomBracket kind = KivoSomBracket::kRelative;
  int32_t value = 0;

  int isShortCut() const { return name.Length() && name[0] == u'$'; }
};

// Splits off the section that starts at `from` (up to the next "." or the end) and moves
// `from` past it and its "."; answers 0 once every section has been taken (an empty text
// and a text ending in "." have an empty last section).
int kivoSomNextSection(const KivoSomText& expression, uint32_t& from, KivoSomText& section);

// Parses one section; `first` says whether a short cut may stand here.
KivoSomSection kivoSomParseSection(const KivoSomText& section, int first);

// The text after "[" up to the end of the trimmed section, "]" included.
void kivoSomParseBrackets(const KivoSomText& text, KivoSomBracket& kind, int32_t& value);

int kivoSomIsBlank(char16_t c);

// The part of the text without blanks at either end.
KivoSomText kivoSomTrim(const KivoSomText& text);
