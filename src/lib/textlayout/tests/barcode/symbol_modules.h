// Test support for the barcode objects' symbology logic: element sequences written as
// module strings ('1' a dark module, '0' a light one), and module strings rasterised
// (with a quiet zone) and read back by zbarimg and ZXingReader.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/textlayout/bc_elements.h"
#include "symbology/testing/barcode_tools.h"

namespace barcode_symbols_test {

// The modules of one element by its kind and index.
using ModulesOf = std::function<int(const qvbc::Element&)>;

// Marks take no room; bars of either height are dark.
inline std::string ModuleString(const qvbc::Elements& elements, const ModulesOf& modules) {
  std::string s;
  for (const qvbc::Element& e : elements) {
    if (e.kind == qvbc::Element::kMark) continue;
    s.append(static_cast<std::size_t>(modules(e)), e.kind == qvbc::Element::kSpace ? '0' : '1');
  }
  return s;
}

// The module string without light modules at either end, as zint's dump rows are compared.
inline std::string Trimmed(std::string s) {
  s.erase(0, s.find_first_not_of('0'));
  s.erase(s.find_last_not_of('0') + 1);
  return s;
}

inline std::string Ascii(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// The symbol as an image: modulePixels a module, 120 pixels tall, a quiet zone of 20
// modules; PBM for zbarimg and, turned to PNG by netpbm, for ZXingReader.
class SymbolImage {
 public:
  SymbolImage(const std::string& modules, const std::string& name, int modulePixels = 3) {
    std::vector<barcode_test::Rule> rules;
    for (std::size_t x = 0; x < modules.size(); ++x)
      if (modules[x] == '1') rules.push_back({static_cast<int>(x) * modulePixels, 0, static_cast<int>(x + 1) * modulePixels, 120});
    dir_ = std::filesystem::temp_directory_path() / ("qvbcsym-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    pbm_ = (dir_ / (name + ".pbm")).string();
    png_ = (dir_ / (name + ".png")).string();
    barcode_test::WritePBM(barcode_test::Rasterise(rules, 20 * modulePixels), pbm_);
  }
  ~SymbolImage() { std::filesystem::remove_all(dir_); }
  std::vector<std::string> Zbar(const std::vector<std::string>& extra = {}) const { return barcode_test::Zbar(pbm_, extra); }
  barcode_test::Reading ZXing() const {
    if (!barcode_test::RunToFile({"pnmtopng", pbm_}, png_)) return {};
    return barcode_test::ZXingRead(png_);
  }

 private:
  std::filesystem::path dir_;
  std::string pbm_, png_;
};

}  // namespace barcode_symbols_test
