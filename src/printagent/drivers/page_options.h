// Duplex, input tray and output bin settings: whatever their source (INI, command line,
// job card, data stream, ^page, the form), the setting text becomes the command of the
// current output language and is kept as the option's text in its layer; SendPageSetup
// sends it when it changes. Before a form is loaded the language is not known yet: the
// raw text is kept with a pending mark and decoded at the form start. A duplex setting
// that is neither a duplex word nor a literal command is warned of (153) and leaves the
// layer's setting and the duplex mode as they were; the job goes on.
#pragma once

#include <string>

#include "printagent/merge/options.h"

namespace drivers {

int SetDuplexOption(const char* text, MergeOptions& layer);
int SetInputTrayOption(const char* text, MergeOptions& layer);
int SetOutputTrayOption(const char* text, MergeOptions& layer);
int DecodeDuplex(MergeOptions& layer, const char* setting);      // 0
int DecodeInputTray(MergeOptions& layer, const char* setting);   // 0
int DecodeOutputTray(MergeOptions& layer, const char* setting);  // 0
// The command for a setting in format (one %d, or three for the PostScript output
// attributes), or "" for none.
std::string BuildDeviceCommand(const MergeOptions& layer, const std::string& setting, const std::string& format,
                               bool isInputTray);
// The device tray for a tray setting through the form's tray table; kNoTray when none.
inline constexpr int kNoTray = -999999;
int MapInputTray(const MergeOptions& layer, const std::string& setting);

}  // namespace drivers
