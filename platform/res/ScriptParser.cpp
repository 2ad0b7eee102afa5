/*
 * Turns the text of a resource script into module data in a single pass, with one token of
 * lookahead. The Lexer cuts the text into tokens and the Parser's recursive-descent methods
 * consume them, each starting at the current token and leaving the first one it does not use.
 * Numeric symbols from #define lines are shared by the script and its headers, which are parsed by
 * a nested ParseFile call with a lexer of its own. A fault is thrown as a Fault with source and
 * line and ends the whole parse. ParseScript catches it, so the caller gets either a complete
 * module or an empty one and a message.
 */
#include "platform/res/ScriptParser.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <set>
#include <utility>

#include "platform/res/StyleNames.h"

namespace res {
namespace {

// The script itself is at depth 0, so headers may nest at depths 1 to 4. These depth limits bound
// the recursion, so that hostile or damaged nesting ends in a message rather than an exhausted
// stack.
constexpr int kMaxIncludeDepth = 4;
constexpr int kMaxMenuDepth = 16;
constexpr int kMaxParenDepth = 32;
// The largest 32-bit unsigned value. Numbers and sums are held to this magnitude in 64-bit
// arithmetic, so no intermediate result can overflow.
constexpr int64_t kMaxMagnitude = 0xFFFFFFFFll;

constexpr DWORD kWsPopup = 0x80000000, kWsChild = 0x40000000, kWsVisible = 0x10000000, kWsBorder = 0x00800000,
                kWsSysMenu = 0x00080000, kWsGroup = 0x00020000, kWsTabStop = 0x00010000, kDsSetFont = 0x40;

// A fault found while reading; caught at the border of ParseScript.
struct Fault {
  std::string source;
  int line;
  std::string message;
};

// EndOfDirective is produced only at the end of a line begun by '#'. Elsewhere line ends are plain
// white space, so a statement may run over several lines.
enum class Tok { End, EndOfDirective, Ident, Number, String, Punct };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier or string contents
  int64_t number = 0;
  char punct = 0;
  int line = 1;
};

std::string Upper(std::string s) {
  // The cast matters: toupper is undefined for negative values, which bytes of UTF-8 text can be
  // where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Shows a byte outside printable ASCII as its hexadecimal value, so that error messages stay
// readable.
std::string Printable(char c) {
  auto u = static_cast<unsigned char>(c);
  char buf[16];
  if (u >= 0x20 && u < 0x7F)
    snprintf(buf, sizeof buf, "'%c'", c);
  else
    snprintf(buf, sizeof buf, "byte 0x%02X", u);
  return buf;
}

// Rejects NUL bytes and text that is not UTF-8: returns the line of the first fault (0 for none)
// and says what it is.
int FindBadText(std::string_view t, const char** what) {
  int line = 1;
  *what = "text is not UTF-8";
  size_t i = 0, n = t.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(t[i]);
    if (c == '\n') ++line;
    if (c == 0) {
      *what = "NUL byte in the text";
      return line;
    }
    if (c < 0x80) {
      ++i;
      continue;
    }
    // `extra` is the number of continuation bytes and `min` the smallest code point that needs
    // this length. A smaller result is an overlong form: E0 80 80 decodes to 0, below 0x800, and
    // is refused.
    size_t extra;
    uint32_t min;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      min = 0x10000;
    } else
      return line;
    // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of the
    // text is refused before it is read.
    if (i + extra >= n) return line;
    // The mask keeps the payload bits of the lead byte. For E2 82 AC, extra is 2 and the mask
    // 0x0F: 2, then 0x82, then 0x20AC.
    uint32_t cp = c & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      auto d = static_cast<unsigned char>(t[i + k]);
      if ((d & 0xC0) != 0x80) return line;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Besides overlong forms, this refuses surrogates and values above the Unicode range.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return line;
    i += extra + 1;
  }
  return 0;
}

// Holds only a view of the text, which must outlive the lexer; the tokens own copies of their
// contents.
class Lexer {
 public:
  Lexer(std::string_view text, std::string source) : t_(text), source_(std::move(source)) {
    // Skips a UTF-8 byte order mark, which would otherwise be an unexpected character.
    if (t_.substr(0, 3) == "\xEF\xBB\xBF") p_ = 3;
  }

  const std::string& source() const { return source_; }

