// What the print agent's data reader makes of a line, and the characters the writers may
// switch to so that it reads every value line as data:
//
//   prefix      a line whose first byte is the prefix character is a command; the writers
//               use "^" and switch to another character around a value that has a line
//               beginning with "^" (the candidates "~`!#$%*()-+=?" first, in order)
//   substitution the arguments of ^prefix, ^terminator and ^newfield are substituted before
//               they take effect: the substitution prefix ("@", or a job card's -APCV)
//               there stands for a variable and an "@" alone for nothing, so neither is
//               ever a character the writers switch to (the agent would refuse the
//               switch and read on under the old characters)
//   terminator  the record terminator ("~") ends a record wherever it stands
//   field char  the field character ("`") ends a record and starts a nameless field
//   comma mode  (a job card's -D) the comma and the quote character split and group values
//   form feed   ends a record and makes one of its own; Ctrl-Z ends the input
//
// A value that holds the terminator or the field character is written between switches of
// the reader to characters the value does not hold (^terminator, ^newfield), so it is
// read back whole.
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"

struct qvDatLineRules {
  char16_t terminator = u'~';
  char16_t fieldChar = u'`';
  int commaMode = 0;
  char16_t comma = u',';
  char16_t quote = u'"';
  char16_t varPrefix = u'@';

  // Whether the reader ends a record (or the input) at c wherever it stands in a line:
  // the terminator, the field character, a form feed, Ctrl-Z, 0, and in comma mode the
  // comma and the quote character. Asked of every character a value writes.
  int endsRecord(char16_t c) const {
    if (c == terminator || c == fieldChar || c == 0x0C || c == 0x1A || c == 0) return 1;
    return commaMode && (c == comma || c == quote);
  }
  // Whether the agent substitutes at c in a command's argument: the default substitution
  // prefix "@" (an INI may keep it) and the one a job card set.
  int substitutes(char16_t c) const;
  // A character that keeps lines from reading as written: a terminator or field character
  // that is "^" or the other, or a substitution prefix that is "^", the terminator or the
  // field character (the switches back to them would arrive empty); 0 when none.
  char16_t clash() const;
  // Whether c may follow ^prefix: printable ASCII, not a blank, "^", "\", no character
  // that ends a record or splits a value, and no substitution prefix.
  int prefixUsable(char16_t c) const;

  // The reader under the print agent's defaults.
  static const qvDatLineRules& Defaults();
  // The reader under the characters the host says are in force (its INI and command line:
  // record terminator, field character, substitution prefix; 0 keeps the default), for
  // lines whose commands begin with "^". 29252 naming the character when the host's
  // command prefix is another (0 is "^"), or when its characters clash (clash()): no
  // line of the translation would read as written.
  static qvDatLineRules ForHost(char16_t prefix, char16_t terminator, char16_t fieldChar, char16_t varPrefix);
  // The reader after a job card of this text, starting from these rules: its -ANF (field
  // character), -ANL (record terminator), -APCV (substitution prefix) and -D (comma mode
  // and quote character) switches. 29251 for a card after which the characters clash
  // (clash()), or whose switches change the prefix character or the data mode (-APCC, -B,
  // -O, -U), or set a reader character through an escape: the lines after it would not
  // read as written.
  qvDatLineRules AfterJobCard(const qvString& card) const;
};

// The prefix candidates, in the order they are tried. "@" is not one: the agent
// substitutes the arguments of the switches, where "@" stands for a variable.
inline constexpr char16_t kDatPrefixCandidates[] = u"~`!#$%*()-+=?";

// The prefix character for a value text: "^" when no line of it begins with "^", else the
// first usable candidate no line begins with, else the first other usable printable ASCII
// character no line begins with; 0 when every usable character begins some line. A line
// begins at 0 and after every line feed and carriage return.
char16_t qvDatChoosePrefix(const qvString& text, const qvDatLineRules& rules);

// A character to stand in for the reader's terminator or field character while a value is
// read: punctuation that occurs nowhere in text nor in avoid, that the rules do not use
// (record characters and substitution prefixes), and that is none of the characters in
// taken; 0 when there is none.
char16_t qvDatChooseSeparator(const qvString& text, const qvString& avoid, const qvDatLineRules& rules,
                              const qvString& taken);
