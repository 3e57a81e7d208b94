// The fake task of server_fixture.h: started with "--return-task" as its first argument
// this binary appends its words to the record file and answers with the fields it was
// given, and never reaches the tests.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> OwnArgs() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (std::size_t pos = 0; pos < all.size();) {
    std::size_t nul = all.find('\0', pos);
    if (nul == std::string::npos) nul = all.size();
    args.push_back(all.substr(pos, nul - pos));
    pos = nul + 1;
  }
  return args;
}

//   response file "vorlane.rsp" (field format, written whole and renamed into place)
//   ^field status     0
//   ^field message    empty
//   ^field NAME       VALUE, one pair per "+NAME=VALUE" argument, in order
int ReturnTask(const std::vector<std::string>& a) {
  std::string words, fields;
  for (std::size_t i = 3; i < a.size(); ++i) {
    if (a[i].size() > 1 && a[i][0] == '+' && a[i].find('=') != std::string::npos) {
      std::size_t eq = a[i].find('=');
      std::string value = a[i].substr(eq + 1);
      for (char& c : value)
        if (c == '~') c = ' ';
      fields += "^field " + a[i].substr(1, eq - 1) + "\n" + value + "\n";
    } else {
      words += (words.empty() ? "" : " ") + a[i];
    }
  }
  if (a.size() > 2) std::ofstream(a[2], std::ios::app) << words << "\n";
  std::ofstream("vorlane.rsp.tmp") << "^field status\n0\n^field message\n\n" << fields;
  std::filesystem::rename("vorlane.rsp.tmp", "vorlane.rsp");
  return 0;
}

[[maybe_unused]] const bool kIsReturnTask = [] {
  std::vector<std::string> args = OwnArgs();
  if (args.size() >= 2 && args[1] == "--return-task") std::_Exit(ReturnTask(args));
  return false;
}();

}  // namespace
