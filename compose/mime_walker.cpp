// The walk behind the message view: one pass over a stored message that
// chooses the header lines to show, follows the MIME structure with a stack
// of boundaries, and hands parts to the decoders.
#include "compose/mime_walker.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/lines.h"
#include "core/small_text.h"
#include "core/text1252.h"
#include "msgbase/msg_fields.h"

namespace {

// Fields shown in the short header mode. Each entry is a lowercased name with its colon and a ";",
// so ShownField can look up whole entries.
constexpr char kShortList[] =
    "filename:;file-size:;fm:;from:;to:;cc:;bcc:;subject:;subj:;newsgroups:;date:;followup-to:;";
// Added to the short list in header mode 3.
constexpr char kLongTail[] = "reply-to:;message-id:;references:;in-reply-to:;organisation:;organization:;";
constexpr char kQuotedMessage[] = "____________________Quoted Message____________________\n";
// The type a part has until its header says otherwise, set again at every boundary.
constexpr char kDefaultType[] = "text/plain; charset=us-ascii";
// Cap on a stored Content-Type, encoding or disposition value, continuation lines included.
constexpr size_t kFieldSize = 200;
// Messages of this many bytes or fewer show no progress.
constexpr long kProgressMinimum = 64000;

// Table defaults: files through the C library, everything else silent.
void NoText(void*, const char*, bool) {}
void NoNotice(void*, const char*) {}
long NoPosition(void*) { return 0; }
void NoClear(void*, long) {}
void* StdioCreate(void*, const char* path, bool binary) { return std::fopen(path, binary ? "wb" : "w"); }
bool StdioWrite(void*, void* file, const void* bytes, size_t size) {
  return std::fwrite(bytes, 1, size, static_cast<FILE*>(file)) == size;
}
bool StdioClose(void*, void* file) { return std::fclose(static_cast<FILE*>(file)) == 0; }
// Existence is tested by opening for reading, so a file that cannot be opened counts as absent.
bool StdioExists(void*, const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}
void StdioErase(void*, const char* path) { std::remove(path); }
bool NoHtml(void*, const char*) { return false; }
void RtfAsText(void*, const char*, size_t) {}
bool NoPicture(void*, const char*) { return false; }
bool NoKeep(void*, const char*) { return false; }
// 3 is neither overwrite (1) nor save as (2), so by default ConfirmOverwrite gives up and nothing
// is written over.
int AskCancel(void*, const char*, bool*) { return 3; }
bool NoSaveAs(void*, char*, size_t) { return false; }
void NoStore(void*, int) {}
void NoProgress(void*, int) {}
bool NotCancelled(void*) { return false; }
bool NoSubject(void*, long, char*, size_t) { return false; }
long NoMessage(void*, const char*) { return 0; }
// A negative count tells DecodeUuencoded that no other posting could be opened.
long NoOpen(void*, long) { return -1; }

// A file as a log source, for an enclosed message written to a scratch file.
long FileRead(void* context, char* buffer, size_t size) {
  size_t n = std::fread(buffer, 1, size, static_cast<FILE*>(context));
  return n ? static_cast<long>(n) : (std::ferror(static_cast<FILE*>(context)) ? -1 : 0);
}
// Returns the offset on success and -1 on failure.
long FileSeek(void* context, long offset) {
  return std::fseek(static_cast<FILE*>(context), offset, SEEK_SET) == 0 ? offset : -1;
}

// One open multipart of the boundary stack, outermost first.
struct Level {
  std::string boundary;  // "--" and the parameter
  bool alternative = false;
  bool chosen = false;  // the chooser moved to the preferred alternative
  // How many parts its boundaries have opened; ChooseAlternative runs only at the first.
  int parts = 0;
};

// Thrown nowhere: a pass ends with one of these.
enum class PassEnd { Done, Cancelled, Rebuild, Restart };

// Walks one message once per pass: Next reads a line into line_ and text_ and appends it to the
// stored copy when the walk builds one, Pass sorts each line into boundary, header or body, and
// the part handlers read on through Next until their data ends. A handler that reads one line too
// far gives it back with Back, so the next Next returns it again.
class Walker {
 public:
  explicit Walker(MimeWalk& walk) : w_(walk), o_(walk.options), out_(walk.out) {}
  long Run();

 private:
  // Enough to rewind the walk: reader offset, bytes left to read and stored copy length.
  struct Mark {
    long offset;
    long remaining;
    size_t stored;
  };

  // Reading.
  bool Next();
  // Only one line can be held back; line_ and text_ still hold it.
  void Back() { pushed_ = true; }
  Mark Tell() const;
  void Seek(const Mark& mark);
  void Progress();
  bool Cancelled();

  // The pass.
  PassEnd Pass();
  void ResetState();
  int MatchBoundary(bool* closing) const;
  void HeaderField();
  void EndOfHeader();
  bool Dispatch();  // true when the part was consumed
  void Body();
  // Shows the text that quoted-printable soft breaks have joined so far.
  void FlushSoftLine();
  void Show(const char* text, bool header);
  void Notice(const char* text);
  bool ShownField(const char* text) const;

  // Parts.
  int DecodeMimePart(const char* enclosedPath);
  int ShowTextBody();
  // The body line in hand as bytes: base64 (its state carried from line to
  // line) or the line itself, quoted-printable decoded when the part is.
  size_t DecodeBodyLine(Base64Decoder& decoder, bool base64, unsigned char* bytes, bool* dataRead);
  // Writes the decoder's last bytes and closes the part's file; false when
  // either failed.
  bool FinishPartFile(void* file, Base64Decoder& decoder, bool base64, unsigned char* bytes);
  // The part's header fields are done with once its body is.
  void ForgetPartHeader() {
    type_.clear();
    encoding_.clear();
    disposition_.clear();
  }
  bool ChooseAlternative();
  void Enclosed();
  void DecodeUuencoded();
  void SplitPosting();
  bool StopLine(bool base64, bool dataRead);
  void SavedNotice(const std::string& path, bool wrote, const std::string& name);
  std::string TempName();
  void StoreReplacement(const std::string& notice);

  MimeWalk& w_;
  MimeOptions& o_;
  const MimeOutput& out_;

  // The current line: as stored (with its line end) and as text.
  char line_[kHeaderBufferSize + 2];
  size_t lineLength_ = 0;
  // line_ without trailing "\r" and "\n", NUL-ended.
  char text_[kHeaderBufferSize + 2];
  bool pushed_ = false;
  // The reader offset and byte count of the current line, so a mark taken while it is held back
  // points at its start.
  long lineStart_ = 0;
  long lineCount_ = 0;
  size_t storedBefore_ = 0;  // the stored copy's length before the current line

  // Bytes left when the walk began: the base of the progress percentage.
  long total_ = 0;
  long sinceProgress_ = 0;
  // Bytes between progress reports: 1000 for shown text, 32000 while part data is read.
  long progressStep_ = 1000;
  bool cancelled_ = false;
  PassEnd end_ = PassEnd::Done;
  // The message to walk instead, set with PassEnd::Restart.
  long restartNumber_ = 0;
  // Output position before the walk; rebuilds and split postings clear back to it.
  long startPosition_ = 0;
  // The files this walk saved, by the place of the part's data: a pass that
  // starts again from the first line (an HTML body not to be shown, a
  // boundary that never came) is the same showing, and keeps them.
  std::vector<std::pair<long, std::string>> savedByWalk_;
  const std::string* SavedByWalk(long offset) const {
    for (const auto& part : savedByWalk_)
      if (part.first == offset) return &part.second;
    return nullptr;
  }

