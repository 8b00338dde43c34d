/*
 * Runs the numbered SORN sessions: each session owns fixed slots of lexicons (compressed read-only
 * or text) and text blocks, and every public call first checks the session id and then the slot
 * id. A check flows from SORN_CheckBlock to CheckWord to CheckLexicons to AskLexicons to
 * CheckOneLex, with run-together and part splitting as fallbacks that call CheckLexicons once per
 * piece. Suggestions flow from SORN_Suggest to SuggestWords, which asks every lexicon with every
 * enabled score function and then tries two-word splits. Lexicons are asked in slot order, so the
 * first one that answers decides. A session must be opened before its lexicons and blocks, and
 * closing it frees them all.
 */
#include "spell/engine.h"

#include <cstdlib>
#include <cstring>

#include "spell/chartab.h"
#include "spell/spellfile.h"

namespace {

// Sessions are handed out by number to any caller in the process.
Session* g_sessions[SORN_MAX_SESSIONS];

// It is negative like an error code, so it must not leave AskLexicons, which turns it into
// SORN_NOTFOUND before any caller's rc < 0 test can see it.
constexpr int16_t kRefused = -100;  // internal: a word found in an exclude lexicon

// Yields null, and logs under the caller's name, for an id out of range or a slot with no session.
Session* CheckSession(int16_t id, const char* caller) {
  Session* s = SessionOf(id);
  if (!s) timelog("%s: bad session id %hd", caller, id);
  return s;
}

// Same as CheckSession, but for a lexicon slot of an already valid session.
LexRecord* CheckLex(Session* s, int16_t id, const char* caller) {
  LexRecord* lex = (id >= 0 && id < SORN_MAX_LEXICONS) ? s->lexicons[id] : nullptr;
  if (!lex) timelog("%s: bad lex id %hd", caller, id);
  return lex;
}

// A null caller turns the log line off; SORN_CheckBlock passes null.
Block* CheckBlockId(Session* s, int16_t id, const char* caller) {
  Block* b = (id >= 0 && id < SORN_MAX_BLOCKS) ? s->blocks[id] : nullptr;
  if (!b && caller) timelog("%s: bad block id %hd", caller, id);
  return b;
}

// Lowest empty slot, or -1 when all SORN_MAX_LEXICONS are taken.
int FreeLexSlot(Session* s) {
  for (int i = 0; i < SORN_MAX_LEXICONS; ++i)
    if (!s->lexicons[i]) return i;
  return -1;
}

// Accepts null and partly built records: whichever of the two lexicon kinds is present is closed,
// and free on a null pointer does nothing.
void FreeLex(LexRecord* lex) {
  if (!lex) return;
  if (lex->clex) CLex_Close(lex->clex);
  if (lex->tlex) TLex_Close(lex->tlex);
  free(lex->clex);
  free(lex->tlex);
  free(lex);
}

// check1Lex: one lexicon's answer for a word.
int16_t CheckOneLex(Session* s, LexRecord* lex, const char* word, bool exact, char* replacement) {
  // A compressed lexicon's answer is passed on as it is, with no mapping by lexicon type.
  if (lex->kind == SORN_FORMAT_COMPRESSED) {
    int16_t rc = CLex_Check(word, s->charSet, exact, lex->clex);
    return rc;
  }
  int16_t rc = TLex_Check(lex->tlex, word, s->charSet, exact, replacement, SORN_WORD_SIZE);
  // Negative results pass through unchanged; any other result is replaced by the answer that the
  // lexicon's type stands for.
  if (rc < 0) return rc;
  switch (lex->type) {
    case SORN_LEX_CHANGE: return SORN_AUTOCHANGE;
    case SORN_LEX_ACCEPT: return SORN_OK;
    case SORN_LEX_SUGGEST: return SORN_SUGGESTED;
    case SORN_LEX_EXCLUDE: return kRefused;
    default: timelog("check1Lex: bad lex type %hd", lex->type); return SORN_BAD_FORMAT;
  }
}

// An answer of SORN_NOT_FOUND moves on to the next slot; the first other answer ends the search.
int16_t AskLexicons(Session* s, const char* word, bool exact, char* replacement) {
  for (LexRecord* lex : s->lexicons) {
    if (!lex) continue;
    int16_t rc = CheckOneLex(s, lex, word, exact, replacement);
    if (rc == SORN_NOT_FOUND) continue;
    // A hit in an exclude lexicon stops the search there, so later lexicons cannot accept a word
    // that an earlier exclude lexicon refuses.
    return rc == kRefused ? SORN_NOTFOUND : rc;
  }
  return SORN_NOTFOUND;
}

// The answers that count as a known word for the run-together, part and split checks.
bool Found(int16_t rc) { return rc == SORN_OK || rc == SORN_AUTOCHANGE || rc == SORN_SUGGESTED; }

bool IsCapital(uint16_t cs, unsigned char c) { return CharClass(cs, c) & kClassCapital; }
bool IsSmall(uint16_t cs, unsigned char c) { return CharClass(cs, c) & kClassSmall; }

// True only with at least one capital and no small letter: "1ST" is true, "123" and the empty
// string are false.
bool AllCapitals(uint16_t cs, const char* w) {
  bool any = false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(w); *p; ++p) {
    uint8_t k = CharClass(cs, *p);
    if (k & kClassSmall) return false;
    if (k & kClassCapital) any = true;
  }
  return any;
}

