// The view manager's texts, by the numbers its resources give them.
#pragma once

#include <string_view>

namespace preview::text {

// The window title at the start and whenever SetBusy is told the work is over; SetBusy swaps it
// with kBusy and changes the icon too, so the two texts are a pair. Each constant views a literal
// that lives as long as the program, and code that needs a std::string makes its own copy.
inline constexpr std::string_view kIdle = "View Manager Idle";                   // 1
inline constexpr std::string_view kBusy = "View Manager Busy";                   // 2
inline constexpr std::string_view kCaption = "View Manager";                     // 3
// Names of the tab pages, in page order together with kOptions, kJobOptions and kSubmit; the last
// two are used only when a host name is set.
inline constexpr std::string_view kGeneral = "General";                          // 5
inline constexpr std::string_view kJobOptions = "Job Options";                   // 6
inline constexpr std::string_view kSubmit = "Submit";                            // 7
inline constexpr std::string_view kAllFilesBrowse = "All Files";                 // 8
inline constexpr std::string_view kDataFiles = "Data Files";                     // 9
inline constexpr std::string_view kFileToSubmit = "File To Sumbit";              // 10
inline constexpr std::string_view kOptions = "Options";                          // 12
// One text, joined by the compiler from two adjacent literals, so the space that ends the first is
// needed between "be" and "received".
inline constexpr std::string_view kQuit =
    "Selecting OK will cause the process to terminate.\nAny Preview Jobs not yet processed by Orbanel will not be "
    "received.";                                                                 // 26
inline constexpr std::string_view kReceived = "You have received the following file for preview:";  // 27
inline constexpr std::string_view kVia = "via";                                  // 28
inline constexpr std::string_view kWhatToDo = "What would you like to do with this file?";  // 29
// The '&' stands before the letter that picks the control by keyboard. Texts shown together in the
// prompt use V, S, D and l, and a changed text must not take a letter another one has.
inline constexpr std::string_view kView = "&View from current location";         // 30
inline constexpr std::string_view kSave = "&Save this file to disk";             // 31
inline constexpr std::string_view kDelete = "&Delete this file from disk";       // 32
inline constexpr std::string_view kPrompt = "&Prompt before processing file";    // 34
inline constexpr std::string_view kPreserve = "P&reserve the sender's file name"; // 35
inline constexpr std::string_view kHide = "Hide this &window at start-up";       // 36
inline constexpr std::string_view kAllFilesSave = "All files";                   // 37
inline constexpr std::string_view kSaveTitle = "Save preview file";              // 38
// Joined by PromptFileLine with a space in front, so this text, kVia and kResiding carry none of
// their own.
inline constexpr std::string_view kFrom = "from";                                // 39
inline constexpr std::string_view kAlwaysAsk = "A&lways ask before processing file";  // 40
inline constexpr std::string_view kResiding = "was residing in the preview directory";  // 41
// The label only; the number beside it is a separate control that Refresh fills, as with kWaiting.
inline constexpr std::string_view kShown = "Preview jobs shown:";                // 42
inline constexpr std::string_view kVersionLabel = "Version:";                    // 43
inline constexpr std::string_view kWaiting = "Preview jobs waiting:";            // 44
inline constexpr std::string_view kHostName = "&Host name:";                     // 45
inline constexpr std::string_view kInstance = "&Instance:";                      // 46
inline constexpr std::string_view kFileType = "File &type:";                     // 47
inline constexpr std::string_view kSupplyJobCard = "&Supply job card";           // 48
inline constexpr std::string_view kFileName = "&File name:";                     // 49
inline constexpr std::string_view kBrowse = "Browse...";                         // 50
inline constexpr std::string_view kJobName = "Job &name:";                       // 51
inline constexpr std::string_view kJobParameters = "Job &parameters:";           // 52
inline constexpr std::string_view kAbout = "About";                              // 55
inline constexpr std::string_view kStatistics = "Statistics";                    // 56
inline constexpr std::string_view kProduct = "Orvex Orbanel Voradi Rozazi View Manager";  // 58

}  // namespace preview::text
