// Option layers: every setting that shapes a job, kept once per source.
//
// The layers are fields of the job state: command (INI file, then the command line),
// form (the last ^form line), job (the last ^job card), mdf (the compiled form's own
// settings) and def (built-in defaults). The effective settings, the active layer, are
// rebuilt from them field by field: each field comes from the first layer that sets it,
// in the order form, job, command, mdf, def.
//
// A default-constructed MergeOptions is a layer with every field unset. Unset values:
// integers -1 (the offsets -32768, the grey-scale method and bPostProcLblGraph 0), chars
// 0, the currency symbol position 127, texts none or empty, inline arrays empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// An owned text; none (nullopt) and empty both leave a layer's field unset.
using OptText = std::optional<std::string>;

inline bool IsUnsetText(const OptText& t) { return !t || t->empty(); }

inline constexpr int kUnsetInt = -1;
inline constexpr int kUnsetOffset = -32768;
inline constexpr int kUnsetSymbolPosition = 127;

// Inline text arrays of the currency settings hold at most size - 1 bytes.
inline constexpr std::size_t kCurrencyShortText = 16;
inline constexpr std::size_t kCurrencyLongText = 32;

struct CurrencySettings {
  std::string decimalPoint;                   // 16; "."
  std::string thousandsSeparator;             // 16; ","
  int symbolPosition = kUnsetSymbolPosition;  // 0 left of the amount, 1 right
  std::string symbol;                         // 32; "$"
  std::string credit;                         // 16; "CR"
  std::string debit;                          // 16; "DB"
  std::string parentheses;                    // 32; "()"
  std::string openParenthesis;                // 16; made by PrepareCurrencySettings
  std::string closeParenthesis;               // 16; made by PrepareCurrencySettings
  std::string inputDecimalPoint;              // 16; ""
  std::string inputThousandsSeparator;        // 16; ""
};

struct GreyScaleSettings {
  int method = 0;              // 1 Threshold, 2 Dither, 3 BlueNoise; unset 0
  int contrast = kUnsetInt;    // 0-100
  int brightness = kUnsetInt;  // 0-100
  int threshold = kUnsetInt;   // 0-100
};

struct CommPortSettings {
  int baudRate = kUnsetInt;
  int dataBits = kUnsetInt;
  int parity = kUnsetInt;  // 0 None, 1 Odd, 2 Even
  int stopBits = kUnsetInt;
};

