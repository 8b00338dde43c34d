// One pass over the document: characters become pending text in the format of
// the innermost open element; tags open and close elements, each container
// element a group copied from the one around it.
#include "wrx/html/html_parser.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "core/text1252.h"
#include "wrx/html/html_text.h"

namespace html {
namespace {

// Text of one tag past this many bytes is read over but not kept, so attributes that far into a
// tag are never seen; the tag still ends at its '>'.
constexpr size_t kMaxTagText = 2048;
// The title is trimmed of blanks at both ends and then cut to this many bytes before it goes to
// the result and the host.
constexpr size_t kMaxTitle = 127;

// The format state of one open container element. Push copies the enclosing group into the next
// slot, so an inner element inherits style, bits, colour, paragraph words and list state, and Pop
// returns to the enclosing group as it was.
struct Group {
  int style = 0;
  uint32_t bits = 0;
  uint32_t colour = kStyleColour;
  ParaWords para;
  // listKind is 0 outside lists; listLevel counts list nesting up to 7; itemNumber is only read
  // from the group a list pushed; listGroup is that group's index (-1 outside lists), copied into
  // every group inside the list.
  int listKind = 0, listLevel = 0, itemNumber = 0, listGroup = -1;
  // pre keeps blanks and line ends as typed; inAnchor marks the group an a tag pushed, so the next
  // a or </a> pops it; link is set only when that anchor had an HREF.
  bool pre = false, inAnchor = false, link = false;
};

// Only these four bytes fold into one blank; other control bytes are dropped later by Append.
bool Blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool Letter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Cuts by bytes, not characters.
std::string Cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// Reads a decimal attribute: empty text, or text where ReadDigits consumes nothing after the
// leading blanks, gives the fallback; anything read is clamped. With low 1 and high 200, a value
// ReadDigits reads as 250 gives 200.
int Bounded(const std::string& text, int fallback, int low, int high) {
  if (text.empty()) return fallback;
  size_t i = 0;
  while (i < text.size() && Blank(uint8_t(text[i]))) ++i;
  const char* p = text.data() + i;
  const uint64_t digits = ReadDigits(p, text.data() + text.size());
  if (p == text.data() + i) return fallback;
  // Values above INT32_MAX saturate first, so a long digit string still clamps to high.
  const long long v = digits > INT32_MAX ? INT32_MAX : static_cast<long long>(digits);
  return v < low ? low : v > high ? high : int(v);
}

// One forward pass over the bytes, with the open elements as a stack of groups and the text
// waiting for the control in pending_.
class Parser {
 public:
  // The group table is sized once; since it never grows, the reference G() returns stays valid
  // across later Push calls.
  Parser(const uint8_t* data, size_t size, const HtmlOutput& out, const ReaderSettings& settings, FormTable& forms)
      : d_(data), n_(size), out_(out), s_(settings), forms_(forms), groups_(kMaxGroups) {}

  // Every loop step moves pos_ forward, so the pass ends at the end of the input or when stop_ is
  // set by a failed write, a full group table or an abort.
  ReadResult Run() {
    while (!stop_ && pos_ < n_) {
      const uint8_t c = d_[pos_];
      // '<' starts a tag only before '/', '!' or a letter, so text such as "a < b" stays text.
      if (c == '<' && pos_ + 1 < n_ && (d_[pos_ + 1] == '/' || d_[pos_ + 1] == '!' || Letter(d_[pos_ + 1]))) {
        ReadTag();
      } else if (c == '&') {
        ReadEntity();
      } else if (c > ' ' && textOutput_ && openField_ == -1) {
        // A stretch of characters that are neither blanks, tags nor entities
        // goes to the pending text at once, as Append would take each.
        size_t end = pos_ + 1;
        // The run takes no more than the room left under kMaxPendingText, and at least one byte
        // when pending is already full, so the loop still moves. Example: with pending 10 bytes
        // under the limit, at most 10 bytes are taken and the flush below writes the run.
        const size_t room = pending_.size() < kMaxPendingText ? kMaxPendingText - pending_.size() : 1;
        while (end < n_ && end - pos_ < room && d_[end] > ' ' && d_[end] != '<' && d_[end] != '&') ++end;
        pending_.append(reinterpret_cast<const char*>(d_ + pos_), end - pos_);
        pos_ = end;
        // The next blank is then kept as one space.
        lastBlank_ = false;
        if (pending_.size() >= kMaxPendingText) HtmlFlushText();
      } else {
        // pos_ moves before TextChar, since blanks and dropped bytes may return without appending.
        ++pos_;
        TextChar(c);
      }
    }
    // The last text, ended by no tag, is written here.
    if (!HtmlFlushText()) result_.completed = false;
    if (stop_) result_.completed = false;
    return result_;
  }

 private:
  // The innermost open group; current_ is its index.
  Group& G() { return groups_[current_]; }

  // --- text -------------------------------------------------------------

  void TextChar(uint8_t c) {
    // In pre, a CR is dropped so CRLF makes one paragraph, and each LF forces a paragraph, so
    // empty lines stay empty paragraphs.
    if (G().pre) {
      if (c == '\r') return;
      if (c == '\n') {
        HtmlEndPara(true);
        return;
      }
      Append(c);
      return;
    }
    if (Blank(c)) {
      // Runs of white space are one blank, and no paragraph starts with one.
      if (lastBlank_ || StartOfParagraph()) return;
      Append(' ');
      lastBlank_ = true;
      return;
    }
    Append(c);
  }

