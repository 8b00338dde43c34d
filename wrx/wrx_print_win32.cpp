// Printing a control window: its own printer and paper, and the pages drawn
// onto the printer as page mode shows them.
#include "wrx/wrx_block.h"
#include "wrx/wrx_dlgmodel.h"
#include "core/text1252.h"
#include "wrx/wrx_previewmodel.h"
// After the block's <windows.h>: the spooler's header needs its types.
#include <winspool.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

HDC DefaultCreateDC(const char* driver, const char* device, const char* port, const DEVMODEA* mode) {
  return CreateDCA(driver, device, port, mode);
}
int DefaultStartDoc(HDC dc, const DOCINFOA* info) { return StartDocA(dc, info); }
int DefaultStartPage(HDC dc) { return StartPage(dc); }
int DefaultEndPage(HDC dc) { return EndPage(dc); }
int DefaultEndDoc(HDC dc) { return EndDoc(dc); }
int DefaultAbortDoc(HDC dc) { return AbortDoc(dc); }
BOOL DefaultPrintDlg(PRINTDLGA* request) { return PrintDlgA(request); }

// The window that is printing: the abort procedure reads its flag, whatever
// window the user has activated meanwhile.
WrxWindow* g_printingWindow = nullptr;

bool EndsWithDrv(const std::string& name) {
  if (name.size() <= 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = UpperChar1252(c);
  return tail == ".DRV";
}

std::string DriverModule(const std::string& driver) {
  return EndsWithDrv(driver) ? driver.substr(0, driver.size() - 4) : driver;
}

DEVMODEA* LockMode(WrxWindow* w) {
  return w->prnDevMode ? static_cast<DEVMODEA*>(GlobalLock(w->prnDevMode)) : nullptr;
}
void UnlockMode(WrxWindow* w) {
  if (w->prnDevMode) GlobalUnlock(w->prnDevMode);
}

void FreeDevMode(WrxWindow* w) {
  if (w->prnDevMode) GlobalFree(w->prnDevMode);
  w->prnDevMode = nullptr;
}

void DeletePrinterDC(WrxWindow* w) {
  if (w->prnDC) DeleteDC(w->prnDC);
  w->prnDC = nullptr;
}

// The device mode's paper and orientation become the window's.
void TakePaperFromMode(WrxWindow* w) {
  if (DEVMODEA* dm = LockMode(w)) {
    if (dm->dmFields & DM_PAPERSIZE) w->paperSize = dm->dmPaperSize;
    if (dm->dmFields & DM_ORIENTATION) w->paperOrientation = dm->dmOrientation;
    UnlockMode(w);
  }
}

// True when the device mode no longer holds the window's paper or
// orientation (a driver or another program changed it): the print goes on
// the window's. A paper of the user's own size is kept by the mode alone.
bool PaperLeftTheMode(WrxWindow* w) {
  DEVMODEA* dm = LockMode(w);
  if (!dm) return false;
  const bool paper = w->paperSize >= 1 && w->paperSize != DMPAPER_USER && dm->dmPaperSize != w->paperSize;
  const bool turned = w->paperOrientation >= 1 && dm->dmOrientation != w->paperOrientation;
  UnlockMode(w);
  return paper || turned;
}

// A page of a section turned otherwise than the device mode turns the
// printer's paper before the page starts.
void TurnPaperForSection(WrxWindow* w, HDC dc, int32_t section) {
  if (section < 0 || size_t(section) >= w->sections.size() || GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY) return;
  const short wanted = w->sections[size_t(section)].orientation == 2 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  DEVMODEA* dm = LockMode(w);
  if (!dm) return;
  if (!(dm->dmFields & DM_ORIENTATION) || dm->dmOrientation != wanted) {
    dm->dmOrientation = wanted;
    dm->dmFields |= DM_ORIENTATION;
    w->paperOrientation = wanted;
    ResetDCA(dc, dm);
  }
  UnlockMode(w);
}

// Pumps the thread's messages while the driver works, so the abort box
// answers; false once the user cancelled.
BOOL CALLBACK PrintAbortProc(HDC, int) {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    WrxWindow* w = g_printingWindow;
    if (w && w->abortBox && IsDialogMessageA(w->abortBox, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return g_printingWindow && g_printingWindow->printAbort ? FALSE : TRUE;
}

// The box stands in the middle of the window that prints, wherever that is.
void CentreOverOwner(HWND box) {
  HWND owner = GetWindow(box, GW_OWNER);
  RECT over{}, own{};
  if (!owner || !GetWindowRect(owner, &over)) SystemParametersInfoA(SPI_GETWORKAREA, 0, &over, 0);
  GetWindowRect(box, &own);
  const int width = own.right - own.left, height = own.bottom - own.top;
  SetWindowPos(box, nullptr, over.left + (over.right - over.left - width) / 2,
               over.top + (over.bottom - over.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK AbortBoxProc(HWND box, UINT msg, WPARAM, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(box, DWLP_USER, lp);
      CentreOverOwner(box);
      return TRUE;
    case WM_COMMAND:
      // Any command of the box, its Cancel above all, stops the job.
      if (WrxWindow* w = reinterpret_cast<WrxWindow*>(GetWindowLongPtrA(box, DWLP_USER))) w->printAbort = 1;
      return TRUE;
  }
  return FALSE;
}

// Lines of a window without word wrap on the printer, the window's fonts
// being the printer's.
bool PrintPlainLines(WrxWindow* w, HDC dc, int32_t firstLine, int32_t lastLine) {
  bool pageOpen = false;
  auto newPage = [&]() {
    if (pageOpen) {
      if (g_wrxPrintHooks.endPage(dc) <= 0) {
        WrxErrorBox(w, 25, "WrxPrint");
        return false;
      }
      ++w->printedPages;
      if (w->abortBox) SetDlgItemInt(w->abortBox, WRX_IDC_PRINTED_PAGES, UINT(w->printedPages + 1), FALSE);
      PrintAbortProc(dc, 0);
      if (w->printAbort) return false;
    }
    if (g_wrxPrintHooks.startPage(dc) <= 0) {
      WrxErrorBox(w, 72, "WrxPrint");
      return false;
    }
    pageOpen = true;
    return true;
  };
  bool ok = newPage() && WalkPlainPrint(w, dc, firstLine, 0, lastLine, true,
                                        [&](int32_t, int32_t) { return newPage(); });
  if (ok && pageOpen && !w->printAbort) {
    if (g_wrxPrintHooks.endPage(dc) <= 0) {
      WrxErrorBox(w, 25, "WrxPrint");
      ok = false;
    } else {
      ++w->printedPages;
    }
  }
  return ok || w->printAbort;
}

// Footnote text shown or hidden around a print, without painting: hidden
// text takes no width, so every line is wrapped again.
void ShowFootnotesForPrint(WrxWindow* w, int32_t shown) {
  w->footnoteShown = shown;
  RecreateFonts(w, w->dc);
  w->pageBreakMark = 0, w->staleLine = 0;
}

// The fonts made for the printer while `work` runs, the screen's again
// after; false when the printer's cannot be made.
template <typename Work>
bool WithPrinterFonts(WrxWindow* w, Work work) {
  HDC printer = w->prnDC ? w->prnDC : w->dc;
  const bool made = printer && RecreateFonts(w, printer);
  if (made) work();
  RecreateFonts(w, w->dc);
  return made;
}

// The pages of a text without word wrap, as paper cuts them: where each
// starts (line and column), and the page table of their first lines.
void LayoutPlainPages(WrxWindow* w) {
  w->plainPageStarts.assign(1, std::pair<int32_t, int32_t>{0, 0});
  if (HDC printer = w->prnDC ? w->prnDC : w->dc) {
    WithPrinterFonts(w, [&] {
      WalkPlainPrint(w, printer, 0, 0, w->lineCount - 1, false, [&](int32_t k, int32_t at) {
        w->plainPageStarts.emplace_back(k, at);
        return true;
      });
    });
  }
  w->pageTable.clear();
  for (const auto& start : w->plainPageStarts) w->pageTable.push_back(start.first);
  w->pageCount = int32_t(w->pageTable.size());
}

// One page into the preview's sheet `sheet` of `width` x `height` inches:
// the printer's pixels mapped onto the sheet, the page drawn by the same
// routines as paper gets, the window's fonts being the printer's.
void PaintPreviewPage(WrxWindow* w, HDC dc, const RECT& sheet, int32_t page, double width, double height) {
  HDC printer = w->prnDC ? w->prnDC : w->dc;
  const int saved = SaveDC(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, std::max(1, int(width * GetDeviceCaps(printer, LOGPIXELSX))),
                 std::max(1, int(height * GetDeviceCaps(printer, LOGPIXELSY))), nullptr);
  SetViewportOrgEx(dc, sheet.left, sheet.top, nullptr);
  SetViewportExtEx(dc, std::max<LONG>(1, sheet.right - sheet.left), std::max<LONG>(1, sheet.bottom - sheet.top), nullptr);
  SetBkMode(dc, TRANSPARENT);
  if (w->arg.wordWrap) {
    PrintPages(w, dc, -1, page);
  } else if (page >= 0 && size_t(page) < w->plainPageStarts.size()) {
    const auto start = w->plainPageStarts[size_t(page)];
    WalkPlainPrint(w, dc, start.first, start.second, w->lineCount - 1, true, [](int32_t, int32_t) { return false; });
  }
  RestoreDC(dc, saved);
}

INT_PTR OnPreviewBarCommand(HWND bar, WrxWindow* w, WPARAM wp);

// Enter in the zoom field applies the typed zoom: no message loop turns it
// into the bar's OK, the bar being a child of the control.
LRESULT CALLBACK PreviewZoomEditProc(HWND edit, UINT msg, WPARAM wp, LPARAM lp) {
  HWND bar = GetParent(GetParent(edit));
  auto* w = reinterpret_cast<WrxWindow*>(GetWindowLongPtrA(bar, DWLP_USER));
  if (!w || !w->previewZoomEditProc) return DefWindowProcA(edit, msg, wp, lp);
  switch (msg) {
    case WM_CHAR:
      if (wp == 13) return OnPreviewBarCommand(bar, w, IDOK), 0;
      break;
  }
  return CallWindowProcA(w->previewZoomEditProc, edit, msg, wp, lp);
}

INT_PTR OnPreviewBarInit(HWND bar, WrxWindow* w) {
  SetWindowPos(bar, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  HWND zoom = GetDlgItem(bar, WRX_IDC_PREVIEW_ZOOM);
  static const int kZooms[] = {0, 200, 150, 100, 75, 50, 25, 10};
  bool listed = false;
  for (int z : kZooms) {
    char text[16];
    if (z)
      snprintf(text, sizeof text, "%d%%", z);
    else
      snprintf(text, sizeof text, "Fitted");
    const LRESULT at = SendMessageA(zoom, CB_ADDSTRING, 0, LPARAM(text));
    SendMessageA(zoom, CB_SETITEMDATA, WPARAM(at), LPARAM(z));
    if (z == w->previewZoom) SendMessageA(zoom, CB_SETCURSEL, WPARAM(at), 0), listed = true;
  }
  // A zoom typed earlier that is no item shows as its number.
  if (!listed) SetWindowTextA(zoom, std::to_string(w->previewZoom).c_str());
  if (HWND edit = FindEditChild(bar, WRX_IDC_PREVIEW_ZOOM))
    w->previewZoomEditProc = WNDPROC(SetWindowLongPtrA(edit, GWLP_WNDPROC, LONG_PTR(PreviewZoomEditProc)));
  SetDlgItemTextA(bar, WRX_IDC_PREVIEW_PAGES, w->previewPages == 2 ? "One Page" : "Two Page");
  SetDlgItemTextA(bar, WRX_IDC_PREVIEW_EDIT, w->arg.readOnly ? "Close" : "Edit");
  SetFocus(w->hwnd);
  return FALSE;
}

INT_PTR OnPreviewBarCommand(HWND bar, WrxWindow* w, WPARAM wp) {
  const int id = LOWORD(wp);
  int32_t zoom = -1;
  if (id == WRX_IDC_PREVIEW_ZOOM && HIWORD(wp) == CBN_SELCHANGE) {
    const LRESULT at = SendDlgItemMessageA(bar, WRX_IDC_PREVIEW_ZOOM, CB_GETCURSEL, 0, 0);
    if (at != CB_ERR) zoom = int32_t(SendDlgItemMessageA(bar, WRX_IDC_PREVIEW_ZOOM, CB_GETITEMDATA, WPARAM(at), 0));
  } else if (id == IDOK) {
    // Enter in the zoom field: the typed zoom.
    char text[32] = "";
    GetDlgItemTextA(bar, WRX_IDC_PREVIEW_ZOOM, text, sizeof text);
    zoom = wrxpreview::ParseZoom(text);
  } else if (id == WRX_IDC_PREVIEW_PAGES) {
    w->previewPages = w->previewPages == 2 ? 1 : 2;
    SetDlgItemTextA(bar, WRX_IDC_PREVIEW_PAGES, w->previewPages == 2 ? "One Page" : "Two Pages");
    InvalidateRect(w->hwnd, nullptr, FALSE);
  } else if (id == WRX_IDC_PREVIEW_EDIT) {
    PostMessageA(w->hwnd, WM_COMMAND, WRX_CMD_PREVIEW, 0);
  } else if (id == WRX_IDC_PREVIEW_PRINT) {
    w->previewReopen = 1;
    PostMessageA(w->hwnd, WM_COMMAND, WRX_CMD_PREVIEW, 0);
    PostMessageA(w->hwnd, WM_COMMAND, WRX_CMD_PRINT, 0);
  }
  if (zoom >= 0 && zoom != w->previewZoom) {
    w->previewZoom = zoom;
    InvalidateRect(w->hwnd, nullptr, FALSE);
  }
  if (id != WRX_IDC_PREVIEW_EDIT && id != WRX_IDC_PREVIEW_PRINT) SetFocus(w->hwnd);
  return TRUE;
}

// The preview's bar: zoom, one or two pages, back to editing, print, and
// the page shown.
INT_PTR CALLBACK PreviewBarProc(HWND bar, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) SetWindowLongPtrA(bar, DWLP_USER, lp);
  auto* w = reinterpret_cast<WrxWindow*>(GetWindowLongPtrA(bar, DWLP_USER));
  if (!w) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return OnPreviewBarInit(bar, w);
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      SetBkMode(HDC(wp), TRANSPARENT);
      return INT_PTR(GetStockObject(LTGRAY_BRUSH));
    case WM_COMMAND: return OnPreviewBarCommand(bar, w, wp);
  }
  return FALSE;
}

void BeginPagePreview(WrxWindow* w) {
  const int32_t printView = w->arg.printView;
  w->arg.printView = 1;
  w->arg.pageMode = 1;
  // The lines break where the printer's widths break them.
  if (!printView) RecreateFonts(w, w->dc);
  SetSectionPageSizes(w);
  RecalcSections(w);
  // Laid out as paper has it: with its headers and footers.
  const int32_t preview = w->preview;
  w->preview = 1;
  Repaginate(w, 0, 0, 0, 0);
  if (w->pageCount <= 0) LayoutPages(w);
  w->preview = preview;
}

// Switches the view to pages laid out for the printer. Nothing changes when
// it cannot: no printer context.
int BeginPreview(WrxWindow* w) {
  if (!w->printerAvailable || !OpenCurPrinter(w) || !w->prnDC) return 0;
  ++w->busy;
  w->previewSavedPrintView = w->arg.printView;
  w->previewSavedPageMode = w->arg.pageMode;
  // The pages as paper gets them: footnote text the view shows is no text
  // of the page, and a view fitted to the window would wrap to the window.
  w->previewSavedFitted = w->arg.pageViewOption;
  w->previewSavedFootnotes = w->footnoteShown;
  w->arg.pageViewOption = 0;
  if (w->previewSavedFootnotes) ShowFootnotesForPrint(w, 0);
  if (!w->arg.wordWrap) {
    // Lines without word wrap show as plain printing cuts them.
    SetSectionPageSizes(w);
    LayoutPlainPages(w);
  } else {
    BeginPagePreview(w);
  }
  w->previewPages = w->previewPages == 2 ? 2 : 1;
  w->previewPage = std::max(0, PageOfLine(w, w->curLine));
  w->previewScrollX = w->previewScrollY = 0;
  // The window's own size changes below are its to take.
  --w->busy;
  // The preview scrolls sideways too: a window without the bar gets it
  // while the preview lasts.
  w->previewAddedHScroll = !(GetWindowLongA(w->hwnd, GWL_STYLE) & WS_HSCROLL);
  if (w->previewAddedHScroll) {
    ShowScrollBar(w->hwnd, SB_HORZ, TRUE);
    SetScrollRange(w->hwnd, SB_HORZ, 0, 100, FALSE);
  }
  w->thumbH = -1;
  SetScrollPos(w->hwnd, SB_HORZ, 0, TRUE);
  // The format toolbar has nothing to act on in the preview.
  w->previewHidToolbar = w->toolbar && IsWindowVisible(w->toolbar);
  if (w->previewHidToolbar) ShowWindow(w->toolbar, SW_HIDE);
  w->preview = 1;
  HideCaret(w->hwnd);
  w->caretShown = 0;
  return 1;
}

void EndPreview(WrxWindow* w) {
  if (w->previewBar) {
    SetFocus(w->hwnd);
    DestroyWindow(w->previewBar);
    w->previewBar = nullptr;
    w->previewZoomEditProc = nullptr;
  }
  w->preview = 0;
  if (w->previewAddedHScroll) ShowScrollBar(w->hwnd, SB_HORZ, FALSE);
  w->previewAddedHScroll = 0;
  if (w->previewHidToolbar && w->toolbar) ShowWindow(w->toolbar, SW_SHOW);
  w->previewHidToolbar = 0;
  w->arg.printView = w->previewSavedPrintView;
  w->arg.pageMode = w->previewSavedPageMode;
  w->arg.pageViewOption = w->previewSavedFitted;
  // The screen's fonts as the view measures them, not as the preview's last
  // paint left them.
  if (w->previewSavedFootnotes) ShowFootnotesForPrint(w, 1);
  else RecreateFonts(w, w->dc);
  if (!w->arg.wordWrap) {
    // Lines without word wrap have no pages outside the preview.
    w->plainPageStarts.clear();
    w->pageTable.clear();
    w->pageCount = 0;
  } else if (!w->arg.printView) {
    WrxRepaginate(w->hwnd, 0);
  } else if (!HdrFtrOnPages(w) || w->previewSavedFitted || w->previewSavedFootnotes) {
    // The view's body starts at the top margin again, wrapped as the view
    // wraps it.
    Repaginate(w, 0, 0, 0, 0);
  }
  w->textFrameCount = 0;
  w->framesStale = 1;
  // The printer's fonts the pages were drawn with are no one's now.
  PurgeFontCache();
  InvalidateRect(w->hwnd, nullptr, TRUE);
  ShowWrxCaret(w);
}

}  // namespace

int PrintPreview(HWND hwnd, int withBar) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  if (w->preview) {
    EndPreview(w);
    return 1;
  }
  if (w->printing || !BeginPreview(w)) return 0;
  if (withBar)
    w->previewBar = CreateDialogParamA(w->arg.instance ? w->arg.instance : GetModuleHandleA(nullptr), "PrintPreview",
                                       hwnd, PreviewBarProc, reinterpret_cast<LPARAM>(w));
  InvalidateRect(hwnd, nullptr, TRUE);
  return 1;
}

namespace {

// The inches a preview of `page` covers: its own sheet, and with two pages
// shown the next one's (the current one's again at the end) after a gap of
// an inch.
void PreviewSize(WrxWindow* w, int32_t page, double* width1, double* height1, double* width2, double* height2,
                 double* combinedWidth, double* combinedHeight) {
  SetSectionPageSizes(w);
  auto sizeOf = [&](int32_t p, double* width, double* height) {
    const size_t s = size_t(std::clamp<int32_t>(PageSection(w, p), 0, int32_t(w->sectionPages.size()) - 1));
    *width = w->sectionPages[s].pageWidth, *height = w->sectionPages[s].pageHeight;
  };
  const bool two = w->previewPages == 2;
  sizeOf(page, width1, height1);
  *width2 = *height2 = 0;
  if (two) sizeOf(page + 1 < w->pageCount ? page + 1 : page, width2, height2);
  *combinedWidth = two ? *width1 + 1.0 + *width2 : *width1;
  *combinedHeight = std::max(*height1, *height2);
}

// The preview's extent in the page's printer pixels, across and down.
void PreviewExtent(WrxWindow* w, int32_t page, int32_t* across, int32_t* down) {
  double w1, h1, w2, h2, width, height;
  PreviewSize(w, page, &w1, &h1, &w2, &h2, &width, &height);
  *across = int32_t(width * (w->prnResX > 0 ? w->prnResX : 96));
  *down = int32_t(height * (w->prnResY > 0 ? w->prnResY : 96));
}

int PreviewTurn(WrxWindow* w, int32_t page) {
  if (page < 0 || page >= w->pageCount || page == w->previewPage) return 0;
  w->previewPage = page;
  w->curLine = std::clamp<int32_t>(PageFirstLine(w, page), 0, std::max(0, w->lineCount - 1));
  w->curCol = 0;
  return 1;
}

int PreviewScrollBy(WrxWindow* w, bool down, bool forward, int byPage) {
  if (!w->preview || w->pageCount <= 0) return 0;
  const int32_t page = std::clamp(w->previewPage, 0, w->pageCount - 1);
  int32_t across, tall;
  PreviewExtent(w, page, &across, &tall);
  const int32_t extent = down ? tall : across;
  const int32_t visible = wrxpreview::Visible(down ? w->previewAreaH : w->previewAreaW, extent,
                                              down ? w->previewShownH : w->previewShownW);
  int32_t& pos = down ? w->previewScrollY : w->previewScrollX;
  const wrxpreview::Scroll s =
      forward ? wrxpreview::Forward(pos, visible, extent, byPage != 0) : wrxpreview::Back(pos, visible, byPage != 0);
  if (s.turn == 0) {
    if (s.pos == pos) return 1;
    pos = s.pos;
  } else if (!down || !PreviewTurn(w, page + s.turn)) {
    return 1;
  } else if (s.turn > 0) {
    w->previewScrollY = 0;
  } else {
    PreviewExtent(w, w->previewPage, &across, &tall);
    w->previewScrollY = std::max<int32_t>(0, tall - wrxpreview::Visible(w->previewAreaH, tall, w->previewShownH));
  }
  InvalidateRect(w->hwnd, nullptr, FALSE);
  return 1;
}

}  // namespace

int PreviewScrollDown(WrxWindow* w, int byPage) { return PreviewScrollBy(w, true, true, byPage); }
int PreviewScrollUp(WrxWindow* w, int byPage) { return PreviewScrollBy(w, true, false, byPage); }
int PreviewScrollRight(WrxWindow* w, int byPage) { return PreviewScrollBy(w, false, true, byPage); }
int PreviewScrollLeft(WrxWindow* w, int byPage) { return PreviewScrollBy(w, false, false, byPage); }

void PaintPreview(WrxWindow* w, HDC dc) {
  RECT client;
  GetClientRect(w->hwnd, &client);
  RECT bar{0, 0, 0, 0};
  if (w->previewBar) {
    GetWindowRect(w->previewBar, &bar);
    MapWindowPoints(nullptr, w->hwnd, reinterpret_cast<POINT*>(&bar), 2);
  }
  const int top = std::max<int>(0, int(bar.bottom));
  RECT area{client.left, top, client.right, client.bottom};
  // Around and between the pages the area is white, as paper is.
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (w->pageCount <= 0 || area.bottom - area.top < 8) return;
  const int32_t page = std::clamp(w->previewPage, 0, w->pageCount - 1);
  const bool two = w->previewPages == 2;
  double width1, height1, width2 = 0, height2 = 0, combinedWidth, combinedHeight;
  PreviewSize(w, page, &width1, &height1, &width2, &height2, &combinedWidth, &combinedHeight);
  // A fitted page takes the whole height (or width) of the area.
  const int pad = 0;
  wrxpreview::Rect r = wrxpreview::Place(combinedWidth, combinedHeight, area.right - area.left - 2 * pad,
                                         area.bottom - area.top - 2 * pad, w->previewZoom, GetDeviceCaps(dc, LOGPIXELSX),
                                         GetDeviceCaps(dc, LOGPIXELSY));
  const double scale = r.width / combinedWidth;
  const int32_t roomW = area.right - area.left - 2 * pad, roomH = area.bottom - area.top - 2 * pad;
  w->previewShownW = r.width, w->previewShownH = r.height, w->previewAreaW = roomW, w->previewAreaH = roomH;
  // A preview that fits the window in a direction has no scroll in it; one
  // that does not shows the part its scroll position says.
  int32_t across, tall;
  PreviewExtent(w, page, &across, &tall);
  w->previewScrollX = r.width <= roomW ? 0 : std::clamp(w->previewScrollX, 0, std::max(0, across - wrxpreview::Visible(roomW, across, r.width)));
  w->previewScrollY = r.height <= roomH ? 0 : std::clamp(w->previewScrollY, 0, std::max(0, tall - wrxpreview::Visible(roomH, tall, r.height)));
  int x = area.left + pad + r.left - int(int64_t(w->previewScrollX) * r.width / std::max(1, across));
  const int y = area.top + pad + r.top - int(int64_t(w->previewScrollY) * r.height / std::max(1, tall));
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  // The pages are drawn with the printer's fonts, as paper gets them.
  HDC printer = w->prnDC ? w->prnDC : w->dc;
  const bool printerFonts = printer && RecreateFonts(w, printer);
  for (int k = 0; k < (two ? 2 : 1); ++k) {
    const int32_t p = page + k;
    const double pw = k ? width2 : width1, ph = k ? height2 : height1;
    RECT sheet{x, y, x + std::max(1, int(pw * scale)), y + std::max(1, int(ph * scale))};
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, sheet.left, sheet.top, sheet.right, sheet.bottom);
    // A shadow along the right and bottom edges.
    MoveToEx(dc, sheet.right, sheet.top + 2, nullptr);
    LineTo(dc, sheet.right, sheet.bottom);
    LineTo(dc, sheet.left + 1, sheet.bottom);
    if (p < w->pageCount && printerFonts) {
      const int inner = SaveDC(dc);
      RECT inside{sheet.left + 1, sheet.top + 1, sheet.right - 1, sheet.bottom - 1};
      IntersectClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
      PaintPreviewPage(w, dc, sheet, p, pw, ph);
      RestoreDC(dc, inner);
    }
    x = sheet.right + int(scale);
  }
  RecreateFonts(w, w->dc);
  RestoreDC(dc, saved);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  if (w->previewBar)
    SetDlgItemTextA(w->previewBar, WRX_IDC_PREVIEW_PAGE, wrxpreview::PageIndicator(page, w->pageCount, two).c_str());
  // The thumbs say where the view stands: down among all pages, across the
  // pages shown. A view never shows more than a page of a page.
  const LONG style = GetWindowLongA(w->hwnd, GWL_STYLE);
  if (style & WS_VSCROLL) {
    const int32_t visible = std::min(tall, wrxpreview::Visible(roomH, tall, r.height));
    const int32_t thumb =
        wrxpreview::Thumb(int64_t(page) * tall + w->previewScrollY, int64_t(w->pageCount) * tall, visible);
    if (thumb != w->thumbV) {
      w->thumbV = thumb;
      SetScrollPos(w->hwnd, SB_VERT, thumb, TRUE);
    }
  }
  if (style & WS_HSCROLL) {
    const int32_t visible = std::min(across, wrxpreview::Visible(roomW, across, r.width));
    const int32_t thumb = wrxpreview::Thumb(w->previewScrollX, across, visible);
    if (thumb != w->thumbH) {
      w->thumbH = thumb;
      SetScrollPos(w->hwnd, SB_HORZ, thumb, TRUE);
    }
  }
}

const WrxPrintHooks kDefaultWrxPrintHooks = {DefaultCreateDC, DefaultStartDoc, DefaultStartPage, DefaultEndPage,
                                             DefaultEndDoc,   DefaultAbortDoc, DefaultPrintDlg};
// A seam for the whole process, replaced by tests.
WrxPrintHooks g_wrxPrintHooks = kDefaultWrxPrintHooks;

int ReadProfilePrinter(WrxWindow* w, std::string* device, std::string* driver, std::string* port) {
  device->clear(), driver->clear(), port->clear();
  w->printerAvailable = 0;
  char value[512];
  GetProfileStringA("windows", "device", "", value, sizeof value);
  if (!value[0]) return 0;
  std::string fields[3];
  int k = 0;
  for (const char* p = value; *p && k < 3; ++p) {
    if (*p == ',') {
      ++k;
      while (p[1] == ' ') ++p;
      continue;
    }
    fields[k] += *p;
  }
  if (fields[0].empty()) return 0;
  *device = fields[0];
  *driver = fields[1];
  *port = fields[2];
  if (!EndsWithDrv(*driver)) *driver += driver->size() <= 4 ? ".drv" : ".DRV";
  w->printerAvailable = 1;
  return 1;
}

namespace {

// The driver's own default device mode, for a printer the spooler cannot
// open: its library's "ExtDeviceMode" entry, first for the size, then the
// copy.
int DriverDefaultMode(WrxWindow* w) {
  HMODULE library = LoadLibraryA(w->prnDriver.c_str());
  if (!library) return WrxErrorBox(w, 4, nullptr), 1;
  using ExtDeviceModeProc = LONG(WINAPI*)(HWND, HANDLE, DEVMODEA*, char*, char*, DEVMODEA*, char*, DWORD);
  const auto ext = reinterpret_cast<ExtDeviceModeProc>(reinterpret_cast<void*>(GetProcAddress(library, "ExtDeviceMode")));
  char* device = const_cast<char*>(w->prnDevice.c_str());
  char* port = const_cast<char*>(w->prnPort.c_str());
  const LONG size = ext ? ext(w->hwnd, library, nullptr, device, port, nullptr, nullptr, 0) : 0;
  if (size >= 1) {
    if (HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(size) + 1)) {
      auto* dm = static_cast<DEVMODEA*>(GlobalLock(mode));
      if (dm && ext(w->hwnd, library, dm, device, port, nullptr, nullptr, DM_OUT_BUFFER) >= 0) {
        GlobalUnlock(mode);
        w->prnDevMode = mode;
      } else {
        if (dm) GlobalUnlock(mode);
        GlobalFree(mode);
      }
    }
  }
  FreeLibrary(library);
  return 1;
}

}  // namespace