  Token Next() {
    for (;;) {
      if (p_ >= t_.size()) {
        // A directive on a last line without a newline still gets its EndOfDirective; the next
        // call then returns End.
        if (inDirective_) {
          inDirective_ = false;
          return Make(Tok::EndOfDirective);
        }
        return Make(Tok::End);
      }
      char c = t_[p_];
      if (c == '\n') {
        ++p_;
        lineStart_ = true;
        if (inDirective_) {
          inDirective_ = false;
          // Made before the line count goes up, so that a fault found at the end of a directive
          // names the directive's own line.
          Token t = Make(Tok::EndOfDirective);
          ++line_;
          return t;
        }
        ++line_;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++p_;
        continue;
      }
      if (c == '/' && Peek(1) == '/') {
        while (p_ < t_.size() && t_[p_] != '\n') ++p_;
        continue;
      }
      if (c == '/' && Peek(1) == '*') {
        int start = line_;
        size_t end = t_.find("*/", p_ + 2);
        if (end == std::string_view::npos) Fail(start, "unterminated comment");
        // Counts the newlines inside the comment to keep later line numbers right. They do not end
        // a directive, so a #define may continue after a comment that spans lines.
        for (size_t k = p_; k < end; ++k)
          if (t_[k] == '\n') ++line_;
        p_ = end + 2;
        continue;
      }
      if (c == '#') {
        // lineStart_ survives blanks and comments, so '#' may be indented, but any other token on
        // the line clears it.
        if (!lineStart_ || inDirective_) Fail(line_, "'#' may only begin a line");
        inDirective_ = true;
        lineStart_ = false;
        ++p_;
        Token t = Make(Tok::Punct);
        t.punct = '#';
        return t;
      }
      lineStart_ = false;
      if (c == '"') return String();
      if (std::isdigit(static_cast<unsigned char>(c))) return Number();
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        size_t s = p_;
        while (p_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[p_])) || t_[p_] == '_')) ++p_;
        Token t = Make(Tok::Ident);
        t.text.assign(t_.substr(s, p_ - s));
        return t;
      }
      if (std::string_view(",|(){}-+~").find(c) != std::string_view::npos) {
        ++p_;
        Token t = Make(Tok::Punct);
        t.punct = c;
        return t;
      }
      Fail(line_, "unexpected " + Printable(c));
    }
  }

  [[noreturn]] void Fail(int line, std::string message) const { throw Fault{source_, line, std::move(message)}; }

 private:
  char Peek(size_t k) const { return p_ + k < t_.size() ? t_[p_ + k] : '\0'; }
  Token Make(Tok kind) const {
    Token t;
    t.kind = kind;
    t.line = line_;
    return t;
  }

  // A doubled quote stands for one quote, so "a""b" gives a"b. Neighbouring strings are not
  // joined, and a string cannot run over a line end.
  Token String() {
    Token t = Make(Tok::String);
    ++p_;
    for (;;) {
      if (p_ >= t_.size() || t_[p_] == '\n' || t_[p_] == '\r') Fail(t.line, "unterminated string");
      char c = t_[p_];
      if (c == '"') {
        if (Peek(1) == '"') {
          t.text += '"';
          p_ += 2;
          continue;
        }
        ++p_;
        return t;
      }
      if (c == '\\') {
        char e = Peek(1);
        switch (e) {
          case 'n': t.text += '\n'; break;
          // Because a backslash begins an escape, a path written with backslashes must double
          // them.
          case 't': t.text += '\t'; break;
          case 'r': t.text += '\r'; break;
          case '\\': t.text += '\\'; break;
          case '"': t.text += '"'; break;
          default: Fail(t.line, "unknown escape \\" + std::string(1, e == '\n' || e == '\0' ? ' ' : e) + " in string");
        }
        p_ += 2;
        continue;
      }
      t.text += c;
      ++p_;
    }
  }

  Token Number() {
    Token t = Make(Tok::Number);
    uint64_t v = 0;
    bool hex = t_[p_] == '0' && (Peek(1) == 'x' || Peek(1) == 'X');
    if (hex) {
      p_ += 2;
      size_t s = p_;
      while (p_ < t_.size() && std::isxdigit(static_cast<unsigned char>(t_[p_]))) {
        char c = t_[p_++];
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        v = v * 16 + static_cast<uint64_t>(d);
        // Checked after each digit: v is at most 0xFFFFFFFF before the next step, so multiplying
        // by 16 or 10 cannot overflow 64 bits.
        if (v > static_cast<uint64_t>(kMaxMagnitude)) Fail(t.line, "number too large");
      }
      if (p_ == s) Fail(t.line, "hexadecimal number without digits");
    } else {
      // A leading zero has no special meaning: 010 is ten.
      while (p_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[p_]))) {
        v = v * 10 + static_cast<uint64_t>(t_[p_++] - '0');
        if (v > static_cast<uint64_t>(kMaxMagnitude)) Fail(t.line, "number too large");
      }
    }
    while (p_ < t_.size() && (t_[p_] == 'u' || t_[p_] == 'U' || t_[p_] == 'l' || t_[p_] == 'L')) ++p_;
    // The C suffixes u and l are skipped above; another letter, digit or underscore here, as in
    // 12ab, is a fault rather than the start of a new token.
    if (p_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[p_])) || t_[p_] == '_'))
      Fail(t.line, "malformed number");
    t.number = static_cast<int64_t>(v);
    return t;
  }

  std::string_view t_;
  std::string source_;
  size_t p_ = 0;
  int line_ = 1;
  bool inDirective_ = false;
  bool lineStart_ = true;
};