  // True when the next text would open a paragraph: from the last byte of pending text, or, with
  // none pending, from what Write recorded about the last run. It is false while text is collected
  // for the title or a field, so those keep their blanks.
  bool StartOfParagraph() const {
    if (!textOutput_ || openField_ != -1) return false;
    return pending_.empty() ? (paraStart_ || lineBreak_) : uint8_t(pending_.back()) == kParaChar;
  }

  // An entity name is letters, digits and '#', at most 19 of them, and must end in ';'. "&amp"
  // without ';' or a name EntityCharacter does not know leaves only the '&' consumed, and the rest
  // is read again as text.
  void ReadEntity() {
    size_t end = pos_ + 1;
    while (end < n_ && end - pos_ <= 19 && (Letter(d_[end]) || (d_[end] >= '0' && d_[end] <= '9') || d_[end] == '#'))
      ++end;
    if (end < n_ && d_[end] == ';') {
      const int c = EntityCharacter(reinterpret_cast<const char*>(d_ + pos_ + 1), end - pos_ - 1);
      if (c >= 0) {
        pos_ = end + 1;
        // An entity's character goes to Append directly, past the blank folding of TextChar.
        Append(uint8_t(c));
        return;
      }
    }
    ++pos_;
    Append('&');  // not an entity: stays as typed
  }

  // Routes a character to the title collection, the open field, nowhere for a field that was not
  // made, or the pending text.
  void Append(uint8_t c) {
    // Control characters are the control's own codes (paragraph, page and
    // section breaks...): none comes from the page but the tab.
    if (c < 32 && c != '\t') return;
    // Only a non-blank clears lastBlank_; TextChar sets it after a folded blank.
    if (c != ' ') lastBlank_ = false;
    if (!textOutput_) {
      // The title collection is bounded too.
      if (collected_.size() < kMaxPendingText) collected_ += char(c);
      return;
    }
    if (openField_ >= 0) {
      FormField& f = forms_.fields[openField_];
      if (f.kind == kTextArea) {
        // OpenField sets lengthLimit to rows * cols + 1, so limit is rows * cols: 3 rows of 40
        // take 120 bytes. A paragraph is stored as CRLF only when both bytes fit.
        const size_t limit = size_t(f.lengthLimit > 0 ? f.lengthLimit - 1 : 0);
        if (c == kParaChar) {
          if (f.value.size() + 2 <= limit) f.value += "\r\n";
        } else if (f.value.size() < limit) {
          f.value += char(c);
        }
      } else if (openOption_ >= 0 && c != kParaChar) {
        std::string& t = f.options[openOption_].text;
        if (t.size() < 256 && !(c == ' ' && t.empty())) t += char(c);
      }
      return;
    }
    // -2 marks a textarea or select that NewField could not add.
    if (openField_ == -2) return;  // a field that is not made takes its text along
    pending_ += char(c);
    // A word longer than a run is written in pieces, not dropped.
    if (pending_.size() >= kMaxPendingText) HtmlFlushText();
  }

  // A snapshot of the innermost group for one run; distinct marks anchor text. Paragraphs inside a
  // form get a shading value unless the reader is read-only.
  RunFormat Format() {
    RunFormat f;
    const Group& g = G();
    f.style = g.style;
    f.bits = g.bits;
    f.colour = g.colour;
    f.distinct = g.inAnchor;
    f.para = g.para;
    if ((g.para.kind & kKindInForm) && !s_.readOnly) f.para.shading = 7400;
    return f;
  }

  // A false return from the host's text callback stops the pass. The run's last byte then decides
  // paraStart_ and lineBreak_, so the hidden attribute run Anchor writes also clears both.
  bool Write(const std::string& run, const RunFormat& format) {
    if (run.empty()) return true;
    if (!out_.text(out_.context, run, format)) {
      stop_ = true;
      return false;
    }
    const uint8_t last = uint8_t(run.back());
    paraStart_ = last == kParaChar || ((last == 18 || last == 19) && !G().pre);
    lineBreak_ = last == 15;
    return true;
  }

  // The pending text keeps its room from run to run: a fresh string per run
  // was a heap allocation or two for each, which Wine's heap makes dear.
  bool HtmlFlushText() {
    // With nothing pending it writes nothing; once stopped, every flush reports failure.
    if (pending_.empty() || stop_) return !stop_;
    const bool ok = Write(pending_, Format());
    pending_.clear();
    return ok;
  }

  // Ends the paragraph with the paragraph character; unless forced, not
  // when the last text already ended one.
  void HtmlEndPara(bool force) {
    // No paragraph marks while text is collected for the title or a field.
    if (!textOutput_ || openField_ != -1) return;
    if (!force && StartOfParagraph()) return;
    // The mark joins the pending text, so it is written with that text's format in the same run.
    pending_ += char(kParaChar);
    HtmlFlushText();
  }

  // --- tags --------------------------------------------------------------