int InitPrinter(WrxWindow* w) {
  FreeDevMode(w);
  HANDLE printer = nullptr;
  if (!OpenPrinterA(const_cast<char*>(w->prnDevice.c_str()), &printer, nullptr)) {
    DriverDefaultMode(w);
    return w->prnDevMode ? 1 : 0;
  }
  const LONG size = DocumentPropertiesA(nullptr, printer, const_cast<char*>(w->prnDevice.c_str()), nullptr, nullptr, 0);
  int result = 1;
  if (size <= 0) {
    result = WrxErrorBox(w, 46, nullptr);
  } else if (HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(size) + 1)) {
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(mode));
    if (dm && DocumentPropertiesA(nullptr, printer, const_cast<char*>(w->prnDevice.c_str()), dm, nullptr,
                                  DM_OUT_BUFFER) >= 0) {
      GlobalUnlock(mode);
      w->prnDevMode = mode;
    } else {
      if (dm) GlobalUnlock(mode);
      GlobalFree(mode);
      result = WrxErrorBox(w, 46, "InitPrinter(a)");
    }
  }
  ClosePrinter(printer);
  return result;
}

namespace {

// The pages laid out again on a new paper or printer; the next
// interruptible pass rewraps from the top. A change the document keeps (a
// section turned) counts as one; a printer that Windows reports changed
// leaves an unchanged document unchanged.
void RepaginateForPaper(WrxWindow* w, bool documentChanged) {
  WrxRepaginate(w->hwnd, 0);
  w->staleLine = 0;
  w->paginatedAt = w->modified - 1;
  if (documentChanged) w->paginatedAt = w->modified++;
}

}  // namespace