  // Display state of one pass.
  bool inHeader_ = false;
  bool topHeader_ = true;
  bool headerJustEnded_ = false;
  bool firstLineOfMessage_ = true;
  bool mime_ = false;
  bool multipartOff_ = false;  // the rebuild of a multipart whose boundary never came
  bool declaredMultipart_ = false;
  int boundaryCount_ = 0;
  bool qp_ = false;
  bool shownAny_ = false;
  bool fieldShown_ = false;
  int contentField_ = 0;   // 1 type, 2 encoding, 3 disposition: the field continuation lines extend
  bool skipping_ = false;  // the alternative is over: lines up to the enclosing boundary are passed
  bool beginSeen_ = false;
  // Uuencode-like lines in a row with no begin line seen; the tenth starts SplitPosting.
  int uuRun_ = 0;
  std::string softLine_;  // body text joined by soft breaks, not shown yet
  std::string type_, encoding_, disposition_;
  std::string headerList_;
  // The address of the first From field, compared with Reply-To.
  char sender_[101] = "";
  std::vector<Level> levels_;
  size_t partHeaderStored_ = 0;  // where the current part's header began in the stored copy
  size_t topBodyStored_ = 0;     // where the message's own body begins in it
  long followNumber_ = 0;        // the message whose lines are being read
};

// Cancellation sticks: once the host reports it, the host is not asked again and every later read
// fails.
bool Walker::Cancelled() {
  if (!cancelled_ && out_.cancelled(out_.context)) cancelled_ = true;
  return cancelled_;
}

// Reads the next line, or returns the held-back one. False at the end of the walk's byte budget,
// on a closed reader, after cancellation or on a failed read. The line is cut to kHeaderBufferSize
// bytes, and storedBefore_ keeps the stored copy's length before it so handlers can cut the copy
// at the line's start.
bool Walker::Next() {
  if (pushed_) {
    pushed_ = false;
    return true;
  }
  // A cancelled walk reads no further: its reader may point elsewhere now.
  if (w_.remaining <= 0 || !w_.reader->open || Cancelled()) return false;
  lineStart_ = msgtell(*w_.reader);
  long n = readmsgline(*w_.reader);
  if (n <= 0) return false;
  lineCount_ = n;
  w_.remaining -= n;
  lineLength_ = w_.reader->lineLength < kHeaderBufferSize ? w_.reader->lineLength : kHeaderBufferSize;
  std::memcpy(line_, w_.reader->line, lineLength_);
  line_[lineLength_] = 0;
  size_t t = lineLength_;
  while (t && (line_[t - 1] == '\n' || line_[t - 1] == '\r')) --t;
  std::memcpy(text_, line_, t);
  text_[t] = 0;
  if (w_.stored) {
    storedBefore_ = w_.stored->size();
    w_.stored->append(line_, lineLength_);
  }
  sinceProgress_ += n;
  if (sinceProgress_ > progressStep_) Progress();
  return true;
}

Walker::Mark Walker::Tell() const {
  // A held-back line has not been used yet: the mark is its start, with its bytes returned to the
  // budget. Example: with 500 bytes left after a held-back 40-byte line, the mark holds lineStart_
  // and 540.
  if (pushed_) return {lineStart_, w_.remaining + lineCount_, storedBefore_};
  return {msgtell(*w_.reader), w_.remaining, w_.stored ? w_.stored->size() : 0};
}

// Trimming the stored copy drops what was appended after the mark, so a line read twice is stored
// once.
void Walker::Seek(const Mark& mark) {
  msgseek(*w_.reader, mark.offset);
  w_.remaining = mark.remaining;
  pushed_ = false;
  if (w_.stored) w_.stored->resize(mark.stored);
}

// Only the outermost walk reports, and only for messages over kProgressMinimum bytes. Example:
// 200000 bytes in all with 50000 left reports 75.
void Walker::Progress() {
  sinceProgress_ = 0;
  if (total_ > kProgressMinimum && w_.depth == 0)
    out_.progress(out_.context, static_cast<int>((static_cast<double>(total_ - w_.remaining) * 100) / total_));
}

// Sets the display state for a pass; what must outlive a rebuild (multipartOff_, savedByWalk_, the
// options) is not touched here. The walk starts in a header only when its reader begins at the
// message's own header.
void Walker::ResetState() {
  inHeader_ = w_.ownHeader;
  topHeader_ = true;
  headerJustEnded_ = false;
  firstLineOfMessage_ = true;
  mime_ = false;
  declaredMultipart_ = false;
  boundaryCount_ = 0;
  qp_ = false;
  shownAny_ = false;
  fieldShown_ = false;
  contentField_ = 0;
  skipping_ = false;
  beginSeen_ = false;
  uuRun_ = 0;
  softLine_.clear();
  type_ = kDefaultType;
  encoding_ = "7bit";
  disposition_.clear();
  sender_[0] = 0;
  levels_.clear();
  followNumber_ = w_.number;
  // Mode 3 shows the long list, mode 2 a list no key can match, so no field shows; mode 0 shows
  // every field through ShownField, and other modes the short list.
  if (o_.headerMode == 3) {
    headerList_ = std::string(kShortList) + kLongTail;
  } else if (o_.headerMode == 2) {
    headerList_ = "~";
  } else {
    headerList_ = kShortList;
  }
  // With appendAlign a base message shows no Newsgroups field; 12 is the length of "newsgroups:;".
  if (o_.appendAlign && w_.number > 0) {
    size_t at = headerList_.find("newsgroups:;");
    if (at != std::string::npos) headerList_.erase(at, 12);
  }
}

// Empty body lines before anything is shown are dropped, so the view does not open with gaps;
// header lines always show.
void Walker::Show(const char* text, bool header) {
  if (!header && !*text && !shownAny_) return;
  shownAny_ = true;
  out_.text(out_.context, text, header);
}

void Walker::Notice(const char* text) {
  shownAny_ = true;
  out_.notice(out_.context, text);
}

// Index of the level whose boundary the line begins, innermost first; -1 for none.
int Walker::MatchBoundary(bool* closing) const {
  for (int i = static_cast<int>(levels_.size()) - 1; i >= 0; --i) {
    const std::string& b = levels_[i].boundary;
    const char* rest = nullptr;
    if (StartsWith(text_, b.c_str())) {
      rest = text_ + b.size();
    } else if (text_[0] == '-' && text_[1] == '-' && StartsWith(text_ + 2, b.c_str())) {
      rest = text_ + 2 + b.size();
    }
    if (rest) {
      *closing = rest[0] == '-' && rest[1] == '-';
      return i;
    }
  }
  return -1;
}

// Mode 0 shows every field, and a line beginning "-- " always shows. The key is the name up to its
// colon, lowercased, with fewer than 60 characters before the colon; a line with no colon is not
// shown.
bool Walker::ShownField(const char* text) const {
  if (o_.headerMode == 0 || StartsWith(text, "-- ")) return true;
  const char* colon = std::strchr(text, ':');
  if (!colon || colon - text >= 60) return false;
  std::string key(text, colon + 1);
  for (char& c : key) c = static_cast<char>(ToLower1252(static_cast<unsigned char>(c)));
  key += ';';
  // Entries are whole: "to:;" must not match inside "followup-to:;".
  size_t at = headerList_.find(key);
  while (at != std::string::npos && at != 0 && headerList_[at - 1] != ';') at = headerList_.find(key, at + 1);
  return at != std::string::npos;
}

// Handles one header field: it records the sender from the first From field, notes MIME-Version,
// captures a Content-Type, Content-Transfer-Encoding or Content-Disposition value (at most
// kFieldSize characters) for continuation lines to extend, and shows the field, encoded words
// decoded, when the header mode lists it.
void Walker::HeaderField() {
  const char* colon = std::strchr(text_, ':');
  contentField_ = 0;
  if (StartsWithNoCase(text_, "from:")) {
    if (!sender_[0]) {
      char name[101];
      ParseAddress(text_ + 5, name, sizeof name, sender_, sizeof sender_);
    }
  } else if (StartsWithNoCase(text_, "reply-to:")) {
    // In mode 1 a Reply-To that differs from the sender is added to the shown list, once, so this
    // field and later ones show.
    if (sender_[0] && o_.headerMode == 1) {
      char name[101], address[101];
      ParseAddress(text_ + 9, name, sizeof name, address, sizeof address);
      if (address[0] && !SameText1252(address, sender_) && headerList_.find("reply-to:;") == std::string::npos)
        headerList_ += "reply-to:;";
    }
  } else if (StartsWithNoCase(text_, "mime-version:")) {
    mime_ = true;
  } else if (StartsWithNoCase(text_, "content-type:")) {
    contentField_ = 1;
  } else if (StartsWithNoCase(text_, "content-transfer-encoding:")) {
    contentField_ = 2;
  } else if (StartsWithNoCase(text_, "content-disposition:")) {
    contentField_ = 3;
  }
  if (contentField_) {
    // colon is not null here: each matched name ends with ":".
    const char* value = colon + 1;
    while (*value == ' ' || *value == '\t') ++value;
    std::string& field = contentField_ == 1 ? type_ : contentField_ == 2 ? encoding_ : disposition_;
    field.assign(value, std::strlen(value) < kFieldSize ? std::strlen(value) : kFieldSize);
  }
  fieldShown_ = ShownField(text_);
  if (fieldShown_) {
    char shown[kHeaderBufferSize + 32];
    StrCopyN(shown, text_, kHeaderBufferSize);
    DecodeEncodedWords(shown);
    // Tabs after the colon by its index: below 4 three tabs, below 6 two, else one. Example: "To:
    // x" becomes "To:\t\t\tx".
    if (o_.appendAlign) {
      char* at = std::strstr(shown, ": ");
      if (at) {
        long column = at - shown;
        const char* tabs = column < 4 ? ":\t\t\t" : column < 6 ? ":\t\t" : ":\t";
        std::string aligned = std::string(shown, at) + tabs + (at + 2);
        StrCopyN(shown, aligned.c_str(), kHeaderBufferSize);
      }
    }
    Show(shown, true);
  }
}

// Ends a header block, the message's or a part's. A multipart with a boundary pushes a level and
// its parts follow through Pass; any other MIME part goes to Dispatch, except a top-level plain
// text body that is not base64, which stays with the line-by-line display.
void Walker::EndOfHeader() {
  inHeader_ = false;
  // When the header ended at a held-back line, the body begins at that line's start in the stored
  // copy.
  if (topHeader_ && w_.stored) topBodyStored_ = pushed_ ? storedBefore_ : w_.stored->size();
  contentField_ = 0;
  // strtrim works in place, so the length is taken again from the NUL.
  strtrim(&encoding_[0]);
  encoding_.resize(std::strlen(encoding_.c_str()));
  for (char& c : encoding_) c = static_cast<char>(ToLower1252(static_cast<unsigned char>(c)));
  qp_ = encoding_ == "quoted-printable";
  char boundary[kFieldSize + 1];
  if (mime_ && stristr(type_.c_str(), "multipart/") &&
      GetHeaderParam(type_.c_str(), "boundary", boundary, sizeof boundary) && boundary[0]) {
    // Only the message's own header counts; Pass rebuilds when such a multipart never showed its
    // boundary.
    if (topHeader_) declaredMultipart_ = true;
    // After that rebuild, multipartOff_ keeps the level off and the body is handled as a single
    // part.
    if (!multipartOff_) {
      Level level;
      level.boundary = std::string("--") + boundary;
      level.alternative = stristr(type_.c_str(), "/alternative") != nullptr;
      levels_.push_back(level);
      topHeader_ = false;
      return;
    }
  }
  bool top = topHeader_;
  topHeader_ = false;
  // Without MIME-Version no part is decoded; uuencoded data is still found by Body.
  if (!mime_) return;
  if (top && levels_.empty() && stristr(type_.c_str(), "text/plain") && encoding_ != "base64") return;
  Dispatch();
}

// Sends the part whose header just ended to its handler by type; true when the handler read the
// part's body. The order of the tests is the rule: displayable text first, then plain text and
// uuencode left to Body, enclosed messages, then anything base64, named or of an application type
// saved as a file.
bool Walker::Dispatch() {
  const char* type = type_.c_str();
  bool nested = levels_.size() > 1;
  char name[kFieldSize + 1] = "";
  if (!GetHeaderParam(type, "name", name, sizeof name) &&
      !GetHeaderParam(disposition_.c_str(), "name", name, sizeof name))
    GetHeaderParam(disposition_.c_str(), "filename", name, sizeof name);
  std::string safe = SafeSaveName(name);
  // A name counts only when its safe form begins with a letter or digit; at the top level a text
  // part is shown, never saved, whatever its name.
  bool named = !safe.empty() && IsAlnum1252(static_cast<unsigned char>(safe[0]));
  if (!nested && stristr(type, "text/")) named = false;

  bool base64 = encoding_ == "base64";
  if (stristr(type, "text/html") || stristr(type, "text/enriched") || stristr(type, "text/rtf") ||
      (stristr(type, "text/plain") && base64)) {
    // With avoidHtml set these bodies are saved as files instead of shown.
    if (o_.avoidHtml) return DecodeMimePart(nullptr) == 1;
    int shown = ShowTextBody();
    // 2 means the body held a script or frame tag: the whole message is walked again with
    // avoidHtml set, so this part is saved instead.
    if (shown == 2) {
      o_.avoidHtml = true;
      end_ = PassEnd::Rebuild;
    }
    return shown != 0;
  }
  if (stristr(type, "text/plain") && !named) return false;
  if (stristr(type, "application/x-uuencode")) return false;
  if (stristr(type, "message/rfc822")) {
    Enclosed();
    return true;
  }
  if (base64 || stristr(type, ".url") || stristr(type, "application/") || stristr(type, "name="))
    return DecodeMimePart(nullptr) == 1;
  return false;
}

void Walker::FlushSoftLine() {
  if (!softLine_.empty()) Show(softLine_.c_str(), false);
  softLine_.clear();
}

// Handles one body line outside any part handler. A "begin" line with an octal mode digit starts
// uuencoded data; ten uuencode-like lines with no begin line are taken as a later part of a split
// posting. Other lines are shown, quoted-printable ones decoded and joined across soft breaks.
void Walker::Body() {
  if (StartsWith(text_, "begin ") && text_[6] >= '0' && text_[6] <= '7') {
    FlushSoftLine();
    uuRun_ = 0;
    beginSeen_ = true;
    DecodeUuencoded();
    return;
  }
  if (!beginSeen_ && IsUuencodeLine(text_)) {
    if (++uuRun_ == 10) {
      FlushSoftLine();
      SplitPosting();
      return;
    }
  } else {
    uuRun_ = 0;
  }
  if (!qp_) {
    Show(text_, false);
    return;
  }
  // The line end goes to the decoder, so that a soft break joins this line
  // to the next one instead of ending it.
  unsigned char bytes[kHeaderBufferSize + 2];
  bool soft = false;
  size_t n = QpDecodeLine(line_, lineLength_, bytes, &soft);
  while (n && (bytes[n - 1] == '\n' || bytes[n - 1] == '\r')) --n;
  // Show takes a C string, so a decoded NUL is shown as a blank.
  for (size_t i = 0; i < n; ++i) softLine_ += bytes[i] ? static_cast<char>(bytes[i]) : ' ';
  // A line joined without end is shown in pieces of the longest line the view takes.
  if (soft && softLine_.size() < kHeaderBufferSize) return;
  FlushSoftLine();
}

// One walk over the lines, from the reset state to the end of the budget or an early end_.
// Boundaries are matched before anything else, so a part's data ends at any known boundary; then
// come skipped alternatives, header lines and body lines.
PassEnd Walker::Pass() {
  ResetState();
  end_ = PassEnd::Done;
  while (end_ == PassEnd::Done && Next()) {
    if (Cancelled()) return PassEnd::Cancelled;
    bool closing = false;
    int level = levels_.empty() ? -1 : MatchBoundary(&closing);
    if (level >= 0) {
      FlushSoftLine();
      skipping_ = false;
      // A boundary of an outer level closes any inner multipart whose closing boundary never came.
      levels_.resize(level + 1);
      Level& current = levels_[level];
      ++boundaryCount_;
      if (current.chosen || closing) {
        // The preferred alternative has been shown, or the multipart ends.
        bool chosen = current.chosen;
        levels_.resize(level);
        inHeader_ = false;
        // The next boundary after the chosen alternative drops its level and passes the remaining
        // alternatives; with no enclosing level nothing is left to show.
        if (chosen && !closing) {
          if (levels_.empty()) return PassEnd::Done;
          skipping_ = true;
        }
        continue;
      }
      // A new part: its header starts with the default type and encoding.
      ++current.parts;
      type_ = kDefaultType;
      encoding_ = "7bit";
      disposition_.clear();
      qp_ = false;
      inHeader_ = true;
      contentField_ = 0;
      fieldShown_ = false;
      partHeaderStored_ = w_.stored ? w_.stored->size() : 0;
      // The stored copy keeps every alternative, so the choice is made only for the view.
      if (current.alternative && current.parts == 1 && !w_.stored && ChooseAlternative()) levels_[level].chosen = true;
      continue;
    }
    if (skipping_) continue;
    bool justEnded = headerJustEnded_;
    headerJustEnded_ = false;
    // An In-Reply-To field right after the blank line that ended the message's header, outside any
    // multipart, takes the walk back into header mode.
    if (!inHeader_ && justEnded && topHeader_ == false && levels_.empty() && StartsWithNoCase(text_, "in-reply-to:"))
      inHeader_ = true;
    if (inHeader_) {
      bool first = firstLineOfMessage_;
      firstLineOfMessage_ = false;
      // An empty line ends the header.
      if (!text_[0]) {
        // The blank line under the message's own header stays as a gap.
        if (topHeader_) Show("", false);
        headerJustEnded_ = true;
        EndOfHeader();
        continue;
      }
      // Continuation lines extend the captured content field up to kFieldSize, and show only when
      // their field did.
      if (text_[0] == ' ' || text_[0] == '\t') {
        if (contentField_) {
          std::string& field = contentField_ == 1 ? type_ : contentField_ == 2 ? encoding_ : disposition_;
          if (field.size() < kFieldSize) field += text_;
          if (field.size() > kFieldSize) field.resize(kFieldSize);
        }
        if (fieldShown_) Show(text_, true);
        continue;
      }
      if (first && StartsWith(text_, "From ")) {
        fieldShown_ = ShownField(text_);
        if (fieldShown_) Show(text_, true);
        continue;
      }
      const char* colon = std::strchr(text_, ':');
      const char* blank = std::strchr(text_, ' ');
      // A field name ends at the colon, before any blank; a line without that shape is body.
      if (colon && (!blank || blank > colon)) {
        HeaderField();
        continue;
      }
      // The line that ended the header is the first body line.
      Back();
      EndOfHeader();
      continue;
    }
    firstLineOfMessage_ = false;
    Body();
  }
  if (cancelled_) return PassEnd::Cancelled;
  FlushSoftLine();
  if (end_ != PassEnd::Done) return end_;
  // A declared multipart whose boundary never came: the pass is rebuilt with multipartOff_ so the
  // body is shown as one part. A stored copy is not rebuilt.
  if (mime_ && declaredMultipart_ && boundaryCount_ == 0 && !multipartOff_ && !w_.stored) {
    multipartOff_ = true;
    return PassEnd::Rebuild;
  }
  return PassEnd::Done;
}

// Walks the message in up to three passes, each from the same start mark. Returns WALK_CANCELLED,
// the number of the message to walk instead on Restart, or WALK_DONE.
long Walker::Run() {
  total_ = w_.remaining;
  Mark start = Tell();
  startPosition_ = out_.position(out_.context);
  int ownBudget = 8;
  // Without a caller's counter the walk gets eight rebuilds of its own.
  int* budget = w_.rebuilds ? w_.rebuilds : &ownBudget;
  for (int pass = 0; pass < 3; ++pass) {
    PassEnd end = Pass();
    if (end == PassEnd::Cancelled) return WALK_CANCELLED;
    if (end == PassEnd::Restart) return restartNumber_;
    // Enclosed messages share one budget, so nesting cannot multiply the passes.
    if (end == PassEnd::Done || --*budget < 0) break;
    // Each rebuild clears what the pass showed and rewinds reader, budget and stored copy.
    out_.clearFrom(out_.context, startPosition_);
    Seek(start);
  }
  return WALK_DONE;
}

// Inside a multipart a part's data ends at any known boundary. Outside, base64 data ends at the
// first empty line or line starting with a control byte once data was read, so blank lines before
// the data do not end it.
bool Walker::StopLine(bool base64, bool dataRead) {
  if (!levels_.empty()) {
    bool closing;
    return MatchBoundary(&closing) >= 0;
  }
  return base64 && dataRead && static_cast<unsigned char>(text_[0]) < ' ';
}

// A random name of "msw" and five digits in tempDir that does not exist yet; "" after 100000 tries
// that all hit existing files.
std::string Walker::TempName() {
  char name[32];
  for (int tries = 0; tries < 100000; ++tries) {
    std::snprintf(name, sizeof name, "msw%05d.tmp", std::rand() % 100000);
    std::string path = o_.tempDir + name;
    if (!out_.fileExists(out_.context, path.c_str())) return path;
  }
  return "";
}

// Rewrites the stored copy, which must exist, so the part just read becomes a plain text part
// holding notice.
void Walker::StoreReplacement(const std::string& notice) {
  // The part's header and data give way to a plain part holding the notice;
  // a line read ahead (the next boundary) stays after it.
  std::string ahead = pushed_ ? w_.stored->substr(storedBefore_) : "";
  if (levels_.empty()) {
    // The message itself was the attachment: its header stays, but says
    // that plain text follows.
    std::string header = w_.stored->substr(0, topBodyStored_);
    std::string kept;
    bool dropping = false;
    // Content fields are dropped with their continuation lines; at the blank line that ends the
    // header a text/plain type is put before it.
    for (size_t at = 0; at < header.size();) {
      size_t end = header.find('\n', at);
      end = end == std::string::npos ? header.size() : end + 1;
      std::string line = header.substr(at, end - at);
      at = end;
      if (line[0] == ' ' || line[0] == '\t') {
        if (!dropping) kept += line;
        continue;
      }
      dropping = StartsWithNoCase(line.c_str(), "content-type:") ||
                 StartsWithNoCase(line.c_str(), "content-transfer-encoding:") ||
                 StartsWithNoCase(line.c_str(), "content-disposition:");
      if (line == "\r\n" || line == "\n") kept += "Content-Type: text/plain\r\n";
      if (!dropping) kept += line;
    }
    *w_.stored = kept;
  } else {
    // partHeaderStored_ is just past the part's boundary line, so the boundary stays and a new
    // header replaces the old one.
    w_.stored->resize(partHeaderStored_);
    *w_.stored += "Content-Type: text/plain\r\n\r\n";
  }
  *w_.stored += notice.substr(0, notice.find_last_not_of('\n') + 1);
  *w_.stored += "\r\n";
  // The held-back line now starts here, so a later mark or cut on it finds it.
  storedBefore_ = w_.stored->size();
  *w_.stored += ahead;
}

void Walker::SavedNotice(const std::string& path, bool wrote, const std::string& name) {
  Notice("\n");
  if (o_.headerMode != 2) Notice("\n");
  bool skipNotice = wrote && o_.viewInline && !w_.stored && out_.placePicture(out_.context, path.c_str());
  std::string notice;
  char text[SAVED_NAME_SIZE + 100];
  if (wrote) {
    // A path with a blank is quoted so the link covers all of it.
    bool blank = path.find(' ') != std::string::npos;
    std::snprintf(text, sizeof text,
                  blank ? "[Attachment decoded to FILE://\"%s\"]\n" : "[Attachment decoded to FILE://%s]\n",
                  path.c_str());
  } else {
    std::snprintf(text, sizeof text, o_.extractNotice.c_str(), name.c_str());
  }
  if (!skipNotice) Notice(text);
  if (w_.stored && wrote) StoreReplacement(text);
}

// Reads the current part's data to its end, saving it to a file where one is to be written, and
// shows a notice. With enclosedPath the data goes to that path, no notice is shown, and the result
// is 1 only when all of it was written. Otherwise 0 means the part was not taken (a nameless part
// not in base64, a file that could not be made, a cancel) and 1 that it was.
int Walker::DecodeMimePart(const char* enclosedPath) {
  // The offset of the part's first data line keys the saved-part tables; it is the same in each
  // pass.
  const long partOffset = Tell().offset;
  bool base64 = encoding_ == "base64";
  bool uu = encoding_.find("x-uuencode") != std::string::npos;
  std::string path;
  std::string safe;
  bool decode = o_.decode;
  bool kept = false;  // the file of an earlier pass stands
  if (enclosedPath) {
    path = enclosedPath;
    decode = true;
  } else {
    char name[kFieldSize + 1] = "";
    if (!GetHeaderParam(type_.c_str(), "name", name, sizeof name) &&
        !GetHeaderParam(disposition_.c_str(), "name", name, sizeof name))
      GetHeaderParam(disposition_.c_str(), "filename", name, sizeof name);
    safe = SafeSaveName(name);
    bool generated = false;
    // A nameless part is saved only when it is base64, as "save0000" with a type extension; others
    // are left to the body display.
    if (safe.empty()) {
      if (!base64) {
        ForgetPartHeader();
        return 0;
      }
      safe = "save0000";
      generated = true;
    }
    // Example: "readme" of type text/plain becomes "readme.txt"; a name with a dot keeps its own
    // extension.
    if (safe.find('.') == std::string::npos) safe += TypeExtension(type_.c_str(), generated);
    // Apple types replace the extension: "file.hqx" of type mac-binhex40 becomes
    // "file.mac-binhex40".
    static const char* const kApple[][2] = {
        {"mac-binhex40", ".mac-binhex40"}, {"appledouble", ".appledouble"}, {"applefile", ".applefile"}};
    for (const auto& a : kApple) {
      if (!stristr(type_.c_str(), a[0])) continue;
      size_t dot = safe.rfind('.');
      if (dot != std::string::npos) safe.resize(dot);
      safe += a[1];
      break;
    }
    if (w_.stored || o_.keepSaved) {
      // The remover writes nothing: the part goes when this view saved it
      // and its file is still there, never as the only copy.
      const char* saved = w_.saved->PartPath(w_.number, partOffset);
      path = saved ? saved : o_.decodePath + safe;
      // Here decode says whether a saved file stands for the part, which is what the notice
      // reports; no file is written.
      decode = saved != nullptr && out_.fileExists(out_.context, saved);
      // unsaved counts the parts whose data is in no file.
      if (!decode) ++w_.unsaved;
    } else if (const std::string* before = SavedByWalk(partOffset)) {
      // Saved by an earlier pass of this walk: written once, or again when
      // the pass before took it away (a shortcut shown as a link).
      path = *before;
      // A file written by an earlier pass stands while it is still there; when it is gone the part
      // is written again.
      kept = decode && out_.fileExists(out_.context, path.c_str());
      if (kept) decode = false;
    } else {
      // A part shown again is saved as any other: the file it got before may
      // hold the user's changes by now, so it is never written over unasked.
      path = MakeSaveName(o_, *w_.saved, safe, out_);
      // ConfirmOverwrite may give another path from the save-as dialog, or clear it.
      if (decode && !ConfirmOverwrite(o_, path, out_)) decode = false;
      if (path.empty()) decode = false;
    }
  }
  // The stored copy and keepSaved never write part files; an enclosed message still goes to its
  // scratch file.
  const bool writesNothing = w_.stored || (o_.keepSaved && !enclosedPath);
  void* file = nullptr;
  if (decode && !writesNothing) {
    file = out_.createFile(out_.context, path.c_str(), true);
    if (!file) {
      std::string text = "Unable to write '" + path + "'";
      Notice((text + "\n").c_str());
      return 0;
    }
    // Scratch files are not remembered. A part is recorded once per walk: in the saved names,
    // which MakeSaveName checks, in the part table (outermost walk only, as an enclosed message's
    // offsets are in its scratch file) and in savedByWalk_.
    if (!enclosedPath && !SavedByWalk(partOffset)) {
      w_.saved->Remember(path.c_str());
      if (w_.depth == 0) w_.saved->RememberPart(w_.number, partOffset, path);
      savedByWalk_.emplace_back(partOffset, path);
    }
  }
  Base64Decoder decoder;
  unsigned char bytes[kHeaderBufferSize + 8];
  bool dataRead = false;
  bool uuData = false;
  bool failed = false;
  progressStep_ = 32000;
  while (Next()) {
    if (Cancelled()) break;
    // A boundary is held back for Pass; a base64 stop line outside a multipart is used up.
    if (StopLine(base64, dataRead)) {
      if (!levels_.empty()) Back();
      break;
    }
    // Without a file the data is still read through, so the walk goes on past it.
    if (!file) {
      dataRead = dataRead || text_[0];
      continue;
    }
    size_t n = 0;
    const void* data = bytes;
    // Uuencoded MIME data runs from a begin line to an end line; empty lines are skipped.
    if (uu) {
      if (StartsWith(text_, "begin ")) {
        uuData = true;
        continue;
      }
      if (!uuData || !text_[0]) continue;
      if (StartsWith(text_, "end")) {
        uuData = false;
        continue;
      }
      int count = UudecodeLine(text_, bytes);
      n = count > 0 ? static_cast<size_t>(count) : 0;
    } else {
      n = DecodeBodyLine(decoder, base64, bytes, &dataRead);
      // Text parts keep their lines, with "\r\n" line ends.
      if (!base64 && n && bytes[n - 1] == '\n') {
        while (n && (bytes[n - 1] == '\n' || bytes[n - 1] == '\r')) --n;
        bytes[n++] = '\r';
        bytes[n++] = '\n';
      }
    }
    if (n && !out_.writeFile(out_.context, file, data, n)) failed = true;
  }
  progressStep_ = 1000;
  // The file is closed even after a cancel or a failed write.
  if (file && !FinishPartFile(file, decoder, base64, bytes)) failed = true;
  if (cancelled_) return 0;
  if (failed) {
    Notice(("Unable to write '" + path + "'\n").c_str());
    // A partly written file is erased.
    out_.eraseFile(out_.context, path.c_str());
  }
  ForgetPartHeader();
  if (enclosedPath) return failed ? 0 : 1;
  // With nothing written, the notice reports whether a saved file stands for the part; otherwise
  // whether an earlier pass's file stands or this one was written.
  SavedNotice(path, writesNothing ? decode : kept || (file && !failed), safe);
  return 1;
}

size_t Walker::DecodeBodyLine(Base64Decoder& decoder, bool base64, unsigned char* bytes, bool* dataRead) {
  if (base64) {
    *dataRead = *dataRead || text_[0];
    // text_ holds no line end, so no CR or LF reaches the decoder.
    return decoder.Line(text_, std::strlen(text_), bytes);
  }
  *dataRead = true;
  if (!qp_) {
    // The bytes as stored, line end included.
    std::memcpy(bytes, line_, lineLength_);
    return lineLength_;
  }
  // Counted, not ended at a NUL: "=00" is data. A soft break leaves the
  // line without its end, so the next line joins it.
  bool soft = false;
  return QpDecodeLine(line_, lineLength_, bytes, &soft);
}

bool Walker::FinishPartFile(void* file, Base64Decoder& decoder, bool base64, unsigned char* bytes) {
  bool ok = true;
  size_t n = base64 ? decoder.Finish(bytes) : 0;
  if (n && !out_.writeFile(out_.context, file, bytes, n)) ok = false;
  if (!out_.closeFile(out_.context, file)) ok = false;
  return ok;
}

// Shows an HTML, enriched, RTF or base64 plain text body: its data is decoded into a scratch file,
// which the host renders or which is shown line by line, and which is then erased. Returns 0 when
// no scratch file could be made, leaving the body to the line display; 2 when an HTML-like body
// holds a script or frame tag; 1 otherwise. For a stored copy the data is read past and nothing is
// shown.
int Walker::ShowTextBody() {
  std::string path = TempName();
  bool base64 = encoding_ == "base64";
  // With no free name createFile is not called and the notice names an empty path.
  void* file = path.empty() || w_.stored ? nullptr : out_.createFile(out_.context, path.c_str(), true);
  if (!file && !w_.stored) {
    Notice(("Unable to write '" + path + "'\n").c_str());
    return 0;
  }
  Base64Decoder decoder;
  unsigned char bytes[kHeaderBufferSize + 8];
  std::string tail;  // the last bytes written, so a tag split between lines is still seen
  bool dataRead = false;
  bool script = false;
  bool failed = false;
  // Plain text and RTF are not searched for tags.
  bool checkScript = !stristr(type_.c_str(), "text/plain") && !stristr(type_.c_str(), "text/rtf");
  auto scriptIn = [](const std::string& text) {
    return stristr(text.c_str(), "<script") || stristr(text.c_str(), "<iframe") || stristr(text.c_str(), "<frame");
  };
  progressStep_ = 32000;
  while (Next()) {
    if (Cancelled()) break;
    if (StopLine(base64, dataRead)) {
      if (!levels_.empty()) Back();
      break;
    }
    if (!file) continue;
    size_t n = DecodeBodyLine(decoder, base64, bytes, &dataRead);
    if (checkScript && n) {
      // NULs become blanks so stristr searches past them.
      std::string seen = tail + std::string(reinterpret_cast<char*>(bytes), n);
      for (char& c : seen)
        if (!c) c = ' ';
      if (scriptIn(seen)) {
        script = true;
        break;
      }
      // Sixteen characters cover the seven of "<script" or "<iframe", so "<scr" at one line's end
      // and "ipt" at the next's start are still found.
      tail = seen.size() > 16 ? seen.substr(seen.size() - 16) : seen;
    }
    if (n && !out_.writeFile(out_.context, file, bytes, n)) failed = true;
  }
  progressStep_ = 1000;
  if (file && !FinishPartFile(file, decoder, base64, bytes)) failed = true;
  std::string type = type_;
  ForgetPartHeader();
  if (w_.stored) return 1;
  // A script ends the showing: the file is erased and 2 makes Dispatch rebuild with avoidHtml, so
  // the part is saved instead.
  if (cancelled_ || script) {
    out_.eraseFile(out_.context, path.c_str());
    return script ? 2 : 1;
  }
  if (failed) {
    out_.eraseFile(out_.context, path.c_str());
    Notice(("Unable to write '" + path + "'\n").c_str());
    return 1;
  }
  if (o_.headerMode != 2) Notice("\n");
  // False only when the file cannot be opened; a read error ends the loop with what was read.
  auto readAll = [&](std::string* bytesOut) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[8192];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytesOut->append(buffer, got);
    std::fclose(f);
    return true;
  };
  if (stristr(type.c_str(), "text/rtf")) {
    std::string rtf;
    readAll(&rtf);
    out_.insertRtf(out_.context, rtf.data(), rtf.size());
  } else if (stristr(type.c_str(), "text/plain")) {
    std::string body;
    readAll(&body);
    for (std::string_view line : SplitLines(body)) {
      // Each line is shown with at most 3596 characters.
      std::string shown(line.substr(0, 3596));
      Show(shown.c_str(), false);
    }
  } else {
    bool rendered = false;
    if (stristr(type.c_str(), "text/enriched")) {
      std::string enriched;
      if (readAll(&enriched)) {
        // The HTML is written over the same scratch file, which the host then renders.
        std::string html = EnrichedToHtml(enriched);
        FILE* f = std::fopen(path.c_str(), "wb");
        bool written = f && std::fwrite(html.data(), 1, html.size(), f) == html.size();
        if (f && std::fclose(f) != 0) written = false;
        rendered = written && out_.renderHtml(out_.context, path.c_str());
      }
    } else {
      rendered = out_.renderHtml(out_.context, path.c_str());
    }
    if (!rendered) Notice("[Unsupported HTML]\n");
  }
  out_.eraseFile(out_.context, path.c_str());
  Notice("\n");
  return 1;
}