// One row per control keyword. `defaults` are the style bits added to WS_CHILD and WS_VISIBLE, and
// `shape` selects the argument list that Control reads: with leading text, without it, with an
// optional size, or with class and style spelled out.
struct ControlStatement {
  const char* keyword;
  const char* className;
  DWORD defaults;
  enum Shape { kText, kNoText, kIcon, kControl } shape;
};

constexpr ControlStatement kControlStatements[] = {
    {"LTEXT", "Static", 0x0 /*SS_LEFT*/ | kWsGroup, ControlStatement::kText},
    {"RTEXT", "Static", 0x2 /*SS_RIGHT*/ | kWsGroup, ControlStatement::kText},
    {"CTEXT", "Static", 0x1 /*SS_CENTER*/ | kWsGroup, ControlStatement::kText},
    {"PUSHBUTTON", "Button", 0x0 /*BS_PUSHBUTTON*/ | kWsTabStop, ControlStatement::kText},
    {"DEFPUSHBUTTON", "Button", 0x1 /*BS_DEFPUSHBUTTON*/ | kWsTabStop, ControlStatement::kText},
    {"GROUPBOX", "Button", 0x7 /*BS_GROUPBOX*/, ControlStatement::kText},
    {"CHECKBOX", "Button", 0x2 /*BS_CHECKBOX*/ | kWsTabStop, ControlStatement::kText},
    {"AUTOCHECKBOX", "Button", 0x3 /*BS_AUTOCHECKBOX*/ | kWsTabStop, ControlStatement::kText},
    {"RADIOBUTTON", "Button", 0x4 /*BS_RADIOBUTTON*/ | kWsTabStop, ControlStatement::kText},
    {"AUTORADIOBUTTON", "Button", 0x9 /*BS_AUTORADIOBUTTON*/ | kWsTabStop, ControlStatement::kText},
    {"STATE3", "Button", 0x5 /*BS_3STATE*/ | kWsTabStop, ControlStatement::kText},
    {"AUTO3STATE", "Button", 0x6 /*BS_AUTO3STATE*/ | kWsTabStop, ControlStatement::kText},
    {"EDITTEXT", "Edit", 0x0 /*ES_LEFT*/ | kWsBorder | kWsTabStop, ControlStatement::kNoText},
    {"COMBOBOX", "ComboBox", 0x1 /*CBS_SIMPLE*/ | kWsTabStop, ControlStatement::kNoText},
    {"LISTBOX", "ListBox", 0x1 /*LBS_NOTIFY*/ | kWsBorder, ControlStatement::kNoText},
    {"SCROLLBAR", "ScrollBar", 0x0 /*SBS_HORZ*/, ControlStatement::kNoText},
    {"ICON", "Static", 0x3 /*SS_ICON*/, ControlStatement::kIcon},
    {"CONTROL", nullptr, 0, ControlStatement::kControl},
};

class Parser {
 public:
  // Keeps a reference to the options and a pointer to the output, so both must outlive the parser.
  // The standard ids are entered as if by #define: a script may define them again with the same
  // value, but another value is a fault.
  Parser(const ParseOptions& options, ModuleData* out) : opt_(options), out_(out) {
    for (auto [name, value] : {std::pair<const char*, int64_t>{"IDOK", 1},
                               {"IDCANCEL", 2},
                               {"IDABORT", 3},
                               {"IDRETRY", 4},
                               {"IDIGNORE", 5},
                               {"IDYES", 6},
                               {"IDNO", 7},
                               {"IDCLOSE", 8},
                               {"IDHELP", 9},
                               {"IDC_STATIC", -1}})
      symbols_[name] = value;
  }

  // Parses one text to its end, the script or a header. The lexer and current token of the
  // including file are set aside and put back, so that Directive carries on where it stopped.
  // After a fault they are not restored, which is why a parser cannot be used again once it has
  // thrown.
  void ParseFile(std::string_view text, const std::string& source, bool header, int depth) {
    if (text.size() > kMaxScriptBytes) throw Fault{source, 1, "file too large"};
    const char* what = nullptr;
    if (int bad = FindBadText(text, &what)) throw Fault{source, bad, what};
    Lexer lexer(text, source);
    Lexer* savedLexer = lx_;
    Token savedTok = tok_;
    lx_ = &lexer;
    Advance();
    while (tok_.kind != Tok::End) {
      if (IsPunct('#')) {
        Directive(depth);
      } else if (header) {
        Fail("a companion header holds only #define lines");
      } else {
        Statement();
      }
    }
    lx_ = savedLexer;
    tok_ = savedTok;
  }