int OpenCurPrinter(WrxWindow* w) {
  DeletePrinterDC(w);
  if (!w->printerAvailable) {
    // The screen stands in: Letter paper, no unprintable margins.
    w->paperWidth = 8.5f, w->paperHeight = 11.0f;
    w->prnOffsetX[0] = w->prnOffsetX[1] = w->prnOffsetY[0] = w->prnOffsetY[1] = 0;
    return 1;
  }
  DEVMODEA* dm = LockMode(w);
  const std::string module = DriverModule(w->prnDriver);
  HDC dc = g_wrxPrintHooks.createDC(module.c_str(), w->prnDevice.c_str(), w->prnPort.empty() ? nullptr : w->prnPort.c_str(), dm);
  const bool landscape = dm && (dm->dmFields & DM_ORIENTATION) && dm->dmOrientation == DMORIENT_LANDSCAPE;
  if (!dc) {
    UnlockMode(w);
    return WrxErrorBox(w, 46, "OpenCurPrinter");
  }
  w->prnDC = dc;
  const int rx = std::max(1, GetDeviceCaps(dc, LOGPIXELSX)), ry = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
  float width = float(GetDeviceCaps(dc, PHYSICALWIDTH)) / float(rx);
  float height = float(GetDeviceCaps(dc, PHYSICALHEIGHT)) / float(ry);
  const int offX = GetDeviceCaps(dc, PHYSICALOFFSETX), offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
  if (landscape) std::swap(width, height);
  if (width > 0.5f && height > 0.5f) w->paperWidth = width, w->paperHeight = height;
  w->prnOffsetX[landscape] = offX, w->prnOffsetY[landscape] = offY;
  // The turned sheet's offsets as the driver gives them; a driver that
  // cannot turn leaves the other pair of sides.
  w->prnOffsetX[!landscape] = offY, w->prnOffsetY[!landscape] = offX;
  if (dm) {
    const short orientation = dm->dmOrientation;
    const DWORD fields = dm->dmFields;
    dm->dmOrientation = landscape ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
    dm->dmFields |= DM_ORIENTATION;
    if (ResetDCA(dc, dm)) {
      w->prnOffsetX[!landscape] = GetDeviceCaps(dc, PHYSICALOFFSETX);
      w->prnOffsetY[!landscape] = GetDeviceCaps(dc, PHYSICALOFFSETY);
    }
    dm->dmOrientation = orientation, dm->dmFields = fields;
    ResetDCA(dc, dm);
  }
  UnlockMode(w);
  return 1;
}

