// The line markup as first written, for comparing the tuned scanner with.
#pragma once
#include <cstddef>

#include "compose/markup_text.h"

namespace markup_reference {
void markupMessageText(const char* line, size_t length, const MarkupOptions& options, MarkupState& state,
                       MarkedLine* out);
size_t FindEmphasisEnd(const char* text, size_t length, size_t at);
}  // namespace markup_reference
