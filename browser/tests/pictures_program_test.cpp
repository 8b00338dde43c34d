// Pictures in a message as a user meets them: the whole program runs in this
// process on the demo with a mail of pictures added (see frame_script.h);
// the script opens it and checks what the view shows, then shows it again
// with a failing GIF converter and with "View Inline" off. The JPEG
// conversion itself is checked apart for broken and hostile files.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <cctype>

#include "app/browser_state.h"
#include "app/child_process.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/mbw.h"
#include "compose/editor_state.h"
#include "compose/message_view.h"
#include "compose/picture_view.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/import_queue.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

constexpr DWORD kPictureStyle = 128, kLinkStyle = 0x4000, kHiddenStyle = 64;

const char kJpeg[] =
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAYEBQYFBAYGBQYHBwYIChAKCgkJChQODwwQFxQYGBcU\r\n"
    "FhYaHSUfGhsjHBYWICwgIyYnKSopGR8tMC0oMCUoKSj/2wBDAQcHBwoIChMKChMoGhYaKCgoKCgo\r\n"
    "KCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCj/wAARCAAgADADASIA\r\n"
    "AhEBAxEB/8QAGAAAAwEBAAAAAAAAAAAAAAAAAAYHAwL/xAAsEAACAQIDBQcFAAAAAAAAAAABAgMA\r\n"
    "BAUREgYHITFBEyJDUXGBkXKCobHB/8QAFgEBAQEAAAAAAAAAAAAAAAAABgcC/8QAKxEAAQIEAwcE\r\n"
    "AwAAAAAAAAAAAQIEAAMFESExUQYSE0FhcaGBkdHwUuHx/9oADAMBAAIRAxEAPwBcoopr3c4al7jL\r\n"
    "3Ey6o7VQ4HTWT3f6famNSfopzWY6mYhIv30HqcIGM2ync5MlOajBhGw+I3sSy3LpaRtyDgl8vp6e\r\n"
    "5rbEtgb63jZ7OeO6CjPTloY+g4j81TqKjqtvKsZ3EBSE/jYW98/MPhsyxEvcIN9b4/HiIFIjxSNH\r\n"
    "IrI6nJlYZEHyNc097z8NSOW3xCJcmlPZynzIHdPrkD8CkSq5Rqmiqs0O0C29mNCMCPvKAr9mpk4V\r\n"
    "IUb256jlBTjuyvkt8VntZGCi5Qac+rLyHwTSdXUbvFIskbMjqQyspyII6it1WnpqTOY0Ubbwz0OY\r\n"
    "PvaMsXRaT0TxyP8AfEX2ip3hG37xxLHilsZWHixEAn1Xln7itsS3goY2XDbR9ZHB5yBl9o5/NRZW\r\n"
    "xlXTO4IlX63Fu9/1fpFCG0DAy+Jv+ljf74g3o3yGO0sEYF9XbOPLgQv7NT6try5mvLmS4uZGkmkO\r\n"
    "bMetY1Y6FSxSmKGt7kZnUnE/A6QBqT0vXKp1rA5dhH//2Q==\r\n";
const char kGif[] =
    "R0lGODlhGAAQAPABAMgeHv///yH5BAAAAAAALAAAAAAYABAAAAIghI+py+0P4wu0WgqvDnnb7mFT\r\n"
    "KDpk2ZzcSEruC8fyUQAAOw==\r\n";

std::string Part(const char* type, const char* name, const std::string& base64) {
  return std::string("--pics\r\nContent-Type: ") + type + "; name=\"" + name +
         "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" + name +
         "\"\r\n\r\n" + base64;
}
std::string Base64(const std::string& bytes) {
  static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
  }
  return out + "\r\n";
}
std::string Decoded(const char* base64) {
  std::string out;
  unsigned v = 0;
  int bits = 0;
  for (const char* p = base64; *p; ++p) {
    const char* at = std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", *p);
    if (!at || !*p) continue;
    v = (v << 6) | static_cast<unsigned>(at - "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 255);
    }
  }
  return out;
}