void ClosePrinterState(WrxWindow* w) {
  DeletePrinterDC(w);
  FreeDevMode(w);
  w->printerAvailable = 0;
}

int PrintPages(WrxWindow* w, HDC dc, int32_t firstLine, int32_t lastLine) {
  if (firstLine < 0) {
    // The preview's form: page `lastLine` alone, all of its lines, onto a
    // context that is no print job.
    if (lastLine < 0 || lastLine >= w->pageCount) return 0;
    const int32_t paper = w->paperOutput;
    w->paperOutput = 1;
    PrintPageFrames(w, dc, lastLine, 0, std::max(0, w->lineCount - 1));
    w->paperOutput = paper;
    return 1;
  }
  firstLine = std::clamp(firstLine, 0, std::max(0, w->lineCount - 1));
  lastLine = std::clamp(lastLine, firstLine, std::max(0, w->lineCount - 1));
  const int32_t firstPage = std::max(0, PageOfLine(w, firstLine));
  const int32_t lastPage = std::min(w->pageCount - 1, std::max(firstPage, PageOfLine(w, lastLine)));
  const int32_t paper = w->paperOutput;
  w->paperOutput = 1;
  int result = 1;
  for (int32_t page = firstPage; page <= lastPage && !w->printAbort; ++page) {
    TurnPaperForSection(w, dc, PageSection(w, page));
    if (g_wrxPrintHooks.startPage(dc) <= 0) {
      WrxErrorBox(w, 72, "PrintPages");
      result = 0;
      break;
    }
    PrintPageFrames(w, dc, page, firstLine, lastLine);
    if (g_wrxPrintHooks.endPage(dc) <= 0) {
      WrxErrorBox(w, 25, "PrintPages");
      result = 0;
      break;
    }
    ++w->printedPages;
    if (w->abortBox) SetDlgItemInt(w->abortBox, WRX_IDC_PRINTED_PAGES, UINT(page + 2), FALSE);
    PrintAbortProc(dc, 0);
  }
  w->paperOutput = paper;
  return result;
}