struct MergeOptions {
  int overlaylpp = kUnsetInt;       // lines per page in line mode
  int overlayspacing = kUnsetInt;   // thousandths of lines per inch
  int carriagecontrol = kUnsetInt;  // 1: ASA carriage control in line mode
  int overlayfont = kUnsetInt;
  int ncopies = kUnsetInt;
  int nreplicates = kUnsetInt;
  int encode = kUnsetInt;
  int multi = kUnsetInt;  // multi-part replay mode
  int date = kUnsetInt;   // date layout number
  int time = kUnsetInt;   // time layout number
  int fieldsymbolset = kUnsetInt;
  int inputsymbolset = kUnsetInt;
  int docvarsymbolset = kUnsetInt;
  OptText SSTranslationINIFilename;  // symbol-set key file
  int datamode = kUnsetInt;          // 0 field-nominated, 1 comma, 2 sequences, 3 line, 4 no file
  int macronum = kUnsetInt;
  OptText pageStartText;  // kept by the page-start step of the drivers
  char macrotype = 0;     // F, H, M, P, R or T
  int macroquota = kUnsetInt;
  int downloadfonts = kUnsetInt;
  int downloadmacros = kUnsetInt;
  int quiet = kUnsetInt;
  int keepmacroflag = kUnsetInt;
  int verbose = kUnsetInt;
  int eventtrace = kUnsetInt;
  int reformat = kUnsetInt;  // 0 O, 1 N, 2 C, 3 F, 4 Y, 5 T, 6 B
  int ITCReformat = kUnsetInt;
  int ITCNewFieldReset = kUnsetInt;
  int dollarpagenum = kUnsetInt;  // first page number minus one
  int buflen = kUnsetInt;         // MaxRecordSize + 4
  OptText outloc;                 // output location
  OptText outmst;                 // macro status table file
  int xoffset = kUnsetOffset;     // micro-inches
  int yoffset = kUnsetOffset;
  char prefixchar = 0;
  char ITCPrefixChar = 0;
  char VarPrefixChar = 0;
  char DictVarPrefixChar = 0;
  char EventNamePrefixChar = 0;
  int VariableSubstAllowed = kUnsetInt;
  char newlinechar = 0;
  char fieldchar = 0;
  char comma = 0;
  char quote = 0;
  int bPrintAllPages = kUnsetInt;
  OptText zFormFilePath;
  OptText zLogoFilePath;
  OptText zDataFilePath;
  int bFieldPictures = kUnsetInt;
  CurrencySettings currency;
  int bExactFieldNameMatching = kUnsetInt;
  OptText zSTrayIn;
  char zSTrayInKind = 0;
  OptText zSTrayOut;
  char zSTrayOutKind = 0;
  OptText zSDuplexOption;
  char zSDuplexOptionKind = 0;
  int flashmemformat = kUnsetInt;
  std::string flashmemVolumeNumber;  // one digit
  int fixeddiskformat = kUnsetInt;
  std::string fixeddiskVolumeNumber;  // one digit
  int ExtendedBarcode = kUnsetInt;
  int bExecPreambleAtHatForm = kUnsetInt;
  GreyScaleSettings greyscale;
  int UseOldFontBaseline = kUnsetInt;
  int GenerateOS2MetaFile = kUnsetInt;  // 0 Never, 1 Always, 2 Once
  int bPostProcLblGraph = 0;            // unset 0
  int PrintFaxMode = kUnsetInt;         // 0 Print, 1 Fax, 2 Both
  int RecordFormat = kUnsetInt;
  std::string TempPrefix;  // two characters
  OptText zLibraryMember;
  OptText zPdfBMK;
  OptText zPdfBMS;
  int InlineMacros = kUnsetInt;
  int SuppressTransparency = kUnsetInt;
  int CPLOCK = kUnsetInt;
  int CommPortSetup = kUnsetInt;
  CommPortSettings commPortSettings;
  char ZebraHexControlChar = 0;
  int IgnoreFieldGlobalFlag = kUnsetInt;
  int UseOldPageLength = kUnsetInt;
  int TruncFirstLine = kUnsetInt;
  int UseVorlaneTRayIDs = kUnsetInt;
  int reformatGlobals = kUnsetInt;
  int autfld = kUnsetInt;
  int PDF417BackComp53 = kUnsetInt;
  int PDF417Convert = kUnsetInt;
  OptText PDF417EOL;
  int ReplaceChars = kUnsetInt;
  OptText QRCODEEOL;
};

// Every field unset; 1.
int ResetOptions(MergeOptions& layer);
// The built-in defaults.
void SetDefaultOptions(MergeOptions& layer);
// Drops the layer's allocated texts; 0.
int FreeOptions(MergeOptions& layer);
// FreeOptions on the six layers of the job state; 0.
int FreeOptionLayers();
// One currency option by its option code (8-14, 128, 129); other codes are ignored; 0.
int SetCurrencyOption(int code, const char* value, CurrencySettings& currency);
// Copies the currency settings with each text converted into the current field symbol
// set, then splits the parenthesis pair into its opening and closing characters.
void PrepareCurrencySettings(const CurrencySettings& from, CurrencySettings& to);
// Every unset field of active takes the layer's value; the output location and the macro
// status table are never taken from the job state's mdf layer. 1.
int MergeOptionLayer(MergeOptions& active, const MergeOptions& layer);
// Rebuilds the job state's active layer; 0 or -4.
int BuildEffectiveOptions();
// to becomes a copy of from; 0.
int CopyOptions(MergeOptions& to, const MergeOptions& from);
// 1 when a and b agree in every setting that shapes the form's output, else 0.
int SameJobOptions(const MergeOptions& a, const MergeOptions& b);
