/*
 * Turns a thread record's author and subject into display text. AuthorRulesOf picks the underscore
 * rules from the folder kind and the service named before the colon in the folder name.
 * ShownAuthor reads the bounded author field, adds "To:" for a leading "!" and applies
 * ShowUnderscores. Each field is read only up to its width.
 */
#include "browser/thread_row_text.h"

#include <cstring>

#include "browser/name_text.h"
#include "core/text1252.h"

namespace {

// A field's text: its bytes up to the first NUL or its end.
void FieldText(const char* field, size_t width, char* out, size_t size) {
  // strnlen stops at the field's width, so a full field with no NUL ends there.
  if (size) CopyBounded(out, size, field, strnlen(field, width));
}

void BlanksForUnderscores(char* from) {
  for (char* p = from; *p; ++p)
    if (*p == '_') *p = ' ';
}

// "digits.digits@domain" becomes "digits,digits".
void NumericMemberId(char* name, const char* domain) {
  if (!domain || !domain[0]) return;
  char* at = std::strchr(name, '@');
  if (!at || !SameText1252(at + 1, domain)) return;
  const char* p = name;
  auto digits = [&p] {
    const char* from = p;
    while (*p >= '0' && *p <= '9') ++p;
    return p > from;
  };
  // Example: "12.34@dom" with domain "dom" becomes "12,34"; "12.34x@dom" is left alone because the
  // second digit run does not end at the '@'.
  if (!digits() || *p != '.') return;
  char* dot = name + (p - name);
  ++p;
  if (!digits() || p != at) return;
  *dot = ',';
  *at = 0;
}

}  // namespace

AuthorShowRules AuthorRulesOf(const char* folderName, bool library, bool mail, bool news) {
  AuthorShowRules rules;
  if (library) {
    rules.asStored = true;
    return rules;
  }
  // The service as the name writes it, before its colon.
  char service[32] = "";
  // A name with no colon leaves the service empty, so only the mail flag decides.
  if (const char* colon = folderName ? std::strchr(folderName, ':') : nullptr)
    FieldText(folderName, static_cast<size_t>(colon - folderName), service, sizeof service);
  bool blanks = mail;
  for (const char* key : {"dvn", "caucus", "msmail", "ccmail"}) blanks = blanks || SameText1252(service, key);
  rules.blanksEverywhere = blanks;
  rules.blanksAfterAt = news;
  return rules;
}

void ShowUnderscores(char* name, const AuthorShowRules& rules) {
  if (rules.asStored) return;
  // A capital letter anywhere blanks every underscore, even in news.
  if (rules.blanksEverywhere || HasUpperCase(name)) {
    BlanksForUnderscores(name);
  } else if (rules.blanksAfterAt) {
    if (char* at = std::strchr(name, '@')) BlanksForUnderscores(at);
    NumericMemberId(name, rules.dravenetDomain);
  }
}

void UnscrambleThreadRecord(ThreadRecord* record) {
  auto* p = reinterpret_cast<unsigned char*>(record);
  // Swapping the two halves of each byte twice restores it, so this call is its own inverse.
  for (size_t i = 0; i < sizeof *record; ++i) p[i] = static_cast<unsigned char>((p[i] << 4) | (p[i] >> 4));
}

void ShownAuthor(const ThreadRecord& record, const AuthorShowRules& rules, char* out, size_t size) {
  if (size == 0) return;
  char name[sizeof record.author + 1];
  FieldText(record.author, sizeof record.author, name, sizeof name);
  char shown[kShownAuthorSize];
  // The "!" is dropped and the rest of the name follows "To:".
  if (name[0] == '!') {
    std::memcpy(shown, "To:", 3);
    FieldText(name + 1, sizeof name - 1, shown + 3, sizeof shown - 3);
  } else {
    FieldText(name, sizeof name, shown, sizeof shown);
  }
  ShowUnderscores(shown, rules);
  FieldText(shown, sizeof shown, out, size);
}

void ShownSubject(const ThreadRecord& record, char* out, size_t size) {
  FieldText(record.subject, sizeof record.subject, out, size);
}