// Looks ahead through the alternative's parts for the preferred one, reading only the part
// headers. On success the walk is rewound to the start of that part's header and true is returned;
// the parts before it are never shown, and Pass passes those after it. Otherwise, or when a
// boundary of an enclosing level comes first, the walk goes back to where it was and the parts are
// shown in order.
bool Walker::ChooseAlternative() {
  Mark start = Tell();
  Mark partStart = start;
  size_t ownLevel = levels_.size() - 1;
  bool inPartHeader = true;
  while (Next()) {
    if (Cancelled()) break;
    bool closing = false;
    int level = MatchBoundary(&closing);
    if (level >= 0 && static_cast<size_t>(level) < ownLevel) {
      Seek(start);
      return false;
    }
    if (level >= 0) {
      if (closing) break;
      // Just past a boundary line: where that part's header begins.
      partStart = Tell();
      inPartHeader = true;
      continue;
    }
    if (!inPartHeader) continue;
    if (!text_[0]) {
      inPartHeader = false;
      continue;
    }
    if (!StartsWithNoCase(text_, "content-type:")) continue;
    std::string type = text_ + 13;
    bool more;
    while ((more = Next()) && (text_[0] == ' ' || text_[0] == '\t')) type += text_;
    if (more) Back();
    // Plain text is preferred when HTML is avoided, else the first HTML, enriched or RTF part.
    bool chosen = o_.avoidHtml ? stristr(type.c_str(), "text/plain") != nullptr
                               : stristr(type.c_str(), "text/html") || stristr(type.c_str(), "text/enriched") ||
                                     stristr(type.c_str(), "text/rtf");
    if (chosen) {
      Seek(partStart);
      return true;
    }
  }
  Seek(start);
  return false;
}

