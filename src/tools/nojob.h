// The default job card handler (qvnojob): the job server runs it for a data file that
// arrived without a job card. A rules file says, rule by rule, which window of the data
// file's lines to search for which text, and which job card to use when it is found.
//
// Rules file, one rule a line, the parts separated by blanks or tabs:
//
//   FIRST LAST SEARCH CARD
//   1     5    INVOICE "^job inv -z1"
//
//   FIRST, LAST  decimal line numbers of 1 to 3 digits, 1 <= FIRST <= LAST (1-based)
//   SEARCH       at most 100 characters, found as a substring without regard to case
//   CARD         at most 4,094 characters, holding "job" in any case
//
// A text part is a run of characters up to the next blank, tab or line end, or a text in
// double quotes inside which "" stands for one quote. A line of blanks only is skipped;
// any other line that does not start with the two numbers stops the run (106).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Message numbers of the handler (messages/qvnojob.msg): the run's status is the
// negative number.
enum NoJobMsg {
  kNoJobNoDataArg = 100,
  kNoJobNoRulesArg = 101,
  kNoJobDataOpen = 102,
  kNoJobRulesOpen = 103,
  kNoJobDataRead = 104,
  kNoJobRulesRead = 105,
  kNoJobBadLines = 106,
  kNoJobNoMatch = 107,
  kNoJobBadSearch = 108,
  kNoJobBadCard = 109,
  kNoJobOutput = 110,
  kNoJobCardTooLong = 111,
  kNoJobNameTooLong = 112,
  kNoJobCardNoJob = 113,
  kNoJobNoDirectory = 114,
};

inline constexpr std::size_t kNoJobMaxSearch = 100;
inline constexpr std::size_t kNoJobMaxCard = 4094;
inline constexpr std::size_t kNoJobMaxDataLine = 1000;

struct NoJobRule {
  int first = 0;
  int last = 0;
  std::string search;
  std::string card;  // without the line feed the output gets
};

// Parses one rule line (its line end taken off). 0 with rule filled; 1 for a line that
// holds nothing; else the message number of what is wrong. A malformed text part prints
// "String was `...`" with the rest of the line on standard output, as the handler always
// has.
int NoJobParseRule(std::string_view line, NoJobRule& rule);

// Leaves f (at its start) after a UTF-8 byte-order mark, or at its start without one.
void NoJobSkipByteOrderMark(std::FILE* f);

// Whether a line of the data file in rule's window holds its search text. The data file
// is read from its start (after a byte-order mark) in pieces of at most 1,000
// characters, each one line as the handler counts them. 0 with found set, or
// kNoJobDataRead.
int NoJobSearch(std::FILE* data, const NoJobRule& rule, bool& found);

// Reads the rules in order and gives the card of the first that matches: 0, or the
// message number that ends the run (107 when no rule matched).
int NoJobFindCard(std::FILE* rules, std::FILE* data, std::string& card);

// The output file name: dir (with its separator), HHMMSS, the sequence number as two
// digits, '.', and the extension.
std::string NoJobOutputName(std::string_view dir, std::string_view hhmmss, int sequence, std::string_view ext);

// Writes card, a line feed and the data file (without its byte-order mark) as a new file
// in dir, never in place of one. 0 with made set to its name, or the message number.
int NoJobWriteOutput(const std::string& dataFile, const std::string& dir, const std::string& card, std::string& made);

// The whole run after the common start-up: the status (0 or a negative message number).
int NoJobProgramMain(int argc, char** argv);
