#include "subscribe/moderators.h"

#include <cstring>

#include "core/rights.h"
#include "core/safe_write.h"
#include "core/text1252.h"
#include "subscribe/subscribe_lists.h"

namespace {
// The moderator file held open between a load and its save: one list per program.
bool s_keptOpen = false;
FILE* s_held = nullptr;

// The key of a topic and a user: the topic cut to its conference.
bool MakeKey(const char* topic, const char* user, ModeratorEntry* key) {
  std::memset(key, 0, sizeof *key);
  size_t n = std::strcspn(topic ? topic : "", "/\\ ");
  if (n >= sizeof key->topic || strlen(user ? user : "") >= sizeof key->user) return false;
  std::memcpy(key->topic, topic, n);
  std::strcpy(key->user, user ? user : "");
  return true;
}

std::string KeyText(const void* entry) {
  const ModeratorEntry* e = static_cast<const ModeratorEntry*>(entry);
  return std::string(e->topic, strnlen(e->topic, sizeof e->topic)) + "!" +
         std::string(e->user, strnlen(e->user, sizeof e->user));
}

// A word of the file, or false at its end.
bool ReadWord(FILE* in, std::string* word) {
  word->clear();
  int c;
  while ((c = getc(in)) != EOF && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {}
  for (; c != EOF && c != ' ' && c != '\t' && c != '\r' && c != '\n'; c = getc(in))
    word->push_back(static_cast<char>(c));
  return !word->empty();
}
}  // namespace

int CompareModeratorEntries(const void* a, const void* b) {
  if (!a || !b) return 0;
  return CompareNoCase1252(KeyText(a).c_str(), KeyText(b).c_str());
}

// The program's one moderator list ("Flists"), which every window reads.
VirtualArray g_moderatorList("Flists", sizeof(ModeratorEntry), CompareModeratorEntries);

int ClearModeratedList() { return g_moderatorList.SetSize(0); }

int LoadModeratedList(int keepOpen) {
  const ModeratorListHooks& hooks = g_moderatorListHooks;
  if (s_keptOpen) return 0;
  const std::string path = hooks.path();
  time_t modified = -1;
  const bool exists = hooks.exists(path.c_str(), &modified);
  hooks.seen(exists ? modified : -1);
  FILE* in = keepOpen ? hooks.openForEdit(path.c_str()) : hooks.openForRead(path.c_str());
  // Held by another editor: an empty list saved later would drop them all.
  if (!in && keepOpen && exists) return 0;
  ClearModeratedList();
  if (!in) return 1;
  std::string topic, user;
  while (ReadWord(in, &topic) && ReadWord(in, &user)) {
    ModeratorEntry entry = {};
    // Words wider than the fields name some other entry: skipped.
    if (topic.size() >= sizeof entry.topic || user.size() >= sizeof entry.user) continue;
    std::memcpy(entry.topic, topic.data(), topic.size());
    std::memcpy(entry.user, user.data(), user.size());
    g_moderatorList.InsertSorted(&entry);
  }
  if (keepOpen) {
    s_keptOpen = true;
    s_held = in;
  } else {
    hooks.close(in);
  }
  return 1;
}

int SaveModeratedList() {
  const ModeratorListHooks& hooks = g_moderatorListHooks;
  if (s_held) hooks.close(s_held);
  s_held = nullptr;
  s_keptOpen = false;
  const std::string path = hooks.path();
  const bool written = WriteFileSafely(
      path.c_str(),
      [](FILE* out) {
        for (int i = 0; i < g_moderatorList.Count(); ++i) {
          const ModeratorEntry* e = static_cast<const ModeratorEntry*>(g_moderatorList.At(i));
          if (!e) return false;
          if (fprintf(out, "%.100s %.20s\n", e->topic, e->user) < 0) return false;
        }
        return true;
      },
      *hooks.safeWrite);
  if (!written) return 0;
  time_t modified = -1;
  if (hooks.exists(path.c_str(), &modified)) hooks.seen(modified);
  return 1;
}

bool IsUserModerator(const char* topic, const char* user) {
  ModeratorEntry key;
  return MakeKey(topic, user, &key) && g_moderatorList.Find(&key) >= 0;
}

bool IsModeratedTopic(const char* topic) { return IsUserModerator(topic, g_moderatorListHooks.userName()); }

bool CanModerateTopic(const char* topic) { return HasRight(RIGHT_ADMINISTRATOR) || IsModeratedTopic(topic); }

namespace {
// The user given, or the one chosen; false when the choice was cancelled.
bool TakeUser(const char* user, char (&out)[21]) {
  if (user && *user) {
    if (strlen(user) >= sizeof out) return false;
    std::strcpy(out, user);
    return true;
  }
  out[0] = 0;
  return g_moderatorListHooks.selectUser(out, sizeof out) && out[0];
}
}  // namespace

int AddModeratedTopic(const char* user, const char* topic) {
  char chosen[21];
  if (!TakeUser(user, chosen)) return 0;
  ModeratorEntry key;
  if (!MakeKey(topic, chosen, &key) || !key.topic[0]) return 0;
  g_moderatorList.InsertSorted(&key);
  return 1;
}

int RemoveModerator(const char* user, const char* topic) {
  char chosen[21];
  if (!TakeUser(user, chosen)) return 0;
  ModeratorEntry key;
  if (!MakeKey(topic, chosen, &key)) return 0;
  int count = 0;
  for (int i = 0; i < g_moderatorList.Count(); ++i) {
    const ModeratorEntry* e = static_cast<const ModeratorEntry*>(g_moderatorList.At(i));
    if (e && SameText1252(std::string_view(e->topic, strnlen(e->topic, sizeof e->topic)), key.topic)) ++count;
  }
  // A conference keeps at least one moderator.
  if (count == 1) return 0;
  const int at = g_moderatorList.Find(&key);
  if (at >= 0) g_moderatorList.RemoveAt(at);
  return 1;
}
