// The Appearance page's preview window ("Cellar Pike") and the fonts of the
// appearance items. Windows only.
#pragma once
#include <windows.h>

#include "core/user_settings.h"

// The font of an appearance entry for a screen of `dpi` dots per inch; null
// for an entry without a face.
HFONT MakeItemFont(const FontTableEntry& e, int entry, int dpi);
// Registers the preview's class once; false when it cannot be.
bool RegisterPreviewClass(HINSTANCE instance);
struct WindowClassProcs;
// The preview's class, registered with the program's others.
void AddPreviewWindowClass(WindowClassProcs& procs);
// The table the preview draws from while the Options dialog runs (its
// working copy); null otherwise. Set by the dialog; the table it replaces.
const FontTableEntry* SetPreviewFonts(const FontTableEntry* table);
