/*
 * Tests message lines against a typed search expression. ParseFindText cuts the text into up to
 * eight terms and sets the AND or OR mode, and FindTestLine checks each line against a copy of
 * those terms. In AND mode a term is emptied once it is found, so a message matches when
 * FindAllStruck sees every term emptied. Also here: the longest literal stretch of each term for
 * marking hits, the state choices, the thread-order walk, the search history and the membership
 * request.
 */
#include "browser/find_text.h"

#include <algorithm>
#include <cstring>

#include "core/text1252.h"

namespace {

// The operator that begins at text, its length in *length; 0 none, 1 AND, 2 OR.
int OperatorAt(const char* text, size_t* length) {
  static const struct {
    const char* text;
    int kind;
  } kOperators[] = {{" & ", 1}, {" AND ", 1}, {" NEAR ", 1}, {" | ", 2}, {" OR ", 2}};
  for (const auto& op : kOperators) {
    size_t n = 0;
    while (op.text[n] && text[n] && UpperCharAscii(text[n]) == op.text[n]) ++n;
    if (!op.text[n]) {
      *length = n;
      return op.kind;
    }
  }
  return 0;
}

bool IsPlain(const std::string& term) { return term.find_first_of("*?[\\") == std::string::npos; }

// Case-blind search for a term of plain characters, as the wildcard compare
// would find "*term*".
bool ContainsPlain(const char* line, const std::string& term) {
  const size_t n = term.size();
  if (!n) return true;
  const char first = UpperCharAscii(term[0]);
  // The first character is tried in both cases so that most positions are rejected without a full
  // compare.
  const char firstLower = first >= 'A' && first <= 'Z' ? static_cast<char>(first - 'A' + 'a') : first;
  for (const char* at = line; *at; ++at) {
    if (*at != first && *at != firstLower) continue;
    size_t i = 1;
    while (i < n && at[i] && UpperCharAscii(at[i]) == UpperCharAscii(term[i])) ++i;
    if (i == n) return true;
    // Once the line runs out inside a compare, no later start can fit the term.
    if (!at[i]) return false;
  }
  return false;
}

bool TermInLine(const FindTerms& terms, int i, const char* line) {
  if (terms.plain[i]) return ContainsPlain(line, terms.term[i]);
  // Stars on both sides let the wildcard term match anywhere in the line.
  const std::string pattern = "*" + terms.term[i] + "*";
  return WildMatch(line, pattern.c_str());
}

}  // namespace

void ParseFindText(const char* text, FindTerms* terms) {
  for (auto& term : terms->term) term.clear();
  if (!text || !*text) return;
  // OR is the default; for "a AND b OR c" the last operator wins, giving three terms with OR.
  terms->anyTerm = true;
  int current = 0;
  bool quoted = false;
  for (const char* at = text; *at && current < kFindTerms;) {
    if (*at == '"') {
      quoted = !quoted;
      ++at;
      // An opening quote keeps the current term; after `"a" AND b` the operator also advances,
      // leaving an empty term that the tests skip.
      if (!quoted) ++current;  // the closing quote ends the term
      continue;
    }
    size_t length = 0;
    const int op = quoted ? 0 : OperatorAt(at, &length);
    if (op) {
      terms->anyTerm = op == 2;
      ++current;
      at += length;
      continue;
    }
    // Characters past kFindTermMax are dropped, with the rest of the term still parsed.
    if (terms->term[current].size() < kFindTermMax) terms->term[current] += *at;
    ++at;
  }
  for (int i = 0; i < kFindTerms; ++i) terms->plain[i] = IsPlain(terms->term[i]);
}

std::vector<std::string> FindHitWords(const char* text) {
  FindTerms terms;
  ParseFindText(text, &terms);
  std::vector<std::string> words;
  for (const std::string& term : terms.term) {
    std::string longest, run;
    auto endRun = [&] {
      if (run.size() > longest.size()) longest = run;
      run.clear();
    };
    for (size_t i = 0; i < term.size();) {
      const char c = term[i];
      if (c == '*' || c == '?') {
        endRun();
        ++i;
      } else if (c == '\\' && i + 1 < term.size()) {
        run += term[i + 1];
        i += 2;
      } else if (c == '[') {
        // A class stands for one character of several: read past it as the
        // wildcard compare does (a "]" first in it is a member).
        endRun();
        ++i;
        if (i + 1 < term.size() && term[i] == '^') ++i;
        // The first character after "[" (or "[^") is consumed whatever it is, so in "[]a]" the "]"
        // is a member; "\" skips the character after it.
        for (bool first = true; i < term.size() && (first || term[i] != ']'); first = false)
          i += term[i] == '\\' && i + 1 < term.size() ? 2 : 1;
        if (i < term.size()) ++i;
      } else {
        run += c;
        ++i;
      }
    }
    endRun();
    // Empty terms and terms of blanks alone give no word to mark.
    if (longest.find_first_not_of(' ') == std::string::npos) continue;
    if (std::none_of(words.begin(), words.end(),
                     [&longest](const std::string& word) { return CompareNoCase1252(word, longest) == 0; }))
      words.push_back(longest);
  }
  return words;
}

