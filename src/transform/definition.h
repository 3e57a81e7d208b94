// The transformation definition: one record a line (O options, S sections, E items, F
// split points, P page records, C character pairs, Y a code-page translation) and the
// script blocks. TransLoadDefinition reads it once before any input and checks every
// record; the first bad one ends the load with its number and the line goes to the log.
#pragma once

#include <cstdio>
#include <string>

#include "transform/context.h"
#include "transform/text_reader.h"

// The definition file as the loader and the script block reader walk it.
struct TransDefinitionReader {
  TransContext& context;
  TransTextReader text;
  std::string line;  // the current line, always ending in a line feed

  // 0 with the next line, 3 at the end, 108 or 169.
  int Next();
};

int TransLoadDefinition(TransContext& c, std::FILE* file);

// The records, each given its whole line (ending in a line feed); 0 or a result number.
int TransDefineO(TransContext& c, const std::string& line);
int TransDefineS(TransContext& c, const std::string& line);
int TransDefineE(TransContext& c, const std::string& line);
int TransDefineFP(TransContext& c, const std::string& line, bool page);
int TransDefineC(TransContext& c, const std::string& line);
int TransDefineY(TransContext& c, const std::string& line);

// The script block whose header is r.line; reads up to its end line. On an error r.line
// holds the line to log.
int TransReadScriptBlock(TransDefinitionReader& r);
