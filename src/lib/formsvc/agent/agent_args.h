// The options of an agent's argument vector, from position 1 on, in order:
//
//   -config FILE   a further configuration file, merged over what came before
//   NAME=VALUE     a setting: NAME (leading white space dropped) is a path expression from
//                  the agent's root section; VALUE is taken as it stands, blanks included
//   anything else  refused with 29245 naming it; so is "-config" with no file after it
#pragma once

#include <vector>

#include "lib/core/qvstring.h"

struct KivoAgentArgument {
  enum Kind { kConfigFile, kSetting, kBad };
  Kind kind;
  qvString text;   // the whole argument (the file name for kConfigFile)
  qvString name;   // kSetting only
  qvString value;  // kSetting only
};

std::vector<KivoAgentArgument> KivoReadAgentArguments(int argc, const char* const* argv);