// Shows an enclosed message inside the view: its data is decoded to a scratch file, which a nested
// walk with its own reader shows through the same output table, headed by kQuotedMessage. For a
// stored copy, or at MIME_MAX_DEPTH, the message is saved as any attachment is.
void Walker::Enclosed() {
  if (w_.stored) {
    DecodeMimePart(nullptr);
    return;
  }
  if (w_.depth + 1 >= MIME_MAX_DEPTH) {
    // Deeper messages are saved as files, not shown inside one another.
    type_ = "message/rfc822; name=\"message.txt\"";
    DecodeMimePart(nullptr);
    return;
  }
  std::string path = TempName();
  if (path.empty() || DecodeMimePart(path.c_str()) != 1) {
    char text[300];
    std::snprintf(text, sizeof text, "[Unable to display message/rfc822 in %s]\r\n", path.c_str());
    Notice(text);
    if (!path.empty()) out_.eraseFile(out_.context, path.c_str());
    return;
  }
  Notice(kQuotedMessage);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    char text[300];
    std::snprintf(text, sizeof text, "[Unable to display message/rfc822 in %s]\r\n", path.c_str());
    Notice(text);
    out_.eraseFile(out_.context, path.c_str());
    return;
  }
  auto reader = std::make_unique<LogReader>();
  LogSource source;
  source.context = f;
  source.read = FileRead;
  source.seek = FileSeek;
  LogReaderOpen(*reader, source, false);
  MimeWalk inner;
  inner.reader = reader.get();
  // The nested walk reads the whole scratch file.
  inner.remaining = LONG_MAX;
  // A number below 1 keeps the Newsgroups rule and SplitPosting's search for part one out of the
  // nested walk.
  inner.number = -1;
  // The scratch file begins with the enclosed message's header; followed keeps SplitPosting from
  // restarting at another message.
  inner.ownHeader = true;
  inner.followed = true;
  inner.depth = w_.depth + 1;
  // A copy, so what the nested walk changes in its options stays with it; its headers are aligned.
  inner.options = o_;
  inner.options.appendAlign = true;
  inner.saved = w_.saved;
  inner.out = out_;
  int budget = 8;
  // The nested walk draws on the same rebuild counter as this one.
  inner.rebuilds = w_.rebuilds ? w_.rebuilds : &budget;
  long result = WalkMessage(inner);
  w_.unsaved += inner.unsaved;
  LogReaderClose(*reader);
  std::fclose(f);
  // The host may keep the scratch file; otherwise it is erased.
  if (!out_.keepViewed(out_.context, path.c_str())) out_.eraseFile(out_.context, path.c_str());
  // A cancel inside ends this walk too.
  if (result == WALK_CANCELLED) cancelled_ = true;
}