  void ReadTag() {
    // A comment with no "-->" swallows the rest of the input. Example: "<!---->" finds '-', '-',
    // '>' at offsets 4 to 6 and pos_ moves to offset 7. Other "<!" tags go through the general
    // path and end as kOther.
    if (n_ - pos_ >= 4 && std::memcmp(d_ + pos_, "<!--", 4) == 0) {
      // A comment runs to "-->", whatever it holds.
      size_t i = pos_ + 4;
      while (i + 2 < n_ && !(d_[i] == '-' && d_[i + 1] == '-' && d_[i + 2] == '>')) ++i;
      pos_ = i + 2 < n_ ? i + 3 : n_;
      return;
    }
    size_t i = pos_ + 1;
    // The tag's text, name and attributes reuse their strings from tag to tag.
    std::string& raw = tagText_;
    raw.clear();
    // White space inside a tag becomes single spaces, so the name and attributes split at ' '
    // only.
    while (i < n_ && d_[i] != '>') {
      if (raw.size() < kMaxTagText) raw += Blank(d_[i]) ? ' ' : char(d_[i]);
      ++i;
    }
    // A tag with no '>' runs to the end of the input.
    pos_ = i < n_ ? i + 1 : n_;
    size_t start = 0;
    while (start < raw.size() && raw[start] == ' ') ++start;
    size_t nameEnd = start;
    while (nameEnd < raw.size() && raw[nameEnd] != ' ') ++nameEnd;
    size_t attrsStart = nameEnd, attrsEnd = raw.size();
    while (attrsStart < attrsEnd && raw[attrsStart] == ' ') ++attrsStart;
    while (attrsEnd > attrsStart && raw[attrsEnd - 1] == ' ') --attrsEnd;
    std::string& name = tagName_;
    std::string& attrs = tagAttrs_;
    name.assign(raw, start, nameEnd - start);
    attrs.assign(raw, attrsStart, attrsEnd - attrsStart);
    // "<br/>" becomes "br"; with "<br />" the "/" is left as the attribute text.
    if (!name.empty() && name.back() == '/') name.pop_back();  // <br/>
    // "</P>" gives the name "p" with closing set.
    const bool closing = !name.empty() && name[0] == '/';
    if (closing) name.erase(0, 1);
    // Names are lowered, so KindOf, SkipTo and the handlers compare against lower-case names.
    for (char& c : name) c = LowerChar1252(c);
    // word_ and closing_ are kept only for Abort's diagnostic line.
    word_ = name;
    closing_ = closing;
    Tag(name, attrs, closing);
    // After an opening script or style tag its body is skipped; the closing tag is then read as
    // usual on the next step.
    if (!closing && (name == "script" || name == "style")) SkipTo(name);
  }

  // Script and style bodies are not text to show.
  void SkipTo(const std::string& name) {
    // Searches case-free for "</" and the name, leaving pos_ on the '<' so Run reads the closing
    // tag; with none found, the rest of the input is skipped.
    const std::string end = "</" + name;
    for (size_t i = pos_; i + end.size() <= n_; ++i) {
      size_t k = 0;
      while (k < end.size() && LowerChar1252(char(d_[i + k])) == end[k]) ++k;
      if (k == end.size()) {
        pos_ = i;
        return;
      }
    }
    pos_ = n_;
  }

  // The last slot is never filled: at depth kMaxGroups - 1 a push fails, sets error 1 with its
  // text and stops the pass.
  bool Push() {
    if (current_ + 1 >= kMaxGroups) {
      result_.errorCode = 1;
      result_.errorText = "Ran out of Group Table for HTML data (GetHtmlWord).";
      stop_ = true;
      return false;
    }
    groups_[current_ + 1] = groups_[current_];
    ++current_;
    return true;
  }

  // A closing tag pops the innermost group whichever element pushed it; at the outermost group a
  // pop does nothing, so stray closing tags leave group 0 in place.
  void Pop() {
    if (current_ > 0) --current_;
  }

  // Anything but right, center or justify, "left" included, gives 0x0400, the value Rule passes as
  // 1024 for left.
  static uint32_t Alignment(const std::string& value) {
    if (SameText1252(value, "right")) return 0x0002;
    if (SameText1252(value, "center")) return 0x0001;
    if (SameText1252(value, "justify")) return 0x0800;
    return 0x0400;
  }
  // All four alignment values, cleared before a new one is set.
  static constexpr uint32_t kAlignBits = 0x0001 | 0x0002 | 0x0400 | 0x0800;

  // Replaces the 3-bit field at shift; value is masked to 3 bits, so a heading level of 7 at shift
  // 6 fits, and 8 would be stored as 0.
  void SetKindField(uint32_t& kind, int shift, uint32_t value) {
    kind = (kind & ~(7u << shift)) | ((value & 7u) << shift);
  }

  // HtmlGetAttr's int result as a bool; the value is filled by HtmlGetAttr.
  static bool Attr(const std::string& attrs, const char* name, std::string& value) {
    return HtmlGetAttr(attrs, name, value) != 0;
  }

  enum class TagKind {
    kOther, kHead, kTitle, kBase, kBody, kP, kBr, kDiv, kCenter, kHeading, kBlock, kHr, kList, kItem,
    kCharacter, kStyle, kAnchor, kForm, kInput, kField, kOption, kImage
  };

