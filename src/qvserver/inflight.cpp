// The record of the job in flight (layout in inflight.h).
#include "qvserver/inflight.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "port/atomic_file.h"
#include "port/file.h"
#include "port/registry.h"
#include "qvserver/server_state.h"

namespace {

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

}  // namespace

std::string InFlightPath() {
  std::string name = ParamGet("ServerName");
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) return {};
  return port::StateDir() + "/qvserver/" + name + ".job";
}

std::string InFlightStamp(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (ec) return {};
  auto time = fs::last_write_time(path, ec);
  if (ec) return {};
  return std::to_string(size) + " " + std::to_string(time.time_since_epoch().count());
}

bool InFlightWrite(InFlightJob& job, bool durable) {
  std::string path = InFlightPath();
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::string text = "dir " + Escape(job.dir) + "\nname " + Escape(job.name) + "\nstamp " + job.stamp +
                     "\nlogsize " + std::to_string(job.logSize) + "\nprinter " + Escape(job.printer) +
                     "\ncommand " + Escape(job.command) + "\noutput " + Escape(job.output) + "\n";
  if (job.disposing)
    text += "disposing yes\nfailed " + std::string(job.failed ? "yes" : "no") + "\nmessage " + Escape(job.message) +
            "\ntarget " + Escape(job.target) + "\n";
  auto out = port::AtomicFile::Open(path);
  if (!out || !out->Write(text) || !out->Commit(durable)) {
    Info("Unable to write the record of the job in flight " + path);
    return false;
  }
  job.written = true;
  return true;
}

std::optional<InFlightJob> InFlightRead() {
  std::string path = InFlightPath();
  if (path.empty()) return std::nullopt;
  std::optional<std::string> text = port::ReadWholeFile(path);
  if (!text) return std::nullopt;
  InFlightJob job;
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) {
    std::size_t sp = line.find(' ');
    std::string key = line.substr(0, sp), value = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (key == "dir") job.dir = Unescape(value);
    else if (key == "name") job.name = Unescape(value);
    else if (key == "stamp") job.stamp = value;
    else if (key == "logsize") job.logSize = std::strtol(value.c_str(), nullptr, 10);
    else if (key == "printer") job.printer = Unescape(value);
    else if (key == "command") job.command = Unescape(value);
    else if (key == "output") job.output = Unescape(value);
    else if (key == "disposing") job.disposing = value == "yes";
    else if (key == "failed") job.failed = value == "yes";
    else if (key == "message") job.message = Unescape(value);
    else if (key == "target") job.target = Unescape(value);
  }
  // A record cut short (it is renamed into place whole, so only a damaged disk gives one)
  // names no file.
  if (job.name.empty()) return std::nullopt;
  job.written = true;
  return job;
}

void InFlightRemove() {
  std::string path = InFlightPath();
  if (!path.empty() && port::FileExists(path)) port::RemoveFile(path);
}
