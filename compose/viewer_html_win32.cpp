#include "compose/viewer_html.h"

#include <cstring>
#include <string>

#include "compose/markup_view.h"
#include "core/user_settings.h"
#include "wrx/html/html.h"
#include "wrx/html/html_text.h"
#include "wrx/wrx.h"
#include "wrx/wrx_notify.h"

// One key table for every view, loaded by the shell at start-up.
HACCEL g_viewAccelerators = nullptr;

namespace {

constexpr DWORD kBold = 2;
constexpr int kBodyText = 0, kPreformatted = 12;

// The face, size and colour of a font record, the window's where it has none.
struct ViewFace {
  const char* face;
  int size;
  DWORD style;
  COLORREF text;
};
ViewFace FaceOf(const FontTableEntry& e) {
  if (!e.face[0]) return {"Arial", 10, 0, GetSysColor(COLOR_WINDOWTEXT)};
  return {e.face, e.size > 0 ? e.size : 10, WrxStyleOf(e.style), e.textColour};
}

COLORREF Background(HWND control) {
  WrxFieldRec* field = new WrxFieldRec();
  field->size = sizeof(WrxFieldRec);
  const COLORREF back = GetWrxField(control, field) ? field->backColor : 0xFFFFFF;
  delete field;
  return back;
}

void Restyle(HWND control, int n, const ViewFace& face, int size, DWORD style, COLORREF back) {
  HtmlSetStyle(control, n, face.face, size, style, face.text, back, 0);
}

// A link the HTML reader wrote carries its anchor tag as its hidden code.
bool HtmlLink(LPARAM lParam) {
  const auto* link = reinterpret_cast<const WrxLinkRec*>(lParam);
  if (!link) return false;
  std::string href;
  return html::HtmlGetAttr(std::string(link->code, strnlen(link->code, sizeof link->code)), "HREF", href) != 0;
}

HWND ParentOf(HWND control) {
  HWND parent = GetParent(control);
  return parent ? parent : GetWindow(control, GW_OWNER);
}

// A link of the plain text, as the control hands it on without a procedure
// of the host's: the parent answers while the control takes no input, and
// the focus comes back to where it was.
LRESULT PlainLink(HWND control, WPARAM wParam, LPARAM lParam) {
  HWND parent = ParentOf(control);
  if (!parent) return 0;
  HWND focus = GetFocus();
  const bool wasEnabled = IsWindowEnabled(control) != 0;
  EnableWindow(control, FALSE);
  const LRESULT answer = SendMessageA(parent, WRXN_LINK, wParam, lParam);
  if (wasEnabled && IsWindow(control)) EnableWindow(control, TRUE);
  if (focus && IsWindow(focus) && GetFocus() != focus) SetFocus(focus);
  return answer;
}

}  // namespace

void ViewerHtmlStyles(HWND control) {
  const ViewFace message = FaceOf(g_fonts[g_user.fixedFont ? 10 : 9]);
  const ViewFace fixed = FaceOf(g_fonts[10]);
  const COLORREF back = Background(control);
  for (int n = 1; n <= 9; ++n) {
    char face[32];
    int size = 0;
    DWORD style = 0;
    COLORREF text = 0, background = 0;
    if (HtmlGetStyle(control, n, face, &size, &style, &text, &background))
      Restyle(control, n, message, size, style & ~kBold, back);
  }
  Restyle(control, kBodyText, message, message.size, message.style, back);
  Restyle(control, kPreformatted, fixed, fixed.size, fixed.style, back);
}

namespace {
bool Attach(HWND control, HWND host) {
  HtmlSetKeyColor(Background(control));
  if (HtmlAttach(control, host)) return true;
  DestroyWindow(control);
  return false;
}
}  // namespace

bool ViewerHtmlSetup(HWND control, HWND host) {
  if (!Attach(control, host)) return false;
  WrxFieldRec* field = new WrxFieldRec();
  field->size = sizeof(WrxFieldRec);
  if (GetWrxField(control, field)) {
    field->linkByDoubleClick = 1;
    SetWrxField(control, field);
  }
  delete field;
  HtmlSetLinkColors(control, 1 | WrxStyleOf(g_fonts[11].style), ViewLinkColour());
  ViewerHtmlStyles(control);
  SetWrxNotifyProc(control, ViewerNotify);
  return true;
}

bool ViewerHtmlRead(HWND control, const char* path) {
  // The view's host answers none of the reader's messages: no pictures (the
  // ALT text shows) and no form submission.
  // A control the view did not make (its styles would reach the text
  // already in it) is only attached.
  if (!HtmlIsAttached(control) && !Attach(control, GetParent(control))) return false;
  return HtmlRead(control, 0, path, nullptr, 0, nullptr) != 0;
}

void AttachViewHost(HWND control, HWND parent) {
  if (ViewerHtmlSetup(control, parent)) WrxSetHostData(control, g_viewAccelerators);
}

LRESULT CALLBACK ViewerNotify(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WRXN_LINK:
      return HtmlLink(lParam) ? HtmlNotifyProc(control, message, wParam, lParam) : PlainLink(control, wParam, lParam);
    case WRXN_CLOSING:
    case WM_COMMAND:
    case WM_CTLCOLORBTN: return HtmlNotifyProc(control, message, wParam, lParam);
    default: break;
  }
  HWND parent = ParentOf(control);
  return parent ? SendMessageA(parent, message, wParam, lParam) : 0;
}
