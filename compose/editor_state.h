// The record of one editor window: its controls, the flags of its mode, its
// fields and recipient lists. The window keeps its address in its first
// window long. Portable: the handles are the window layer's opaque types.
#pragma once
#include <cstdint>

#include "compose/addr_list.h"
#include "core/str_list.h"
#include "resources/command_ids.h"

struct HWND__;
struct HBRUSH__;
typedef HWND__* EditorWindow;

// The editor window's control ids. The Hold, Help and Quote buttons send the
// menu commands of the same meaning; the keys of the FOCUS_ and TOGGLE_ ids
// move the focus to a field or flip a box.
enum EditorControlId : int {
  ID_EDITOR_BODY = 3000,
  ID_EDITOR_TO = 3001,
  ID_EDITOR_CC = 3002,
  ID_EDITOR_SUBJECT = 3003,
  ID_EDITOR_OK = 3004,
  ID_EDITOR_CANCEL = 3006,
  ID_EDITOR_TO_BUTTON = 3015,
  ID_EDITOR_ORIGINATOR = 3017,
  ID_EDITOR_QUOTE = IDM_QUOTE_MESSAGE,
  ID_EDITOR_ATTACH = 3026,
  ID_EDITOR_SERVICE = 3029,
  ID_EDITOR_HOLD = IDM_SAVE_FOR_LATER,
  ID_EDITOR_HELP = IDM_HELP_CONTENTS,
  ID_EDITOR_OPTIONS = 4331,
  ID_EDITOR_PRIVATE = 4249,
  ID_EDITOR_BCC = 14738,
  ID_EDITOR_RECEIPT = 14742,
  ID_EDITOR_URGENT = 14747,
  ID_EDITOR_FOCUS_TO = 3007,
  ID_EDITOR_FOCUS_CC = 3008,
  ID_EDITOR_FOCUS_SUBJECT = 3009,
  ID_EDITOR_FOCUS_BCC = 14739,
  ID_EDITOR_FOCUS_SERVICE = 3031,
  ID_EDITOR_TOGGLE_URGENT = 3013,
  ID_EDITOR_TOGGLE_PRIVATE = 3024,
};

// Editor modes (nType).
enum EditorMode : int32_t {
  EDITOR_POST = 1,
  EDITOR_REPLY = 2,
  EDITOR_MAIL = 3,
  EDITOR_REPLY_BY_MAIL = 4,
  EDITOR_FAX = 5,
  EDITOR_NOTES = 6,
  EDITOR_EDIT_ACTION = 11,
  EDITOR_PLAIN_FILE = 24,
  EDITOR_REOPEN = 40,
};

struct EditorState {
  EditorWindow window{};
  EditorWindow serviceLabel{};
  EditorWindow serviceBox{};  // ID_EDITOR_SERVICE
  EditorWindow toLabel{};     // button ID_EDITOR_TO_BUTTON, or a static for a fax
  EditorWindow toEdit{};      // ID_EDITOR_TO
  EditorWindow ccLabel{};
  EditorWindow ccEdit{};  // ID_EDITOR_CC (a fax: the number)
  EditorWindow bccLabel{};
  EditorWindow bccEdit{};  // ID_EDITOR_BCC
  EditorWindow subjectLabel{};
  EditorWindow subjectEdit{};       // ID_EDITOR_SUBJECT
  EditorWindow optionsButton{};     // ID_EDITOR_OPTIONS
  EditorWindow attachButton{};      // ID_EDITOR_ATTACH
  EditorWindow quoteButton{};       // ID_EDITOR_QUOTE
  EditorWindow okButton{};          // ID_EDITOR_OK
  EditorWindow holdButton{};        // ID_EDITOR_HOLD
  EditorWindow cancelButton{};      // ID_EDITOR_CANCEL
  EditorWindow helpButton{};        // ID_EDITOR_HELP
  EditorWindow originatorButton{};  // ID_EDITOR_ORIGINATOR
  EditorWindow bodyEdit{};          // ID_EDITOR_BODY
  EditorWindow statusPane[3]{};     // line:column, insert mode, wrap
  EditorWindow statusPane4{};       // custom headers; mail and news only
  EditorWindow attachPane{};
  EditorWindow focusControl{};
  EditorWindow privateBox{};  // ID_EDITOR_PRIVATE
  EditorWindow urgentBox{};   // ID_EDITOR_URGENT
  EditorWindow receiptBox{};  // ID_EDITOR_RECEIPT
  HBRUSH__* faceBrush{};
  HBRUSH__* windowBrush{};
  int32_t bInsert{};
  int32_t bAttributed{};
  int32_t bWordWrap{};
  int32_t bFaxing{};
  int32_t bMailing{};
  int32_t bSay{};
  int32_t bComment{};
  int32_t bReply{};
  int32_t bDvnSay{};
  int32_t bDvnComment{};
  int32_t bNews{};
  int32_t bEditAction{};
  int32_t bReopened{};
  int32_t bSendAsShown{};
  int32_t bSendToSelf{};
  int32_t bPlainFile{};
  int32_t bSizing{};
  char** actionBody{};      // mode 11: where the edited body goes back
  CStrList* actionLines{};  // mode 11: the edited action's block lines
  CAddrList senderForms;
  int32_t layout[5]{};  // base unit x, half y, control height (x2), 8 x
  int32_t nWrapChars{};
  int32_t charWidth{};
  int32_t wrapWidth{};
  int32_t nType{};
  int32_t bChanged{};
  char szService[10]{};
  char szReferences[4096]{};
  char szFolders[4096]{};
  char szSubject[4096]{};
  CAddrList To;
  CAddrList Cc;
  CAddrList Bcc;
  char szFaxName[200]{};
  char szFaxNumber[200]{};
  char szMergeFile[260]{};
  char szRealname[200]{};
  char szEmail[204]{};
  int32_t nComment{};
  char szImportance[20]{};
  char szSensitivity[20]{};
  char szCustomHeaders[4096]{};
  char* bodyText{};  // from a block or file, shown at creation, then freed
  CStrList Attachments;
  int32_t bReceipt{};
  int32_t bMime{};
  void* fieldEditProc[2]{};  // the subclass and the edit class's own
  void* bodyEditProc[2]{};

  // Cleared handles and flags, the creation defaults of every mode.
  EditorState();
  ~EditorState();
  EditorState(const EditorState&) = delete;
  EditorState& operator=(const EditorState&) = delete;
};