void SetSectionsOrientation(WrxWindow* w, int32_t value) {
  w->paperOrientation = value;
  for (auto& section : w->sections) section.orientation = value;
}

void TakeDevModePaper(WrxWindow* w) {
  if (!(w->flags & WRXF_ONEORIENTATION) || !w->printerAvailable || !w->prnDevMode) return;
  TakePaperFromMode(w);
  if (w->paperOrientation) SetSectionsOrientation(w, w->paperOrientation);
}

int WrxHasPrinter(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  return w && w->printerAvailable;
}

int WrxSetPrinter(HWND hwnd, const char* device, const char* driver, const char* port, HGLOBAL devMode) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) {
    SetLastError(129);
    return 0;
  }
  const bool hadContext = w->prnDC != nullptr;
  bool turned = false;  // a section's orientation changed
  ClosePrinterState(w);
  if (device && *device && driver && *driver && port && *port) {
    w->prnDevice = device, w->prnDriver = driver, w->prnPort = port;
    std::string upper = w->prnDriver;
    for (char& c : upper) c = UpperChar1252(c);
    if (upper.find(".DRV") == std::string::npos) w->prnDriver += ".drv";
  } else if (!ReadProfilePrinter(w, &w->prnDevice, &w->prnDriver, &w->prnPort)) {
    OpenCurPrinter(w);
    return 0;
  }
  if (devMode) {
    const SIZE_T size = GlobalSize(devMode);
    const void* from = size ? GlobalLock(devMode) : nullptr;
    HGLOBAL copy = from ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + 1) : nullptr;
    void* to = copy ? GlobalLock(copy) : nullptr;
    if (!to) {
      if (from) GlobalUnlock(devMode);
      if (copy) GlobalFree(copy);
      return WrxErrorBox(w, 108, "WrxSetPrinter");
    }
    memcpy(to, from, size);
    GlobalUnlock(copy);
    GlobalUnlock(devMode);
    w->prnDevMode = copy;
    w->printerAvailable = 1;
  } else {
    w->printerAvailable = InitPrinter(w);
  }
  if (w->printerAvailable) {
    TakePaperFromMode(w);
    if ((w->flags & WRXF_ONEORIENTATION) && w->paperOrientation)
      for (auto& section : w->sections) {
        turned |= section.orientation != w->paperOrientation;
        section.orientation = w->paperOrientation;
      }
  }
  if (hadContext || w->arg.printView) {
    if (!OpenCurPrinter(w)) ClosePrinterState(w), OpenCurPrinter(w);
    SetSectionPageSizes(w);
    // Another printer may measure the text otherwise.
    if (w->arg.printView) RecreateFonts(w, w->dc);
    if (w->arg.printView && w->open) {
      // Nothing laid out for the old one stays.
      for (int32_t k = 0; k < w->lineCount; ++k) w->lines[k]->height = 0, w->lines[k]->pageY = 0;
      RepaginateForPaper(w, turned);
    }
  }
  if (w->open) InvalidateRect(hwnd, nullptr, TRUE);
  return w->printerAvailable;
}

