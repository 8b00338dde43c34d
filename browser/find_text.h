// What Find matches: the typed expression cut into terms, a message's lines
// tested against them, the state a message must be in, the walk in thread
// order, and the history of searches. Portable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/records.h"

constexpr int kFindTerms = 8;
constexpr size_t kFindTermMax = 4095;
constexpr int kFindHistoryEntries = 20;

// The terms of one message test. An empty term is free or already matched.
struct FindTerms {
  std::string term[kFindTerms];
  bool anyTerm = false;  // OR: one matching term is enough; else every term must match
  // A term without wildcard characters is found by a plain case-blind search.
  bool plain[kFindTerms] = {};
};

// Cuts the expression into at most eight terms. Outside quotes " & ",
// " AND " and " NEAR " (any case, with their blanks) end a term and make the
// search AND, " | " and " OR " make it OR; the last operator decides for all
// terms. A quoted part is taken literally and ends its term. An empty text
// leaves the mode as it was.
void ParseFindText(const char* text, FindTerms* terms);

// What the view marks in a message a search went to: for each term of the
// expression its longest stretch of plain characters (outside "*", "?" and
// "[...]", a "\" taking the next character as it is), which any line the
// term matches holds. Stretches of blanks alone, and repeats whatever their
// case, are left out.
std::vector<std::string> FindHitWords(const char* text);

// Tests one line against the terms not yet matched: an OR search returns
// true at the first term found in it; an AND search empties each term found
// and returns true once none is left. Letters compare case-blind; a term may
// hold the wildcards "*", "?", "[...]" and "\" of the folder patterns.
bool FindTestLine(FindTerms* terms, const char* line);
// Every term matched (the AND end of a message).
bool FindAllStruck(const FindTerms& terms);

// Which lines of a message are tested.
struct FindLineScope {
  bool headers = true;
  bool body = true;
  bool startsInHeaders = false;  // mail, news and Dravenet folders: until the first empty line
  bool composite = false;        // a bookmark set or find result: the first line only
};
// Tests a message: its parsed header line first (when headers are searched),
// then the lines nextLine gives (null at the end). The terms are parsed
// afresh from the text for every message.
template <typename NextLine>
bool FindMatchMessage(const FindTerms& parsed, const FindLineScope& scope, const char* headerLine, NextLine nextLine) {
  FindTerms terms = parsed;
  if (scope.composite) {
    const char* line = nextLine();
    return line && (FindTestLine(&terms, line) || FindAllStruck(terms));
  }
  if (scope.headers && headerLine && FindTestLine(&terms, headerLine)) return true;
  bool inHeaders = scope.startsInHeaders;
  while (const char* line = nextLine()) {
    if (inHeaders && (line[0] == '\r' || line[0] == '\n')) {
      inHeaders = false;
      continue;
    }
    if ((inHeaders ? scope.headers : scope.body) && FindTestLine(&terms, line)) return true;
  }
  return !terms.anyTerm && FindAllStruck(terms);
}

// The message states the dialog offers: state mask and exclusion mask.
struct FindStateChoice {
  const char* text;
  uint16_t state, exclude;
};
constexpr uint16_t kFindIgnoredState = 0x0020;
constexpr uint16_t kFindUnansweredState = 0x8000;
extern const FindStateChoice kFindStateChoices[10];
// The choice the masks give, 0 (All Messages) when none does.
int FindStateChoiceOf(uint16_t state, uint16_t exclude);
// Whether index flags meet the masks; the two special states ask their
// questions (only then).
template <typename Ignored, typename Unanswered>
bool FindStateMatches(uint16_t flags, uint16_t state, uint16_t exclude, Ignored ignored, Unanswered unanswered) {
  if (state == kFindIgnoredState && !exclude) return ignored();
  if (state == kFindUnansweredState && !exclude) return unanswered();
  return (flags & state) == state && !(flags & exclude);
}

// The node after `node` as the thread list shows whole threads: through the
// thread's ring, then the next root's thread; -1 after the last. Damaged
// links end the walk.
int NextNodeInThreadOrder(const std::vector<SynNode>& nodes, int node);

// Puts text first in the history (entries of entrySize bytes): an equal entry
// moves up from where it stood, the rest move down, the last drops.
void AddToFindHistory(char* history, size_t entrySize, int count, const char* text);

// The Search Membership request "!direct" followed by the five fields, each
// after the byte 0xFF. Empty forename and city become "."; an empty state
// becomes "." except in the "usa". Returns 0 with the request, else the
// field that must be filled or mended first: 1 lastname, 2 forename, 3 city,
// 4 country, 5 state. A field holding the byte 0xFF or a control character
// would break the request and is refused.
struct MembersFields {
  std::string lastname, forename, city, country, state;
};
int BuildMembersRequest(const MembersFields& fields, std::string* request);
