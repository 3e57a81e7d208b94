// The transformation agent's state: the settings, the loaded definition (options,
// sections with their items and values, recognisers, character pairs, scripts) and the
// run state of the reader, the section engine and the output writer. One TransContext
// lives for the process; every step takes it by reference, so tests build their own.
//
// Results follow the agent's convention: 0 success, a positive message number, or that
// number minus 4096 when the message was already logged with its parameters.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "transform/regex.h"
#include "transform/text_reader.h"

// What no value substituted into the output may hold: the print agent's field character
// (its default) and a form feed, which would end the value there.
inline constexpr char kTransValueStops[] = "`\f";
inline constexpr int kTransLogged = 4096;         // n - 4096: message n already logged
inline constexpr uint32_t kTransLineEnd = 4294967285u;  // "to the end of the page"
inline constexpr std::size_t kTransNameMax = 54;
inline constexpr std::size_t kTransTokenMax = 255;
inline constexpr std::size_t kTransSegmentMax = std::size_t{1} << 20;  // one substituted segment

// The syntax characters of the definition and the output ([Special] of the INI file).
struct TransSpecialChars {
  char argumentPrefix = '(';
  char argumentPostfix = ')';
  char currencyDot = '.';
  char justifyLeft = '-';
  char justifyRight = '+';
  char justifyNone = '!';
  char multiply = '*';
  char prefix = '^';
  char quote = '\0';
  char regEx = '/';
  char substitutionPrefix = '@';
  char substitutionPostfix = '.';
  char scriptContinuation = '\\';
  char scriptPrefix = '#';
  char subscriptPrefix = '[';
  char subscriptPostfix = ']';
  char subscriptSeparator = ',';
};

enum class TransInputKind { kReport = 0, kDelimited = 1, kFieldNominated = 2 };

// The O record.
struct TransOptions {
  char quote = '\0';
  int pageBreak = 0;        // N 0, Y 1, I 2
  uint64_t pageLength = 0;  // 0: none
  int carriageControl = 0;  // N 0, U 1, P 2
  bool lineSeparators = false;
  bool sectionPerPage = false;
  int sectionSwitching = 0;  // N 0, Y 1, M 2
  TransInputKind inputKind = TransInputKind::kReport;
  char delimiter = '\n';
  bool formFeedPages = false;
  bool pageRecordsNeeded = false;
};

// A line window of an S or E record: relative bounds count from the section start line.
struct TransLineWindow {
  uint32_t first = 1;
  uint32_t last = kTransLineEnd;
  bool firstRelative = false;
  bool lastRelative = false;
  bool lastStar = false;
};

struct TransItem {
  std::string name;
  std::string section;
  std::string anchor;
  int occurrence = 1;
  TransLineWindow lines;
  int32_t firstColumn = 0;
  int32_t lastColumn = 0;
  int64_t firstLineOffset = 0;
  int64_t lastLineOffset = 0;
  std::string endText;
  std::vector<std::string> values;
};

struct TransSection {
  std::string parent;
  std::string name;
  std::string parentFolded;  // the names in lower case: the engine compares them per line
  std::string nameFolded;
  std::string text;
  int kind = 0;  // 0 "=", 1 "==", 2 "!=", 3 "<", 4 "<=", 5 ">", 6 ">=", 7 regular expression
  TransRegex regex;
  TransLineWindow lines;
  uint32_t firstColumn = 1;
  uint32_t lastColumn = 1;
  std::vector<std::unique_ptr<TransItem>> items;  // sorted by name without case
};

// An F (split) or P (page) record.
struct TransRecognizer {
  std::string text;
  uint32_t firstColumn = 1;
  uint32_t lastColumn = 1;
  int lineOffset = 0;
};

struct TransCharPair {
  std::string find;
  std::string replacement;
};

struct TransScript {
  std::string name;
  std::vector<std::string> lines;  // each with its line end, at most one statement at its start
};

struct TransOpenEntry {
  std::string name;
  TransSection* section = nullptr;
};

// A line of the report with its kind for the look-ahead queue.
struct TransLine {
  enum Kind { kOrdinary = 0, kPageEnd = 1, kSplit = 2, kEnd = 3 };
  Kind kind = kOrdinary;
  std::string text;  // line end kept
};

struct TransLeadRange {
  unsigned low = 0;
  unsigned high = 0;
};

struct TransContext {
  // Settings (INI and command line).
  std::string formPath;
  std::string inputName;
  std::string inputBaseName;
  std::string defaultSection = "*";
  int32_t recordSize = 4096;
  bool forAll = false;
  int32_t lookAhead = 20;
  int32_t skipLines = 0;
  bool banner = true;
  int32_t sequenceDigits = 3;
  int32_t symbolSet = 2;
  TransSpecialChars special;
  std::string translationTable;
  std::string iniFile;  // @GetProfile's default file

  // The definition.
  TransOptions options;
  std::vector<std::unique_ptr<TransSection>> sections;  // definition order
  std::vector<TransRecognizer> splits;                  // F records
  std::vector<TransRecognizer> pageRecords;             // P records
  std::vector<TransCharPair> pairs;
  std::vector<TransScript> scripts;
  int translateFrom = -1;
  int translateTo = -1;
  int countO = 0, countS = 0, countE = 0, countF = 0, countP = 0, countC = 0, countY = 0;
  int scriptCount = 0;
  int lastSymSetMessage = 0;  // the message the symbol-set callback last logged

  // Double-byte handling of the input.
  int mbcsMode = 0;
  std::vector<TransLeadRange> leadRanges;

  // The reader.
  TransTextReader input;
  std::deque<TransLine> queue;
  int32_t splitCountdown = 0;
  bool firstSplit = true;
  bool firstPage = true;
  int32_t skipLeft = 0;
  int64_t linesTaken = 0;        // input lines handed on by the reader
  int64_t delimitedRecords = 0;  // delimited records begun
  // Lines read that belong to the next page; processed ones go to it as they are, the
  // rest (what follows a form feed) go through the page rule again.
  struct Carried {
    std::string text;
    bool processed;
  };
  std::deque<Carried> carry;

  // The section engine.
  std::string currentSection;
  int64_t sectionStart = 1;
  bool headDone = false;
  bool sectionCarried = false;  // the current section ran on past a page end: its script is due
  std::vector<TransOpenEntry> openStack;
  std::vector<std::string> runningScripts;

  // The output writer.
  struct OutputSink* output = nullptr;
  // The output files written whole so far, in order.
  std::vector<std::string> made;
  bool firstText = true;
  std::string heldCommand;

  TransSection* FindSection(std::string_view name) const;
  TransSection& AddSection(std::string_view name, std::string_view parent);
  const TransScript* FindScript(std::string_view name) const;
};

// The name in lower case, as sections are compared.
std::string TransFold(std::string_view name);

// Finds an item of a section by name (without case); null when it has none.
TransItem* TransFindItem(const TransSection& section, std::string_view name);
// Inserts an item in name order; the section keeps it.
TransItem& TransInsertItem(TransSection& section, std::unique_ptr<TransItem> item);
void TransClearItems(TransSection& section);