// The mail of pictures: a JPEG, the same as ".JPEG", a broken JPEG (its
// head alone: a fatal error, where cut data only warns), a GIF, a shortcut
// and a shortcut without a URL.
std::string PicturesMail() {
  const std::string jpeg = Decoded(kJpeg);
  std::string body =
      "From: erin@example.org\r\nTo: demo@example.org\r\nSubject: Pictures of the walk\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"pics\"\r\n\r\n"
      "--pics\r\nContent-Type: text/plain\r\n\r\nThe pictures of the walk.\r\n" +
      Part("image/jpeg", "photo.jpg", kJpeg) + Part("image/jpeg", "shot.JPEG", kJpeg) +
      Part("image/jpeg", "broken.jpg", Base64(jpeg.substr(0, 20))) + Part("image/gif", "badge.gif", kGif) + 
      Part("application/octet-stream", "Club site.url",
           Base64("[InternetShortcut]\r\nURL=http://www.example.org/walk\r\n")) +
      Part("application/octet-stream", "empty.url", Base64("[InternetShortcut]\r\nName=none\r\n")) + "--pics--\r\n";
  return ">>>mail/demo 4 erin(" + std::to_string(body.size()) + ") 01Dec26 10:00\r\n" + body + "\r\n";
}

HWND View() { return g_browser.view; }

struct Seen {
  int pictures = 0;
  bool invalid = false, link = false, hiddenUrl = false, shortcutNotice = false, emptyNotice = false;
  int notices = 0;
  std::vector<std::string> saved;  // the file each notice names, in order
  std::string text;
  std::string beforePictures;  // the character before each picture: its notice's "]"
};
DWORD StyleAt(long line, int column) {
  char face[64] = "";
  int size = 0;
  DWORD style = 0;
  GetWrxFontInfo(View(), GetWrxCharFont(View(), line, column), face, &size, &style);
  return style;
}
// The view's text with its wrapped lines joined (searched without regard to
// case, as saved names are in lower case), and where each character stands.
Seen Look() {
  Seen s;
  WrxFieldRec* field = new WrxFieldRec();
  field->size = sizeof(WrxFieldRec);
  const long count = GetWrxField(View(), field) ? field->lineCount : 0;
  delete field;
  std::string joined;
  std::vector<std::pair<long, int>> at;
  char line[4096];
  for (long l = 0; l < count; ++l) {
    int length = GetWrxLine(View(), l, line, sizeof line, nullptr, 0);
    if (length < 0) continue;
    if (length >= static_cast<int>(sizeof line)) length = sizeof line - 1;
    line[length] = 0;
    s.text += line;
    s.text += '\n';
    for (int c = 0; c < length; ++c) {
      joined += static_cast<char>(std::tolower(static_cast<unsigned char>(line[c])));
      at.emplace_back(l, c);
      if (StyleAt(l, c) & kPictureStyle) {
        ++s.pictures;
        const size_t here = joined.size() - 1;
        size_t before = here;
        while (before > 0 && static_cast<unsigned char>(joined[before - 1]) <= ' ') --before;
        s.beforePictures += before ? joined[before - 1] : '?';
      }
    }
  }
  auto has = [&joined](const char* part) { return joined.find(part) != std::string::npos; };
  s.invalid = has("[invalid jpeg]");
  const std::string notice = "[attachment decoded to file://";
  for (size_t from = 0; (from = joined.find(notice, from)) != std::string::npos; ++from) {
    ++s.notices;
    const size_t path = from + notice.size() + (joined[from + notice.size()] == '"' ? 1 : 0);
    const size_t end = joined.find_first_of("\"]", path);
    if (end != std::string::npos) s.saved.push_back(joined.substr(path, end - path));
  }
  s.shortcutNotice = has("club site.url");
  s.emptyNotice = has("empty.url]");
  const size_t link = joined.find("http://www.example.org/walkclub site");
  if (link != std::string::npos) {
    s.hiddenUrl = StyleAt(at[link].first, at[link].second) & kHiddenStyle;
    s.link = StyleAt(at[link + 28].first, at[link + 28].second) & kLinkStyle;
  }
  return s;
}

