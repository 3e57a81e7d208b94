// The current print position: where output that no field places (graphics, subforms,
// the drivers' text strings) goes. It follows the current field (its origin plus the
// lines already printed in it) until ^position or the in-line \position sets it; named
// positions can be saved and restored. The printable area of the current page is the
// origin of absolute positions.
//
// The position is kept in millionths of an inch. Rounding here is half away from zero.
#pragma once

#include <string>

void UpdatePrintableArea();
int GetPrintableLeft();
int GetPrintableTop();
int GetPrintableRight();
int GetPrintableBottom();
// The step of the data stream: the four edges in dots. 0.
int GetPrintableArea(long& left, long& top, long& right, long& bottom);

// Sets the position (millionths of an inch) and clears both flags.
void SetCurrentPosition(int x, int y);
// Clears both flags for a position given in dots: a position that is not explicit is
// found again from the current field when next read, so the dots given are not kept.
void SetCurrentPositionDots(int x, int y);
// The position; unless it was set explicitly it is first recomputed from the field: the
// field's origin plus its printed lines (kind 5 fields by their rotation), without a field
// the active offsets.
void GetCurrentPosition(int& x, int& y);
int GetCurrentPositionDots(long& x, long& y);
// Makes the position follow the field again (not explicit, field-derived); it is found
// when read. 0.
int SetPositionFromField();
// Moves the device cursor to a field-derived position (not on ZPL II, DPL, IPL). 0.
int MoveToCurrentPosition();
// The position becomes the active layer's xoffset and yoffset.
void SaveCurrentPosition();
bool PositionIsExplicit();
bool PositionIsFieldDerived();
// Whether SetPositionFromField would leave both flags as they are.
bool PositionFollowsField();

void SavePosition(const std::string& name);
// The saved position, or x and y unchanged when the name is not saved. True when found.
bool GetSavedPosition(const std::string& name, int& x, int& y);
void RestorePosition(const std::string& name);

// ^position and \position (see inline_position.cpp). 0, or -151 (reported).
int PositionCommand(const char* text);

// The lowest usable position of the page in dots (the page start sets it).
void SetPageBottomLimit(int y);
int GetPageBottomLimit();
// Forgets the position, the printable area and the saved positions (job start).
void ResetPrintPosition();