  // Each tag's kind is looked up once instead of through a chain of compares.
  static TagKind KindOf(const std::string& name) {
    // Built once, on the first call; names not in it are kOther and change nothing.
    static const std::unordered_map<std::string, TagKind> kKinds = [] {
      std::unordered_map<std::string, TagKind> m = {
          {"head", TagKind::kHead},     {"title", TagKind::kTitle},     {"base", TagKind::kBase},
          {"body", TagKind::kBody},     {"p", TagKind::kP},             {"br", TagKind::kBr},
          {"div", TagKind::kDiv},       {"center", TagKind::kCenter},   {"pre", TagKind::kBlock},
          {"blockquote", TagKind::kBlock}, {"address", TagKind::kBlock}, {"hr", TagKind::kHr},
          {"li", TagKind::kItem},       {"dt", TagKind::kItem},         {"dd", TagKind::kItem},
          {"a", TagKind::kAnchor},      {"form", TagKind::kForm},       {"input", TagKind::kInput},
          {"textarea", TagKind::kField}, {"select", TagKind::kField},   {"option", TagKind::kOption},
          {"img", TagKind::kImage}};
      // h1 to h7 share one handler, which reads the level from name[1].
      for (const char* h : {"h1", "h2", "h3", "h4", "h5", "h6", "h7"}) m[h] = TagKind::kHeading;
      for (const char* l : {"ol", "ul", "menu", "dir", "dl"}) m[l] = TagKind::kList;
      for (const char* c : {"b", "strong", "dfn", "i", "em", "cite", "u", "strike", "s", "sup", "sub"})
        m[c] = TagKind::kCharacter;
      for (const char* t : {"tt", "code", "var", "kbd", "samp", "tr", "hv", "font"}) m[t] = TagKind::kStyle;
      return m;
    }();
    const auto found = kKinds.find(name);
    return found == kKinds.end() ? TagKind::kOther : found->second;
  }

  // While text output is off (in head or title) only head, title, base and body act. Every other
  // tag flushes the pending text first, so that text keeps the format it was typed in; p and br
  // add their mark to the pending text instead. A failed flush drops the tag.
  void Tag(const std::string& name, const std::string& attrs, bool closing) {
    const TagKind kind = KindOf(name);
    if (!textOutput_ && kind != TagKind::kHead && kind != TagKind::kTitle && kind != TagKind::kBase &&
        kind != TagKind::kBody)
      return;
    if (kind != TagKind::kP && kind != TagKind::kBr && !HtmlFlushText()) return;
    std::string v;
    switch (kind) {
      // Opening head turns text output off and closing turns it on; a body tag turns it on too.
      case TagKind::kHead: textOutput_ = closing; break;
      case TagKind::kTitle: TitleTag(closing); break;
      case TagKind::kBase:
        // 3279 is HTML_BASE in html.h; the HREF goes to the host as given.
        if (!closing && Attr(attrs, "HREF", v)) out_.hostText(out_.context, 3279, v);
        break;
      case TagKind::kBody:
        if (!closing) BodyTag(attrs);
        break;
      case TagKind::kP: ParagraphTag(attrs, closing); break;
      case TagKind::kBr:
        // br ends a paragraph even when one just ended, so "<br><br>" leaves an empty paragraph.
        if (!closing) HtmlEndPara(true);
        break;
      case TagKind::kDiv:
        // div only ends an open paragraph; its closing tag does nothing.
        if (!closing) HtmlEndPara(false);
        break;
      case TagKind::kCenter:
        // center ends a paragraph at both tags and pushes a group with the centre bit that
        // Alignment gives for "center".
        HtmlEndPara(false);
        if (!closing) {
          if (Push()) G().para.flags |= 0x0001;
        } else {
          Pop();
        }
        break;
      case TagKind::kHeading: HeadingTag(name, attrs, closing); break;
      case TagKind::kBlock: BlockTag(name, closing); break;
      case TagKind::kHr:
        if (!closing) Rule(attrs);
        break;
      case TagKind::kList: ListTag(name, closing); break;
      case TagKind::kItem:
        if (!closing) Item(name);
        break;
      case TagKind::kCharacter: CharacterTag(name, closing); break;
      case TagKind::kStyle: StyleTag(name, attrs, closing); break;
      case TagKind::kAnchor: Anchor(attrs, closing); break;
      case TagKind::kForm: FormTag(attrs, closing); break;
      case TagKind::kInput:
        if (!closing) Input(attrs);
        break;
      case TagKind::kField:
        if (!closing)
          OpenField(name, attrs);
        else
          CloseField();
        break;
      case TagKind::kOption:
        if (!closing) Option(attrs);
        break;
      case TagKind::kImage:
        if (!closing) Image(attrs, -1);
        break;
      case TagKind::kOther: break;
    }
  }

  // The title's text is collected, not shown, and goes to the host.
  void TitleTag(bool closing) {
    // Saves the text output state to restore at </title>; a closing title with none open does
    // nothing.
    if (!closing) {
      titleOutput_ = textOutput_;
      textOutput_ = false;
      collected_.clear();
      inTitle_ = true;
    } else if (inTitle_) {
      inTitle_ = false;
      // Blanks are trimmed, then the title is cut and sent to the host as HTML_TITLE (3274).
      std::string t = collected_;
      while (!t.empty() && Blank(uint8_t(t.back()))) t.pop_back();
      while (!t.empty() && Blank(uint8_t(t.front()))) t.erase(0, 1);
      result_.title = Cut(t, kMaxTitle);
      out_.hostText(out_.context, 3274, result_.title);
      textOutput_ = titleOutput_;
    }
  }