std::string g_data;
int TempPictures() {
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("plp", 0) == 0) ++n;
  return n;
}
// The copies of the mail's shortcut without a URL in the data directory:
// the last part, which a build saves once it has read the mail to the end.
const char kEmptyShortcut[] = "[InternetShortcut]\r\nName=none\r\n";
int ShortcutsWithoutUrl() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(g_data)) {
    std::string extension = e.path().extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".url" && testfs::ReadWholeFile(e.path().string()) == kEmptyShortcut) ++n;
  }
  return n;
}
// The view shows message 4 again: up and down again with the keys.
void ShowPicturesAgain() {
  PostMessageA(g_browser.list, WM_KEYDOWN, VK_UP, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browser.currentMessage == 3 && !MessageViewBuilding(); }, 20000));
  const long builds = g_viewBuildCount;
  PostMessageA(g_browser.list, WM_KEYDOWN, VK_DOWN, 0);
  ASSERT_TRUE(TurnUntil([&] { return g_browser.currentMessage == 4 && g_viewBuildCount > builds; }, 20000))
      << g_browser.currentMessage;
  // The converter's wait lets the loop run: the view is whole once its last notice stands.
  // Inline pictures off: the view is whole once the last part's notice stands.
  ASSERT_TRUE(TurnUntil([] { return !MessageViewBuilding() && Look().notices == 6; }, 30000)) << Look().text;
  Turns(5);
}

// The converter's wait runs the loop: a thread timer's tick there moves the
// list up once, as a key pressed meanwhile does.
bool g_upDuringWait = false;
bool (*g_appPreTranslate)(MSG*) = nullptr;
bool UpDuringWait(MSG* msg) {
  if (g_upDuringWait && MessageViewBuilding() && g_browser.currentMessage == 4) {
    g_upDuringWait = false;
    PostMessageA(g_browser.list, WM_KEYDOWN, VK_UP, 0);
  }
  return g_appPreTranslate(msg);
}

// A move made while the GIF converter runs: the build it came in ends whole,
// then the message moved to is shown.
void MoveDuringTheConverter() {
  const int shortcuts = ShortcutsWithoutUrl();
  PostMessageA(g_browser.list, WM_KEYDOWN, VK_UP, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browser.lastShown == 3 && !MessageViewBuilding(); }, 20000));
  g_appPreTranslate = g_fileIoHooks.preTranslateMessage;
  g_fileIoHooks.preTranslateMessage = UpDuringWait;
  g_upDuringWait = true;
  const UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, nullptr);
  PostMessageA(g_browser.list, WM_KEYDOWN, VK_DOWN, 0);
  const bool settled = TurnUntil(
      [] { return !g_upDuringWait && g_browser.lastShown == 3 && !MessageViewBuilding() && !g_browser.refreshPending; },
      30000);
  KillTimer(nullptr, timer);
  g_fileIoHooks.preTranslateMessage = g_appPreTranslate;
  ASSERT_TRUE(settled) << "moved during the wait: " << !g_upDuringWait << "; #" << g_browser.currentMessage
                       << " current, #" << g_browser.lastShown << " shown";
  Turns(3);
  EXPECT_EQ(g_browser.currentMessage, 3);
  EXPECT_NE(std::string(PaneBarText()).find("message  \xFE" "3\xFE"), std::string::npos) << PaneBarText();
  EXPECT_EQ(Look().text.find("Pictures of the walk"), std::string::npos) << "the view shows #3\n" << Look().text;
  EXPECT_EQ(ShortcutsWithoutUrl(), shortcuts + 1) << "the interrupted build went on to its last part";
}

void CommandsDuringTheWait();