// A capital after the first character counts only beside a small letter: "McDonald" is true
// through "cD", while "USA" and "Hello" are false.
bool MixedCase(uint16_t cs, const char* word) {
  const unsigned char* w = reinterpret_cast<const unsigned char*>(word);
  size_t n = strlen(word);
  for (size_t i = 1; i < n; ++i) {
    if (!IsCapital(cs, w[i])) continue;
    if (IsSmall(cs, w[i - 1]) || (i + 1 < n && IsSmall(cs, w[i + 1]))) return true;
  }
  return false;
}

// The empty string yields true.
bool OnlyLettersAndApostrophes(uint16_t cs, const char* word) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(word); *p; ++p)
    if (!(CharClass(cs, *p) & kClassLetter) && !IsApostrophe(*p)) return false;
  return true;
}

// A run-together word: cut into the longest known prefix, again and again.
int16_t CheckRunTogether(Session* s, const char* word, uint32_t options, char* replacement) {
  // Greedy and with no backtracking: "catdog" tries "catdog", "catdo" and so on down to "cat",
  // then goes on with "dog"; if a long prefix is known but what is left cannot be split, the whole
  // word fails.
  const char* rest = word;
  int16_t last = SORN_NOTFOUND;
  char piece[SORN_WORD_SIZE];
  while (*rest) {
    size_t n = strlen(rest);
    // A piece is at most SORN_WORD_SIZE - 1 bytes, so it fits piece with its terminator.
    if (n > SORN_WORD_SIZE - 1) n = SORN_WORD_SIZE - 1;
    bool found = false;
    for (; n > 0 && !found; --n) {
      memcpy(piece, rest, n);
      piece[n] = 0;
      int16_t rc = CheckLexicons(s, piece, options, replacement);
      // Errors end the split at once; pieces go through CheckLexicons only, so run-together
      // splitting never recurses.
      if (rc < 0) return rc;
      if (Found(rc)) {
        found = true;
        last = rc;
        rest += n;
        break;
      }
    }
    // No prefix of any length is known, so the word as a whole is not found.
    if (!found) return SORN_NOTFOUND;
  }
  // The answer of the last piece stands for the whole word.
  return last;
}

