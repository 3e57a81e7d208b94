// The messages of a run read back by the host, one entry's number, severity, instant and
// text at a time, as 8-bit texts in the process's code page.
#pragma once

#include <cstdint>

#include "lib/forms/kivomessaging.h"

// The date-time buffer the host passes holds this many bytes: the text and its NUL are
// cut to fit.
inline constexpr unsigned kXMLTransDateTimeSize = 64;

// index -1: the number of messages kept by memory (taken over by the messenger's first
// handler that keeps messages, else left as it is; none kept without one), with the
// byte length of the longest last-entry text in *length. index 1 to that number: the
// message's last entry into the outputs given (id, severity, dateTime of
// kXMLTransDateTimeSize bytes and text when text is given, else only its length); the
// result is the message's number of entries. Any other index raises 16984. Outputs not
// given are passed as null; id, severity and length start at 0.
// The messenger's first handler that keeps messages to read back, or null.
qvMessageHandler* qvXMLFindStore(const qvMessenger& messenger);

uint32_t qvXMLReadMessage(const qvMessenger& messenger, qvMessageHandler*& memory, int index, unsigned int* id,
                          unsigned int* severity, unsigned int* length, char* dateTime, char* text);