void PicturesScript() {
  Turns(3);
  g_user.autoDecode = 1;
  g_user.viewInline = 1;
  g_user.warnBeforeOverwrite = 0;
  const std::string converter = "\"" + framescript::TestProgramDirectory() + "gif2bmp.exe\"";
  lstrcpynA(g_user.gif2Bmp, (converter + " \"%1\" \"%2\"").c_str(), sizeof g_user.gif2Bmp);
  const int tempsBefore = TempPictures();
  SwitchTopic("mail/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && g_browser.list != nullptr; }, 30000)) << "the folder opens";
  PostMessageA(g_browser.list, WM_KEYDOWN, VK_END, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browser.currentMessage == 4; }, 20000));
  Seen s;
  // The converter's wait lets the loop run: the view is whole once the
  // build that placed the shortcut's link has ended.
  ASSERT_TRUE(TurnUntil([&] { return !MessageViewBuilding() && (s = Look()).link; }, 30000)) << s.text;
  Turns(5);
  Turns(3);
  s = Look();
  EXPECT_EQ(s.pictures, 3) << "the JPEG, the same as .JPEG, the GIF";
  EXPECT_EQ(s.beforePictures, "]]]") << "each picture below its whole notice\n" << s.text;
  EXPECT_TRUE(s.invalid) << "the broken JPEG";
  EXPECT_EQ(s.notices, 4) << "every saved file but the two shortcuts";
  EXPECT_TRUE(s.link && s.hiddenUrl) << "the shortcut is a link to its URL\n" << s.text;
  EXPECT_FALSE(s.shortcutNotice);
  EXPECT_FALSE(s.emptyNotice) << "a shortcut without a URL shows neither a link nor a notice";
  EXPECT_FALSE(testfs::FileExists(g_data + "Club site.url")) << "a shown shortcut is erased";
  EXPECT_TRUE(testfs::FileExists(g_data + "empty.url")) << "a shortcut without a URL stays";
  EXPECT_EQ(testfs::ReadWholeFile(g_data + "photo.bmp"), "the user's own bitmap");
  EXPECT_EQ(TempPictures(), tempsBefore) << "converted bitmaps are erased";
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "pictures_message.png"));

  // "View Inline" off: notices only, the shortcut's among them. Shown again,
  // the mail saves its parts under new names: the files of the first showing
  // stay as they are.
  g_user.viewInline = 0;
  ShowPicturesAgain();
  s = Look();
  EXPECT_EQ(s.pictures, 0);
  EXPECT_FALSE(s.invalid);
  ASSERT_EQ(s.saved.size(), 6u) << s.text;
  for (const std::string& path : s.saved) {
    EXPECT_TRUE(testfs::FileExists(path)) << path;
    const std::string name = path.substr(path.rfind('\\') + 1);
    EXPECT_EQ(name.rfind("save", 0), 0u) << "a new name: " << path;
  }
  EXPECT_EQ(testfs::ReadWholeFile(s.saved[4]), "[InternetShortcut]\r\nURL=http://www.example.org/walk\r\n")
      << "the shortcut's notice names its file";
  EXPECT_EQ(testfs::ReadWholeFile(s.saved[5]), kEmptyShortcut);
  EXPECT_EQ(testfs::ReadWholeFile(g_data + "empty.url"), kEmptyShortcut) << "the first showing's file stays";
  EXPECT_TRUE(testfs::FileExists(g_data + "photo.jpg"));
  EXPECT_EQ(TempPictures(), tempsBefore);

  g_user.viewInline = 1;
  MoveDuringTheConverter();
  EXPECT_EQ(TempPictures(), tempsBefore);

  CommandsDuringTheWait();
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

// Commands that arrive while the view waits for a slow GIF converter (one
// that starts only once the script opens its gate): Forward and a reply's
// quote read the message once the view is whole, and a folder opened from
// the MessageBase window is opened after the build has ended.
std::string g_gate;
void OpenGate() { testfs::WriteWholeFile(g_gate, "go"); }
void CloseGate() { DeleteFileA(g_gate.c_str()); }