// A word cut at the separators (hyphens and/or apostrophes); every part known.
int16_t CheckParts(Session* s, const char* word, uint32_t options, char* replacement) {
  bool hyphens = options & SORN_OPT_HYPHEN_PARTS, apostrophes = options & SORN_OPT_APOSTROPHE_PARTS;
  // Only the separators whose option bit is set cut the word.
  auto isCut = [&](unsigned char c) { return (hyphens && c == '-') || (apostrophes && IsApostrophe(c)); };
  const unsigned char* w = reinterpret_cast<const unsigned char*>(word);
  bool anyCut = false;
  for (const unsigned char* p = w; *p; ++p) anyCut |= isCut(*p);
  // With no separator present, the caller's not-found result stands unchanged.
  if (!anyCut) return SORN_NOTFOUND;
  int16_t last = SORN_NOTFOUND;
  char part[SORN_WORD_SIZE];
  const unsigned char* p = w;
  // "cat-teh" is checked as "cat" and then "teh"; empty parts from leading or doubled separators
  // are skipped, and a part that is too long is cut to SORN_WORD_SIZE - 1 bytes.
  while (*p) {
    size_t n = 0;
    while (p[n] && !isCut(p[n])) ++n;
    if (n > 0) {
      size_t copy = n < SORN_WORD_SIZE - 1 ? n : SORN_WORD_SIZE - 1;
      memcpy(part, p, copy);
      part[copy] = 0;
      int16_t rc = CheckLexicons(s, part, options, replacement);
      if (rc < 0) return rc;
      // One unknown part makes the whole word unknown.
      if (!Found(rc)) return SORN_NOTFOUND;
      last = rc;
    }
    p += n;
    // Steps over the separator that ended the part.
    if (*p) ++p;
  }
  return last;
}

}  // namespace

// Null for an id out of range or a closed slot.
Session* SessionOf(int16_t id) { return (id >= 0 && id < SORN_MAX_SESSIONS) ? g_sessions[id] : nullptr; }

// Without exact case there is a single case-insensitive ask; with it, a miss is retried with the
// first letter lowered and then, for an all-capitals word, case-insensitively.
int16_t CheckLexicons(Session* s, const char* word, uint32_t options, char* replacement) {
  bool exact = options & SORN_OPT_EXACT_CASE;
  int16_t rc = AskLexicons(s, word, exact, replacement);
  if (!exact || rc != SORN_NOTFOUND) return rc;
  const unsigned char first = static_cast<unsigned char>(word[0]);
  // "Apple" finds "apple" this way; "APPLE" becomes "aPPLE", which fails, and is then found by the
  // case-insensitive ask below.
  if (IsCapital(s->charSet, first)) {
    char lowered[SORN_WORD_SIZE];
    StripPossessive(word, s->charSet, 0, lowered);
    lowered[0] = static_cast<char>(ToSmall(s->charSet, first));
    rc = AskLexicons(s, lowered, true, replacement);
    if (rc != SORN_NOTFOUND) return rc;
  }
  if (AllCapitals(s->charSet, word)) rc = AskLexicons(s, word, false, replacement);
  return rc;
}

// The acceptance options return SORN_OK before any lookup; otherwise the result is a set of flags
// and the replacement holds the word to show.
int16_t CheckWord(uint32_t options, Session* s, const char* original, char* replacement) {
  uint16_t cs = s->charSet;
  bool mixed = MixedCase(cs, original);
  char word[SORN_WORD_SIZE];
  StripPossessive(original, cs, options, word);
  // A word that is empty after stripping is accepted.
  if (!word[0]) return SORN_OK;
  // The replacement defaults to the word exactly as given.
  strcpy(replacement, original);
  const unsigned char first = static_cast<unsigned char>(word[0]);
  if ((options & SORN_OPT_ACCEPT_CAPITALISED) && IsCapital(cs, first)) return SORN_OK;
  if ((options & SORN_OPT_ACCEPT_MIXED) && mixed) return SORN_OK;
  if ((options & SORN_OPT_ACCEPT_NONLETTER) && !OnlyLettersAndApostrophes(cs, word)) return SORN_OK;
  if ((options & SORN_OPT_ACCEPT_ALLCAPS) && AllCapitals(cs, word)) return SORN_OK;

  int16_t result = SORN_OK;
  // Compared by value rather than as a bit: any options word of at least SORN_OPT_LOOKUP turns the
  // lookups on.
  if (options >= SORN_OPT_LOOKUP) {
    // The lookup's replacement starts as the word, so an entry that has none
    // leaves the word as it stands.
    char found[SORN_WORD_SIZE];
    strcpy(found, word);
    result = CheckLexicons(s, word, options, found);
    // A piece's replacement is no replacement for the whole word ("cat-teh"
    // must not become "the"): the pieces are looked up aside.
    char piece[SORN_WORD_SIZE];
    // Run-together splitting is tried first; part splitting runs only if that also found nothing.
    if (result == SORN_NOTFOUND && (options & SORN_OPT_RUN_TOGETHER))
      result = CheckRunTogether(s, word, options, piece);
    if (result == SORN_NOTFOUND && (options & (SORN_OPT_HYPHEN_PARTS | SORN_OPT_APOSTROPHE_PARTS)))
      result = CheckParts(s, word, options, piece);
    // An error from any of the lookups is returned in place of flags.
    if (result < 0) return result;
    // Only a change or suggest answer replaces the word; the possessive ending stripped earlier is
    // added back to it.
    if (result & (SORN_AUTOCHANGE | SORN_SUGGESTED)) {
      AddPossessive(original, found, cs);
      strcpy(replacement, found);
    }
  }
  // Only a word that starts with a small letter wants a capital (not "1st").
  if ((options & SORN_OPT_SENTENCE_CAPITAL) && IsSmall(cs, first)) {
    result |= SORN_CAPITALISE;
    replacement[0] = static_cast<char>(ToCapital(cs, static_cast<unsigned char>(replacement[0])));
  }
  // "HeLLo" becomes "hello" and then "Hello", since the original started with a capital.
  if ((options & SORN_OPT_REPORT_MIXED) && mixed) {
    result |= SORN_MIXEDCASE;
    for (char* p = replacement; *p; ++p) *p = static_cast<char>(ToSmall(cs, static_cast<unsigned char>(*p)));
    if (IsCapital(cs, static_cast<unsigned char>(original[0])))
      replacement[0] = static_cast<char>(ToCapital(cs, static_cast<unsigned char>(replacement[0])));
  }
  // Marks an unknown word that holds no characters besides letters and apostrophes.
  if ((options & SORN_OPT_MARK_LETTERS_ONLY) && (result & SORN_NOTFOUND) && OnlyLettersAndApostrophes(cs, word))
    result |= SORN_LETTERS_ONLY;
  return result;
}