 private:
  // ---- token helpers
  void Advance() { tok_ = lx_->Next(); }
  [[noreturn]] void Fail(const std::string& message) const { lx_->Fail(tok_.line, message); }
  bool IsPunct(char c) const { return tok_.kind == Tok::Punct && tok_.punct == c; }
  // Keywords are compared without regard to case, whereas #defined names must match exactly.
  bool IsKeyword(const char* kw) const { return tok_.kind == Tok::Ident && Upper(tok_.text) == kw; }
  bool Accept(char c) {
    if (!IsPunct(c)) return false;
    Advance();
    return true;
  }
  void Expect(char c) {
    if (!Accept(c)) Fail(std::string("expected '") + c + "' but found " + Describe());
  }
  // BEGIN and '{' are interchangeable, as are END and '}'.
  bool IsBegin() const { return IsKeyword("BEGIN") || IsPunct('{'); }
  bool IsEnd() const { return IsKeyword("END") || IsPunct('}'); }
  void ExpectBegin() {
    if (!IsBegin()) Fail("expected BEGIN but found " + Describe());
    Advance();
  }
  std::string Describe() const {
    switch (tok_.kind) {
      case Tok::End: return "the end of the file";
      case Tok::EndOfDirective: return "the end of the line";
      case Tok::Ident: return "'" + tok_.text + "'";
      case Tok::Number: return "the number " + std::to_string(tok_.number);
      case Tok::String: return "a string";
      case Tok::Punct: return std::string("'") + tok_.punct + "'";
    }
    return "?";
  }
  std::string ExpectString(const char* what) {
    if (tok_.kind != Tok::String) Fail(std::string("expected ") + what + " (a quoted string) but found " + Describe());
    // Moving the text out is fine because Advance replaces the token at once.
    std::string s = std::move(tok_.text);
    Advance();
    return s;
  }

  // ---- numbers: literals, #defined names, + - ~ and parentheses
  int64_t Expr(int depth = 0) {
    int64_t v = Term(depth);
    while (IsPunct('+') || IsPunct('-')) {
      char op = tok_.punct;
      Advance();
      int64_t t = Term(depth);
      v = op == '+' ? v + t : v - t;
      if (v > kMaxMagnitude || v < -kMaxMagnitude) Fail("number out of range");
    }
    return v;
  }
  int64_t Term(int depth) {
    // Signs and '~' count as nesting too, since a long run of them recurses just as parentheses
    // do.
    if (depth > kMaxParenDepth) Fail("expression nested too deeply");
    if (Accept('-')) return -Term(depth + 1);
    if (Accept('+')) return Term(depth + 1);
    // Complements in 32 bits, giving a non-negative result: ~1 is 0xFFFFFFFE, not -2.
    if (Accept('~')) return static_cast<int64_t>(~static_cast<uint32_t>(Term(depth + 1)));
    if (Accept('(')) {
      int64_t v = Expr(depth + 1);
      Expect(')');
      return v;
    }
    if (tok_.kind == Tok::Number) {
      int64_t v = tok_.number;
      Advance();
      return v;
    }
    if (tok_.kind == Tok::Ident) {
      auto it = symbols_.find(tok_.text);
      if (it == symbols_.end()) Fail("undefined symbol '" + tok_.text + "'");
      Advance();
      return it->second;
    }
    Fail("expected a number but found " + Describe());
  }
  int64_t Ranged(int64_t lo, int64_t hi, const char* what) {
    // Noted before Expr moves on, since the token after the number may be on a later line.
    int line = tok_.line;
    int64_t v = Expr();
    if (v < lo || v > hi)
      lx_->Fail(line, std::string(what) + " " + std::to_string(v) + " out of range " + std::to_string(lo) + ".." +
                          std::to_string(hi));
    return v;
  }
  short Coord(const char* what) { return static_cast<short>(Ranged(-32768, 32767, what)); }