HWND EditorWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Bramblewick", nullptr); }
std::string BodyOf(HWND editor) {
  HWND body = GetDlgItem(editor, ID_EDITOR_BODY);
  std::string text(static_cast<size_t>(GetWindowTextLengthA(body)) + 1, '\0');
  GetWindowTextA(body, text.data(), static_cast<int>(text.size()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Message 4 is selected afresh and its build waits for the converter.
void ShowPicturesWaiting() {
  CloseGate();
  PostMessageA(g_browser.list, WM_KEYDOWN, VK_UP, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browser.lastShown == 3 && !MessageViewBuilding(); }, 20000));
  PostMessageA(g_browser.list, WM_KEYDOWN, VK_DOWN, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browser.currentMessage == 4 && MessageViewBuilding(); }, 20000))
      << "the view waits for the converter";
}

// A command during the wait: nothing shows before the view is whole, then
// the editor holds the message as the view reads it.
void EditorDuringTheWait(int command, const char* what) {
  ASSERT_NO_FATAL_FAILURE(ShowPicturesWaiting());
  const long builds = g_viewBuildCount;
  PostMessageA(g_shell.frame, WM_COMMAND, command, 0);
  Turns(10);
  EXPECT_EQ(g_viewBuildCount, builds) << what;
  EXPECT_TRUE(MessageViewBuilding()) << what << ": the converter still waits";
  const bool early = EditorWindow() != nullptr;
  const std::string earlyBody = early ? BodyOf(EditorWindow()) : "";
  OpenGate();
  ASSERT_TRUE(TurnUntil([] { return !MessageViewBuilding() && EditorWindow() != nullptr; }, 30000))
      << what << ": building " << MessageViewBuilding() << " (" << g_viewBuildCount << " builds), #"
      << g_browser.currentMessage << " current, #" << g_browser.lastShown << " shown, gate "
      << testfs::FileExists(g_gate) << ", boxes: " << testwin::RecordedBoxes().size()
      << (testwin::RecordedBoxes().empty() ? "" : testwin::RecordedBoxes().back());
  HWND editor = EditorWindow();
  std::string body;
  const bool whole = TurnUntil([&] { return (body = BodyOf(editor)).find("The pictures of the walk.") != std::string::npos; }, 10000);
  EXPECT_TRUE(whole) << what << " holds the message's text; opened during the wait: " << early << " [" << earlyBody
                     << "]\n" << body;
  EXPECT_EQ(body.find("R0lGODlh"), std::string::npos) << what << ": the message as read, not its encoded parts\n"
                                                        << body;
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(editor), 0);
  Turns(5);
}

// A reply quotes nothing by itself; its Quote clicked while the view waits
// is done once the view is whole, and quotes the message as the view reads it.
void QuoteDuringTheWait() {
  ASSERT_NO_FATAL_FAILURE(ShowPicturesWaiting());
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_REPLY_TO_MESSAGE, 0);
  Turns(10);
  OpenGate();
  ASSERT_TRUE(TurnUntil([] { return !MessageViewBuilding() && EditorWindow() != nullptr; }, 30000)) << "the reply";
  HWND editor = EditorWindow();
  Turns(5);
  EXPECT_EQ(BodyOf(editor).find("The pictures of the walk."), std::string::npos) << BodyOf(editor);
  ASSERT_NO_FATAL_FAILURE(ShowPicturesWaiting());
  const long builds = g_viewBuildCount;
  PostMessageA(GetDlgItem(editor, ID_EDITOR_QUOTE), BM_CLICK, 0, 0);
  Turns(10);
  EXPECT_EQ(g_viewBuildCount, builds) << "Quote";
  EXPECT_TRUE(MessageViewBuilding()) << "Quote: the converter still waits";
  const std::string early = BodyOf(editor);
  OpenGate();
  std::string body;
  const bool whole =
      TurnUntil([&] { return (body = BodyOf(editor)).find("The pictures of the walk.") != std::string::npos; }, 30000);
  EXPECT_TRUE(whole) << "the quote holds the message's text; during the wait [" << early << "]\n" << body;
  EXPECT_EQ(body.find("R0lGODlh"), std::string::npos) << "the message as read, not its encoded parts\n" << body;
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(editor), 0);
  Turns(5);
}