// Part number and total of a subject: before " of " (when a digit follows)
// or around the last "/". Gives the place and length of the number.
bool PartNumbers(const std::string& subject, size_t* numberAt, size_t* numberLength, int* number, int* total) {
  size_t sep = std::string::npos;
  size_t sepLength = 0;
  for (size_t at = subject.find(" of "); at != std::string::npos; at = subject.find(" of ", at + 1)) {
    if (at + 4 < subject.size() && subject[at + 4] >= '0' && subject[at + 4] <= '9') {
      sep = at;
      sepLength = 4;
    }
  }
  if (sep == std::string::npos) {
    sep = subject.rfind('/');
    sepLength = 1;
  }
  if (sep == std::string::npos || sep == 0) return false;
  size_t begin = sep;
  while (begin > 0 && subject[begin - 1] >= '0' && subject[begin - 1] <= '9') --begin;
  // No digits before the separator: no part number.
  if (begin == sep) return false;
  *numberAt = begin;
  *numberLength = sep - begin;
  *number = std::atoi(subject.substr(begin, sep - begin).c_str());
  *total = std::atoi(subject.c_str() + sep + sepLength);
  return true;
}

// Example: ("pics (3/12)", 6, 1, 4, 2) gives "pics (04/12)".
std::string WithNumber(const std::string& subject, size_t at, size_t length, int number, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, number);
  return subject.substr(0, at) + text + subject.substr(at + length);
}

