// Who a message is from (the sender's name and address for its service and
// the user's sender forms), and the services a new mail can go through.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "compose/compose.h"
#include "compose/editor_internal.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/folder_names.h"
#include "core/folder_paths.h"
#include "core/ini.h"
#include "core/service_dirs.h"
#include "core/service_keys.h"
#include "core/settings.h"
#include "core/small_text.h"
#include "core/text1252.h"
#include "core/user_settings.h"

namespace {

// Only the text side is upper-cased, so letter must be given in upper case: "yes" and "Y" both
// match 'Y', and an empty setting matches nothing.
bool FirstLetterIs(const char* text, char letter) {
  return ToUpper1252(static_cast<unsigned char>(text[0])) == static_cast<unsigned char>(letter);
}

// The index of the first recipient with this address in To, Cc or Bcc.
AddrListEntry* FindRecipient(EditorState* s, const char* address) {
  // To is searched before Cc and Cc before Bcc; the entry of the first match is returned, not its
  // index, and null when no list holds the address.
  for (CAddrList* list : {&s->To, &s->Cc, &s->Bcc}) {
    int at = list->FindAddress(address);
    if (at >= 0) return list->At(at);
  }
  return nullptr;
}

}  // namespace

std::string SenderFormsPath() { return UserFilePath("frm"); }

// Only a call with refresh false forces send-as-shown for quorl, and only one with refresh true
// lets a From line of the custom headers override the net identity.
void SetSender(EditorState* s, bool refresh) {
  DebugLog("SetSender: start\n");
  bool net = sameservice(s->szService, "net"), dvn = sameservice(s->szService, "dvn");
  // Net mail takes MIME from the service's Mime setting and net without bMailing never uses it;
  // dvn always does, any other service never.
  if (net)
    s->bMime = s->bMailing ? FirstLetterIs(GetServiceIniString(nullptr, "net", "Mime"), 'Y') : 0;
  else
    s->bMime = dvn ? 1 : 0;
  if (!refresh && sameservice(s->szService, "quorl")) s->bSendAsShown = 1;
  if (s->receiptBox) EnableWindow(s->receiptBox, dvn);
  if (net && (s->bMailing || s->bNews)) {
    ReadServiceSettings("net");
    if (!g_serviceAddress.emailAddress[0]) ReadServiceAddress("net");
    StrCopyN(s->szRealname, g_serviceAddress.realName, sizeof s->szRealname - 1);
    StrCopyN(s->szEmail, g_serviceAddress.emailAddress, sizeof s->szEmail - 1);
    if (refresh) {
      // A "From:" line of the custom headers names the sender itself.
      if (const char* from = stristr(s->szCustomHeaders, "From:")) {
        from += 5;
        while (*from == ' ') ++from;
        char line[200];
        StrCopyN(line, from, sizeof line - 1);
        // Cut at the first line break, so only the From header's own value is parsed.
        line[std::strcspn(line, "\r\n")] = 0;
        char name[200] = "", address[204] = "";
        ParseAddress(line, name, sizeof name, address, sizeof address);
        StrCopyN(s->szRealname, name, sizeof s->szRealname - 1);
        StrCopyN(s->szEmail, address, sizeof s->szEmail - 1);
      }
    }
    // The sender-forms search below runs only for a reply or comment whose recipients lack the
    // current address.
    if ((s->szEmail[0] && FindRecipient(s, s->szEmail)) || !(s->bComment || s->bReply)) {
      DebugLog("SetSender: end\n");
      return;
    }
    // Replying to a message sent to one of the user's other identities:
    // answer as that identity.
    s->senderForms.LoadFromFile(SenderFormsPath().c_str());
    for (int i = 0; i < s->senderForms.Count(); ++i) {
      AddrListEntry* form = s->senderForms.At(i);
      if (!form) break;
      char address[101];
      std::strcpy(address, form->address);
      // The first form whose address is a recipient wins; name and address are copied from that
      // recipient's entry, not from the form.
      if (AddrListEntry* match = FindRecipient(s, address)) {
        StrCopyN(s->szRealname, match->name, sizeof s->szRealname - 1);
        StrCopyN(s->szEmail, match->address, sizeof s->szEmail - 1);
        break;
      }
    }
  } else {
    StrCopyN(s->szRealname, GetNamedIniString(g_userIniName, "Main", "Real Name"), sizeof s->szRealname - 1);
    // Dvn says and comments go out under the service's Personal Address, everything else under its
    // Name.
    const char* key = dvn && (s->bSay || s->bComment) ? "Personal Address" : "Name";
    StrCopyN(s->szEmail, GetServiceIniString(nullptr, s->szService, key), sizeof s->szEmail - 1);
  }
  DebugLog("SetSender: end\n");
}

// Adds to a combo or list box, as its class name tells, each service directory of the data
// directory that passes the filters below; entries already in the control stay.
void FillServiceList(HWND control) {
  char cls[16] = "";
  GetClassNameA(control, cls, sizeof cls);
  bool combo = SameText1252(cls, "ComboBox");
  const std::string pattern = DataDirPath("*");
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    // Skips plain files and any name starting with a dot, "." and ".." among them.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || found.cFileName[0] == '.') continue;
    char name[MAX_PATH];
    StrCopyN(name, found.cFileName, sizeof name - 1);
    // Lower-cased so the exact comparisons below ignore the directory's case; FixNameCase sets the
    // shown case afterwards.
    for (char* c = name; *c; ++c) *c = static_cast<char>(ToLower1252(static_cast<unsigned char>(*c)));
    if (!IsServiceDir(name)) continue;
    if (!std::strcmp(name, "local") && !g_main.localMail) continue;
    if (!std::strcmp(name, "delnews") || !std::strcmp(name, "quorlnews") || !std::strcmp(name, "msmail") ||
        !std::strcmp(name, "ccmail"))
      continue;
    // Net is offered only with an SMTP mail gateway set; Mail Disabled counts when it begins with
    // y, Y or 1.
    if (!std::strcmp(name, "net") && !GetServiceIniString(nullptr, "net", "Smtp Mail Gateway")[0]) continue;
    if (FirstLetterIs(GetServiceIniString(nullptr, name, "Mail Disabled"), 'Y') ||
        GetServiceIniString(nullptr, name, "Mail Disabled")[0] == '1')
      continue;
    FixNameCase(name);
    SendMessageA(control, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  } while (FindNextFileA(h, &found));
  FindClose(h);
}