void CommandsDuringTheWait() {
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  Turns(3);
  g_user.autoDecode = 1;
  g_user.viewInline = 1;
  g_user.warnBeforeOverwrite = 1;  // Forward saves the view's attachments again
  const std::string converter = "\"" + framescript::TestProgramDirectory() + "gif2bmp.exe\" -gate \"" + g_gate + "\"";
  lstrcpynA(g_user.gif2Bmp, (converter + " \"%1\" \"%2\"").c_str(), sizeof g_user.gif2Bmp);
  OpenGate();
  SwitchTopic("mail/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && g_browser.list != nullptr; }, 30000)) << "the folder opens";
  PostMessageA(g_browser.list, WM_KEYDOWN, VK_END, 0);
  ASSERT_TRUE(TurnUntil([] { return g_browser.lastShown == 4 && !MessageViewBuilding(); }, 30000));

  EditorDuringTheWait(IDM_FORWARD_BY_MAIL, "Forward");
  QuoteDuringTheWait();

  // The MessageBase window opens another folder during the wait.
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MESSAGEBASE, 0);
  ASSERT_TRUE(TurnUntil([] { return g_mbw.window && g_mbw.list; }, 10000));
  Turns(3);
  const int shortcuts = ShortcutsWithoutUrl();
  ASSERT_NO_FATAL_FAILURE(ShowPicturesWaiting());
  ASSERT_NO_FATAL_FAILURE(framescript::ClickAndEnterFolderRow("notes/demo"));
  Turns(10);
  EXPECT_TRUE(MessageViewBuilding());
  EXPECT_TRUE(lstrcmpiA(g_topic.openName, "mail/demo") == 0) << "the folder stays while its message is built: "
                                                              << g_topic.openName;
  OpenGate();
  ASSERT_TRUE(TurnUntil(
      [] {
        return lstrcmpiA(g_topic.openName, "notes/demo") == 0 && g_browser.open && !MessageViewBuilding() &&
               g_browser.lastShown > 0 && !g_browser.refreshPending;
      },
      30000))
      << "the folder opens once the build has ended: " << g_topic.openName;
  Turns(5);
  EXPECT_EQ(ShortcutsWithoutUrl(), shortcuts + 1) << "the mail's build read its own parts to the last";
  const std::string shown = Look().text;
  EXPECT_EQ(shown.find("Pictures of the walk"), std::string::npos) << shown;
  EXPECT_NE(std::string(PaneBarText()).find("\xFE" + std::to_string(g_browser.lastShown) + "\xFE"), std::string::npos)
      << PaneBarText();
}

class PicturesProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    g_data = data_;
    g_gate = data_ + "converter.go";
    ASSERT_TRUE(CopyFileA(testwin::WindowsPath(GIF2BMP_EXE).c_str(),
                          (framescript::TestProgramDirectory() + "gif2bmp.exe").c_str(), FALSE));
    // The mail of pictures joins the demo's mail as its fourth message.
    const std::string imported =
        framescript::ImportIntoDemo(IMPORT32_EXE, data_, "local", "pictures.tmp", PicturesMail());
    ASSERT_TRUE(imported.empty()) << imported;
    // A bitmap of the user's beside the JPEG of the same stem.
    testfs::WriteWholeFile(data_ + "photo.bmp", "the user's own bitmap");
  }
};

// With the converter made slow, Forward, a reply and the MessageBase window
// are used while the view waits for it.
TEST_F(PicturesProgram, PicturesConvertersAndShortcutsInTheView) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", PicturesScript))
      << "the program ended before the script did";
}