int WrxSetPaper(HWND hwnd, int paper, int widthTwips, int heightTwips, int orientation, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) {
    SetLastError(129);
    return 0;
  }
  if (!w->printerAvailable || !w->prnDevMode) return 1;
  DEVMODEA* dm = LockMode(w);
  if (!dm) return 0;
  dm->dmOrientation = short(orientation);
  dm->dmPaperSize = short(paper);
  dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  if (paper == 0) {
    // Twips to tenths of a millimetre: 1440 twips are 254 of them.
    dm->dmPaperSize = DMPAPER_USER;
    dm->dmPaperWidth = short(MulDiv(widthTwips, 254, 1440));
    dm->dmPaperLength = short(MulDiv(heightTwips, 254, 1440));
    dm->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
  }
  w->paperSize = dm->dmPaperSize;
  w->paperOrientation = short(orientation);
  HANDLE printer = nullptr;
  if (!OpenPrinterA(const_cast<char*>(w->prnDevice.c_str()), &printer, nullptr)) {
    UnlockMode(w);
    return 0;
  }
  if (DocumentPropertiesA(IsWindowVisible(hwnd) ? hwnd : nullptr, printer, const_cast<char*>(w->prnDevice.c_str()), dm,
                          dm, DM_IN_BUFFER | DM_OUT_BUFFER) < 0)
    WrxErrorBox(w, 46, "WrxSetPaper");
  ClosePrinter(printer);
  UnlockMode(w);
  if (w->open && !w->sections.empty()) {
    const int32_t section = SectionAtLine(w, w->curLine);
    w->sections[size_t(std::clamp<int32_t>(section, 0, int32_t(w->sections.size()) - 1))].orientation = orientation;
  }
  if (!OpenCurPrinter(w)) return 0;
  SetSectionPageSizes(w);
  if (repaint) {
    if (w->arg.printView) RepaginateForPaper(w, true);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  return 1;
}

