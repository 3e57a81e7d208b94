// The start-up banner of each program of the suite (PrintBanner, log.h), in one place so
// that one test checks that each fits its box: the title inside the frame, the left text
// and the version on line 5 apart.
#pragma once

#include <string_view>

#include "runtime/package_version.h"

struct ProgramBanner {
  std::string_view title;
  std::string_view left;
  std::string_view right;
};

// Every program shows the package's version, as "--version" gives it.
inline constexpr std::string_view kSuiteVersion = kPackageVersionText;

inline constexpr ProgramBanner kServerBanner{"Vorlane Forms Output Server", "Vorlane job server", kSuiteVersion};
inline constexpr ProgramBanner kTransBanner{"Transformation Agent", "Reports to field-nominated data", kSuiteVersion};
inline constexpr ProgramBanner kMergeBanner{"Print Agent", "Vorlane forms output server", kSuiteVersion};

inline constexpr ProgramBanner kMucsBanner{"UCS Translation Table File Utility", "Vorlane symbol-set tables",
                                          kSuiteVersion};

inline constexpr ProgramBanner kPreviewAgentBanner{"Preview Agent", "Job output to a desktop viewer", kSuiteVersion};

inline constexpr ProgramBanner kProgramBanners[] = {kServerBanner, kTransBanner, kMergeBanner, kMucsBanner, kPreviewAgentBanner};