// The in-process conversion: both DCTs make a bitmap, and so does damaged
// data that gives only a warning; broken, foreign and oversized files make
// none and leave no file open.
TEST(JpegConversion, BrokenAndHostileFilesFailAndCloseTheirFiles) {
  testfs::TempDir dir;
  const std::string jpeg = Decoded(kJpeg);
  std::string huge = jpeg;
  // The frame header's height and width: 8192 x 8192.
  for (size_t i = 2; i + 9 < huge.size(); ++i)
    if (static_cast<unsigned char>(huge[i]) == 0xFF && (static_cast<unsigned char>(huge[i + 1]) & 0xF0) == 0xC0 &&
        huge[i + 1] != '\xC4') {
      huge[i + 5] = huge[i + 7] = '\x20';
      huge[i + 6] = huge[i + 8] = 0;
      break;
    }
  const struct {
    const char* name;
    std::string bytes;
    bool integerDct;
    bool made;
  } cases[] = {
      {"float.jpg", jpeg, false, true},
      {"int.jpg", jpeg, true, true},
      {"truncated.jpg", jpeg.substr(0, jpeg.size() / 2), false, true},  // a warning: made, partly grey
      {"header.jpg", jpeg.substr(0, 20), false, false},
      {"text.jpg", "not a picture at all", false, false},
      {"empty.jpg", "", true, false},
      {"huge.jpg", huge, false, false},
  };
  for (const auto& c : cases) {
    const std::string in = dir.Path(c.name), out = dir.Path("out.bmp");
    testfs::WriteWholeFile(in, c.bytes);
    DeleteFileA(out.c_str());
    EXPECT_EQ(ConvertJpegToBitmap(in.c_str(), out.c_str(), c.integerDct), c.made) << c.name;
    if (c.made) {
      EXPECT_EQ(testfs::ReadWholeFile(out).substr(0, 2), "BM") << c.name;
    }
    EXPECT_TRUE(DeleteFileA(in.c_str())) << c.name << ": the picture is still open";
    DeleteFileA(out.c_str());
    EXPECT_FALSE(testfs::FileExists(out)) << c.name << ": the bitmap is still open";
  }
}

// GIF pictures whose converter fails, writes nothing, is missing or is not
// set: no picture, no leftover bitmap, the GIF kept. (The converter that
// works is seen in the program above.)
TEST(GifPictures, NoPictureWhenTheConverterMakesNoBitmap) {
  testfs::TempDir dir;
  const std::string gif = dir.Path("badge.gif");
  const std::string converter = "\"" + testwin::WindowsPath(GIF2BMP_EXE) + "\"";
  const struct {
    std::string pattern;
    int pictures;
  } cases[] = {
      {converter + " -fail %1 %2", 0},
      {converter + " -nothing %1 %2", 0},
      {"\"" + dir.Path("none.exe") + "\" %1 %2", 0},
      {"", 0},
  };
  // The views are made here without the program, whose exit (when it ran
  // before in this process) released the control's class: it is registered
  // as the program's start-up does.
  ASSERT_TRUE(RegisterWrxClass(GetModuleHandleA(nullptr)));
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(parent);
  for (const auto& c : cases) {
    ASSERT_TRUE(testfs::WriteWholeFile(gif, Decoded(kGif)));
    HWND control = ResetMessageView(parent);
    ASSERT_TRUE(control);
    const int before = TempPictures();
    lstrcpynA(g_user.gif2Bmp, c.pattern.c_str(), sizeof g_user.gif2Bmp);
    EXPECT_FALSE(PlaceViewPicture(control, gif.c_str())) << "the notice stands: " << c.pattern;
    int pictures = 0;
    WrxFieldRec* field = new WrxFieldRec();
    field->size = sizeof(WrxFieldRec);
    const long lines = GetWrxField(control, field) ? field->lineCount : 0;
    delete field;
    for (long l = 0; l < lines; ++l) {
      const int length = GetWrxLine(control, l, nullptr, 0, nullptr, 0);
      for (int col = 0; col < length; ++col) {
        char face[64] = "";
        int size = 0;
        DWORD style = 0;
        GetWrxFontInfo(control, GetWrxCharFont(control, l, col), face, &size, &style);
        if (style & kPictureStyle) ++pictures;
      }
    }
    EXPECT_EQ(pictures, c.pictures) << c.pattern;
    EXPECT_EQ(TempPictures(), before) << c.pattern;
    EXPECT_TRUE(testfs::FileExists(gif)) << "the GIF stays: " << c.pattern;
    DestroyWindow(control);
  }
  DestroyWindow(parent);
  UnloadWrx();
}