// Every lexicon is run with each enabled score function, so with both options set each lexicon is
// searched twice; the result is always 0.
int16_t SuggestWords(Session* s, const char* original, uint16_t level, uint32_t options, SuggestList& list) {
  char word[SORN_WORD_SIZE];
  StripPossessive(original, s->charSet, options, word);
  if (!word[0]) return 0;
  ScoreFunction functions[2] = {nullptr, nullptr};
  if (options & SORN_OPT_SUGGEST_TYPING) functions[0] = WordSimilarity;
  if (options & SORN_OPT_SUGGEST_ANAGRAM) functions[1] = AnagramScore;
  for (LexRecord* lex : s->lexicons) {
    if (!lex) continue;
    for (ScoreFunction f : functions) {
      if (!f) continue;
      if (lex->kind == SORN_FORMAT_COMPRESSED)
        CLex_Suggest(level, word, s->charSet, f, list, lex->clex);
      else
        TLex_Suggest(lex->tlex, word, s->charSet, f, list);
    }
  }
  // Every cut from 1 to n - 1 is tried; both halves must come back exactly SORN_OK, so a change or
  // suggest answer does not count. "alot" cut after one letter gives "a lot".
  if (options & SORN_OPT_SUGGEST_SPLIT) {
    size_t n = strlen(word);
    char left[SORN_WORD_SIZE], right[SORN_WORD_SIZE], joined[2 * SORN_WORD_SIZE + 1], scratch[SORN_WORD_SIZE];
    for (size_t cut = 1; cut < n; ++cut) {
      memcpy(left, word, cut);
      left[cut] = 0;
      strcpy(right, word + cut);
      if (CheckLexicons(s, left, options, scratch) != SORN_OK || CheckLexicons(s, right, options, scratch) != SORN_OK)
        continue;
      snprintf(joined, sizeof joined, "%s %s", left, right);
      // A split longer than a single word buffer can hold is not offered.
      if (strlen(joined) > SORN_WORD_SIZE - 1) continue;
      AddSuggestion(list, joined, WordSimilarity(word, joined, s->charSet), false);
    }
  }
  return 0;
}

