// Makes the demo data directory: service directories with their .cnf files,
// the sample import text queued and imported by import32.exe, the demo user's
// folder file and settings, a rights line and a prune list, the service
// names and passwords a connection needs, and the messages that each
// service's host (played by our engines term32.exe and inet32.exe) has
// waiting for the first connection.
// Usage: mkdemo <data directory> <import32.exe> [word list]; the directory of
// import32.exe is the program directory, where the engines lie too, and where
// a "badge.gif" goes into the demo mail of photos and "gif2bmp.exe" becomes
// the GIF converter.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/ui_seams.h"
#include "core/text1252.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/import_text.h"
#include "msgbase/user_folders.h"
#include "shell/macros.h"
#include "spell/tools/clx_pack.h"

namespace {

// The data directory, always ending in a backslash once main has set it up, so a relative name can
// simply be appended. WriteFile and every CreateDirectoryA call build their paths this way.
std::string g_dir;
// Left empty when ReadWhole finds no file or the file is empty. SampleFiles then leaves the GIF
// part out of the mail with photos.
std::string g_gif;  // the demo's GIF picture, when make-demo.sh left one beside import32.exe

// Encodes bytes as base64, three input bytes to four digits. A short last group is padded with
// '='. For example, the one byte 0x41 gives v = 0x410000, so the digits are 16 and 16, which is
// "QQ", and then "==".
std::string Base64Lines(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // The first byte of a group is always in range because i < size. Missing second or third bytes
    // leave zero bits in v, and the checks at the two '=' lines turn those positions into padding.
    uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
    // i / 3 + 1 counts the groups already encoded. After group 19 (i = 54), the line holds 76
    // digits and is ended. So 57 input bytes make exactly one full line and no extra break.
    if ((i / 3 + 1) % 19 == 0) out += "\r\n";  // 76 characters a line
  }
  // Makes sure the last line is ended even when it was short. An empty input gives just CRLF, so
  // the MIME part that follows still starts on a line of its own.
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  return out;
}