  // ---- styles: names, numbers and #defined names joined with '|'; NOT clears bits
  DWORD StyleExpr(DWORD start, bool extended, int depth = 0) {
    if (depth > kMaxParenDepth) Fail("expression nested too deeply");
    DWORD v = start;
    do {
      bool clear = false;
      if (IsKeyword("NOT")) {
        clear = true;
        Advance();
      }
      DWORD x = StyleTerm(extended, depth);
      v = clear ? (v & ~x) : (v | x);
    } while (Accept('|'));
    return v;
  }
  DWORD StyleTerm(bool extended, int depth) {
    if (Accept('(')) {
      DWORD v = StyleExpr(0, extended, depth + 1);
      Expect(')');
      return v;
    }
    if (tok_.kind == Tok::Ident) {
      DWORD v = 0;
      // Built-in style names win over #defined names; the symbols are searched only for names the
      // table does not know.
      bool known = extended ? LookupExStyleName(tok_.text, &v) : LookupStyleName(tok_.text, &v);
      if (!known) {
        auto it = symbols_.find(tok_.text);
        if (it == symbols_.end())
          Fail(std::string("unknown ") + (extended ? "extended style" : "style") + " name '" + tok_.text + "'");
        v = static_cast<DWORD>(it->second);
      }
      Advance();
      return v;
    }
    if (tok_.kind == Tok::Number || IsPunct('-') || IsPunct('~')) return static_cast<DWORD>(Expr());
    Fail("expected a style but found " + Describe());
  }

  // ---- directives
  void Directive(int depth) {
    Advance();  // '#'
    if (tok_.kind != Tok::Ident) Fail("expected a directive after '#'");
    std::string name = tok_.text;
    Advance();
    if (name == "define") {
      if (tok_.kind != Tok::Ident) Fail("expected a name after #define");
      std::string symbol = tok_.text;
      int line = tok_.line;
      Advance();
      // Without this check a bare #define would be reported as a missing number instead of a
      // missing value.
      if (tok_.kind == Tok::EndOfDirective) Fail("#define " + symbol + " needs a value");
      int64_t v = Expr();
      // Repeating a definition with the same value is allowed, so headers may overlap.
      auto it = symbols_.find(symbol);
      if (it != symbols_.end() && it->second != v) lx_->Fail(line, "'" + symbol + "' redefined with another value");
      symbols_[symbol] = v;
    } else if (name == "include") {
      std::string file = ExpectString("a header name");
      // Allows only a plain file name, so an #include cannot lead out of the script's folder.
      if (file.empty() || file == "." || file == ".." || file.find_first_of("/\\") != std::string::npos)
        Fail("#include names a header beside the script, without folders");
      if (tok_.kind != Tok::EndOfDirective) Fail("unexpected " + Describe() + " after #include");
      if (!included_.insert(file).second) {
        Advance();
        return;
      }
      if (depth + 1 > kMaxIncludeDepth) Fail("headers included too deeply");
      std::string text;
      if (!opt_.readInclude || !opt_.readInclude(file, &text)) Fail("cannot read header '" + file + "'");
      // When this returns, the current token is again the EndOfDirective of the #include line,
      // which the check below expects.
      ParseFile(text, file, true, depth + 1);
    } else if (name == "pragma") {
      // Has no further effect, since included_ already keeps a header from being read twice.
      if (!IsKeyword("ONCE")) Fail("only #pragma once is understood");
      Advance();
    } else {
      Fail("unknown directive #" + name);
    }
    if (tok_.kind != Tok::EndOfDirective) Fail("unexpected " + Describe() + " at the end of #" + name);
    Advance();
  }

  // ---- statements
  void Statement() {
    if (IsKeyword("STRINGTABLE")) return StringTable();
    int line = tok_.line;
    UINT id = 0;
    std::string name;
    if (tok_.kind == Tok::String) {
      name = ExpectString("a name");
      // Refused because Dialog takes an empty name to mean a template known by id.
      if (name.empty()) lx_->Fail(line, "empty resource name");
    } else if (tok_.kind == Tok::Number || tok_.kind == Tok::Ident || tok_.kind == Tok::Punct) {
      if (tok_.kind == Tok::Ident && !symbols_.count(tok_.text))
        Fail("'" + tok_.text + "' is neither a statement nor a #defined id");
      // Zero is excluded, as a template's id of 0 means that it is known by name only.
      id = static_cast<UINT>(Ranged(1, 65535, "resource id"));
    } else {
      Fail("expected a resource statement but found " + Describe());
    }
    if (IsKeyword("DIALOG") || IsKeyword("DIALOGEX")) return Dialog(id, name, line);
    if (!name.empty()) Fail("only dialog templates may have a name");
    if (IsKeyword("MENU")) return MenuStatement(id, line);
    if (IsKeyword("TOOLBAR")) return ToolbarStatement(id, line);
    if (IsKeyword("BITMAP")) return Image(id, ImageKind::Bitmap, line);
    if (IsKeyword("PNG")) return Image(id, ImageKind::Png, line);
    if (IsKeyword("ICON")) return Image(id, ImageKind::Icon, line);
    if (IsKeyword("CURSOR")) return Image(id, ImageKind::Cursor, line);
    Fail("unknown resource type " + Describe());
  }