// A line as uuencode writes it: its length is what its count character
// says (the encoder may add up to two characters, such as a check sum). A
// signature's "-- " or a line of text after the data is none, so the data of
// a part ends there.
bool UuencodedLineFits(const char* text) {
  int count = text[0] == '`' ? 0 : static_cast<unsigned char>(text[0]) - 32;
  if (count < 0 || count > 45) return false;
  // Example: "M" counts 45 bytes, in 15 groups of four characters after the count character: 61
  // characters, up to 63 accepted.
  size_t expected = static_cast<size_t>((count + 2) / 3 * 4 + 1);
  size_t length = std::strlen(text);
  return length >= expected && length <= expected + 2;
}

// Saves uuencoded data from its begin line to its end line. The name is what follows the mode:
// "begin 644 my file.zip" gives "my file.zip". When the data breaks off before "end" and multiPart
// allows, the walk goes on in the posting whose subject carries the next part number and keeps
// decoding there.
void Walker::DecodeUuencoded() {
  std::string name = text_ + 6;
  size_t blank = name.find(' ');
  name = blank == std::string::npos ? "" : name.substr(blank + 1);
  std::string safe = SafeSaveName(name.c_str());
  if (safe.empty()) safe = "save0000";
  std::string path;
  bool decode = o_.decode;
  bool kept = false;
  // The begin line is already stored, so storedBefore_ is its start.
  size_t storedAt = w_.stored ? storedBefore_ : 0;
  const long partOffset = lineStart_;
  if (w_.stored || o_.keepSaved) {
    // The remover writes nothing: the part goes when this view saved it and
    // its file is still there, never as the only copy.
    const char* saved = w_.saved->PartPath(w_.number, partOffset);
    path = saved ? saved : o_.decodePath + safe;
    decode = saved != nullptr && out_.fileExists(out_.context, saved);
    if (!decode) ++w_.unsaved;
  } else if (const std::string* before = SavedByWalk(partOffset)) {
    path = *before;  // as in DecodeMimePart
    kept = decode && out_.fileExists(out_.context, path.c_str());
    if (kept) decode = false;
  } else {
    path = MakeSaveName(o_, *w_.saved, safe, out_);
    if (decode && !ConfirmOverwrite(o_, path, out_)) decode = false;
    if (path.empty()) decode = false;
  }
  void* file = nullptr;
  if (decode && !w_.stored && !o_.keepSaved) {
    file = out_.createFile(out_.context, path.c_str(), true);
    if (!file) {
      Notice(("Unable to write '" + path + "'\n").c_str());
      return;
    }
    if (!SavedByWalk(partOffset)) {
      w_.saved->Remember(path.c_str());
      if (w_.depth == 0) w_.saved->RememberPart(w_.number, partOffset, path);
      savedByWalk_.emplace_back(partOffset, path);
    }
  }
  unsigned char bytes[64];
  bool failed = false;
  bool ended = false;
  progressStep_ = 32000;
  for (;;) {
    bool more = Next();
    if (more && Cancelled()) break;
    // A line of ten "=" also breaks the data.
    bool broken = !more || StartsWith(text_, "==========");
    if (more && !broken) {
      if (!text_[0]) continue;
      if (std::strcmp(text_, "end") == 0 || StartsWith(text_, "end ")) {
        ended = true;
        break;
      }
      // A line that does not fit the uuencode length is not data.
      int n = UuencodedLineFits(text_) ? UudecodeLine(text_, bytes) : -1;
      if (n >= 0) {
        if (file && n && !out_.writeFile(out_.context, file, bytes, static_cast<size_t>(n))) failed = true;
        continue;
      }
      broken = true;
    }
    // The line that broke the data is held back for the pass to show.
    if (more) Back();
    // The data stops short of "end": its next part may be another posting.
    if (!o_.multiPart || w_.stored || o_.keepSaved) {
      if (o_.keepSaved) ++w_.unsaved;  // its data is in no file
      char text[SAVED_NAME_SIZE + 100];
      std::snprintf(text, sizeof text, "[Unable to decode the attachment %s - unexpected end of message]\n",
                    safe.c_str());
      Notice(text);
      break;
    }
    char subject[kHeaderBufferSize];
    std::string sought;
    long found = 0;
    size_t at, length;
    int number, total;
    if (out_.messageSubject(out_.context, followNumber_, subject, sizeof subject) &&
        PartNumbers(subject, &at, &length, &number, &total) && total >= 2 && number >= 1) {
      // The total's digits set the width: for subject "pics (03/12)" the next part is sought as
      // "pics (04/12)", and when that is absent and the number was padded, as "pics (4/12)".
      int width = total > 99 ? 3 : total > 9 ? 2 : 1;
      sought = WithNumber(subject, at, length, number + 1, width);
      std::string status = "Locating message part \"" + sought + "\"";
      out_.status(out_.context, status.c_str());
      found = out_.findSubject(out_.context, sought.c_str());
      if (!found && subject[at] == '0') {
        for (int narrower = width - 1; !found && narrower >= 1; --narrower) {
          std::string other = WithNumber(subject, at, length, number + 1, narrower);
          found = out_.findSubject(out_.context, other.c_str());
        }
      }
    }
    // openMessage gives the other posting's byte count, which becomes the walk's budget; negative
    // when it could not be opened.
    long remaining = found ? out_.openMessage(out_.context, found) : -1;
    if (remaining < 0) {
      std::string text = "[Unable to find other parts of the multi-part attachment, missing part Subject: \"" +
                         (sought.empty() ? std::string(subject) : sought) + "\"]\n";
      Notice(text.c_str());
      break;
    }
    // Go on in the other posting: past its header to its first data line.
    pushed_ = false;
    w_.remaining = remaining;
    followNumber_ = found;
    bool header = w_.ownHeader;
    // Past its header, when the reader starts there, lines are passed up to the first that starts
    // with "M" and holds no blank, a full uuencode line, which is held back for the data loop.
    while (Next()) {
      if (header) {
        header = text_[0] != 0;
        continue;
      }
      if (text_[0] == 'M' && !std::strchr(text_, ' ')) {
        Back();
        break;
      }
    }
  }
  progressStep_ = 1000;
  if (file && !out_.closeFile(out_.context, file)) failed = true;
  if (cancelled_) return;
  if (failed) {
    Notice(("Unable to write '" + path + "'\n").c_str());
    out_.eraseFile(out_.context, path.c_str());
    return;
  }
  // Without "end", the notice already shown is all.
  if (!ended) return;
  if (w_.stored) partHeaderStored_ = storedAt;
  // The begin line and data are cut from the stored copy, and the notice takes their place.
  if (w_.stored && decode) {
    // The begin line and the data give way to the notice.
    w_.stored->resize(storedAt);
    char text[SAVED_NAME_SIZE + 100];
    bool blankIn = path.find(' ') != std::string::npos;
    std::snprintf(text, sizeof text,
                  blankIn ? "[Attachment decoded to FILE://\"%s\"]\r\n" : "[Attachment decoded to FILE://%s]\r\n",
                  path.c_str());
    *w_.stored += text;
    return;
  }
  SavedNotice(path, o_.keepSaved ? decode : kept || file != nullptr, safe);
}