// The slot number is the session id; the lowest free slot is taken.
int16_t SORN_OpenSession() {
  int slot = -1;
  for (int i = 0; i < SORN_MAX_SESSIONS && slot < 0; ++i)
    if (!g_sessions[i]) slot = i;
  if (slot < 0) {
    timelog("SORN_OpenSession: too many sessions");
    return SORN_TOO_MANY_SESSIONS;
  }
  Session* s = static_cast<Session*>(calloc(1, sizeof(Session)));
  if (!s) {
    timelog("SORN_OpenSession: out of memory");
    return SORN_OUT_OF_MEMORY;
  }
  // calloc has already zeroed the session; these are the defaults every new session starts with.
  s->charSet = 0;
  s->language = 1033;
  s->options = SORN_OPT_DEFAULT;
  g_sessions[slot] = s;
  timelog("SORN_OpenSession: session opened");
  return static_cast<int16_t>(slot);
}

int16_t SORN_CloseSession(int16_t id) {
  Session* s = CheckSession(id, "SORN_CloseSession");
  if (!s) return SORN_BAD_SESSION;
  // Lexicons and then blocks are freed and their slots cleared before the session itself.
  for (LexRecord*& lex : s->lexicons) FreeLex(lex), lex = nullptr;
  for (Block*& b : s->blocks) {
    if (b) BlockClose(b);
    free(b);
    b = nullptr;
  }
  free(s);
  // Clearing the slot lets a later SORN_OpenSession hand out the same id again.
  g_sessions[id] = nullptr;
  timelog("SORN_CloseSession: Session %hd closed", id);
  return 0;
}

// The compressed format is tried first and the text format second; when neither recognises the
// file, rc keeps TLex_GetInfo's error.
int16_t SORN_OpenLex(int16_t id, const char* path, uint32_t budget) {
  Session* s = CheckSession(id, "SORN_OpenLex");
  if (!s) return SORN_BAD_SESSION;
  int slot = FreeLexSlot(s);
  if (slot < 0) {
    timelog("SORN_OpenLex: too many lexicons");
    return SORN_TOO_MANY_LEXICONS;
  }
  if (!path || !*path) {
    timelog("SORN_OpenLex: file open error; file=");
    return SORN_OPEN_FAILED;
  }
  LexRecord* lex = static_cast<LexRecord*>(calloc(1, sizeof(LexRecord)));
  if (!lex) return SORN_OUT_OF_MEMORY;
  int16_t type = 0, language = 0, rc = 0;
  if (CLex_GetInfo(path, &type, &language) == 0) {
    lex->kind = SORN_FORMAT_COMPRESSED;
    lex->clex = static_cast<CLex*>(calloc(1, sizeof(CLex)));
    rc = lex->clex ? CLex_Open(path, budget, lex->clex) : SORN_OUT_OF_MEMORY;
  } else if ((rc = TLex_GetInfo(path, &type, &language)) == 0) {
    lex->kind = SORN_FORMAT_TEXT;
    lex->tlex = static_cast<TLex*>(calloc(1, sizeof(TLex)));
    rc = lex->tlex ? TLex_Open(path, lex->tlex) : SORN_OUT_OF_MEMORY;
    // For a text lexicon, type and language come from the opened lexicon rather than from the info
    // call.
    if (rc == 0) type = static_cast<int16_t>(lex->tlex->type), language = lex->tlex->language;
  }
  if (rc < 0) {
    // FreeLex copes with a record whose lexicon was not allocated or did not open.
    FreeLex(lex);
    return rc;
  }
  lex->type = type;
  lex->language = static_cast<uint16_t>(language);
  s->lexicons[slot] = lex;
  timelog("SORN_OpenLex: %s opened; id=%hd", path, static_cast<int16_t>(slot));
  return static_cast<int16_t>(slot);
}

