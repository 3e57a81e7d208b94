// The agent's own state by name, as the D variable scope reads it. A path is split at
// "!": the first part names a job-state item; an option layer (command, form, job, mdf,
// def, active) takes a field name next, and its two structured fields (currency,
// greyscale) a sub-field after that. Names compare without regard to case.
//
// Values: numbers "%d" (long numbers "%ld"); characters as the byte when it is a letter,
// digit, punctuation or blank, else "\ooo"; texts byte by byte the same way, "(NULL)"
// for a text that is not set. Unknown names give the empty text.
#pragma once

#include <string>
#include <string_view>

std::string JobStateText(std::string_view path);
