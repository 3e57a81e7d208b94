// @-substitution: replaces variable references (@name. or @SCOPE:name.) by their values
// and expression references (@(expression) or @([precision]expression)) by the result
// of the expression evaluator.
//
// The text is scanned from its end towards its start, so inner references are expanded
// before the references that contain them: in @(@a. + 1) the value of a is in place when
// the expression runs. A variable's value that has been put in is scanned in turn, from
// its last byte, so the references it holds are expanded too; each of them is read as
// any other (the SecurityLevel checks of ENV and INI included). A variable met again
// inside its own value is left as written (message -207), and so is one nested more than
// 16 deep (-428). An expression's result is not scanned again. A result longer than
// kMaxSubstitutedText fails with message -427, so a chain of definitions that doubles its
// text at every step ends the job instead of exhausting memory.
//
// A name runs up to the first delimiter: the in-line prefix character, blank, TAB, LF,
// ".", and the characters of [Special] SubstitutionDelimiters (default , ; + - / * ( )
// < > { } ~ | \ ' ` " ^ @); the scope separator, the event-name separator, "_" and "$"
// are always part of names. A "." right after a reference belongs to it.
#pragma once

#include <cstddef>

#include "printagent/drivers/driver_services.h"

inline constexpr std::size_t kMaxSubstitutedText = std::size_t{4} << 20;
inline constexpr int kSubstitutionTooLong = -427;

// quiet suppresses the look-up and expression messages; keep leaves unresolved
// references as written. 0, -4, or kSubstitutionTooLong.
int SubstituteVarsEx(TextHolder& holder, bool quiet, bool keep);
int SubstituteVars(TextHolder& holder);           // messages, keep
int SubstituteVarsQuiet(TextHolder& holder);      // quiet, drop
int SubstituteVarsQuietKeep(TextHolder& holder);  // quiet, keep
// The expansion guard: -207 when a frame of the same scope and name is open.
int PushExpansionFrame(std::size_t level, int scope, const char* name);
void PopExpansionFrames(std::size_t level);
// Reads the delimiter set and the decimal mark again on next use (tests).
void ResetSubstitutionSettings();