// Handles uuencoded data that began in another message. A base message walked on its own, with
// multiPart set, restarts at the posting whose subject carries part number 1. Otherwise what the
// view showed of this message is cleared, the multipart notice is shown, and the data lines are
// passed up to "end" or the first line that is not one.
void Walker::SplitPosting() {
  if (o_.keepSaved) ++w_.unsaved;  // the data of a split posting is in no file
  if (o_.multiPart && !w_.followed && !w_.stored && !o_.keepSaved && w_.number > 0) {
    char subject[kHeaderBufferSize];
    size_t at, length;
    int number, total;
    if (out_.messageSubject(out_.context, w_.number, subject, sizeof subject) &&
        PartNumbers(subject, &at, &length, &number, &total) && number != 1) {
      std::string first = subject;
      // "pics (3/12)" is sought as "pics (1/12)"; padding is dropped, so "03" also becomes "1".
      first.replace(at, length, "1");
      long found = out_.findSubject(out_.context, first.c_str());
      // found must differ from this message, or the walk would restart at itself.
      if (found > 0 && found != w_.number) {
        restartNumber_ = found;
        end_ = PassEnd::Restart;
        return;
      }
    }
  }
  out_.clearFrom(out_.context, startPosition_);
  char text[200];
  std::snprintf(text, sizeof text, o_.multipartNotice.c_str(), "");
  // The notice's "%s" stands for a name this posting does not carry.
  std::string notice = text;
  // The blank that an empty name leaves before "?]" is removed.
  size_t gap = notice.find(" ?]");
  if (gap != std::string::npos) notice.erase(gap, 1);
  Notice(notice.c_str());
  while (Next()) {
    if (StartsWith(text_, "end")) break;
    int count = text_[0] == '`' ? 0 : static_cast<unsigned char>(text_[0]) - 32;
    // A count-0 line is the single "`", so one character is expected.
    size_t expected = count > 0 ? static_cast<size_t>((count + 2) / 3 * 4 + 1) : 1;
    if (std::strlen(text_) < expected || count < 0 || count > 45) {
      Back();
      break;
    }
  }
  uuRun_ = 0;
}

}  // namespace

