// Overlays kept in the printer's mass storage (storage letters H and R): the commands
// that prepare a volume, open and close a stored form, run a stored PostScript Form, and
// frame a flash download in PCL. The overlay bytes between them come from overlay_data.
#pragma once

#include <cstdint>
#include <string>

namespace drivers {

int InitPrinterVolume();
int BeginStoredFormDownload(int macroNumber, int64_t size);
int EndStoredFormDownload(int macroNumber);
int DefinePSFormProcedure(uint32_t deviceFlags, int macroNumber);
int PCLSendStorageMode(char modeByte);
int PCLSendModeF();
int PCLSendMode1();
int PCLSendMode2();
// The PCL alphanumeric association of a disk macro: ESC&f<n>Y ESC&n<len>W 0x05 <n>.
std::string PCLMacroAssociation(int macroNumber);

}  // namespace drivers
