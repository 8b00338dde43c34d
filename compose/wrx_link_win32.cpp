/*
 * Answers a clicked link in the message view. WrxLinkAddress turns the link's code or text into an
 * address, CardPathOf picks a ".vcf" card out of it, and WRX_LINK logs the link and then imports
 * or opens it through the process-wide g_wrxLinkHooks. MessageViewNotify sends WRXN_LINK there and
 * every other code to HostNotifyAnswers.
 */
#include "compose/wrx_link.h"

#include "core/debuglog.h"
#include "core/text1252.h"

#include <shellapi.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

void LogToDebugLog(const char* line) { DebugLogF("%s", line); }

int OpenWithShell(HWND owner, const char* address) {
  // ShellExecuteA returns a value above 32 on success, so this gives 1 or 0.
  return reinterpret_cast<INT_PTR>(ShellExecuteA(owner, "open", address, nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

// "scheme:" with a scheme of two or more letters (one letter is a drive).
bool HasScheme(const char* s) {
  size_t n = 0;
  while (isalpha(static_cast<unsigned char>(s[n])) || s[n] == '+' || s[n] == '-' || s[n] == '.') ++n;
  // "http:" counts 4 letters and has a scheme; "c:\docs" counts 1, so it is taken as a drive.
  return n >= 2 && s[n] == ':';
}

}  // namespace

const WrxLinkHooks kDefaultWrxLinkHooks = {LogToDebugLog, OpenWithShell, nullptr};
// A seam for the whole process, replaced by tests.
WrxLinkHooks g_wrxLinkHooks = kDefaultWrxLinkHooks;

void WrxLinkAddress(const WrxLinkRec* link, char* address, size_t size) {
  if (!size) return;
  char target[sizeof link->code];
  const char* source = link->code[0] ? link->code : link->text;
  // Text or code alike is cut to sizeof code - 1 characters, so target always ends in a
  // terminator.
  snprintf(target, sizeof target, "%.*s", int(strnlen(source, sizeof link->code - 1)), source);
  // A field code names its target in quotes.
  const char* start = target;
  while (*start == ' ') ++start;
  if (StartsWithNoCase(start, "HYPERLINK")) {
    const char* open = strchr(start, '"');
    const char* close = open ? strchr(open + 1, '"') : nullptr;
    if (open && close) {
      // The source and the destination overlap in target, so memmove is needed: HYPERLINK
      // "mailto:a" becomes mailto:a.
      memmove(target, open + 1, size_t(close - open - 1));
      target[close - open - 1] = 0;
      start = target;
    } else {
      // Without a closing quote, the 9 letters of the keyword and the spaces after it are skipped.
      start += 9;
      while (*start == ' ') ++start;
    }
  }
  snprintf(address, size, "%s%s", HasScheme(start) ? "" : "FILE://", start);
}

std::string CardPathOf(const char* address) {
  if (!StartsWithNoCase(address, "FILE:")) return std::string();
  const char* path = address + 5;
  if (path[0] == '/' && path[1] == '/') path += 2;
  std::string bare;
  for (const char* c = path; *c; ++c)
    if (*c != '"') bare += *c;
  while (!bare.empty() && bare.back() == ' ') bare.pop_back();
  // The size check needs at least one character before ".vcf".
  if (bare.size() < 5 || !SameText1252(bare.c_str() + bare.size() - 4, ".vcf")) return std::string();
  return bare;
}

LRESULT WRX_LINK(HWND control, const WrxLinkRec* link) {
  char line[2200];
  // Only a link with a code logs two lines.
  if (link->code[0]) {
    snprintf(line, sizeof line, "WRX_LINK: code='%.2049s'", link->code);
    g_wrxLinkHooks.logLine(line);
  }
  char address[2100];
  WrxLinkAddress(link, address, sizeof address);
  snprintf(line, sizeof line, "WRX_LINK: url='%s'", address);
  g_wrxLinkHooks.logLine(line);
  const std::string card = CardPathOf(address);
  if (!card.empty() && g_wrxLinkHooks.importCard) {
    g_wrxLinkHooks.importCard(card.c_str());
  } else {
    g_wrxLinkHooks.open(GetParent(control), address);
  }
  // The result of open is ignored, so the answer is always 1.
  return 1;
}

LRESULT HostNotifyAnswers(HWND, UINT, WPARAM, LPARAM) { return 0; }

LRESULT CALLBACK MessageViewNotify(HWND control, UINT code, WPARAM wp, LPARAM lp) {
  switch (code) {
    case WRXN_LINK: return WRX_LINK(control, reinterpret_cast<const WrxLinkRec*>(lp));
    default: return HostNotifyAnswers(control, code, wp, lp);
  }
}