  void BodyTag(const std::string& attrs) {
    // Ends a paragraph of text written before the body, then turns text output on even without
    // </head>.
    if (textOutput_ && !paraStart_) HtmlEndPara(false);
    textOutput_ = true;
    std::string v;
    if (Attr(attrs, "BACKGROUND", v) && !v.empty()) out_.background(out_.context, v);
  }

  void ParagraphTag(const std::string& attrs, bool closing) {
    // Both <p> and </p> force a paragraph end, and text after them is no longer a list item. The
    // alignment is stored on the current group, not a pushed one, so it holds until changed.
    HtmlEndPara(true);
    G().para.kind &= ~kKindListItem;
    std::string v;
    if (closing) {
      G().para.flags &= ~(0x0001u | 0x0002u | 0x0800u);
    } else if (Attr(attrs, "ALIGN", v)) {
      G().para.flags = (G().para.flags & ~kAlignBits) | Alignment(v);
    }
  }

  // h1 to h7: a group of the heading's style.
  void HeadingTag(const std::string& name, const std::string& attrs, bool closing) {
    // Example: "h3" gives n = 3, the group's style 3 and 3 in the kind field at shift 6. Bits and
    // flags are cleared, so bold or italic from outside does not carry in.
    HtmlEndPara(false);
    if (closing) {
      Pop();
      return;
    }
    if (!Push()) return;
    const int n = name[1] - '0';
    Group& g = G();
    g.style = n;
    g.bits = 0;
    g.para.flags = 0;
    SetKindField(g.para.kind, 6, uint32_t(n));
    std::string v;
    if (Attr(attrs, "ALIGN", v)) g.para.flags = Alignment(v);
  }

  // pre, blockquote and address: a group of paragraphs of their own kind.
  void BlockTag(const std::string& name, bool closing) {
    // pre sets g.pre so TextChar keeps its blanks and lines. Each blockquote adds 600 to the
    // enclosing indent, so nested ones step further in. The field at shift 9 is 1, 2 or 4 here;
    // Rule writes 3 there.
    HtmlEndPara(false);
    if (closing) {
      Pop();
      return;
    }
    if (!Push()) return;
    Group& g = G();
    if (name == "pre") {
      g.pre = true;
      g.style = 12;
      g.para.placement |= 4;
      SetKindField(g.para.kind, 9, 4);
    } else if (name == "blockquote") {
      g.style = 9;
      g.para.leftIndent += 600;
      SetKindField(g.para.kind, 9, 1);
    } else {
      g.style = 8;
      SetKindField(g.para.kind, 9, 2);
    }
  }

  // A list one level deeper than the one around it.
  void ListTag(const std::string& name, bool closing) {
    // Example: a ul at level 1 gets leftIndent 1 * 300 + 300 = 600, a nested ul 900; a dl at level
    // 1 gets 300. The level is capped at 7, the largest the 3-bit field holds.
    HtmlEndPara(false);
    if (closing) {
      Pop();
      return;
    }
    if (!Push()) return;
    static const struct {
      const char* name;
      int kind, field, style;
    } kLists[] = {{"ol", 1, 1, 0}, {"ul", 2, 2, 0}, {"menu", 3, 4, 10}, {"dir", 4, 3, 11}, {"dl", 5, 5, 0}};
    for (const auto& l : kLists)
      if (name == l.name) {
        Group& g = G();
        g.listKind = l.kind;
        g.listLevel = g.listLevel < 7 ? g.listLevel + 1 : 7;
        SetKindField(g.para.kind, 3, uint32_t(l.field));
        SetKindField(g.para.kind, 0, uint32_t(g.listLevel));
        g.para.leftIndent = g.listLevel * 300 + (l.kind == 5 ? 0 : 300);
        g.para.firstIndent = 0;
        g.style = l.style;
        g.itemNumber = 1;
        // Items read the list's counter and indents through this index.
        g.listGroup = current_;
      }
  }

  // Bold, italic and the like switch a bit of the open group.
  void CharacterTag(const std::string& name, bool closing) {
    // The bit is switched on the current group without a push, so a closing tag clears it even
    // when an outer element set it: in "<b>a<b>b</b>c</b>" the c is not bold. b, strong and dfn
    // fall to kBold.
    const uint32_t bit = name == "i" || name == "em" || name == "cite" ? kItalic
                         : name == "u"                                 ? kUnderline
                         : name == "strike" || name == "s"             ? kStrike
                         : name == "sup"                               ? kSuper
                         : name == "sub"                               ? kSub
                                                                       : kBold;
    if (closing)
      G().bits &= ~bit;
    else
      G().bits |= bit;
  }

  // Typewriter, code and the like, and font: a group of their style.
  void StyleTag(const std::string& name, const std::string& attrs, bool closing) {
    // font matches no entry, so it keeps the enclosing style and changes only the colour.
    if (closing) {
      Pop();
      return;
    }
    if (!Push()) return;
    static const struct {
      const char* name;
      int style;
    } kStyles[] = {{"tt", 19}, {"code", 13}, {"var", 14}, {"kbd", 15}, {"samp", 16}, {"tr", 17}, {"hv", 18}};
    for (const auto& st : kStyles)
      if (name == st.name) G().style = st.style;
    std::string v;
    if (name == "font" && Attr(attrs, "COLOR", v)) G().colour = Colour(v);
  }