// Builds an output table whose defaults show nothing, handle files with the C library and decline
// every question; a host replaces the members it handles.
MimeOutput MakeMimeOutput(void* context) {
  MimeOutput out;
  out.context = context;
  out.text = NoText;
  out.notice = NoNotice;
  out.position = NoPosition;
  out.clearFrom = NoClear;
  out.createFile = StdioCreate;
  out.writeFile = StdioWrite;
  out.closeFile = StdioClose;
  out.fileExists = StdioExists;
  out.eraseFile = StdioErase;
  out.keepViewed = NoKeep;
  out.renderHtml = NoHtml;
  out.insertRtf = RtfAsText;
  out.placePicture = NoPicture;
  out.askOverwrite = AskCancel;
  out.askSaveAs = NoSaveAs;
  out.storeWarning = NoStore;
  out.status = NoNotice;
  out.progress = NoProgress;
  out.cancelled = NotCancelled;
  out.messageSubject = NoSubject;
  out.findSubject = NoMessage;
  out.openMessage = NoOpen;
  return out;
}

// Walks one message through walk's reader and output table; nothing is done without a reader and a
// saved-name store. In source mode every line is shown as stored, an empty one as a single blank.
// Otherwise a Walker does the work and its result is returned.
long WalkMessage(MimeWalk& walk) {
  if (!walk.reader || !walk.saved) return WALK_DONE;
  if (walk.source) {
    // As stored: every line, its line end made "\r\n" by the view.
    while (walk.remaining > 0) {
      if (walk.out.cancelled(walk.out.context)) return WALK_CANCELLED;
      long n = readmsgline(*walk.reader);
      if (n <= 0) break;
      walk.remaining -= n;
      std::string text(walk.reader->line, walk.reader->lineLength);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      walk.out.text(walk.out.context, text.empty() ? " " : text.c_str(), false);
    }
    return WALK_DONE;
  }
  // On the heap: a Walker holds two line buffers, and enclosed messages nest walks inside one
  // another.
  auto walker = std::make_unique<Walker>(walk);
  return walker->Run();
}