  // Each entry is an id, an optional comma and a text. Several tables add to one map, so an id
  // must be unique across the whole script, not just within its table.
  void StringTable() {
    Advance();
    int begin = tok_.line;
    ExpectBegin();
    while (!IsEnd()) {
      // END is looked for before End, and the message names the line of BEGIN, since the end of
      // the file says little about which block was left open.
      if (tok_.kind == Tok::End) Fail("missing END of the STRINGTABLE begun at line " + std::to_string(begin));
      int line = tok_.line;
      auto id = static_cast<UINT>(Ranged(0, 65535, "string id"));
      Accept(',');
      std::string text = ExpectString("the string's text");
      if (out_->strings.count(id)) lx_->Fail(line, "string " + std::to_string(id) + " defined twice");
      out_->strings.emplace(id, std::move(text));
    }
    Advance();
  }

  void Dialog(UINT id, const std::string& name, int line) {
    DialogTemplate d;
    d.id = id;
    d.name = name;
    d.line = line;
    d.extended = IsKeyword("DIALOGEX");
    Advance();
    d.x = Coord("x");
    Expect(',');
    d.y = Coord("y");
    Expect(',');
    d.cx = Coord("width");
    Expect(',');
    d.cy = Coord("height");
    if (d.extended && Accept(',')) d.helpId = static_cast<DWORD>(Ranged(0, kMaxMagnitude, "help id"));
    bool styleGiven = false;
    // The header statements may come in any order, and a repeated one overwrites the earlier. At
    // the end of the file the last branch fails, so the loop cannot spin.
    while (!IsBegin()) {
      if (IsKeyword("STYLE")) {
        Advance();
        d.style = StyleExpr(0, false);
        styleGiven = true;
      } else if (IsKeyword("EXSTYLE")) {
        Advance();
        d.exStyle = StyleExpr(0, true);
      } else if (IsKeyword("CAPTION")) {
        Advance();
        d.caption = ExpectString("the caption");
      } else if (IsKeyword("FONT")) {
        Advance();
        d.font.pointSize = static_cast<int>(Ranged(1, 255, "point size"));
        Expect(',');
        d.font.face = ExpectString("the face name");
        // The optional values are positional: to give the character set, weight and italic must be
        // given as well. Values left out keep the defaults of DialogFont.
        if (Accept(',')) d.font.weight = static_cast<int>(Ranged(0, 1000, "weight"));
        if (Accept(',')) d.font.italic = Ranged(0, 1, "italic flag") != 0;
        if (Accept(',')) d.font.charset = static_cast<int>(Ranged(0, 255, "character set"));
        d.hasFont = true;
      } else {
        Fail("expected BEGIN or a dialog statement but found " + Describe());
      }
    }
    // Popup, border and system menu, 0x80880000, apply only without a STYLE statement; even STYLE
    // 0 replaces them.
    if (!styleGiven) d.style = kWsPopup | kWsBorder | kWsSysMenu;
    // Done after the loop because a STYLE statement that follows FONT would overwrite the bit.
    if (d.hasFont) d.style |= kDsSetFont;
    int begin = tok_.line;
    Advance();
    while (!IsEnd()) {
      if (tok_.kind == Tok::End) Fail("missing END of the dialog begun at line " + std::to_string(begin));
      Control(d);
    }
    Advance();
    if (!name.empty()) {
      if (out_->namedDialogs.count(name)) lx_->Fail(line, "dialog \"" + name + "\" defined twice");
      out_->namedDialogs.emplace(name, std::move(d));
    } else {
      if (out_->dialogs.count(id)) lx_->Fail(line, "dialog " + std::to_string(id) + " defined twice");
      out_->dialogs.emplace(id, std::move(d));
    }
  }

