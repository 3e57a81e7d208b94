// The view manager's registry settings.
#include "preview/viewer_settings.h"

#include <charconv>
#include <cstdio>

namespace preview {

namespace {

constexpr std::size_t kMaxSubValue = 4096;
using port::RegistryRoot;

bool ParseInt(std::string_view s, int& out) {
  // from_chars stops at the first character that does not fit, so the end check is what rejects
  // "12x"; an empty part or a number too large for int fails through ec.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

std::string FormatViewStamp(const ViewStamp& s) {
  char text[96];
  std::snprintf(text, sizeof text, "%d/%d/%d/%d/%d/%d/%d", s.year, s.month, s.day, s.hour, s.minute, s.second,
                s.millisecond);
  return text;
}

std::optional<ViewStamp> ParseViewStamp(std::string_view text) {
  int f[7];
  for (int i = 0; i < 7; ++i) {
    const std::size_t slash = text.find('/');
    // The first six parts end at a slash and the seventh takes all that is left, so an eighth part
    // makes it "7/8", which ParseInt rejects.
    const std::string_view part = i == 6 ? text : text.substr(0, slash);
    if ((i < 6 && slash == std::string_view::npos) || !ParseInt(part, f[i])) return std::nullopt;
    if (i < 6) text.remove_prefix(slash + 1);
  }
  return ViewStamp{f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
}

std::string VersionPart(const std::optional<std::string>& v) {
  // A missing value, one holding '%' and one without a dot all fall back to the same default.
  if (!v || v->find('%') != std::string::npos) return "5.3";
  const std::size_t dot = v->find('.');
  if (dot == std::string::npos) return "5.3";
  std::size_t end = dot + 1;
  while (end < v->size() && (*v)[end] >= '0' && (*v)[end] <= '9') ++end;
  // Keeps the text through the digits after the first dot: "6.12.3" gives "6.12".
  return v->substr(0, end);
}

ViewerSettings::ViewerSettings(std::string versionPart, std::function<void(const std::string&)> log)
    : key_("Software\\Orvex\\Orbanel\\" + versionPart + "\\QvViewMgr") {
  // The order decides which store is used: a key the user already has wins, then the machine's,
  // and only when that cannot be had is one made for the user. Later starts then find that key
  // here first. If all three fail, ok_ is not set and reads give their defaults.
  if (port::RegistryKeyExists(RegistryRoot::kCurrentUser, key_)) {
    root_ = RegistryRoot::kCurrentUser;
    ok_ = true;
  } else if (port::RegistryCreateKey(RegistryRoot::kLocalMachine, key_)) {
    root_ = RegistryRoot::kLocalMachine;
    ok_ = true;
  } else if (port::RegistryCreateKey(RegistryRoot::kCurrentUser, key_)) {
    // A desktop user of an installed system cannot write the service's store.
    root_ = RegistryRoot::kCurrentUser;
    ok_ = true;
  } else if (log) {
    log("Error with Registry Key: " + key_ + "\n");
  }
}

bool ViewerSettings::YesNo(const std::string& name) {
  // Without a key the answer is yes, the same as for a value not yet stored.
  if (!ok_) return true;
  auto v = port::RegistryGetText(root_, key_, name);
  if (!v) {
    // Stores the default, so that the setting appears in the registry. A value that is present but
    // empty counts as no.
    port::RegistrySetText(root_, key_, name, "Y");
    return true;
  }
  return !v->empty() && (v->front() == 'Y' || v->front() == 'y');
}

bool ViewerSettings::SetYesNo(const std::string& name, bool yes) { return SetText(name, yes ? "Y" : "N"); }

std::optional<std::string> ViewerSettings::Text(const std::string& name) {
  if (!ok_) return std::nullopt;
  return port::RegistryGetText(root_, key_, name);
}

bool ViewerSettings::SetText(const std::string& name, const std::string& value) {
  return ok_ && port::RegistrySetText(root_, key_, name, value);
}

ViewStamp ViewerSettings::LastViewDate() {
  auto v = Text("LastViewDate");
  if (!v) {
    // Stores a starting date for later calls to parse, while this call returns the default stamp.
    // A stored text that does not parse also gives the default stamp, but is left as it is.
    SetText("LastViewDate", "2000/01/01/01/01/01/01");
    return ViewStamp{};
  }
  return ParseViewStamp(*v).value_or(ViewStamp{});
}

bool ViewerSettings::SetLastViewDate(const ViewStamp& stamp) { return SetText("LastViewDate", FormatViewStamp(stamp)); }

std::uint64_t ViewerSettings::Number(const std::string& name, std::uint64_t def) {
  auto v = Text(name);
  if (!v) return def;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  // The whole text must be a number within 64 bits; "4096k", "-1" and an empty value give the
  // default.
  return ec == std::errc() && end == v->data() + v->size() ? n : def;
}

std::optional<std::string> ViewerSettings::SubText(const std::string& sub, const std::string& name) {
  const std::string key = key_ + "\\" + sub;
  for (RegistryRoot root : {RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine}) {
    // The first root that has the subkey settles it: if the name is missing there, the result is
    // nothing, even when the machine's key holds it.
    if (!port::RegistryKeyExists(root, key)) continue;
    auto v = port::RegistryGetText(root, key, name);
    // Longer values are cut to the limit, not refused.
    if (v && v->size() > kMaxSubValue) v->resize(kMaxSubValue);
    return v;
  }
  return std::nullopt;
}

bool ViewerSettings::SetSubText(const std::string& sub, const std::string& name, const std::string& value) {
  const std::string key = key_ + "\\" + sub;
  // Searches the roots in the same order as SubText, so a value goes to the key from which it will
  // be read. Only when neither root has the subkey does root_ decide, and then ok_ must be set.
  for (RegistryRoot root : {RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine})
    if (port::RegistryKeyExists(root, key)) return port::RegistrySetText(root, key, name, value);
  return ok_ && port::RegistrySetText(root_, key, name, value);
}

}  // namespace preview