// Reads the file in binary. A missing or unreadable file gives an empty string, the same as an
// empty file, so callers cannot tell the two apart. A read error part way through returns only the
// bytes read so far.
std::string ReadWhole(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

// Writes text under g_dir, replacing any file of that name. Binary mode keeps each CRLF and LF
// exactly as the caller wrote it. The result is false if the open fails, the write is short or the
// close fails.
bool WriteFile(const std::string& name, const std::string& text) {
  FILE* f = std::fopen((g_dir + name).c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose is called first, so the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

// The personal book of "demo" (five contacts, one with two addresses, a
// group) and the public book; carol, who wrote mail to demo, is in neither.
bool WriteAddressBooks() {
  // Each line has three tab-separated fields: a name, a comment that may be empty, and addresses
  // separated by ';'. The Team line lists two other entries' names after '&'. The public book is
  // written only if the personal one was, because of the && chain.
  return WriteFile("demo.adr",
                   "Alice Brown\tfrom the chat\talice@example.org\n"
                   "Bob Stone\thome and work\tbob@example.org;Bob Stone <bob@work.example.com>\n"
                   "John Smith\t\tjohn.smith@example.net\n"
                   "Jane Smith\t\tjane.smith@example.net\n"
                   "Dan Webb\tgardening\tdan@example.com\n"
                   "Team\tthe lunch group\t&Alice Brown;&Bob Stone\n") &&
         WriteFile("address", "Help Desk\t\thelp@example.org\nSales\torders\tsales@example.org\n");
}

// "ddMonyy hh:mm" for a day this many days ago.
std::string DaysAgo(int days, int hour) {
  // Only the day, month and two-digit year come from the clock. The hour is the caller's, taken
  // modulo 24. The minute is (days * 7) % 60, so three days back with hour 12 ends in "12:21".
  // tm_mon (0 to 11) indexes the month names.
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Goes back whole days of 86400 seconds from now, then converts the result to local time.
  time_t when = time(nullptr) - static_cast<time_t>(days) * 86400;
  struct tm* t = localtime(&when);
  char text[32];
  std::snprintf(text, sizeof text, "%02d%s%02d %02d:%02d", t->tm_mday, kMonths[t->tm_mon], t->tm_year % 100, hour % 24,
                (days * 7) % 60);
  return text;
}

struct Message {
  long number;
  const char* author;
  int daysAgo;
  long parent;
  std::string body;
  bool urgent;
};

// One message in the log's single-line form.
std::string Single(const std::string& folder, const Message& m) {
  // The body is given a final CRLF first, so the length in parentheses counts exactly the bytes
  // that follow the header line. For example, Text("Welcome", "Welcome to the general chat.") is
  // 16 + 2 + 2 + 28 + 2 = 50 bytes, so the header ends "(50)".
  std::string body = m.body;
  if (body.empty() || body.back() != '\n') body += "\r\n";
  std::string line = ">>>" + folder + " " + std::to_string(m.number) + " " + m.author + "(" +
                     std::to_string(body.size()) + ")" + DaysAgo(m.daysAgo, 9 + static_cast<int>(m.number % 9));
  // Replies carry " c" and their parent's number. Thread roots have no such suffix.
  if (m.parent) line += " c" + std::to_string(m.parent);
  std::string out;
  if (m.urgent) out += "#pragma urgent=yes\r\n";
  // The extra CRLF after the body leaves a blank line before the next message's header.
  return out + line + "\r\n" + body + "\r\n";
}

// Joins the messages of one folder in the order given. Their numbers and parents are used exactly
// as written, with no checks.
std::string Topic(const std::string& folder, const std::vector<Message>& messages) {
  std::string text;
  for (const Message& m : messages) text += Single(folder, m);
  return text;
}

// A note's text: the subject line, a blank line, then one line of text, each ended by CRLF.
std::string Text(const char* subject, const char* line) {
  return std::string("Subject: ") + subject + "\r\n\r\n" + line + "\r\n";
}

// The notes' file library: two files in its .dir and the moderator's list
// that describes them, for Modify Moderators Flist.
bool WriteLocalLibrary() {
  // Walks the folder list that rdconf loaded, looking for "notes/demo" compared with SameText1252.
  // Main calls rdconf before this function, so an unloaded list simply finds nothing and the
  // function returns false.
  for (int i = 0; i < Conferences.Count(); ++i) {
    const auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (!rec || !SameText1252(rec->name, "notes/demo")) continue;
    // baseName is a fixed array that may fill its whole size without a terminating zero, hence
    // strnlen.
    std::string stem(rec->baseName, strnlen(rec->baseName, sizeof rec->baseName));
    // Drops the extension. With no dot at all, rfind returns npos and substr keeps the whole name.
    stem = stem.substr(0, stem.rfind('.'));
    // The result is ignored, so a directory that already exists is fine. A directory that cannot
    // be made shows up as the next WriteFile failing.
    CreateDirectoryA((g_dir + stem + ".dir").c_str(), nullptr);
    // The .mod list has '#' header lines and one "f|name|description" line per file. The ".||"
    // line and photos.zip come after the two real files. photos.zip has a line in the list, but no
    // file is written for it.
    return WriteFile(stem + ".dir\\readme.txt", "How the garden notes are kept.\r\n") &&
           WriteFile(stem + ".dir\\plan.txt", "Beds: roses, herbs, beans.\r\nPaths: gravel.\r\n") &&
           WriteFile(stem + ".mod",
                     "#|| Files of the garden notes.\n||\n||Filename        Size     Description\n"
                     "||=============== ======== ==================================================\n"
                     "f|readme.txt|How the notes are kept\nf|plan.txt|The garden's plan\n"
                     ".||beds and paths\nf|photos.zip|Photographs, to come\n");
  }
  // Reached when no folder in the list matched, including when the list is empty. Main then stops
  // with an error.
  return false;
}

// The general chat's file library on the Quorl host: two files, the
// moderator's list, the readers' list and the directory listing.
bool WriteHostLibrary() {
  // CreateDirectoryA makes one level at a time, so the three parents are created in order before
  // any file is written into the deepest one.
  const std::string lib = "host\\quorl\\libs\\chat\\general\\";
  for (const char* dir : {"host\\quorl\\libs", "host\\quorl\\libs\\chat", "host\\quorl\\libs\\chat\\general"})
    CreateDirectoryA((g_dir + dir).c_str(), nullptr);
  // This is the directory that fenwold.ini names as the quorl service's Download Directory.
  CreateDirectoryA((g_dir + "downloads").c_str(), nullptr);
  // The sizes in list.fil and dir.fdr match the bytes written. "Be kind; stay on topic." is 23
  // characters plus CRLF, which makes 25. The faq.zip text is 4 + 33 + 2 = 39.
  return WriteFile(lib + "rules.txt", "Be kind; stay on topic.\r\n") &&
         WriteFile(lib + "faq.zip", "PK\x03\x04 the questions asked most, packed\r\n") &&
         WriteFile(lib + "flist.mod",
                   "#|| Files of the general chat.\nf|rules.txt|The chat's rules\nf|faq.zip|Questions asked most\n") &&
         WriteFile(lib + "list.fil",
                   "Files of the general chat.\r\nrules.txt        25 The chat's rules\r\n"
                   "faq.zip          39 Questions asked most\r\n") &&
         WriteFile(lib + "dir.fdr", "File Directory 'chat/general'\r\n\r\n     faq.zip  39\r\n   rules.txt  25\r\n");
}

// Conferences and newsgroups with threads of many ages, mail for demo.
std::vector<std::pair<std::string, std::string>> SampleFiles() {
  // Each entry pairs a service with import text. Main writes each entry to its own sampleN.txt and
  // queues it for that service, so the two "local" entries become separate files.
  std::vector<std::pair<std::string, std::string>> files;
  files.push_back(
      {"quorl",
       Topic("quorl:chat/general",
             {{1, "alice", 200, 0, Text("Welcome", "Welcome to the general chat."), false},
              {2, "bob", 199, 1, Text("Re: Welcome", "Thanks, glad to be here."), false},
              {3, "carol", 120, 0, Text("Old news", "This thread is old enough to prune."), false},
              {4, "alice", 119, 3, Text("Re: Old news", "Indeed it is."), false},
              {5, "dave", 3, 0, Text("Fresh topic", "Something from this week."), false},
              {6, "bob", 2, 5, Text("Re: Fresh topic", "A reply from yesterday."), false},
              {7, "carol", 1, 6, Text("Re: Fresh topic", "And one from today."), false}}) +
           Topic("quorl:chat/help", {{1, "erin", 40, 0, Text("How do I prune?", "Use the maintenance menu."), false},
                                     {2, "alice", 39, 1, Text("Re: How do I prune?", "Or /prune."), false},
                                     // The user's own question, a reply to it and a reply to that.
                                     {3, "demo", 6, 0, Text("Backups", "Where are the backups kept?"), false},
                                     {4, "erin", 5, 3, Text("Re: Backups", "In the data directory."), false},
                                     {5, "alice", 4, 4, Text("Re: Backups", "And on the server."), false}}) +
           Topic("quorl:mail/demo", {{1, "alice", 5, 0, Text("Lunch", "Lunch on Friday?"), false},
                                     {2, "bob", 0, 0, Text("Server down", "The server goes down at six!"), true}})});
  files.push_back(
      {"net", Topic("net:comp/lang.c", {{1, "kr", 90, 0, Text("Pointers", "A question on pointers."), false},
                                        {2, "dmr", 89, 1, Text("Re: Pointers", "An answer on pointers."), false},
                                        {3, "ken", 4, 0, Text("Style", "Where do the braces go?"), false}}) +
                  Topic("net:misc/test", {{1, "tester", 10, 0, Text("test", "Just a test before we prune the group."), false}})});
  // Five local threads. Each of the first four has a root, a chain of three replies, a second
  // branch and one more reply to the root; the fifth lacks the last. That gives 6 + 6 + 6 + 6 + 5
  // = 29 messages.
  std::vector<Message> local;
  const char* authors[] = {"demo", "alice", "bob", "carol", "dave"};
  long number = 1;
  for (int thread = 0; thread < 5; ++thread) {
    long root = number;
    char subject[64];
    std::snprintf(subject, sizeof subject, "Local thread %d", thread + 1);
    // The root of thread t is 60 - 10t days old. Thread 0 takes #1 to #6, and thread 1 starts at
    // #7.
    local.push_back({number++, authors[thread], 60 - thread * 10, 0, Text(subject, "The first message."), false});
    // Replies three deep, then a second branch.
    long parent = root;
    for (int depth = 0; depth < 3; ++depth) {
      // The reply at depth d is 59 - 10t + d days old. Its author rotates through the five names,
      // starting one past the root's author.
      local.push_back({number, authors[(thread + depth + 1) % 5], 59 - thread * 10 + depth, parent,
                       Text(subject, "A reply further down."), false});
      // Each reply becomes the parent of the next, so in thread 0, #2 answers #1, #3 answers #2
      // and #4 answers #3.
      parent = number++;
    }
    local.push_back(
        {number++, authors[(thread + 2) % 5], 50 - thread * 10, root, Text(subject, "A second branch."), false});
    // The last thread gets no such reply, which is why it has five messages rather than six.
    if (thread < 4) local.push_back({number++, "erin", 49 - thread * 10, root, Text(subject, "Me too."), false});
  }
  // A note with a file attached the way any folder keeps one: uuencoded in
  // its text (the "Subject:" line of a note is its text too).
  std::string mime =
      "Subject: Photo attached\r\n\r\nThe notes are attached.\r\n\r\n"
      "begin 644 notes.txt\r\n:5&AE<V4@87)E('1H92!D96UO(&YO=&5S+@H`\r\n`\r\nend\r\n";
  // After the 29 thread messages, this note is number 30.
  local.push_back({number++, "alice", 1, 0, mime, false});
  files.push_back({"local", Topic("notes/demo", local)});
  // Mail kept locally, as it arrived: one with an attachment, one in HTML.
  std::string attached =
      "From: alice@example.org\r\nTo: demo@example.org\r\nSubject: Trip photos\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"trip-boundary\"\r\n\r\n"
      "--trip-boundary\r\nContent-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: "
      "quoted-printable\r\n\r\n"
      "The list of what to bring is attached. See you at the station =\r\nat eight.\r\n\r\n"
      // Links, a quote and emphasis, as the view marks them.
      "> Bob wrote: is the view from the top *really* worth the climb?\r\n"
      "It is, _every_ time. The route is at www.example.org/walk and the club's =\r\n"
      "notes at PL:notes/demo#2; the badge is below.\r\n"
      "--trip-boundary\r\nContent-Type: application/octet-stream; name=\"packing.txt\"\r\n"
      "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"packing.txt\"\r\n\r\n"
      "Qm9vdHMsIG1hcCwgbHVuY2guCg==\r\n"
      // A photo, which the view shows below its notice ("View Inline").
      "--trip-boundary\r\nContent-Type: image/jpeg; name=\"station.jpg\"\r\n"
      "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"station.jpg\"\r\n\r\n"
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
      "bMetY1Y6FSxSmKGt7kZnUnE/A6QBqT0vXKp1rA5dhH//2Q==\r\n" +
      // The club's badge, shown through the GIF converter ("Gif2Bmp").
      (g_gif.empty() ? std::string()
                     : "--trip-boundary\r\nContent-Type: image/gif; name=\"badge.gif\"\r\n"
                       "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"badge.gif\"\r\n\r\n" +
                           Base64Lines(g_gif)) +
      "--trip-boundary--\r\n";
  // An HTML mail. The view receives it as the whole body of a text/html message.
  std::string html =
      "From: carol@example.org\r\nTo: demo@example.org\r\nSubject: Club news\r\nMIME-Version: 1.0\r\n"
      "Content-Type: text/html; charset=us-ascii\r\n\r\n"
      "<html><body><h1>Club news</h1><p>The walk is on <b>Saturday</b>, rain or shine.</p>"
      "<ul><li>Meet at the station</li><li>Bring lunch</li></ul></body></html>\r\n";
  // Links of every common kind, quotes and emphasis as the view marks them.
  std::string links =
      "From: dana@example.org\r\nTo: demo@example.org\r\nSubject: Links and emphasis\r\n\r\n"
      "The club pages are at www.example.org/club. and the map at\r\n"
      "http://maps.example.org/walk?route=3; the route is *really* worth it.\r\n"
      "Read the _whole_ notice, /twice/, then write to carol@example.org.\r\n"
      "> Carol wrote: the old notes are at PL:notes/demo#2\r\n"
      "> and the packing list at FILE://\"C:\\Club Files\\packing.txt\"\r\n"
      "Mail the club at mailto:club@example.org or read HELP:Reading_Messages.\r\n";
  // The attached mail has its badge part only when g_gif was read. Because Base64Lines always ends
  // its output with CRLF, the closing boundary begins a line of its own.
  files.push_back({"local", Topic("mail/demo", {{1, "alice", 2, 0, attached, false},
                                                     {2, "carol", 1, 0, html, false},
                                                     {3, "dana", 0, 0, links, false}})});
  return files;
}

// What the hosts have waiting, as import text: host\<svc>\waiting\<name>.
// The engine hands each service's files down in name order, so the message
// numbers they get are known: quorl:chat/general #8 (a reply to #7),
// quorl:mail/demo #3 (a mail with a base64 attachment) and #4 (an HTML
// mail), net:rec/gardening #1 (a newsgroup the demo does not have yet).
std::vector<std::pair<std::string, std::string>> HostFiles() {
  // Every waiting message gets the same date, built from the local time at this moment. The paths
  // are relative to "host\", which main adds, and main creates both waiting directories before
  // writing them.
  time_t now = time(nullptr);
  std::string date = ImportDate(*localtime(&now));
  std::vector<std::pair<std::string, std::string>> files;
  files.push_back({"quorl\\waiting\\01-reply.txt",
                   ImportMessageText({"quorl:chat/general", 0, "dave", date, 7},
                                     Text("Re: Fresh topic", "Good to see this thread going again."))});
  files.push_back(
      {"quorl\\waiting\\02-minutes.txt",
       ImportMessageText({"quorl:mail/demo", 0, "alice", date, 0},
                         "From: alice\r\nTo: demo\r\nSubject: Minutes\r\nMIME-Version: 1.0\r\n"
                         "Content-Type: multipart/mixed; boundary=\"minutes-boundary\"\r\n\r\n"
                         "--minutes-boundary\r\nContent-Type: text/plain\r\n\r\nThe minutes of Friday are attached.\r\n"
                         "--minutes-boundary\r\nContent-Type: text/plain; name=\"minutes.txt\"\r\n"
                         "Content-Transfer-Encoding: base64\r\n"
                         "Content-Disposition: attachment; filename=\"minutes.txt\"\r\n\r\n"
                         "TWludXRlcyBvZiB0aGUgRnJpZGF5IG1lZXRpbmcNCjEuIEx1bmNoIG1vdmVzIHRvIG9uZSBvJ2Nsb2Nr\r\n"
                         "Lg0KMi4gVGhlIHNlcnZlciBnb2VzIGRvd24gYXQgc2l4Lg0K\r\n"
                         "--minutes-boundary--\r\n")});
  files.push_back({"quorl\\waiting\\03-newsletter.txt",
                   ImportMessageText({"quorl:mail/demo", 0, "carol", date, 0},
                                     "From: carol\r\nTo: demo\r\nSubject: Newsletter\r\nMIME-Version: 1.0\r\n"
                                     "Content-Type: text/html; charset=windows-1252\r\n\r\n"
                                     "<html><body><h1>Newsletter</h1>\r\n"
                                     "<p>This month: <b>pruning</b>, <i>threads</i> and the new newsgroup.</p>\r\n"
                                     "<ul><li>Lunch on Friday</li><li>The server goes down at six</li></ul>\r\n"
                                     "</body></html>\r\n")});
  files.push_back({"net\\waiting\\01-gardening.txt",
                   ImportMessageText({"net:rec/gardening", 0, "gardener", date, 0},
                                     "From: gardener@example.org\r\nNewsgroups: rec.gardening\r\n"
                                     "Subject: First frost\r\nMessage-ID: <first-frost@example.org>\r\n\r\n"
                                     "The first frost came last night; cover the tender plants.\r\n")});
  return files;
}

// A start refused is tried once more after a pause: on a busy machine Wine
// refused one now and then, and the demo was then left unmade.
bool StartTwice(const std::vector<char>& line, STARTUPINFOA* start, PROCESS_INFORMATION* process) {
  // At most two attempts, 500 ms apart. After a second refusal, GetLastError still holds that
  // attempt's error for the caller's message.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt) Sleep(500);
    std::vector<char> copy = line;  // CreateProcess may write into it
    // No handles are inherited and no creation flags are set. The child starts in the data
    // directory.
    if (CreateProcessA(nullptr, copy.data(), nullptr, nullptr, FALSE, 0, nullptr, g_dir.c_str(), start, process))
      return true;
  }
  return false;
}

// Starts the import program with the data directory as its only argument, and keeps doing so while
// the queue still holds files, for at most 60 rounds. An empty queue at the start means nothing is
// run and the result is true.
bool RunImport(const std::string& program) {
  for (int round = 0; round < 60 && !ImportQueueEmpty(); ++round) {
    std::string command = "\"" + program + "\" \"" + g_dir + "\"";
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    // The window appears minimized and does not take the focus.
    start.dwFlags = STARTF_USESHOWWINDOW;
    start.wShowWindow = SW_SHOWMINNOACTIVE;
    PROCESS_INFORMATION process = {};
    if (!StartTwice(line, &start, &process)) {
      std::fprintf(stderr, "mkdemo: cannot start %s: error %lu\n", program.c_str(), GetLastError());
      return false;
    }
    // Waits at most two minutes, then closes both handles whether or not the process has ended.
    // Success is judged only by the queue, never by an exit code.
    WaitForSingleObject(process.hProcess, 120000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  return ImportQueueEmpty();
}

// Prints the text and ignores the owner, caption and style. It always answers IDOK, so every
// question the library asks is taken as accepted.
int QuietBox(HWND, const char* text, const char*, UINT) {
  std::fprintf(stderr, "mkdemo: %s\n", text);
  return IDOK;
}

// The tool's boxes go to its error output: it runs unattended.
UiSeams ToolUiSeams() {
  // Copies the default seams and replaces only the message box. Main installs the result before
  // calling any library code that could show a box.
  UiSeams seams = kDefaultUiSeams;
  seams.messageBox = QuietBox;
  return seams;
}

// The service directories' lists as the hosts send them: 5,000 newsgroups
// with their descriptions, 300 Quorl conferences and its newsgroup list, 40
// Dravenet forums in both list forms; some conferences' information and the
// messages waiting in two newsgroups and two conferences, for a demo join.
// The demo's own newsgroup list is the host's; Quorl's is still to collect.
bool WriteSubscriptionLists() {
  // Eight hierarchies and sixteen words combine into the generated newsgroup names.
  const char* const hierarchies[] = {"comp", "rec", "sci", "alt", "misc", "news", "soc", "talk"};
  const char* const words[] = {"lang",  "os",      "games",  "food",   "music", "arts", "math",  "physics",
                               "linux", "windows", "crafts", "garden", "books", "film", "radio", "travel"};
  std::string groups, descriptions;
  // Each group adds one "name 0 0 flag" line to the group list and one tab-separated line to the
  // description list.
  auto addGroup = [&](const std::string& name, char flag, const std::string& description) {
    groups += name + " 0 0 " + flag + "\n";
    descriptions += name + "\t" + description + "\n";
  };
  addGroup("comp.lang.c", 'y', "The C programming language");
  addGroup("comp.lang.rust", 'y', "The Rust programming language");
  addGroup("comp.os.linux.misc", 'y', "Linux systems, everything else");
  addGroup("news.announce.newgroups", 'm', "New newsgroups, moderated");
  // Four fixed groups plus 4996 generated ones make the 5,000 groups.
  for (int i = 0; i < 4996; ++i) {
    // The name takes its hierarchy from i % 8 and its word from (i / 8) % 16, so i = 10 gives
    // "sci.os.topic10".
    const std::string name = std::string(hierarchies[i % 8]) + "." + words[(i / 8) % 16] + ".topic" + std::to_string(i);
    // Multiples of 97, including i = 0, get 'n', and multiples of 89 get 'm'. Their first common
    // multiple, 8633, is beyond the range, so the order of the two tests never matters.
    addGroup(name,
             i % 97 == 0   ? 'n'
             : i % 89 == 0 ? 'm'
                           : 'y',
             "Talk about " + std::string(words[(i / 8) % 16]) + ", group " + std::to_string(i));
  }
  std::string conferences = "Conferences of the Quorl host\n-------------------------------\n", news;
  for (int i = 0; i < 300; ++i) {
    // The first two conferences have the names that the info files below describe, and the rest
    // are numbered.
    std::string name = i == 0 ? "rust" : i == 1 ? "gardens" : "conf" + std::to_string(i);
    // Conferences with i % 50 == 7 (7, 57 and so on up to 257, six in all) are marked "c"; the
    // others are marked "o".
    std::string line = std::string(i % 50 == 7 ? "c " : "o ") + name;
    // Pads "o name" to 17 characters so the descriptions line up. The longest, "o conf299", is 9
    // characters, so nothing is cut off.
    line.resize(17, ' ');
    conferences += line + "Conference number " + std::to_string(i) + "\n";
    news += "quorl.news" + std::to_string(i) + "\tQuorl newsgroup " + std::to_string(i) + "\n";
  }
  // Both forum lists put the description first and the name after it. The descriptions are padded
  // to column 35 in one list and column 55 in the other.
  std::string forums = "FORUMS.LST\n" + std::string(40, '-') + "\n";
  std::string forumsPlain = "Forums of the Dravenet host\n--\n";
  for (int i = 0; i < 40; ++i) {
    std::string name = i == 0 ? "pelmora" : "forum" + std::to_string(i);
    std::string description = "Forum number " + std::to_string(i);
    std::string line = description;
    line.resize(35, ' ');
    forums += line + name + "\n";
    line = description;
    line.resize(55, ' ');
    forumsPlain += line + name + "\n";
  }
  // The chain stops at the first failed write. The info files need host\quorl\info and
  // host\dvn\info, which main creates before calling this function.
  bool ok = WriteFile("net\\conf.lis", groups) && WriteFile("host\\net\\conf.lis", groups) &&
            WriteFile("host\\net\\desc.lis", descriptions) && WriteFile("host\\quorl\\conf.lis", conferences) &&
            WriteFile("host\\quorl\\news.lis", news) && WriteFile("host\\dvn\\conf.lis", forums) &&
            WriteFile("host\\dvn\\forums.lis", forumsPlain) &&
            WriteFile("host\\quorl\\info\\rust.nam", "Rust\nModerator (s) \tdemo, ferris\n") &&
            WriteFile("host\\quorl\\info\\gardens.nam", "Gardens\nModerator (s) \tgardener\n") &&
            WriteFile("host\\dvn\\info\\pelmora.nam",
                      "#forum pelmora\nMessage Sections Available:\n 0 General\n"
                      " 1 Help\n 2 Announcements\nLibraries Available:\n 0 Files\n");
  // Waiting messages: 60 in each of two newsgroups, 3 in each of two conferences.
  const time_t now = time(nullptr);
  const std::string date = ImportDate(*localtime(&now));
  struct Folder {
    const char* host;  // host\<svc>\folders\<name>\ .
    const char* folder;
    int count;
  };
  // 60 + 60 + 3 + 3 = 126 waiting files in all. The host directory uses the dotted group name,
  // while the folder name uses slashes.
  const Folder folders[] = {{"net\\folders\\comp.lang.c", "net:comp/lang/c", 60},
                            {"net\\folders\\comp.lang.rust", "net:comp/lang/rust", 60},
                            {"quorl\\folders\\rust", "quorl:rust/general", 3},
                            {"quorl\\folders\\gardens", "quorl:gardens/general", 3}};
  for (const Folder& f : folders) {
    std::string path = std::string("host\\") + f.host;
    // Only the last level is made here. Main has already created host\net\folders and
    // host\quorl\folders.
    CreateDirectoryA((g_dir + path).c_str(), nullptr);
    // ok is in the loop condition, so writing stops at the first failure. Later folders still get
    // their directories.
    for (int i = 1; ok && i <= f.count; ++i) {
      char name[16];
      // Three-digit names, 001 to 060, keep name order equal to number order. The longest,
      // "\060.txt", fits in the buffer.
      std::snprintf(name, sizeof name, "\\%03d.txt", i);
      ok = WriteFile(path + name, ImportMessageText({f.folder, 0, "host", date, 0},
                                                    Text(("Message " + std::to_string(i)).c_str(),
                                                         ("Number " + std::to_string(i) + " of " + f.folder).c_str())));
    }
  }
  return ok;
}

}  // namespace

// A keyboard macro on the Macros menu: Ctrl+B, which opens the address book.
bool WriteMacro() {
  // Four events: Ctrl down, B down, B up, Ctrl up, in the order a person would press and release
  // them.
  std::vector<MacroEvent> events;
  const struct {
    uint32_t message, key, scan;
  } keys[] = {{WM_KEYDOWN, VK_CONTROL, 0x1d}, {WM_KEYDOWN, 'B', 0x30}, {WM_KEYUP, 'B', 0x30}, {WM_KEYUP, VK_CONTROL, 0x1d}};
  for (const auto& k : keys) {
    MacroEvent event;
    event.message = k.message;
    // The virtual key sits in the low byte and the scan code is shifted up by 8. For example, 'B'
    // (0x42) with scan 0x30 gives 0x3042.
    event.paramL = k.key | (k.scan << 8);
    event.paramH = 1;
    events.push_back(event);
  }
  return WriteFile("addrbook.kbd", SerializeMacroFile(events, true));
}

// One author's picture for the author picture window: a 32x32 smiling face
// as a 24-bit BMP in "bitmaps", named by the author.
bool WriteAuthorPicture() {
  // Builds the pixel rows, then a 14-byte file header and a 40-byte info header, and writes the
  // whole picture as one file.
  constexpr int kSide = 32;
  // 32 pixels of 3 bytes each is 96 bytes, so the rows need no padding.
  constexpr int kRow = kSide * 3;  // already a multiple of 4
  std::string bits;
  // The first row stored is y = 31, which a bottom-up BMP shows at the bottom. Negative dy
  // therefore lies above the centre, and positive dy lies below it.
  for (int y = kSide - 1; y >= 0; --y) {  // bottom-up rows
    for (int x = 0; x < kSide; ++x) {
      // d is the squared distance from (16, 16). d < 196 is the disc of radius 14, and 169 <= d <
      // 196 is the ring between radius 13 and 14.
      const int dx = x - 16, dy = y - 16, d = dx * dx + dy * dy;
      unsigned char r = 192, g = 192, b = 192;
      // Later tests overwrite earlier ones, so the outline, eyes and smile are drawn over the face
      // colour. Everything outside the disc stays grey.
      if (d < 196) r = 255, g = 220, b = 60;                             // the face
      if (d >= 169 && d < 196) r = g = b = 0;                            // its outline
      // The eyes lie at dx = ±5 with dy from -7 to -4, so d is between 41 and 74, well inside the
      // face.
      if ((dx == -5 || dx == 5) && dy >= -7 && dy <= -4) r = g = b = 0;  // eyes
      const int side = dx < 0 ? -dx : dx;
      // The three rows form a curve: two pixels at side 5, two at side 4, then seven across at dy
      // = 6.
      if ((dy == 4 && side == 5) || (dy == 5 && side == 4) || (dy == 6 && side <= 3)) r = 160, g = 0, b = 0;  // smile
      // BMP stores each pixel as blue, green, red.
      bits += static_cast<char>(b);
      bits += static_cast<char>(g);
      bits += static_cast<char>(r);
    }
  }
  auto le32 = [](uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(v >> (8 * i));
    return out;
  };
  auto le16 = [](uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
  const uint32_t offset = 14 + 40;
  // The file size is 54 + 96 * 32 = 3126, followed by two reserved zero words and the pixel offset
  // 54.
  std::string file = "BM" + le32(offset + kRow * kSide) + le32(0) + le32(offset);
  // Width and height are 32; the positive height marks the rows as bottom-up. Then come 1 plane,
  // 24 bits, no compression, 3072 bytes of pixels, 2835 pixels per metre both ways, and zero for
  // both palette counts.
  file += le32(40) + le32(kSide) + le32(kSide) + le16(1) + le16(24) + le32(0) + le32(kRow * kSide) + le32(2835) +
          le32(2835) + le32(0) + le32(0);
  file += bits;
  CreateDirectoryA((g_dir + "bitmaps").c_str(), nullptr);
  return WriteFile("bitmaps\\alice.bmp", file);
}

// Tip of the Day's tips: one a line, "\\n" for a line break.
bool WriteTips() {
  // Each CRLF-ended line is one tip, six in all. "\\n" in the source becomes a backslash and an n
  // in the file.
  return WriteFile("tips.txt",
                   "Press Enter to read the next unread message; the status bar counts what is left.\r\n"
                   "Space marks the selected message read.\\nU marks it unread again.\r\n"
                   "Drop text files on the MessageBase window to import them as messages.\r\n"
                   "Mark as Read with Shift held marks the whole folder without asking.\r\n"
                   "The MessageBase window's tabs are filter sets: each shows the folders you chose for it.\r\n"
                   "Connect (the plug on the toolbar) sends your outbasket and collects new messages.\r\n");
}

int main(int argc, char** argv) {
  // Called before anything else, ahead even of the usage check.
  InstallConferenceList();
  if (argc < 3) {
    std::fprintf(stderr, "usage: mkdemo <data directory> <import32.exe> [word list]\n");
    return 2;
  }
  // The quiet message box is installed before any library call that could show a box.
  g_ui = ToolUiSeams();
  g_dir = argv[1];
  // Adds the backslash that every g_dir + name path relies on.
  if (g_dir.back() != '\\') g_dir += '\\';
  // The program directory: the engines that Connect starts lie there.
  char program[MAX_PATH] = "";
  char* fileName = nullptr;
  // Resolves the import program's path against the starting directory, since the current directory
  // changes only later. fileName then points at the file-name part of program. A path with no file
  // name leaves fileName null and stops the program here.
  if (!GetFullPathNameA(argv[2], sizeof program, program, &fileName) || !fileName) {
    std::fprintf(stderr, "mkdemo: no program directory in %s\n", argv[2]);
    return 2;
  }
  *fileName = 0;
  g_gif = ReadWhole(std::string(program) + "badge.gif");
  // A missing engine only produces a warning, and the demo is still made.
  for (const char* engine : {"term32.exe", "inet32.exe"})
    if (GetFileAttributesA((std::string(program) + engine).c_str()) == INVALID_FILE_ATTRIBUTES)
      std::fprintf(stderr, "mkdemo: %s is not in %s yet: Connect needs it there\n", engine, program);
  // lstrcpynA cuts the path to fit the buffer and always ends it with a zero.
  lstrcpynA(g_app.dataDir, g_dir.c_str(), sizeof g_app.dataDir);
  // From here on, the data directory is also the current directory.
  SetCurrentDirectoryA(g_dir.c_str());

  // Each service gets a directory and a .cnf file: a comment line and seven empty lines. The quorl
  // one is rewritten later with the same first eight lines plus its commands.
  for (const char* service : {"quorl", "net", "local"}) {
    CreateDirectoryA((g_dir + service).c_str(), nullptr);
    std::string cnf = std::string(service) + "\\" + service + ".cnf";
    if (!WriteFile(cnf, std::string("; ") + service + " service\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n")) return 1;
  }
  int n = 0;
  // Writes sample1.txt to sample4.txt and queues each one for its service. Any write or queue
  // failure ends the program.
  for (const auto& [service, text] : SampleFiles()) {
    std::string name = "sample" + std::to_string(++n) + ".txt";
    if (!WriteFile(name, text)) return 1;
    if (!QueueImport(service.c_str(), (g_dir + name).c_str(), "messages", IMPORT_DELETE_AFTER)) {
      std::fprintf(stderr, "mkdemo: cannot queue %s\n", name.c_str());
      return 1;
    }
  }
  // Imports run to completion before the folder list is read below.
  if (!RunImport(argv[2])) {
    std::fprintf(stderr, "mkdemo: the import queue did not empty\n");
    return 1;
  }

  // demo's folders: every folder of the list.
  if (!rdconf(0)) {
    std::fprintf(stderr, "mkdemo: no folder list\n");
    return 1;
  }
  if (!WriteLocalLibrary()) {
    std::fprintf(stderr, "mkdemo: cannot write the notes' file library\n");
    return 1;
  }
  FILE* user = std::fopen((g_dir + "demo.usr").c_str(), "wb");
  // fclose runs only when the open and the write both succeeded.
  if (!user || !WriteUserFolders(user, Conferences, "demo", "secret") || std::fclose(user) != 0) {
    std::fprintf(stderr, "mkdemo: cannot write demo.usr\n");
    return 1;
  }
  // "sched", the user the scheduler program starts the program as.
  user = std::fopen((g_dir + "sched.usr").c_str(), "wb");
  if (!user || !WriteUserFolders(user, Conferences, "sched", "sched") || std::fclose(user) != 0) {
    std::fprintf(stderr, "mkdemo: cannot write sched.usr\n");
    return 1;
  }
  // Each file in the chain is written only if every earlier one was, and a single message reports
  // any failure. fenwold.ini names the program directory as Exe Path and g_dir's downloads
  // directory, which WriteHostLibrary creates.
  bool ok = WriteFile("demo.ini",
                      "[Main]\r\nStatus Bar=1\r\nMessageBase Window=1\r\nShow Post Its=1\r\nAlways Refresh Unread=1\r\n"
                      "Warn On Replys=1\r\nLast Post It=0\r\nUser Flags=5\r\nTip Of The Day=0\r\n"
                      "View Inline=1\r\nHighlight Quotes=1\r\nFont Styles=1\r\n"
                      "Check Default Mail and News=0\r\n"
                      "Address Book Private=1\r\nBookName 1=Reading\r\nBookName 2=To answer\r\n"
                      "[Find History]\r\nHistory 1=prune\r\n"
                      // The fonts and colours of the Appearance page: "<face> size style text back",
                      // colours as RGB words, 4294967295 where a colour does not apply.
                      "[Appearance]\r\n"
                      "Thread=<Arial> 8 0 0 16777215\r\nThread Involved=<Arial> 8 1 8388608 16777215\r\n"
                      "Thread Group=<Arial> 8 0 32768 16777215\r\nThread Ignored=<Arial> 8 2 8421504 16777215\r\n"
                      "Current=<Arial> 8 0 16777215 8388608\r\nCurrent Involved=<Arial> 8 1 16777215 8388608\r\n"
                      "Current Group=<Arial> 8 0 65535 8388608\r\nCurrent Ignored=<Arial> 8 2 12632256 8388608\r\n"
                      "Infobar=<Arial> 8 1 0 12632256\r\nMvw=<Arial> 10 0 0 16777215\r\n"
                      "Mvw Fixed=<Courier New> 10 0 0 16777215\r\nMvw Url=<Arial> 10 4 16711680 4294967295\r\n"
                      "Mvw Quoted=<Arial> 10 2 8388608 4294967295\r\nMvw Highlight=<Arial> 10 1 128 4294967295\r\n"
                      "Mbw=<Arial> 8 0 0 16777215\r\nMbw Files=<Arial> 8 0 8388608 16777215\r\n"
                      "Mbw Info=<Arial> 8 2 8421504 16777215\r\nEditor=<Courier New> 10 0 0 16777215\r\n"
                      "Printer=<Arial> 11 0 0 16777215\r\nTerminal=<Courier New> 10 0 65280 0\r\n"
                      "Tool Tips=<Arial> 8 0 0 14811135\r\nReview=<Arial> 8 0 0 16777215\r\n"
                      "Addressbook=<Arial> 8 0 0 16777215\r\nSubscribe=<Arial> 8 0 0 16777215\r\n") &&
            // Bookmarks in the two named sets and one ignored thread.
            WriteFile("demo.bmk", "quorl:chat/general 1 2\nquorl:chat/general 5 4\nquorl:chat/help 1 5\n"
                                  "quorl:chat/general 3 1\n") &&
            WriteFile("security.ww", "demo 0xFFFF\r\nsched 0x1\r\ndefault 0x10020\r\n") &&
            WriteFile("sched.ini", "[Main]\r\nTip Of The Day=0\r\nCheck Default Mail and News=0\r\n") &&
            WriteFile("quorl\\schedule.lis", "Refresh Mail Directory\tDaily\n") && WriteTips() && WriteAuthorPicture() && WriteMacro() &&
            WriteAddressBooks() && WriteFile("conf.pru", "!mail 60\nquorl:chat/general 30\nquorl:chat/ 90\n") &&
            WriteFile("fenwold.ini",
                      std::string("[Main]\r\nDebug Log=1\r\nPoll Period=0\r\nNew Users=1\r\nExe Path=") + program +
                          "\r\n\r\n[Service quorl]\r\nName=demo\r\nPass=secret\r\nDownload Directory=" + g_dir +
                          "downloads\r\n\r\n"
                          "[Service net]\r\nName=demo\r\nPass=secret\r\nReal Name=Demo User\r\nNntp Enabled=1\r\n"
                          "Email Address=demo@example.org\r\n\r\n"
                          "[Scheduler Settings]\r\nJob Count=1\r\n\r\n"
                          "[Scheduler Job1]\r\nTitle=Morning mail\r\nServices=quorl\r\nAt=06:00\r\n");
  // Parents come before children, because CreateDirectoryA makes one level. These are needed
  // before HostFiles' messages are written.
  for (const char* dir : {"host", "host\\quorl", "host\\quorl\\waiting", "host\\net", "host\\net\\waiting"})
    CreateDirectoryA((g_dir + dir).c_str(), nullptr);
  // The info and folders directories that WriteSubscriptionLists writes into.
  for (const char* dir :
       {"host\\dvn", "host\\dvn\\info", "host\\quorl\\info", "host\\quorl\\folders", "host\\net\\folders"})
    CreateDirectoryA((g_dir + dir).c_str(), nullptr);
  // The quorl .cnf is replaced here. It keeps the same first eight lines as the one written at the
  // start and adds the command lines after them.
  ok = ok && WriteSubscriptionLists() &&
       WriteFile("quorl\\quorl.cnf",
                 "; quorl service\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
                 "S 50 'Show conference' showconf ShowConf\\n%1\\n%2\r\n"
                 "Q0'Mail Directory' maildir MailDir\\n\r\n"
                 // A conference's file library, as our engine serves it.
                 "Q0'File list' flist FileList\\n%a\\n\r\n"
                 "Q0'Get file list' getflist GetFList\\n%c\\n%a\\n\r\n"
                 "Q0'File directory' fdir FileDir\\n%c\\n%a\\n\r\n"
                 "Q0'Put file list' putflist PutFList\\n%c\\n%F\\n\r\n"
                 "Q50'Download file' fdl FileDownload\\n%c\\n%a\\n%a\\n\r\n"
                 "Q50'Download file' mailfdl MailFileDownload\\n%c\\n%a\\n%a\\n\r\n"
                 "Q50'Upload file' ful FileUpload\\n%c\\n%F\\n\r\n"
                 "Q50'Upload file' modful ModUpload\\n%c\\n%F\\n\r\n"
                 "Q0'Rename file' modren ModRename\\n%c\\n%a\\n%a\\n\r\n"
                 "Q0'Erase file' modera ModErase\\n%c\\n%a\\n\r\n"
                 "Q0'Erase file' mailera MailErase\\n%c\\n%a\\n\r\n"
                 "Q0'Collect resume' rresume GetResume\\n%a\\n%a\\n\r\n"
                 "Q0'Get resume' getresume GetOwnResume\\n%a\\n\r\n"
                 "Q0'Put resume' putresume PutResume\\n%F\\n\r\n") &&
       WriteHostLibrary();
  // Our GIF converter, when it lies beside the program.
  const std::string converter = std::string(program) + "gif2bmp.exe";
  // The Gif2Bmp line is added to the demo.ini already written, and only when the converter exists.
  // Its path is quoted; "%1 %2" is stored as written.
  if (GetFileAttributesA(converter.c_str()) != INVALID_FILE_ATTRIBUTES)
    ok = ok && WritePrivateProfileStringA("Main", "Gif2Bmp", ("\"" + converter + "\" %1 %2").c_str(),
                                          (g_dir + "demo.ini").c_str());
  // Each host file goes under "host\", into the waiting directories made above.
  for (const auto& [name, text] : HostFiles()) ok = ok && WriteFile("host\\" + name, text);
  // Covers every write since the settings, including the subscription lists and the host files.
  if (!ok) {
    std::fprintf(stderr, "mkdemo: cannot write the settings or the hosts' messages\n");
    return 1;
  }
  // The spelling lexicons of English (1033): the Debian word list packed, and
  // the words of messaging that it lacks. Without them Spell Check says so.
  const char* wordList = argc > 3 ? argv[3] : "Z:\\usr\\share\\dict\\american-english";
  ClxPackStats packed;
  std::string packError;
  // A lexicon that cannot be packed only produces a warning, and the demo is still made.
  if (!ClxPackFile(wordList, (g_dir + "sornam1.clx").c_str(), 1033, packed, packError))
    std::fprintf(stderr, "mkdemo: no spelling lexicon: %s\n", packError.c_str());
  const char* const ownWords[] = {"Pelmora",    "email",   "emails", "inbox",     "login",    "logout",  "newsgroup",
                                  "newsgroups", "offline", "online", "outbasket", "username", "website", "quorl"};
  // The header's last number is the array's size, 14, so the count always matches the words that
  // follow.
  std::string custom = "#LID 1033 1 " + std::to_string(sizeof ownWords / sizeof ownWords[0]) + "\r\n";
  for (const char* word : ownWords) custom += std::string(word) + "\r\n";
  if (!WriteFile("sornamc.tlx", custom)) {
    std::fprintf(stderr, "mkdemo: cannot write sornamc.tlx\n");
    return 1;
  }
  // Reports how many folders rdconf read.
  std::printf("mkdemo: %d folders in %s\n", Conferences.Count(), g_dir.c_str());
  return 0;
}
