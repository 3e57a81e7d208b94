// The type ids of the graphic classes and the message ids the library raises.
#pragma once

#include <cstdint>
#include <new>

namespace qvGfxType {
inline constexpr uint16_t kColour = 0x4402;
inline constexpr uint16_t kLogo = 0x4403;
inline constexpr uint16_t kTypeface = 0x4404;
inline constexpr uint16_t kFont = 0x4405;
inline constexpr uint16_t kAttrPool = 0x4406;
inline constexpr uint16_t kTextAttr = 0x4407;
inline constexpr uint16_t kLineAttr = 0x4408;
inline constexpr uint16_t kFillAttr = 0x4409;
inline constexpr uint16_t kPgSize = 0x440A;
inline constexpr uint16_t kPgOrient = 0x440B;
inline constexpr uint16_t kPgDuplex = 0x440C;
inline constexpr uint16_t kPgInput = 0x440D;
inline constexpr uint16_t kPgOutput = 0x440E;
inline constexpr uint16_t kPageDesc = 0x440F;
inline constexpr uint16_t kDevCaretPosn = 0x4410;
inline constexpr uint16_t kDevCaretSize = 0x4411;
inline constexpr uint16_t kDevGeneric = 0x4412;
inline constexpr uint16_t kDevStartPage = 0x4413;
inline constexpr uint16_t kDevPaintStart = 0x4414;
inline constexpr uint16_t kDevStartDoc = 0x4415;
inline constexpr uint16_t kDriver = 0x4416;
inline constexpr uint16_t kDevInfo = 0x441B;
inline constexpr uint16_t kFontMapper = 0x441C;
inline constexpr uint16_t kScrollingEnv = 0x441E;
inline constexpr uint16_t kScroller = 0x441F;
inline constexpr uint16_t kSubpool = 0x4420;
inline constexpr uint16_t kCharWidth = 0x4421;
inline constexpr uint16_t kCacheItem = 0x4422;
inline constexpr uint16_t kRectDrawOptions = 0x4423;
inline constexpr uint16_t kMsLogo = 0x4469;
}  // namespace qvGfxType

// The stream's own message for a count or size past the record (its text is the platform
// library's): logo records that cannot hold their pixels are refused with it.
inline constexpr uint16_t kGfxRecordCountPast = 16670;

namespace qvGfxMsg {
inline constexpr uint16_t kArcInvalid = 17458;        // end points coincide, or no usable sweep
inline constexpr uint16_t kLogoNoBuild = 17459;       // Build() of a plain logo
inline constexpr uint16_t kNoDriver = 17508;          // the environment has no driver
inline constexpr uint16_t kFitEmpty = 17509;          // nothing to fit
inline constexpr uint16_t kNotAttached = 17510;       // detach without attach
inline constexpr uint16_t kNoResolution = 17548;      // driver resolution not set
inline constexpr uint16_t kPopOffset = 17549;         // offset stack empty
inline constexpr uint16_t kPopAngle = 17550;          // angle stack empty
inline constexpr uint16_t kPopClip = 17551;           // clip stack empty
inline constexpr uint16_t kScaleBelowOne = 17608;     // colour scale below 1
inline constexpr uint16_t kPaperNoSize = 17708;       // paper code without dimensions
inline constexpr uint16_t kPoolNoItem = 17729;        // not in the pool / index past the items
inline constexpr uint16_t kPoolNoUsers = 17730;       // user count already 0
inline constexpr uint16_t kFontNoTypeface = 17748;    // font without typeface
inline constexpr uint16_t kDesignFace = 17750;        // the design font's face name (a text)
inline constexpr uint16_t kMapperNoPool = 17768;      // mapper without (a fitting) pool
inline constexpr uint16_t kMapperEnvClass = 17769;    // environments of different classes
inline constexpr uint16_t kScrollNoState = 17829;     // RemoveEnv of an unknown environment
inline constexpr uint16_t kScrollNullObject = 17848;  // scrolling state given no object
inline constexpr uint16_t kScrollNullArgs = 17849;    // scrolling state without env or object
inline constexpr uint16_t kScrollerNullState = 17868; // scroller given no state
inline constexpr uint16_t kNoFilter = 17580;          // no import filter for the type (a text)
inline constexpr uint16_t kFilterLoad = 17581;        // the filter library cannot be loaded (name, the loader's reason)
inline constexpr uint16_t kFilterEntry = 17582;       // the filter lacks GetFilterInfo or ImportGr
inline constexpr uint16_t kFilterFailed = 17584;      // the filter failed (its result)
inline constexpr uint16_t kLogoOpen = 17878;          // the picture file cannot be opened
inline constexpr uint16_t kLogoRead = 17879;          // a header, palette or pixels cannot be read
inline constexpr uint16_t kLogoFormat = 17880;        // not a bitmap this reader takes
inline constexpr uint16_t kLogoClipboard = 17883;     // a clipboard file of no entries
inline constexpr uint16_t kLogoColours = 17888;       // more than 256 colours; logo never generated
inline constexpr uint16_t kLogoTooLarge = 17889;      // pixel data past 4294967295 bytes, a rendering past 2^28 pixels
inline constexpr uint16_t kLogoPaletteFull = 17890;   // a new colour past the palette's capacity
inline constexpr uint16_t kNoLogos = 17891;           // the abstract driver loads no pictures
inline constexpr uint16_t kNoDrawingDc = 17568;       // the Windows driver has no drawing context
inline constexpr uint16_t kNoAttributeDc = 17569;     // the Windows driver has no attribute context
inline constexpr uint16_t kNoWindowPaint = 17570;     // BeginPaint on a driver without a window
inline constexpr uint16_t kNoWindowEndPaint = 17571;  // EndPaint on a driver without a window
inline constexpr uint16_t kGdiSelectFailed = 17572;   // selecting an object or a clip region failed
inline constexpr uint16_t kGdiCreateFailed = 17573;   // making a pen, brush, font, region or context failed (the reason)
inline constexpr uint16_t kGdiDeleteFailed = 17574;   // deleting an object or a memory context failed
inline constexpr uint16_t kGdiCharWidthFailed = 17576;  // the character widths of a font could not be read
}  // namespace qvGfxMsg
