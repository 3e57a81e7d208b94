// Test support: the words a printed page shows and the height of each, read by outside
// tools: poppler's pdftotext -bbox for PDF, Ghostscript's txtwrite for PostScript, and for
// PCL the driver's own cursor moves (ESC * p ... Y) in front of the text they place.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <vector>

#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/e2e/outside_tool.h"

namespace pagewords {

// The top of each word the page shows, by the word.
using WordHeights = std::map<std::string, double>;

inline WordHeights FromBoxes(const std::string& text, const std::regex& word, int yGroup, int textGroup) {
  WordHeights out;
  for (std::sregex_iterator m(text.begin(), text.end(), word), end; m != end; ++m)
    out.emplace((*m)[textGroup].str(), std::stod((*m)[yGroup].str()));
  return out;
}

inline WordHeights PdfWords(const std::string& pdf) {
  const qvtest::ToolRun run = qvtest::RunTool({"pdftotext", "-bbox", pdf, "-"});
  EXPECT_EQ(run.code, 0) << run.out;
  static const std::regex word("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
  return FromBoxes(run.out, word, 1, 2);
}

inline WordHeights PostScriptWords(const std::string& ps, const std::string& txt) {
  const qvtest::ToolRun run = qvtest::RunTool({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=txtwrite",
                               "-dTextFormat=0", "-sOutputFile=" + txt, ps});
  EXPECT_EQ(run.code, 0) << run.out;
  std::ifstream in(txt);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // txtwrite's text format 0: a span per run of text, its box from the page's top.
  static const std::regex span("<span bbox=\"[0-9]+ ([0-9]+) [0-9]+ [0-9]+\"[^>]*>\\s*((?:<char[^>]*/>\\s*)+)</span>");
  static const std::regex ch("c=\"([^\"]*)\"");
  WordHeights out;
  for (std::sregex_iterator m(xml.begin(), xml.end(), span), end; m != end; ++m) {
    std::string text;
    const std::string chars = (*m)[2].str();
    for (std::sregex_iterator c(chars.begin(), chars.end(), ch); c != end; ++c) text += (*c)[1].str();
    std::istringstream words(text);
    for (std::string w; words >> w;) out.emplace(w, std::stod((*m)[1].str()));
  }
  return out;
}

// PCL: the driver moves the cursor with ESC * p <x> x <y> Y (or only one of them) before
// the text it prints; each word printed gets the vertical position in force.
inline WordHeights PclWords(const std::string& pcl) {
  WordHeights out;
  double y = -1;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) out.emplace(word, y);
    word.clear();
  };
  for (std::size_t i = 0; i < pcl.size();) {
    if (pcl[i] == '\x1b') {
      flush();
      std::size_t j = i + 1;
      if (j + 1 < pcl.size() && pcl[j] == '*' && pcl[j + 1] == 'p') {
        j += 2;
        for (;;) {
          std::size_t k = j;
          while (k < pcl.size() && (isdigit(static_cast<unsigned char>(pcl[k])) || pcl[k] == '-' || pcl[k] == '+')) ++k;
          if (k >= pcl.size()) break;
          const char c = pcl[k];
          if (c == 'y' || c == 'Y') y = std::stod(pcl.substr(j, k - j));
          j = k + 1;
          if (c >= 'A' && c <= 'Z') break;
        }
        i = j;
        continue;
      }
      // Any other escape sequence: up to its final capital letter, and its data.
      while (j < pcl.size() && !(pcl[j] >= 'A' && pcl[j] <= 'Z') && pcl[j] != '@') ++j;
      i = j + 1;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(pcl[i]);
    if (c > ' ' && c < 127) word += static_cast<char>(c);
    else flush();
    ++i;
  }
  flush();
  return out;
}

// The words of the file the printer's form wrote (scratch: a file the reader may write).
inline WordHeights PageWords(InvoicePrinter printer, const std::string& file, const std::string& scratch) {
  if (printer == InvoicePrinter::kPdf) return PdfWords(file);
  if (printer == InvoicePrinter::kPostScript) return PostScriptWords(file, scratch);
  std::ifstream in(file, std::ios::binary);
  return PclWords(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// One word of each line, top to bottom: each line lower than the one before, all one
// line advance apart.
inline void ExpectLinesStacked(const WordHeights& words, const std::vector<std::string>& order, const std::string& what) {
  std::vector<double> heights;
  for (const std::string& w : order) {
    const auto found = words.find(w);
    ASSERT_NE(found, words.end()) << what << ": " << w;
    heights.push_back(found->second);
  }
  for (std::size_t i = 1; i < heights.size(); ++i) EXPECT_GT(heights[i], heights[i - 1]) << what << ": " << order[i];
  for (std::size_t i = 2; i < heights.size(); ++i)
    EXPECT_NEAR(heights[i] - heights[i - 1], heights[1] - heights[0], 1.0) << what << ": " << order[i];
}

}  // namespace pagewords
