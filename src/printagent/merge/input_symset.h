// The input symbol set: which encoding the data are read in (^symbolset,
// ^pushsymbolset, ^popsymbolset) and the stack of saved sets. The in-line font commands
// that share this module come with the in-line text language.
#pragma once

// ^symbolset: selects the named (or numbered) set for the job and active layers; the
// field symbol set becomes UTF-8 when UTF8TextConvert is on and the set converts to it.
// Unknown names report -161. 0.
int SymbolSetCommand(int code, const char* name);
// SymbolSetCommand with n as decimal text.
void SetInputSymbolSet(int n);
// ^pushsymbolset: saves the current input set. 0.
int PushSymbolSet();
// ^popsymbolset: "all" goes back to the bottom entry and empties the stack; no argument
// restores the top entry; an empty stack reports -221. 0.
int PopSymbolSet(const char* argument);
// The saved-set stack of the job. 0.
int CreateSymSetStructures();
void FreeSymSetStructures();