int WrxSetPaperSize(HWND hwnd, int paper, int orientation, int repaint) {
  return WrxSetPaper(hwnd, paper, 0, 0, orientation, repaint);
}

int WrxPrint(HWND hwnd, int askRange) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !w->printerAvailable || w->printing) return 0;
  // A block of nothing is dropped, and the whole document prints.
  if (w->hilight) NormalizeBlock(w);
  const int range = askRange ? AskPrintRange(w) : w->hilight ? WRX_IDC_PRINT_BLOCK : WRX_IDC_PRINT_ALL;
  if (!range) {
    // Cancelled from the preview: back to it.
    if (w->previewReopen) {
      w->previewReopen = 0;
      PostMessageA(hwnd, WM_COMMAND, WRX_CMD_PREVIEW, 0);
    }
    return 0;
  }
  // A highlighted block prints the pages that hold it.
  int32_t firstLine = 0, lastLine = w->lineCount - 1;
  const bool block = range == WRX_IDC_PRINT_BLOCK && w->hilight;
  if (block) {
    firstLine = std::clamp(w->hlFirstLine, 0, w->lineCount - 1);
    lastLine = std::clamp(w->hlLastLine, firstLine, w->lineCount - 1);
  }
  // Laying the pages out wraps the lines again: the range keeps its text by
  // its absolute positions.
  const long firstPos = RowColToAbs(w, firstLine, block && w->hilight == 2 ? std::max(0, w->hlFirstCol) : 0);
  const long lastPos = RowColToAbs(w, lastLine, std::max(0, (block && w->hilight == 2 ? w->hlLastCol
                                                                                       : w->lines[lastLine]->length) - 1));
  if (block && w->hdrFtrEdit && w->arg.wordWrap) return WrxErrorBox(w, 95, "WrxPrint");
  if (PaperLeftTheMode(w)) WrxSetPaperSize(hwnd, w->paperSize, w->paperOrientation, 0);
  if (!OpenCurPrinter(w) || !w->prnDC) return 0;
  HDC dc = w->prnDC;
  SetAbortProc(dc, PrintAbortProc);
  DOCINFOA info{};
  info.cbSize = sizeof info;
  info.lpszDocName = "Pelmora";
  if (g_wrxPrintHooks.startDoc(dc, &info) <= 0) return WrxErrorBox(w, 72, "WrxPrint");

  WrxWindow* const outer = g_printingWindow;
  g_printingWindow = w;
  w->printAbort = 0;
  w->printedPages = 0;
  w->printing = 1;
  w->abortBox = CreateDialogParamA(w->arg.instance ? w->arg.instance : GetModuleHandleA(nullptr), "PrintAbortParam",
                                   hwnd, AbortBoxProc, reinterpret_cast<LPARAM>(w));
  if (w->abortBox) {
    ShowWindow(w->abortBox, SW_SHOW);
    UpdateWindow(w->abortBox);
  }
  EnableWindow(hwnd, FALSE);
  ++w->busy;
  const int32_t paintOn = w->paintOn;
  w->paintOn = 0;
  // Paper shows the pages: a window that shows lines is laid out as pages
  // for the print and as it was afterwards.
  const int32_t printView = w->arg.printView, pageMode = w->arg.pageMode;
  const int32_t fitted = w->arg.pageViewOption, footnotes = w->footnoteShown;
  // Footnote text the view shows is no text of the page.
  if (footnotes) ShowFootnotesForPrint(w, 0);
  bool ok = true;
  if (w->arg.wordWrap) {
    w->arg.printView = 1;
    w->arg.pageMode = 1;
    // A view fitted to the window would wrap the paper's lines to the window.
    w->arg.pageViewOption = 0;
    // The lines break where the printer's widths break them.
    if (!printView && !RecreateFonts(w, w->dc)) ok = false;
    SetSectionPageSizes(w);
    RecalcSections(w);
    Repaginate(w, 0, 0, 0, 0);
    if (w->pageCount <= 0) LayoutPages(w);
    int32_t column = 0;
    AbsToRowCol(w, firstPos, &firstLine, &column);
    AbsToRowCol(w, lastPos, &lastLine, &column);
    if (!block) firstLine = 0, lastLine = w->lineCount - 1;
    // The page is drawn in the printer's own pixels with fonts made for it;
    // the screen's come back after.
    if (ok && RecreateFonts(w, dc)) ok = PrintPages(w, dc, firstLine, lastLine) != 0;
    else ok = false;
  } else {
    // Lines without word wrap too go in the printer's pixels with its fonts.
    if (RecreateFonts(w, dc)) ok = PrintPlainLines(w, dc, firstLine, lastLine);
    else ok = false;
  }
  int result = 0;
  if (!ok || w->printAbort) {
    g_wrxPrintHooks.abortDoc(dc);
    result = ok ? 1 : 0;  // a cancel is the user's choice, not a failure
  } else if (g_wrxPrintHooks.endDoc(dc) <= 0) {
    WrxErrorBox(w, 26, "WrxPrint");
  } else {
    result = 1;
  }
  w->arg.printView = printView;
  w->arg.pageMode = pageMode;
  w->arg.pageViewOption = fitted;
  w->printing = 0;  // the view's own layout again: its headers as it shows them
  // The screen's fonts as the view measures them, and the printer's are no
  // one's now.
  if (footnotes) ShowFootnotesForPrint(w, 1);
  else RecreateFonts(w, w->dc);
  PurgeFontCache();
  if (w->arg.wordWrap && !printView) WrxRepaginate(hwnd, 0);
  else if (w->arg.wordWrap) Repaginate(w, 0, 0, 0, 0);
  w->paintOn = paintOn;
  --w->busy;
  EnableWindow(hwnd, TRUE);
  if (w->abortBox) DestroyWindow(w->abortBox);
  w->abortBox = nullptr;
  g_printingWindow = outer;
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  w->textFrameCount = 0;
  w->framesStale = 1;
  InvalidateRect(hwnd, nullptr, TRUE);
  // A print started from the preview goes back to it.
  if (w->previewReopen) {
    w->previewReopen = 0;
    PostMessageA(hwnd, WM_COMMAND, WRX_CMD_PREVIEW, 0);
  }
  return result;
}