// Always makes a text lexicon; only types 0 to 3 are taken.
int16_t SORN_CreateLex(int16_t id, const char* path, int16_t type, uint16_t language) {
  Session* s = CheckSession(id, "SORN_CreateLex");
  if (!s) return SORN_BAD_SESSION;
  if (type < 0 || type > 3) {
    timelog("SORN_CreateLex: bad lex type %hd", type);
    return SORN_BAD_FORMAT;
  }
  int slot = FreeLexSlot(s);
  if (slot < 0) {
    timelog("SORN_CreateLex: too many lexicons");
    return SORN_TOO_MANY_LEXICONS;
  }
  LexRecord* lex = static_cast<LexRecord*>(calloc(1, sizeof(LexRecord)));
  TLex* t = static_cast<TLex*>(calloc(1, sizeof(TLex)));
  if (!lex || !t) {
    free(lex);
    free(t);
    return SORN_OUT_OF_MEMORY;
  }
  // On failure neither the record nor the lexicon reaches a slot.
  int16_t rc = TLex_Create(path, type, static_cast<int16_t>(language), t);
  if (rc < 0) {
    free(lex);
    free(t);
    return rc;
  }
  lex->kind = SORN_FORMAT_TEXT;
  lex->type = type;
  lex->language = language;
  lex->tlex = t;
  s->lexicons[slot] = lex;
  timelog("SORN_CreateLex: %s created; id=%hd", (path && *path) ? path : "temp. lex", static_cast<int16_t>(slot));
  return static_cast<int16_t>(slot);
}

int16_t SORN_CloseLex(int16_t id, int16_t lexId) {
  Session* s = CheckSession(id, "SORN_CloseLex");
  if (!s) return SORN_BAD_SESSION;
  LexRecord* lex = CheckLex(s, lexId, "SORN_CloseLex");
  if (!lex) return SORN_BAD_LEXICON;
  FreeLex(lex);
  // The slot is cleared so that FreeLexSlot can reuse it.
  s->lexicons[lexId] = nullptr;
  timelog("SORN_CloseLex: %hd closed", lexId);
  return 0;
}

int16_t SORN_AddToLex(int16_t id, int16_t lexId, const char* word, const char* replacement) {
  Session* s = CheckSession(id, "SORN_AddToLex");
  if (!s) return SORN_BAD_SESSION;
  LexRecord* lex = CheckLex(s, lexId, "SORN_AddToLex");
  if (!lex) return SORN_BAD_LEXICON;
  // Compressed lexicons are read-only; only text lexicons take words.
  if (lex->kind != SORN_FORMAT_TEXT) {
    timelog("SORN_AddToLex: read only lex");
    return SORN_READ_ONLY;
  }
  // Change and suggest lexicons store word pairs; for the other types a given replacement is
  // dropped.
  bool pairs = lex->type == SORN_LEX_CHANGE || lex->type == SORN_LEX_SUGGEST;
  if (!word || !*word || (pairs && (!replacement || !*replacement))) {
    timelog("SORN_AddToLex: need word and replacement");
    return SORN_NEED_REPLACEMENT;
  }
  char stripped[SORN_WORD_SIZE];
  // Words are stored without their possessive ending, under the session's options.
  StripPossessive(word, s->charSet, s->options, stripped);
  if (!stripped[0]) return SORN_NEED_REPLACEMENT;
  return TLex_Add(lex->tlex, stripped, pairs ? replacement : nullptr);
}

int16_t SORN_DelFromLex(int16_t id, int16_t lexId, const char* word) {
  Session* s = CheckSession(id, "SORN_DelFromLex");
  if (!s) return SORN_BAD_SESSION;
  LexRecord* lex = CheckLex(s, lexId, "SORN_DelFromLex");
  if (!lex) return SORN_BAD_LEXICON;
  if (lex->kind != SORN_FORMAT_TEXT) {
    timelog("SORN_DelFromLex: read only lex");
    return SORN_READ_ONLY;
  }
  // A null word is passed on as the empty string.
  return TLex_Delete(lex->tlex, word ? word : "");
}

int16_t SORN_ClearLex(int16_t id, int16_t lexId) {
  Session* s = CheckSession(id, "SORN_ClearLex");
  if (!s) return SORN_BAD_SESSION;
  LexRecord* lex = CheckLex(s, lexId, "SORN_ClearLex");
  if (!lex) return SORN_BAD_LEXICON;
  if (lex->kind != SORN_FORMAT_TEXT) {
    timelog("SORN_ClearLex: read only lex");
    return SORN_READ_ONLY;
  }
  return TLex_Clear(lex->tlex);
}

int16_t SORN_GetLex(int16_t id, int16_t lexId, char* buffer, uint32_t size) {
  Session* s = CheckSession(id, "SORN_GetLex");
  if (!s) return SORN_BAD_SESSION;
  LexRecord* lex = CheckLex(s, lexId, "SORN_GetLex");
  if (!lex) return SORN_BAD_LEXICON;
  if (lex->kind != SORN_FORMAT_TEXT) {
    timelog("SORN_GetLex: unsupported action");
    return SORN_UNSUPPORTED;
  }
  return TLex_GetImage(lex->tlex, buffer, size);
}

