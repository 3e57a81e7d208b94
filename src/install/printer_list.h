// The printer walk of QvPrnGetNextPrinter: the shared CUPS queues, listed once at the start
// of a walk and handed out one a call. The list lives for the process, between calls, as
// the walk's state; one walk at a time.
#pragma once

#include <string>
#include <string_view>

namespace install {

inline constexpr std::string_view kPrinterListReset = "GetNextPrinterListReset";

// A CUPS queue name: 1 to 127 printable characters without blank, "/", "#", "\\" or a
// leading "-".
bool ValidQueueName(std::string_view name);
bool QueueExists(const std::string& name);

// One step of the walk (see qvregutl.h): false at its end, on reset, on a missing buffer or
// when the list cannot be made; both buffers are QV_PRINTER_NAME_BUFFER bytes.
bool NextSharedPrinter(char* name, char* shareName);
void DropPrinterList();

}  // namespace install
