// Lines without word wrap on paper and in the preview: cut where the paper
// ends and drawn through the same line printer as pages, in the printer's
// pixels with the fonts made for it.
#pragma once

#include "wrx/wrx_block.h"

#include <functional>

// Walks lines `line`..`lastLine` (the first from column `col`) as paper
// holds them, the window's fonts being the printer's: each line cut where it
// passes the printable width, a line that is a form feed alone ending its
// page. `pageBreak(line, col)` runs where a page after the first starts
// (false stops the walk); with `draw` each piece goes onto `dc`. False when
// stopped.
bool WalkPlainPrint(WrxWindow* w, HDC dc, int32_t line, int32_t col, int32_t lastLine, bool draw,
                    const std::function<bool(int32_t, int32_t)>& pageBreak);