int WrxPrintOptions(WrxWindow* w) {
  if (!w->printerAvailable) return 0;
  // The names block is as long as the names: a port or device name of any
  // length fits.
  const std::vector<uint8_t> names = wrxdlg::DevNamesBlock(w->prnDriver, w->prnDevice, w->prnPort);
  HGLOBAL namesBlock = names.empty() ? nullptr : GlobalAlloc(GMEM_MOVEABLE, names.size());
  void* to = namesBlock ? GlobalLock(namesBlock) : nullptr;
  if (!to) {
    if (namesBlock) GlobalFree(namesBlock);
    return WrxErrorBox(w, 50, "WrxPrintOptions");
  }
  memcpy(to, names.data(), names.size());
  GlobalUnlock(namesBlock);
  // The dialog gets a copy of the device mode: a cancel leaves the window's.
  HGLOBAL mode = nullptr;
  if (w->prnDevMode) {
    const SIZE_T size = GlobalSize(w->prnDevMode);
    mode = GlobalAlloc(GMEM_MOVEABLE, size);
    void* copy = mode ? GlobalLock(mode) : nullptr;
    const void* from = copy ? GlobalLock(w->prnDevMode) : nullptr;
    if (from) {
      memcpy(copy, from, size);
      GlobalUnlock(w->prnDevMode);
    }
    if (copy) GlobalUnlock(mode);
  }
  PRINTDLGA request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = w->hwnd;
  request.hDevMode = mode;
  request.hDevNames = namesBlock;
  request.Flags = PD_PRINTSETUP;
  w->dialogOpen = 1;
  const BOOL chosen = g_wrxPrintHooks.printDlg(&request);
  w->dialogOpen = 0;
  std::string driver, device, port;
  bool named = false;
  if (request.hDevNames) {
    const SIZE_T size = GlobalSize(request.hDevNames);
    if (const void* block = GlobalLock(request.hDevNames)) {
      named = wrxdlg::ReadDevNames(static_cast<const uint8_t*>(block), size, &driver, &device, &port);
      GlobalUnlock(request.hDevNames);
    }
    GlobalFree(request.hDevNames);
  }
  if (IsWindow(w->hwnd)) {
    SetFocus(w->hwnd);
    ShowWrxCaret(w);
  }
  if (!chosen || !named) {
    if (request.hDevMode) GlobalFree(request.hDevMode);
    return 0;
  }
  if (!EndsWithDrv(driver)) driver += ".drv";
  if (device != w->prnDevice || DriverModule(driver) != DriverModule(w->prnDriver)) {
    const int bound = WrxSetPrinter(w->hwnd, device.c_str(), driver.c_str(), port.c_str(), request.hDevMode);
    if (request.hDevMode) GlobalFree(request.hDevMode);
    return bound;
  }
  if (request.hDevMode) {
    FreeDevMode(w);
    w->prnDevMode = request.hDevMode;
  }
  w->prnPort = port;
  const short oldOrientation = w->paperOrientation;
  TakePaperFromMode(w);
  if (w->paperOrientation != oldOrientation) {
    // The new orientation is every section's.
    for (wrxfmt::WrxSectionRecord& s : w->sections) s.orientation = w->paperOrientation == DMORIENT_LANDSCAPE ? 2 : 1;
  }
  ++w->modified;
  if (!OpenCurPrinter(w)) return 0;
  SetSectionPageSizes(w);
  if (w->arg.printView) {
    w->sectionsStale = 1;
    WrxRepaginate(w->hwnd, 0);
  }
  InvalidateRect(w->hwnd, nullptr, TRUE);
  return 1;
}