int16_t SORN_GetLexInfo(int16_t id, int16_t lexId, uint32_t* size, uint16_t* format, int16_t* type,
                        uint16_t* language) {
  Session* s = CheckSession(id, "SORN_GetLexInfo");
  if (!s) return SORN_BAD_SESSION;
  LexRecord* lex = CheckLex(s, lexId, "SORN_GetLexInfo");
  if (!lex) return SORN_BAD_LEXICON;
  // A compressed lexicon reports size 0.
  if (size) {
    *size = 0;
    if (lex->kind == SORN_FORMAT_TEXT) TLex_GetImageSize(lex->tlex, size);
  }
  if (format) *format = lex->kind;
  if (type) *type = lex->type;
  if (language) *language = lex->language;
  return 0;
}

// The block takes the session's character set at open; the copy flag is passed on to BlockOpen as
// a bool.
int16_t SORN_OpenBlock(int16_t id, char* text, uint32_t length, uint32_t bufferSize, uint16_t copy) {
  Session* s = CheckSession(id, "SORN_OpenBlock");
  if (!s) return SORN_BAD_SESSION;
  int slot = -1;
  for (int i = 0; i < SORN_MAX_BLOCKS && slot < 0; ++i)
    if (!s->blocks[i]) slot = i;
  if (slot < 0) {
    timelog("SORN_OpenBlock: too many blocks");
    return SORN_TOO_MANY_BLOCKS;
  }
  Block* b = static_cast<Block*>(calloc(1, sizeof(Block)));
  if (!b) {
    timelog("SORN_OpenBlock: out of memory");
    return SORN_OUT_OF_MEMORY;
  }
  int16_t rc = BlockOpen(b, text, length, bufferSize, copy != 0, s->charSet);
  if (rc < 0) {
    free(b);
    return rc;
  }
  s->blocks[slot] = b;
  return static_cast<int16_t>(slot);
}

int16_t SORN_CloseBlock(int16_t id, int16_t blockId) {
  Session* s = CheckSession(id, "SORN_CloseBlock");
  if (!s) return SORN_BAD_SESSION;
  Block* b = CheckBlockId(s, blockId, "SORN_CloseBlock");
  if (!b) return SORN_BAD_BLOCK;
  BlockClose(b);
  free(b);
  s->blocks[blockId] = nullptr;
  return 0;
}

int16_t SORN_NextBlockWord(int16_t id, int16_t blockId) {
  Session* s = CheckSession(id, "SORN_NextBlockWord");
  if (!s) return SORN_BAD_SESSION;
  Block* b = CheckBlockId(s, blockId, "SORN_NextBlockWord");
  if (!b) return SORN_BAD_BLOCK;
  return BlockNextWord(b);
}

int16_t SORN_DelBlockWord(int16_t id, int16_t blockId) {
  Session* s = CheckSession(id, "SORN_DelBlockWord");
  if (!s) return SORN_BAD_SESSION;
  Block* b = CheckBlockId(s, blockId, "SORN_DelBlockWord");
  if (!b) return SORN_BAD_BLOCK;
  return BlockDeleteWord(b);
}

int16_t SORN_ReplaceBlockWord(int16_t id, int16_t blockId, const char* word) {
  Session* s = CheckSession(id, "SORN_ReplaceBlockWord");
  if (!s) return SORN_BAD_SESSION;
  Block* b = CheckBlockId(s, blockId, "SORN_ReplaceBlockWord");
  if (!b) return SORN_BAD_BLOCK;
  return BlockReplaceWord(b, word ? word : "");
}

int16_t SORN_GetBlockInfo(int16_t id, int16_t blockId, uint32_t* length, uint32_t* bufferSize, uint32_t* cursor,
                          uint32_t* wordCount) {
  Session* s = CheckSession(id, "SORN_GetBlockInfo");
  if (!s) return SORN_BAD_SESSION;
  Block* b = CheckBlockId(s, blockId, "SORN_GetBlockInfo");
  if (!b) return SORN_BAD_BLOCK;
  if (length) *length = b->length;
  if (bufferSize) *bufferSize = b->bufferSize;
  if (cursor) *cursor = b->cursor;
  if (wordCount) *wordCount = BlockWordCount(b);
  return 0;
}

