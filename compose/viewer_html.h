// The message view's use of the HTML reader: the set-up of a view control
// as an HTML viewer in the view's own fonts and link colours, and the
// reading of an HTML body into it.
#pragma once
#include <windows.h>

// HtmlSetKeyColor with the view's background, then HtmlAttach to the host;
// false (and the control destroyed) when the reader cannot attach. Then the
// view's field settings (a link is taken by a double click), the link
// colours of "Mvw Url" (HtmlSetLinkColors), the styles (ViewerHtmlStyles)
// and the view's notification procedure.
bool ViewerHtmlSetup(HWND control, HWND host);
// The HTML styles in the view's fonts of the Appearance page: styles 1 to 9
// (headings, address, block quote) in the message face with their own sizes
// and bold taken off, the body text in the message font ("Mvw", or "Mvw
// Fixed" with "Fixed Font") and preformatted text in "Mvw Fixed", all in the
// message colour on the view's background.
void ViewerHtmlStyles(HWND control);
// Reads the HTML file into the view's control, setting it up first when it
// is not an HTML viewer yet; false when nothing could be read.
bool ViewerHtmlRead(HWND control, const char* path);
// The view's control set up for HTML and given the view's host data: its
// key table and pointer tracking (WrxSetHostData).
void AttachViewHost(HWND control, HWND parent);
// The view's key table ("ViewAcc", loaded by the shell at start-up); null
// leaves a control its own.
extern HACCEL g_viewAccelerators;
// The view's notification procedure: the HTML reader's links, form commands
// and closing go to the reader; a link of the plain text (whose hidden code
// is no anchor tag) and everything else go to the parent, as without one.
LRESULT CALLBACK ViewerNotify(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
