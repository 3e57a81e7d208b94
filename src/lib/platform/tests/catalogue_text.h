// Reading the tree's own files in the tests that check every message id has a text: a
// file's whole text, and the numbered lines ("<id>=<text>") of a message catalogue.
#pragma once

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qvtest {

inline std::string FileText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The catalogue's lines that begin with a message number, in file order.
inline std::vector<std::string> CatalogueLines(const std::filesystem::path& p) {
  std::vector<std::string> lines;
  std::istringstream cat(FileText(p));
  for (std::string line; std::getline(cat, line);)
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) lines.push_back(line);
  return lines;
}

inline std::set<int> CatalogueIds(const std::filesystem::path& p) {
  std::set<int> ids;
  for (const std::string& line : CatalogueLines(p)) ids.insert(std::stoi(line));
  return ids;
}

}  // namespace qvtest