  // A form: its fields until it closes belong to it (past the table's
  // capacity they show, with nothing to submit).
  void FormTag(const std::string& attrs, bool closing) {
    // form_ is the index in forms_.forms, or -1 past kMaxForms, where fields still show with form
    // -1. A missing METHOD counts as GET; any other METHOD posts.
    HtmlEndPara(false);
    if (closing) {
      Pop();
      form_ = -1;
      return;
    }
    if (!Push()) return;
    form_ = -1;
    if (int(forms_.forms.size()) < kMaxForms) {
      Form f;
      std::string v;
      f.post = Attr(attrs, "METHOD", v) && !SameText1252(v, "GET");
      if (Attr(attrs, "ACTION", v)) f.action = Cut(v, 99);
      forms_.forms.push_back(f);
      form_ = int(forms_.forms.size()) - 1;
    }
    // Format shades paragraphs with this bit unless read-only.
    G().para.kind |= kKindInForm;
  }

  // Colours are in 0x00BBGGRR order, so red is 0x0000FF. Example: "#336699" gives r 0x33, g 0x66,
  // b 0x99 and 0x996633; "#33" sets only red.
  uint32_t Colour(const std::string& value) {
    uint32_t c;
    if (SameText1252(value, "red"))
      c = 0x0000FF;
    else if (SameText1252(value, "green"))
      c = 0x008000;
    else if (SameText1252(value, "blue"))
      c = 0xFF0000;
    else {
      const std::string hex = !value.empty() && value[0] == '#' ? value.substr(1) : value;
      const uint32_t r = hex.size() >= 2 ? HtmlHexValue(hex.c_str(), 2) : 0;
      const uint32_t g = hex.size() >= 4 ? HtmlHexValue(hex.c_str() + 2, 2) : 0;
      const uint32_t b = hex.size() >= 6 ? HtmlHexValue(hex.c_str() + 4, 2) : 0;
      c = r | g << 8 | b << 16;
    }
    // Text in the page's own colour would not show.
    if (c == s_.pageColour) c = c == 0 ? 0xFFFFFF : 0;
    return c;
  }

  // The rule is one paragraph character written straight through Write with its own format, so the
  // group is left unchanged.
  void Rule(const std::string& attrs) {
    HtmlEndPara(false);
    std::string v;
    int size = 0;
    if (HtmlGetAttr(attrs, "SIZE", v)) size = HtmlToTwips(v, s_.dotsPerInchX);
    int width = 100;
    if (HtmlGetAttr(attrs, "WIDTH", v)) {
      bool percent = false;
      const int t = HtmlToTwips(v, s_.dotsPerInchY, &percent);
      // A percentage width is kept as 0 to 100; an absolute width is negated after clamping to the
      // text width in twips. Example: 600 pixels at 96 dots per inch give 600 * 1440 / 96 = 9000
      // twips, with 96 used when no dpi is set.
      if (percent) {
        width = t < 0 ? 0 : t > 100 ? 100 : t;
      } else {
        const int textTwips = s_.textWidthPixels * 1440 / (s_.dotsPerInchX > 0 ? s_.dotsPerInchX : 96);
        width = -(t < 0 ? 0 : t > textTwips ? textTwips : t);
      }
    }
    int alignment = 0;
    if (HtmlGetAttr(attrs, "ALIGN", v)) alignment = SameText1252(v, "left") ? 1024 : SameText1252(v, "right") ? 2 : 0;
    const RuleParagraph r = HtmlRuleIndents(s_.textWidthPixels, s_.dotsPerInchX, width, size, alignment);
    RunFormat f = Format();
    f.para.leftIndent = r.left;
    f.para.rightIndent = r.right;
    f.para.firstIndent = r.firstLine;
    f.para.lineSpacing = r.lineSpacing;
    f.para.shading = r.shading;
    f.para.flags = r.flags;
    SetKindField(f.para.kind, 9, 3);
    Write(std::string(1, char(kParaChar)), f);
  }

  // The list's group holds the item counter, so items inside groups pushed within the list still
  // count on one list.
  void Item(const std::string& name) {
    HtmlEndPara(false);
    Group& g = G();
    const int list = g.listGroup >= 0 && g.listGroup <= current_ ? g.listGroup : current_;
    g.para.kind |= kKindListItem;
    if (name == "li") {
      // li gives every group from the list's group inward a hanging indent of -300 and the
      // list-item kind without the term bit.
      for (int i = list; i <= current_; ++i) {
        groups_[i].para.firstIndent = -300;
        groups_[i].para.kind = (groups_[i].para.kind & ~kKindTerm) | kKindListItem;
      }
      // In read-only mode the mark is written as visible text: the number for ol, a fixed mark for
      // ul, menu and dir, none for dl.
      if (s_.readOnly && g.listKind >= 1 && g.listKind <= 4) {
        char mark[24];
        if (g.listKind == 1)
          std::snprintf(mark, sizeof mark, " %d.\t", groups_[list].itemNumber);
        else
          std::snprintf(mark, sizeof mark, " \x95\t");
        Write(mark, Format());
      }
      // The counter stops at 1000000, which keeps the number within the mark buffer.
      if (groups_[list].itemNumber < 1000000) ++groups_[list].itemNumber;
    } else if (name == "dt") {
      g.para.kind |= kKindTerm;
      g.para.firstIndent = 0;
    } else {
      // dd clears the term bit, the first-line indent and bold from the list's group inward,
      // undoing what dt set.
      g.para.kind &= ~kKindTerm;
      for (int i = list; i <= current_; ++i) {
        groups_[i].para.firstIndent = 0;
        groups_[i].bits &= ~kBold;
      }
    }
  }

