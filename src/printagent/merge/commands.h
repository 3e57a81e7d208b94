// The data stream command interpreter: a record that begins with the prefix character
// ("^" by default) is a command; the word after it (up to the first blank or tab,
// compared without regard to case) selects the command code, the rest is its argument.
//
// Most commands first output the pending field and substitute variables in their
// argument; their changes of options reach the active layer (lost when the effective
// options are rebuilt at the next form start) or, for the "both" commands, the command
// layer as well.
#pragma once

#include <string>

enum CommandCode : int {
  kCmdComma = 1, kCmdComment = 2, kCmdContinue = 3, kCmdCopies = 4, kCmdData = 5, kCmdDollarPage = 6,
  kCmdEject = 7, kCmdFd = 8, kCmdField = 9, kCmdFile = 10, kCmdFontLoad = 11, kCmdForm = 12, kCmdJob = 13,
  kCmdKeep = 14, kCmdMacroLoad = 15, kCmdMacroNumber = 16, kCmdNewField = 17, kCmdOverlay = 18, kCmdPage = 19,
  kCmdPrefix = 20, kCmdRecord = 21, kCmdReformat = 22, kCmdSimple = 23, kCmdTerminator = 24, kCmdKey = 25,
  kCmdGraph = 26, kCmdFormSet = 27, kCmdGlobal = 28, kCmdSubform = 29, kCmdMacro = 30, kCmdPassthru = 31,
  kCmdPosition = 32, kCmdTrayIn = 33, kCmdTrayOut = 34, kCmdDuplex = 35, kCmdGd = 36, kCmdCommand = 38,
  kCmdTab = 39, kCmdDefine = 42, kCmdInline = 43, kCmdGroup = 44, kCmdTrace = 45, kCmdUndefine = 46,
  kCmdSymbolSet = 47, kCmdPushSymbolSet = 48, kCmdPopSymbolSet = 49, kCmdShell = 50, kCmdFax = 51,
  kCmdAbout = 52, kCmdCurrency = 53, kCmdDataGroupItem = 54, kCmdDefineResolve = 55, kCmdVerbosity = 56,
};

// The command code of a command record (0 when line is not one); arguments receives the
// offset of the argument text in line.
int FindCommandWord(const std::string& line, std::size_t& arguments);
// Runs one command. 0 or a status.
int DispatchCommand(int code, const char* arguments);
// ^passthru and ^currency.
int HatPassthru(const char* argument);
int HatCurrency(const char* argument);
// Cuts name at its first white-space character.
void TrimFieldName(std::string& name);
int NullHook();
// The page-command flag: set by ^form and ^page, cleared by the next "G_" group.
bool PageCommandFlag();
void SetPageCommandFlag(bool on);
// The group-name list of named data groups.
void GroupNamePush(const std::string& name);
std::string GroupNamePop();

// A ^prefix, ^terminator or ^newfield that is refused: message (-102, -105 or -106) is
// reported and the old character stays. In a plain data file the job goes on (0). In the
// translation of an XML data file the lines after it were written for the new character
// and would be read as commands or other fields: -284 reported, and -284, which ends the
// job.
int RefuseSwitch(int message);

// Handlers of commands.cpp's table that live in commands_define.cpp.
int HatPrefix(const std::string& argument);
int HatDefine(int code, const std::string& argument);
int HatUndefine(const std::string& argument);
int HatInline(const std::string& argument);
int HatGroup(const std::string& argument);
int HatShell(const std::string& argument);