// A shortcut shows as its name linked to its URL; what the view writes next
// takes the highlight record's colour. One without a URL shows nothing and
// stays.
TEST(UrlShortcut, ItsNameLinksToItsUrlAndTheHighlightColourFollows) {
  testfs::TempDir dir;
  ASSERT_TRUE(RegisterWrxClass(GetModuleHandleA(nullptr)));
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(parent);
  HWND control = ResetMessageView(parent);
  ASSERT_TRUE(control);
  const uint32_t kept = g_fonts[13].textColour;
  g_fonts[13].textColour = RGB(10, 120, 30);
  const std::string shortcut = dir.Path("Club site.url"), empty = dir.Path("empty.url");
  ASSERT_TRUE(testfs::WriteWholeFile(shortcut, "[InternetShortcut]\r\nURL=http://www.example.org/walk\r\n"));
  ASSERT_TRUE(testfs::WriteWholeFile(empty, "[InternetShortcut]\r\nName=none\r\n"));
  EXPECT_EQ(ShowUrlShortcut(control, empty.c_str()), 0);
  EXPECT_TRUE(testfs::FileExists(empty));
  EXPECT_EQ(ShowUrlShortcut(control, shortcut.c_str()), 1);
  EXPECT_FALSE(testfs::FileExists(shortcut));
  WrxInsertString(control, "after", -1, -1, 0);
  WrxFieldRec* field = new WrxFieldRec();
  field->size = sizeof(WrxFieldRec);
  ASSERT_TRUE(GetWrxField(control, field));
  const long last = field->lineCount - 1;
  delete field;
  char line[200] = "";
  const int length = GetWrxLine(control, last, line, sizeof line, nullptr, 0);
  ASSERT_GT(length, 0);
  EXPECT_EQ(std::string(line, 5), "after");
  COLORREF text = 0, back = 0;
  ASSERT_TRUE(GetWrxFontColors(control, GetWrxCharFont(control, last, 0), &text, &back));
  EXPECT_EQ(text, RGB(10, 120, 30));
  std::string shown;
  for (long l = 0; l < last; ++l) {
    const int n = GetWrxLine(control, l, line, sizeof line, nullptr, 0);
    if (n > 0) shown.append(line, static_cast<size_t>(n < static_cast<int>(sizeof line) ? n : sizeof line - 1));
  }
  EXPECT_NE(shown.find("http://www.example.org/walk"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Club site"), std::string::npos) << shown;
  g_fonts[13].textColour = kept;
  DestroyWindow(control);
  DestroyWindow(parent);
  UnloadWrx();
}

TEST(Gif2BmpTemplate, PutsEachPathInPlaceOfItsFirstMarker) {
  const struct {
    const char* pattern;
    const char* command;
  } cases[] = {
      {"conv.exe %1 %2", "conv.exe C:\\a b.gif C:\\t.bmp"},
      {"conv.exe \"%1\" \"%2\" %1", "conv.exe \"C:\\a b.gif\" \"C:\\t.bmp\" %1"},
      {"conv.exe %2", "conv.exe C:\\t.bmp"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Gif2BmpCommand(c.pattern, "C:\\a b.gif", "C:\\t.bmp"), c.command) << c.pattern;
}

}  // namespace
