// The report input reader: the look-ahead queue with its split points (F records), pages
// of a line-printer report by the five page rules, records of a delimited file and the
// commands of a field-nominated file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "transform/context.h"

struct TransPage {
  std::vector<std::string> lines;
  bool lastMarked = false;  // a page rule ended it (not the end of input or a split)
};

// Reads the [MBCS] settings for the input's symbol set.
void TransSetupMbcs(TransContext& c);
// The first place at or after from where text starts in line (never the second byte of a
// double-byte character); npos when none.
std::size_t TransFindText(const TransContext& c, std::string_view line, std::string_view text, std::size_t from);
// Whether a recogniser matches the line: its text found from its first column and ending
// by its last.
bool TransRecognizes(const TransContext& c, const TransRecognizer& r, std::string_view line);

// 0 with the next line, -1 when the next line starts a new output file (it stays, its
// mark cleared), 3 at the end of input, or 108, 125, 169, 232.
int TransReadInputLine(TransContext& c, std::string& line);
// One page of a report; 0 when the page is complete, with deferred set to 3 or -1 when the
// input ended or a split point came after some lines; with an empty page that code itself.
int TransPageO(TransContext& c, TransPage& page, int& deferred);
// One logical record of a delimited file (line end kept); 3 at the end; 170, 193.
int TransRecordC(TransContext& c, std::string& record);
// Up to the next record boundary of field-nominated input, running the section scripts;
// 0, 3 at the end, or an error.
int TransRecordF(TransContext& c);
