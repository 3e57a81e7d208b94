// The view manager's settings in the registry, all of them texts, under
// "Software\Orvex\Orbanel\<version>\QvViewMgr" (the version part: the program's file version
// cut after the digits that follow its first '.', "5.3" when it cannot be read).
//
//   key     value             meaning                                        default
//   main    Prompt            ask before showing a file (Y/N)                Y
//   main    Preserve          keep the sender's file name (Y/N)              Y
//   main    Hide              hide the window at start-up (Y/N)              Y
//   main    LastViewDate      year/month/day/hour/minute/second/millisecond  2000/01/01/01/01/01/01
//   main    PreviewKey        13 letters, digits or '_'; none: no receiving  none
//   main    ListenAddress     numeric address to listen on                   127.0.0.1
//   main    Port              TCP port                                       2097
//   main    AllowedPeers      addresses that may send, ',' between; "" any   ""
//   main    MaxPreviewSize    bytes a received file may have                 4294967296
//   main    TimeOut           seconds each receive and send may wait         30
//   Job     Job Name, Job Options                      the job card for submitting
//   Submit  Host Name, Orbanel Instance, File Directory, File Mask
//
// A yes/no value is yes when it begins with 'Y', no when with 'N' (either case), else no; a
// missing one is written with its default and is yes. The main key is used under
// HKEY_CURRENT_USER when it is there, else under HKEY_LOCAL_MACHINE, where it is made (or,
// when the machine's store cannot be written, as for a desktop user of an installed
// system, made under HKEY_CURRENT_USER);
// "Job" and "Submit" are read from HKEY_CURRENT_USER, else HKEY_LOCAL_MACHINE, and written
// to whichever holds the key (the main key's root when neither does).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "port/registry.h"

namespace preview {

struct ViewStamp {
  int year = 2000, month = 1, day = 1, hour = 1, minute = 1, second = 1, millisecond = 1;
  auto operator<=>(const ViewStamp&) const = default;
};
std::string FormatViewStamp(const ViewStamp& s);
std::optional<ViewStamp> ParseViewStamp(std::string_view text);

// "5.5" of "5.5.0.308"; "5.3" without a version or with a '%' in it.
std::string VersionPart(const std::optional<std::string>& fileVersion);

class ViewerSettings {
 public:
  // log gets "Error with Registry Key: ..." once when neither root holds the main key.
  ViewerSettings(std::string versionPart, std::function<void(const std::string&)> log);
  const std::string& key() const { return key_; }
  bool ok() const { return ok_; }

  bool YesNo(const std::string& name);
  bool SetYesNo(const std::string& name, bool yes);
  std::optional<std::string> Text(const std::string& name);
  bool SetText(const std::string& name, const std::string& value);
  ViewStamp LastViewDate();
  bool SetLastViewDate(const ViewStamp& stamp);
  // A number setting: its value, or the default when missing or not a number.
  std::uint64_t Number(const std::string& name, std::uint64_t def);

  // The "Job" and "Submit" sub-keys (values of at most 4,096 bytes).
  std::optional<std::string> SubText(const std::string& sub, const std::string& name);
  bool SetSubText(const std::string& sub, const std::string& name, const std::string& value);

 private:
  std::string key_;
  port::RegistryRoot root_ = port::RegistryRoot::kLocalMachine;
  bool ok_ = false;
};

}  // namespace preview
