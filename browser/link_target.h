// The program's own message references in links: "pl:folder",
// "PL://folder#number" (the scheme in any case).
#pragma once
#include <cstddef>
#include <string>

struct LinkTarget {
  char folder[100];
  long number;  // 0 when the link names only the folder
};

// True when the url is one of ours with a folder name that fits.
bool ParseProgramLink(const char* url, LinkTarget* out);

// The link a click in the message view stands for, from the control's record:
// its code, or the shown text when there is no code. A code beginning with
// `href="` (any case) loses that and every double quote; a "FILE://" link gets
// its path in double quotes. False when there is nothing to follow (no code
// and the text "_"). out holds `size` bytes; a longer link is refused.
bool BrowserLinkText(const char* code, const char* text, char* out, size_t size);

// Where the split bar lands for a pointer at y: whole lines below the header
// strip, at least one line below it and one line above the bottom.
int SnapSplitY(int y, int top, int headerHeight, int lineHeight, int clientHeight);

// The message number typed into "Goto Message Number": the first number in
// the text ("12 of 34" is 12, "#7" is 7); 0 when there is none.
long GotoInputNumber(const char* text);
// The number after the first "#" that a digit follows (what a message's text
// points at); 0 when there is none or it is past any folder's numbers.
long FirstHashNumber(const char* text, size_t length);

// The Dravenet forum that goes by two names: a link to "dvn:fenwold" (bare,
// or as "PL:" or "PL://" gives it) is followed to "dvn:pelmora" when the user
// has joined a folder of pelmora and none of fenwold, and the other way round
// in the opposite case; any other link comes back as it was.
std::string SwapForumName(const std::string& link, bool joinedPelmora, bool joinedFenwold);

// What following a link does, by its prefix (the order links are tried in).
enum class LinkKind {
  Pgp,          // the PGP notice
  Attachment,   // an attachment notice: the message shown again, decoding
  Collection,   // a collection notice
  Mailto,       // rest: the address
  Download,     // rest: "folder:file" of a service
  Help,         // rest: the keyword, "_" read as blank
  File,         // rest: the path, without quotes
  Program,      // rest: "folder#number" ("PL:", "Quorl:", copied references)
  Web,          // rest: the address to open, "http://" put before "www."
  Forum,        // rest: the folder to join ("go NAME", "join NAME", a bare name)
  MailAddress,  // rest: the address
  Nothing,      // nothing to follow
};
struct LinkAction {
  LinkKind kind = LinkKind::Nothing;
  std::string rest;
};
LinkAction ClassifyLink(const char* text);

// A file the shell starts as a program whatever verb it is given (and a
// shortcut, which may lead to one): never handed to it for printing.
bool IsProgramFile(const char* path);
// A file a link runs rather than shows: a path containing ".exe", ".com" or
// ".kbd" (a keyboard macro), or a program file. Asked about before it runs.
bool RunsWhenOpened(const char* path);

// The command line that starts the browser of a registry command value for
// an address: the value's first two double quotes removed, cut after ".exe",
// in double quotes when it holds a blank, then the address. False (nothing
// to run) for a value without a program or an address holding a double quote
// or a control character, which would change the command's arguments.
// *browser gets the program's path.
bool BrowserCommandLine(const char* registryValue, const char* address, std::string* browser, std::string* line);
// The scheme of an address ("http" when it has none), for its registry key.
std::string AddressScheme(const char* address);
