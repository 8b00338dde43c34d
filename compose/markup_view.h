// The message view's lines with their styles and links on the rich-text
// control, and the known forums and conferences that "GO " and "join " links
// need.
#pragma once
#include <windows.h>

#include <cstdint>

// Appends one line to the view with its quote style, links and emphasis
// (the view's `markupMessageText`).
void MarkupMessageLine(HWND control, const char* line, bool noColonQuotes);
// Appends a link (the target hidden, then the name in the link style) and
// ends the line.
void InsertViewLink(HWND control, const char* target, const char* name);
// True when the link text ("go NAME" or "join NAME") names a forum or
// conference of the service lists in the data directory, read once a run.
bool LoadForumNames(const char* linkText);
struct MessageViewHooks;
// The view's lines marked up and its links followable, its control an HTML
// viewer with the view's key table.
void AddMessageMarkupHooks(MessageViewHooks& hooks);
// The control's character style bits of a font record's style word (bold,
// italic, underline, strike-out).
DWORD WrxStyleOf(uint32_t recordStyle);
// The colour of the view's links: "Mvw Url"'s with its lowest bit flipped,
// so that a link never shares the text's colour, by which HTML links are
// told.
COLORREF ViewLinkColour();