  // Reads one control line, or an ITEMS line for the combo box just before it. The order of
  // arguments is text, id, [class, style], x, y, width, height, [style], [extended style], where
  // the shape decides which are present.
  void Control(DialogTemplate& d) {
    if (tok_.kind != Tok::Ident) Fail("expected a control statement but found " + Describe());
    int line = tok_.line;
    std::string kw = Upper(tok_.text);
    if (kw == "ITEMS") {
      Advance();
      if (d.items.empty() || d.items.back().className != "ComboBox") lx_->Fail(line, "ITEMS must follow a combo box");
      // Several ITEMS lines in a row append to the same combo box.
      auto& items = d.items.back().initItems;
      do items.push_back(ExpectString("an item"));
      while (Accept(','));
      return;
    }
    const ControlStatement* st = nullptr;
    for (const auto& s : kControlStatements)
      if (kw == s.keyword) st = &s;
    if (!st) Fail("unknown control statement '" + tok_.text + "'");
    Advance();
    DialogItem item;
    item.line = line;
    DWORD base = kWsChild | kWsVisible | st->defaults;
    if (st->shape != ControlStatement::kNoText) {
      ControlText(&item);
      Expect(',');
    }
    item.id = static_cast<int>(Ranged(-1, 65535, "control id"));
    Expect(',');
    if (st->shape == ControlStatement::kControl) {
      std::string cls;
      if (tok_.kind == Tok::String || tok_.kind == Tok::Ident) {
        cls = tok_.text;
      } else {
        Fail("expected a window class but found " + Describe());
      }
      // Advance comes after the lookup so that a fault is reported at the class name itself.
      // Storing the canonical spelling lets later comparisons, such as the ITEMS check, be exact.
      const char* canonical = CanonicalControlClass(cls);
      if (!canonical) Fail("unknown control class '" + cls + "'");
      item.className = canonical;
      Advance();
      Expect(',');
      item.style = StyleExpr(base, false);
      Expect(',');
    } else {
      item.className = st->className;
      item.style = base;
    }
    item.x = Coord("x");
    Expect(',');
    item.y = Coord("y");
    if (st->shape == ControlStatement::kIcon) {
      // ICON text, id, x, y [, cx, cy [, style [, exstyle]]]
      if (Accept(',')) {
        item.cx = Coord("width");
        Expect(',');
        item.cy = Coord("height");
        if (Accept(',')) {
          item.style = StyleExpr(base, false);
          if (Accept(',')) TrailingExStyle(d, &item);
        }
      }
    } else {
      Expect(',');
      item.cx = Coord("width");
      Expect(',');
      item.cy = Coord("height");
      if (st->shape == ControlStatement::kControl) {
        if (Accept(',')) TrailingExStyle(d, &item);
      } else if (Accept(',')) {
        if (item.className == std::string("ComboBox")) {
          // A combo box kind given on the line replaces the default kind (CBS_SIMPLE) instead
          // of being added to it: CBS_DROPDOWN | CBS_SIMPLE would read as CBS_DROPDOWNLIST.
          item.style = StyleExpr(base & ~DWORD{0x3}, false);
          // Puts CBS_SIMPLE back when the line's style names no kind. The base 0x50010001 is cut
          // to 0x50010000: a style of 2 gives 0x50010002, while a style without the low two bits
          // ends with 1 again.
          if (!(item.style & 0x3)) item.style |= 0x1;
        } else {
          item.style = StyleExpr(base, false);
        }
        if (Accept(',')) TrailingExStyle(d, &item);
      }
    }
    d.items.push_back(std::move(item));
  }

  void TrailingExStyle(const DialogTemplate& d, DialogItem* item) {
    item->exStyle = StyleExpr(0, true);
    // A help id is read only in a DIALOGEX template; in a plain DIALOG the comma is left over and
    // fails as the start of the next control.
    if (d.extended && Accept(',')) item->helpId = static_cast<DWORD>(Ranged(0, kMaxMagnitude, "help id"));
  }

  // A number in place of the text names an image, stored apart from the text, which then stays
  // empty.
  void ControlText(DialogItem* item) {
    if (tok_.kind == Tok::String) {
      item->text = ExpectString("the control's text");
    } else {
      item->imageId = static_cast<UINT>(Ranged(1, 65535, "image id"));
    }
  }

  void MenuStatement(UINT id, int line) {
    Advance();
    Menu m;
    m.id = id;
    m.line = line;
    int begin = tok_.line;
    ExpectBegin();
    m.items = MenuItems(1, begin);
    if (out_->menus.count(id)) lx_->Fail(line, "menu " + std::to_string(id) + " defined twice");
    out_->menus.emplace(id, std::move(m));
  }

  // Reads items up to and including the END of the block; the caller has already consumed BEGIN.
  // Popups recurse with the line of their own BEGIN, so an unclosed inner block is reported by its
  // own line.
  std::vector<MenuItem> MenuItems(int depth, int begin) {
    if (depth > kMaxMenuDepth) Fail("menus nested too deeply");
    std::vector<MenuItem> items;
    while (!IsEnd()) {
      if (tok_.kind == Tok::End) Fail("missing END of the menu block begun at line " + std::to_string(begin));
      MenuItem item;
      if (IsKeyword("MENUITEM")) {
        Advance();
        if (IsKeyword("SEPARATOR")) {
          Advance();
          item.flags = kMenuSeparator;
        } else {
          item.text = ExpectString("the item's text");
          Expect(',');
          item.id = static_cast<UINT>(Ranged(0, 65535, "command id"));
          item.flags = MenuOptions();
        }
      } else if (IsKeyword("POPUP")) {
        Advance();
        item.text = ExpectString("the popup's text");
        // The popup bit is added here, not read from the script, so it is set even on a popup with
        // no items.
        item.flags = MenuOptions() | kMenuPopup;
        int inner = tok_.line;
        ExpectBegin();
        item.items = MenuItems(depth + 1, inner);
      } else {
        Fail("expected MENUITEM, POPUP or END but found " + Describe());
      }
      items.push_back(std::move(item));
    }
    Advance();
    return items;
  }