  // A new anchor closes an open one. </a> pops only when the innermost group is the anchor's, so
  // inside another pushed group it does nothing.
  void Anchor(const std::string& attrs, bool closing) {
    if (closing) {
      if (G().inAnchor) Pop();
      return;
    }
    if (G().inAnchor) Pop();
    if (!Push()) return;
    // The tag's text, hidden, is the code the control hands back with a click
    // and what an in-page jump searches for.
    if (!attrs.empty()) {
      RunFormat hidden = Format();
      hidden.bits |= kHidden;
      // The whole attribute text is written hidden before the anchor's own text.
      if (!Write(attrs, hidden)) return;
    }
    std::string v;
    if (HtmlGetAttr(attrs, "HREF", v)) {
      // 3280 is HTML_ANCHOR; the link look comes from the settings.
      out_.hostText(out_.context, 3280, v);
      G().colour = s_.linkColour;
      G().bits |= s_.linkBits;
      G().link = true;
    }
    G().inAnchor = true;
  }

  // A new field of the open form (form -1 outside a form: it shows, but has
  // nothing to submit); -1 when the field table is full.
  int NewField(FieldKind kind, const std::string& attrs) {
    // NAME is cut to 59 bytes and VALUE to kMaxTextAreaText; CHECKED counts by its presence.
    if (int(forms_.fields.size()) >= kMaxFields) return -1;
    FormField f;
    f.kind = kind;
    f.form = form_;
    std::string v;
    if (HtmlGetAttr(attrs, "NAME", v)) f.name = Cut(v, 59);
    if (HtmlGetAttr(attrs, "VALUE", v)) {
      f.hasValue = true;
      f.value = Cut(v, kMaxTextAreaText);
    }
    f.checked = HtmlGetAttr(attrs, "CHECKED", v) != 0;
    forms_.fields.push_back(f);
    return int(forms_.fields.size()) - 1;
  }

  // The host makes the control for the field; a false return aborts the whole pass.
  bool MakeField(int index) {
    if (!out_.field(out_.context, forms_, index)) {
      Abort();
      return false;
    }
    return true;
  }

  void Abort() {
    char line[200];
    // "word" is the last tag name, cut to 40 bytes by %.40s while its full length is printed; "beg
    // group" is 1 for an opening tag.
    std::snprintf(line, sizeof line, "pos: %ld, control: %d, beg group: %d, end group: %d, word: %.40s, word len: %d",
                  long(pos_), 1, closing_ ? 0 : 1, closing_ ? 1 : 0, word_.c_str(), int(word_.size()));
    result_.aborted = true;
    result_.diagnostic = line;
    stop_ = true;
  }

  // TYPE is matched case-free; a missing or unknown TYPE gives a text field. SIZE defaults to 40
  // within 1 to 200, MAXLENGTH to 0 within 0 to 32000.
  void Input(const std::string& attrs) {
    std::string type;
    HtmlGetAttr(attrs, "TYPE", type);
    static const struct {
      const char* name;
      FieldKind kind;
    } kTypes[] = {{"password", kPassword}, {"checkbox", kCheckBox},  {"radio", kRadio},     {"submit", kSubmit},
                  {"reset", kReset},       {"hidden", kHiddenField}, {"image", kImageField}};
    FieldKind kind = kText;
    for (const auto& t : kTypes)
      if (SameText1252(type, t.name)) kind = t.kind;
    const int index = NewField(kind, attrs);
    if (index < 0) return;
    FormField& f = forms_.fields[index];
    std::string v;
    f.size = Bounded(HtmlGetAttr(attrs, "SIZE", v) ? v : "", 40, 1, 200);
    f.lengthLimit = Bounded(HtmlGetAttr(attrs, "MAXLENGTH", v) ? v : "", 0, 0, 32000);
    if (kind == kRadio) {
      // One checked button per name in a form: a later CHECKED wins, and the
      // first of a name is checked when none is.
      bool other = false;
      // Example: three radios named x with the second CHECKED: the first is checked as none was,
      // the second unchecks it and has the host reset it, the third finds a checked one and stays
      // unchecked.
      for (int i = 0; i < index; ++i) {
        FormField& o = forms_.fields[i];
        if (o.kind != kRadio || o.form != f.form || o.name != f.name || !o.checked) continue;
        if (f.checked) {
          o.checked = false;
          out_.resetField(out_.context, forms_, i);
        } else {
          other = true;
        }
      }
      if (!other) f.checked = true;
    }
    // An image input is shown by Image with its field index rather than made by MakeField.
    if (kind == kImageField) {
      HtmlGetAttr(attrs, "SRC", f.src);
      HtmlGetAttr(attrs, "ALT", f.alt);
      Image(attrs, index);
      return;
    }
    MakeField(index);
  }