int16_t SORN_CheckBlock(int16_t id, int16_t blockId, uint32_t options, char* word, char* replacement) {
  Session* s = CheckSession(id, "SORN_CheckBlock");
  if (!s) return SORN_BAD_SESSION;
  // Passing null as caller keeps a bad block id out of the log.
  Block* b = CheckBlockId(s, blockId, nullptr);
  if (!b) return SORN_BAD_BLOCK;
  // The session's options are always added to the ones given per call.
  options |= s->options;
  char current[SORN_WORD_SIZE];
  for (;;) {
    uint32_t span = 0;
    if (BlockReadWord(b, current, &span) < 0) return SORN_END_OF_BLOCK;
    // The capitalisation check applies only to a word that starts a sentence.
    uint32_t wordOptions = b->atSentenceStart ? options : options & ~uint32_t(SORN_OPT_SENTENCE_CAPITAL);
    bool allDigits = true;
    for (const char* p = current; *p; ++p)
      allDigits &= (CharClass(s->charSet, static_cast<unsigned char>(*p)) & kClassDigit) != 0;
    int16_t result = SORN_OK;
    char found[SORN_WORD_SIZE];
    strcpy(found, current);
    if (!allDigits) {
      result = CheckWord(wordOptions, s, current, found);
      if (result < 0) return result;
      if ((options & SORN_OPT_DOUBLED) && BlockIsDoubled(b, current, options & SORN_OPT_EXACT_CASE))
        result |= SORN_DOUBLED;
    }
    // The scan stops at the first word with any flag, copying out the word and its replacement;
    // BlockPassWord is called only for words that need no report.
    if (result != SORN_OK) {
      if (word) strcpy(word, current);
      if (replacement) strcpy(replacement, found);
      return result;
    }
    if (BlockPassWord(b, current, span) < 0) return SORN_END_OF_BLOCK;
  }
}

// Fills buffer with NUL-ended words followed by one more NUL: "cat" and "bat" need 9 bytes. The
// result is the count written, or an error.
int16_t SORN_Suggest(int16_t id, const char* word, uint16_t level, char* buffer, uint32_t size, int16_t* scores,
                     uint16_t maxCount) {
  Session* s = CheckSession(id, "SORN_Suggest");
  if (!s) return SORN_BAD_SESSION;
  char stripped[SORN_WORD_SIZE];
  // Only decides whether there is anything to suggest; SuggestWords strips the original word
  // itself.
  StripPossessive(word ? word : "", s->charSet, s->options, stripped);
  if (!stripped[0]) {
    if (buffer && size) buffer[0] = 0;
    return 0;
  }
  SuggestList list;
  if (!SuggestListInit(list, maxCount)) {
    timelog("SORN_Suggest: out of memory");
    return SORN_OUT_OF_MEMORY;
  }
  SuggestWords(s, word, level, s->options, list);
  uint32_t used = 0;
  int16_t count = 0;
  int16_t rc = 0;
  for (uint16_t i = 0; i < list.count; ++i) {
    SuggestEntry& e = list.entries[i];
    // Refused entries are skipped and take no place in buffer or scores.
    if (e.refused) continue;
    char shown[SORN_WORD_SIZE];
    strcpy(shown, e.word);
    AddPossessive(word, shown, s->charSet);
    uint32_t n = static_cast<uint32_t>(strlen(shown)) + 1;
    // One byte is held back for the final terminator; once a word does not fit, the words already
    // written stay and the error is returned.
    if (!buffer || used + n + 1 > size) {
      timelog("SORN_Suggest: buffer too small");
      rc = SORN_BUFFER_TOO_SMALL;
      break;
    }
    memcpy(buffer + used, shown, n);
    used += n;
    // Scores are indexed by words written, so they line up with the words in buffer.
    if (scores) scores[count] = e.score;
    ++count;
  }
  if (buffer && used < size) buffer[used] = 0;
  SuggestListFree(list);
  return rc < 0 ? rc : count;
}