  void ToolbarStatement(UINT id, int line) {
    Advance();
    Toolbar t;
    t.id = id;
    t.line = line;
    t.buttonWidth = static_cast<int>(Ranged(1, 256, "button width"));
    Expect(',');
    t.buttonHeight = static_cast<int>(Ranged(1, 256, "button height"));
    int begin = tok_.line;
    ExpectBegin();
    while (!IsEnd()) {
      if (tok_.kind == Tok::End) Fail("missing END of the TOOLBAR begun at line " + std::to_string(begin));
      if (IsKeyword("BUTTON")) {
        Advance();
        t.buttons.push_back(static_cast<UINT>(Ranged(1, 65535, "command id")));
      } else if (IsKeyword("SEPARATOR")) {
        Advance();
        // Zero cannot clash with a command, because BUTTON accepts ids from 1 up.
        t.buttons.push_back(0);
      } else {
        Fail("expected BUTTON, SEPARATOR or END but found " + Describe());
      }
      if (t.buttons.size() > 1024) Fail("too many toolbar buttons");
    }
    Advance();
    if (out_->toolbars.count(id)) lx_->Fail(line, "toolbar " + std::to_string(id) + " defined twice");
    out_->toolbars.emplace(id, std::move(t));
  }

  // Collects option words until a token is neither a comma nor an option. Commas between them are
  // optional, so `GRAYED, CHECKED` and `GRAYED CHECKED` both give 0x0009.
  UINT MenuOptions() {
    static constexpr std::pair<const char*, UINT> kOptions[] = {
        {"GRAYED", kMenuGrayed},         {"INACTIVE", kMenuInactive}, {"CHECKED", kMenuChecked},
        {"MENUBARBREAK", kMenuBarBreak}, {"MENUBREAK", kMenuBreak},   {"HELP", kMenuHelp}};
    UINT flags = 0;
    for (;;) {
      if (Accept(',')) continue;
      bool found = false;
      for (const auto& [name, flag] : kOptions) {
        if (IsKeyword(name)) {
          flags |= flag;
          found = true;
        }
      }
      if (!found) return flags;
      Advance();
    }
  }

  void Image(UINT id, ImageKind kind, int line) {
    Advance();
    std::string path = ExpectString("the image's file");
    // Backslashes become slashes before the checks below, so a path with a leading backslash is
    // refused as absolute too.
    for (char& c : path)
      if (c == '\\') c = '/';
    if (path.empty()) lx_->Fail(line, "empty image path");
    if (path[0] == '/') lx_->Fail(line, "image paths are relative to the script");
    // The kind is part of the key, so a bitmap and an icon may share an id; two images of one kind
    // may not.
    auto key = std::make_pair(kind, id);
    if (out_->images.count(key)) lx_->Fail(line, "image " + std::to_string(id) + " of this type defined twice");
    ImageEntry e;
    e.id = id;
    e.kind = kind;
    e.line = line;
    e.path = opt_.baseDir.empty() ? path : opt_.baseDir + "/" + path;
    out_->images.emplace(key, std::move(e));
  }

  const ParseOptions& opt_;
  ModuleData* out_;
  Lexer* lx_ = nullptr;
  Token tok_;
  // Shared by the script and its headers, and looked up at the point of use, so a name must be
  // defined before the line that needs it.
  std::map<std::string, int64_t> symbols_;
  std::set<std::string> included_;
};

}  // namespace

bool ParseScript(std::string_view text, const ParseOptions& options, ModuleData* out, std::string* error) {
  // Parsing fills a local object, moved to `out` only on success, so half-read data never reaches
  // the caller.
  ModuleData data;
  data.source = options.source;
  data.baseDir = options.baseDir;
  std::string message;
  try {
    Parser parser(options, &data);
    parser.ParseFile(text, options.source, false, 0);
    *out = std::move(data);
    if (error) error->clear();
    return true;
  } catch (const Fault& f) {
    // Gives "source:line: message"; for a fault in a header, source and line are those of the
    // header.
    message = f.source + ":" + std::to_string(f.line) + ": " + f.message;
  } catch (const std::bad_alloc&) {
    message = options.source + ": out of memory";
  }
  *out = ModuleData{};
  if (error) *error = message;
  return false;
}

}  // namespace res