  void OpenField(const std::string& name, const std::string& attrs) {
    // A textarea or select left open is made before the next one starts.
    CloseField();
    const int index = NewField(name == "textarea" ? kTextArea : kList, attrs);
    openField_ = index < 0 ? -2 : index;
    openOption_ = -1;
    if (index < 0) return;
    FormField& f = forms_.fields[index];
    std::string v;
    if (f.kind == kTextArea) {
      // A textarea's content is its body text, so VALUE is discarded; the limit allows rows * cols
      // bytes.
      f.rows = Bounded(HtmlGetAttr(attrs, "ROWS", v) ? v : "", 3, 1, 100);
      f.cols = Bounded(HtmlGetAttr(attrs, "COLS", v) ? v : "", 40, 1, 200);
      f.lengthLimit = f.rows * f.cols + 1;
      f.value.clear();
      f.hasValue = false;
    } else {
      f.multiple = HtmlGetAttr(attrs, "MULTIPLE", v) != 0;
      // A select shows 5 rows when MULTIPLE is present, else 1, unless SIZE says otherwise.
      f.size = Bounded(HtmlGetAttr(attrs, "SIZE", v) ? v : "", f.multiple ? 5 : 1, 1, 100);
    }
  }

  // Fields that take body text are made only here, once their text or options are gathered; an
  // unmade field (-2) is just cleared.
  void CloseField() {
    const int index = openField_;
    openField_ = -1;
    openOption_ = -1;
    if (index >= 0) MakeField(index);
  }

  void Option(const std::string& attrs) {
    // Outside a select, or past kMaxOptions, the option's text is dropped.
    if (openField_ < 0) return;
    FormField& f = forms_.fields[openField_];
    if (f.kind != kList || int(f.options.size()) >= kMaxOptions) {
      openOption_ = -1;
      return;
    }
    FormOption o;
    std::string v;
    o.selected = HtmlGetAttr(attrs, "SELECTED", v) != 0;
    if (HtmlGetAttr(attrs, "VALUE", v)) o.value = Cut(v, 256);
    f.options.push_back(o);
    openOption_ = int(f.options.size()) - 1;
  }

  // ALIGN middle gives 1, top 2, anything else 0. A picture counts as a link inside a linked
  // anchor or as an image input.
  void Image(const std::string& attrs, int fieldIndex) {
    PictureRequest r;
    std::string v;
    if (HtmlGetAttr(attrs, "ALIGN", v)) r.alignment = SameText1252(v, "middle") ? 1 : SameText1252(v, "top") ? 2 : 0;
    r.imageMap = HtmlGetAttr(attrs, "ISMAP", v) != 0;
    HtmlGetAttr(attrs, "SRC", r.src);
    HtmlGetAttr(attrs, "ALT", r.alt);
    r.link = G().link || fieldIndex >= 0;
    r.fieldIndex = fieldIndex;
    r.format = Format();
    bool placed = false;
    if (!r.src.empty()) {
      if (!out_.picture(out_.context, r, placed)) {
        Abort();
        return;
      }
    }
    // With no SRC, or when the host placed nothing, the ALT text goes through Append, cut to one
    // pending run.
    if (!placed)
      for (char c : Cut(r.alt, kMaxPendingText)) Append(uint8_t(c));
  }

  // The input, the output, the settings and the form table are held by reference and must outlive
  // the parser; fields are appended to forms_.
  const uint8_t* d_;
  size_t n_;
  size_t pos_ = 0;
  const HtmlOutput& out_;
  const ReaderSettings& s_;
  FormTable& forms_;
  ReadResult result_;
  std::vector<Group> groups_;
  int current_ = 0;
  // pending_ is text not yet written, collected_ the title's text, word_ the last tag name.
  std::string pending_, collected_, word_;
  std::string tagText_, tagName_, tagAttrs_;
  bool closing_ = false;
  bool textOutput_ = true, titleOutput_ = true, inTitle_ = false;
  // Starting as at a paragraph start, so blanks before the first text are dropped.
  bool paraStart_ = true, lineBreak_ = true, lastBlank_ = false;
  bool stop_ = false;
  // openField_: -1 with no field open, -2 for one that was not added, else its index.
  int form_ = -1, openField_ = -1, openOption_ = -1;
};

// Callbacks that accept everything and place no pictures, for a pass whose result, title and forms
// are wanted without a control.
bool NoText(void*, const std::string&, const RunFormat&) { return true; }
void NoHostText(void*, int, const std::string&) {}
bool NoPicture(void*, const PictureRequest&, bool& placed) {
  placed = false;
  return true;
}
void NoBackground(void*, const std::string&) {}
bool NoField(void*, const FormTable&, int) { return true; }
void NoReset(void*, const FormTable&, int) {}

}  // namespace

// The context is null, as none of these callbacks reads it.
HtmlOutput NullHtmlOutput() { return {nullptr, NoText, NoHostText, NoPicture, NoBackground, NoField, NoReset}; }

// A fresh parser per call; forms is appended to, not cleared, here.
ReadResult HtmlParse(const uint8_t* data, size_t size, const HtmlOutput& out, const ReaderSettings& settings,
                     FormTable& forms) {
  Parser p(data, size, out, settings, forms);
  return p.Run();
}

}  // namespace html
