// Windows-1252 character classes, case maps and the small text helpers every
// layer uses. Portable: no Windows headers, builds natively under sanitizers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

bool IsUpper1252(unsigned char c);
bool IsLower1252(unsigned char c);
bool IsAlpha1252(unsigned char c);
bool IsAlnum1252(unsigned char c);
unsigned char ToUpper1252(unsigned char c);
unsigned char ToLower1252(unsigned char c);
// The same for a char of a string.
inline char UpperChar1252(char c) { return static_cast<char>(ToUpper1252(static_cast<unsigned char>(c))); }
inline char LowerChar1252(char c) { return static_cast<char>(ToLower1252(static_cast<unsigned char>(c))); }
char* StrUpper1252(char* text);
char* StrLower1252(char* text);
char* strlwr_ascii(char* text);
// Only A-Z changed: for orders kept in stored files, which were sorted so,
// and the rich-text control's search, which has always folded so.
inline unsigned char ToLowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
// Only a-z changed: for what a peer computes so (a digest of a password).
inline unsigned char ToUpperAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }
inline char UpperCharAscii(char c) { return static_cast<char>(ToUpperAscii(static_cast<unsigned char>(c))); }
// Case-insensitive (by the 1252 upper-case map) search; none when the needle is
// longer than the text. An empty needle matches at the start.
// Equal without regard to case, by the 1252 lower-case map.
bool SameText1252(const char* a, const char* b);
// Equal in their first n characters (or up to the end of both, if sooner).
bool SameTextN1252(const char* a, const char* b, size_t n);
char* stristr(const char* text, const char* needle);
// Replace the first occurrence of old by new; 0 when replaced, 1 when absent.
// The text buffer must have room for the longer result.
int strrepl(char* text, const char* oldText, const char* newText);
int strirepl(char* text, const char* oldText, const char* newText);
// The same within a buffer of size bytes: a result that would not fit is cut
// at size - 1 characters.
int strrepl(char* text, size_t size, const char* oldText, const char* newText);
char* strtrim(char* text);
char* rtrim(char* text);
char* ltrim(char* text);
// True when text begins with prefix, without regard to case (the 1252 map).
bool StartsWithNoCase(const char* text, const char* prefix);
// The same for counted text (a line of a buffer, a std::string), and the
// other everyday tests: every case-insensitive comparison of the program folds
// through these, never through the C library's locale.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool SameText1252(std::string_view a, std::string_view b);
bool EndsWithNoCase(std::string_view text, std::string_view tail);
// An empty part is contained in any text.
bool ContainsNoCase(std::string_view text, std::string_view part);
// Negative, 0 or positive as a sorts before, with or after b by the 1252
// lower-case map: the order of names (folders, services, files) in lists.
int CompareNoCase1252(std::string_view a, std::string_view b);
// Blanks within a line: a space or a tab.
inline bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }
// White space as the C library's isspace has it in every locale.
inline bool IsSpaceChar(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Nothing but blanks (or nothing at all).
inline bool IsBlankText(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }
// A copy without the blanks, carriage returns and line feeds at either end.
std::string TrimmedText(std::string_view text);
// A copy without the spaces and tabs at either end (line breaks kept).
std::string TrimmedBlanks(std::string_view text);
// Drops the blanks (spaces and tabs) at the text's end, in place.
void TrimTrailingBlanks(std::string& text);
// A copy with every letter in lower (upper) case, by the 1252 map.
std::string LowerText1252(std::string_view text);
std::string UpperText1252(std::string_view text);
// strlen in line: on the target the C library's is a call into another
// module, which shows on text measured line by line.
inline size_t StrLength(const char* text) {
  const char* p = text;
  while (*p) ++p;
  return static_cast<size_t>(p - text);
}
// True when text begins with prefix, case and all. Most texts part from the
// prefix at the first character, so that is tested before any length.
inline bool StartsWith(const char* text, const char* prefix) {
  for (; *prefix; ++prefix, ++text)
    if (*text != *prefix) return false;
  return true;
}
inline bool StartsWith(std::string_view text, std::string_view prefix) {
  if (prefix.empty()) return true;
  return !text.empty() && text[0] == prefix[0] && text.size() >= prefix.size() &&
         text.compare(0, prefix.size(), prefix) == 0;
}
// StartsWithNoCase for a prefix of ASCII characters, in line for the scanners'
// hot loops: under the code page's case rule an ASCII letter matches only
// itself in either case, and every other character only itself.
inline bool StartsWithAsciiNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    const unsigned char c = static_cast<unsigned char>(*text), p = static_cast<unsigned char>(*prefix);
    const unsigned char lower = p | 0x20;
    if (lower >= 'a' && lower <= 'z' ? (c | 0x20) != lower : c != p) return false;
  }
  return true;
}
// Copies text into a buffer of size bytes, cut to fit, always ended.
void CopyText(char* dest, size_t size, const char* text);
// Copies length bytes of source, at most size - 1, and ends the copy.
void CopyBounded(char* dest, size_t size, const char* source, size_t length);
// Appends at most n characters of source.
void StrCatN(char* dest, const char* source, size_t n);
// Copies at most n characters; dest holds n + 1 bytes.
void StrCopyN(char* dest, const char* source, size_t n);
bool WildMatch(const char* text, const char* pattern);
// Matches a name against a ";"-separated pattern list in which "_" stands for
// a blank. The list is the caller's (the service's name-pattern setting).
bool MatchNameList(const char* name, const char* patternList);
// The run of decimal digits at p (none at or past end, when given): p moved
// past them and their number given, held at UINT64_MAX when larger; 0 with p
// unmoved when there is none. Every reader of a stored number starts here and
// keeps its own range and forms (blanks, a sign) around it.
uint64_t ReadDigits(const char*& p, const char* end = nullptr);
// The value of a Base64 digit, -1 for any other character.
int base64val(unsigned char c);
char* Base64DecodeText(char* text);
char* DecodeEncodedWords(char* text);
// nameSize and addressSize are the sizes of the output buffers.
char ParseAddress(const char* line, char* name, size_t nameSize, char* address, size_t addressSize);
bool IsUuencodeLine(const char* line);
// Quoted-printable in place; underscoreIsBlank for encoded words.
char* qpdecode(char* text, bool underscoreIsBlank = false);
int NullListCallback(int, int, int, int, int);
