// The macro and font status table: what the print agents of this machine believe is
// resident in the printer (form overlays kept as macros, fonts), shared between agent
// processes through one text file. The list lives between an MstRead and the next
// MstWrite; whoever changes it holds MstLock from the read to the write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "port/file_lock.h"

namespace drivers {

struct MacroStatusEntry {
  int32_t number = 0;        // the printer's macro (or font) number
  char kind = 'J';           // J a form macro, F a font
  char storage = 'P';        // macros: P, M or F; fonts: F (flash), M or J
  std::string name;          // the form's MDF name, or the font's name
  int32_t secondNumber = 0;  // fonts only
  std::string timestamp;     // the form's 12-character timestamp (at most 15)
  int32_t page = 0;          // the form page whose overlay the macro holds
  int32_t size = 0;          // bytes the item takes in printer memory
  std::string note = "[]";   // at most 2 characters
};

// The list as read (tests and the macro manager look at it).
std::vector<MacroStatusEntry>& MacroStatusList();

int MstRead(const std::string& fileName);   // 0, or -4
int MstWrite(const std::string& fileName);  // 0, or -195; the list is empty afterwards
// The first entry of that number (fonts in flash are not looked at), or nothing.
std::optional<MacroStatusEntry> MstFind(int32_t number);
int MstAdd(const MacroStatusEntry& entry);  // 0, or -4
void MstRemove(int32_t number);
// Names in victim the entry to remove first so that size bytes fit the quota, or -1 when
// they fit already. Macros of the current form (same name or same timestamp) are never
// chosen; fonts only when the language can delete them. 0, or -196.
int ChooseEviction(int64_t size, int64_t quota, const std::string& formName, const std::string& formTimestamp,
                   bool fontsEvictable, int32_t& victim);

// The table's lock between agent processes (the table's name with ".lck"), waited for up
// to 30 seconds; nothing after message -195 naming the lock file.
std::optional<port::FileLock> MstLock(const std::string& fileName);

}  // namespace drivers