bool FindTestLine(FindTerms* terms, const char* line) {
  bool struck = false;
  for (int i = 0; i < kFindTerms; ++i) {
    if (terms->term[i].empty() || !TermInLine(*terms, i, line)) continue;
    if (terms->anyTerm) return true;
    // Emptying the found term in the caller's copy means later lines only need the terms still
    // left.
    terms->term[i].clear();
    struck = true;
  }
  // An AND search is true only on the line that empties the last remaining term.
  return struck && !terms->anyTerm && FindAllStruck(*terms);
}

bool FindAllStruck(const FindTerms& terms) {
  for (const auto& term : terms.term)
    if (!term.empty()) return false;
  return true;
}

const FindStateChoice kFindStateChoices[10] = {
    {"All Messages", 0, 0},
    {"Read Messages", 0x0001, 0},
    {"Unread Messages", 0, 0x0001},
    {"Kept Messages", 0x0008, 0},
    {"Deleted Messages", 0x0002, 0},
    {"Ignored Messages", kFindIgnoredState, 0},
    {"Locked Unread Messages", 0x1000, 0},
    {"Unanswered Messages", kFindUnansweredState, 0},
    {"Messages with Header Only", 0x0800, 0},
    {"Messages with Bodies", 0, 0x0800},
};

int FindStateChoiceOf(uint16_t state, uint16_t exclude) {
  for (int i = 0; i < 10; ++i)
    if (kFindStateChoices[i].state == state && kFindStateChoices[i].exclude == exclude) return i;
  return 0;
}

int NextNodeInThreadOrder(const std::vector<SynNode>& nodes, int node) {
  const int count = static_cast<int>(nodes.size());
  auto valid = [&](int n) { return n >= 0 && n < count; };
  if (!valid(node)) return -1;
  const int next = nodes[node].next;
  // Inside a thread the ring's next node is followed until it leads back to a level 0 node, the
  // root.
  if (valid(next) && next != node && nodes[next].level != 0) return next;
  // The ring came back to the root (or is broken): find the root and go on
  // with the next thread. A ring longer than the nodes is damage.
  int root = node;
  for (int steps = 0; valid(root) && nodes[root].level != 0; ++steps) {
    if (steps > count) return -1;
    root = nodes[root].next;
  }
  if (!valid(root)) return -1;
  const int nextRoot = nodes[root].nextRoot;
  // A nextRoot of 0 or less, or one pointing back at the same root, ends the walk.
  return nextRoot > 0 && valid(nextRoot) && nextRoot != root ? nextRoot : -1;
}

void AddToFindHistory(char* history, size_t entrySize, int count, const char* text) {
  if (!text || !*text || count <= 0 || entrySize < 2) return;
  auto entry = [&](int i) { return history + static_cast<size_t>(i) * entrySize; };
  // With count 3 and ["a","b","c"], adding "b" shifts entry 0 into entry 1 and gives
  // ["b","a","c"]; adding "d" drops "c" and gives ["d","a","b"].
  int last = count - 1;  // the entry that makes room
  for (int i = 0; i < count; ++i)
    if (std::strcmp(entry(i), text) == 0) {
      last = i;
      break;
    }
  for (int i = last; i > 0; --i) std::memcpy(entry(i), entry(i - 1), entrySize);
  StrCopyN(entry(0), text, entrySize - 1);
}

int BuildMembersRequest(const MembersFields& fields, std::string* request) {
  // The fields are checked in the order of their return codes, so the first bad field is reported.
  const std::string* all[] = {&fields.lastname, &fields.forename, &fields.city, &fields.country, &fields.state};
  for (int i = 0; i < 5; ++i)
    for (char c : *all[i]) {
      const auto u = static_cast<unsigned char>(c);
      if (u == 0xFF || u < 0x20 || u == 0x7F) return i + 1;
    }
  if (fields.lastname.empty()) return 1;
  if (fields.country.empty()) return 4;
  // The state is required only when the country is "usa" in any case.
  const bool usa = fields.country.size() == 3 && UpperCharAscii(fields.country[0]) == 'U' && UpperCharAscii(fields.country[1]) == 'S' &&
                   UpperCharAscii(fields.country[2]) == 'A';
  if (usa && fields.state.empty()) return 5;
  auto orDot = [](const std::string& s) { return s.empty() ? std::string(".") : s; };
  // For lastname "Smith" and country "UK" with the rest empty, the parts are "Smith", ".", ".",
  // "UK" and ".", each preceded by the byte 0xFF.
  const std::string parts[] = {fields.lastname, orDot(fields.forename), orDot(fields.city), fields.country,
                               orDot(fields.state)};
  *request = "!direct";
  for (const std::string& part : parts) {
    *request += '\xFF';
    *request += part;
  }
  return 0;
}
