/*
 * Turns a filter text into a tree of conditions and tests dataset rows against it. Parse checks
 * the grammar alone and knows no columns, so the leaves keep field names and literals as text.
 * Bind then walks the same tree, looks the names up and converts the literals once, which spares
 * Match any parsing per row. Match indexes rows by the columns Bind stored, so Bind must have
 * succeeded first and the rows must have the layout of the fields given to it. Without a tree,
 * both steps are skipped and every row is accepted.
 */
#include "platform/data/filter_expr.h"

#include <cmath>

#include "platform/core/exceptions.h"
#include "platform/core/text_case.h"
#include "platform/core/utf8.h"

namespace platform {

enum class CmpOp { Eq, Ne, Lt, Gt, Le, Ge };

// And and Or use both children, Not uses only left, and the other kinds are leaves. The parser
// fills field, literal_text and literal_quoted; binding fills column, type and whichever of text,
// number or millis suits the type. Binding leaves literal_text unchanged, so a tree can be bound
// again to other fields.
struct FilterExpr::Node {
  enum Kind { And, Or, Not, Compare, IsNull, IsNotNull } kind = Compare;
  std::unique_ptr<Node> left, right;
  // Compare / IsNull
  CmpOp op = CmpOp::Eq;
  std::string field;
  std::string literal_text;
  bool literal_quoted = false;
  size_t position = 0;
  int column = -1;
  FieldType type = FieldType::String;
  // The literal read by the field's type.
  std::string text;
  double number = 0;
  int64_t millis = 0;
};

namespace {

using Node = FilterExpr::Node;

// Recursive descent with one method per precedence level: Or calls And, And calls Not, Not calls
// Primary, and a parenthesis leads back to Or. pos_ is the next unread byte and never passes the
// end. The nodes own copies of their texts, so the tree may outlive the text parsed.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::unique_ptr<Node> ParseAll() {
    Blank();
    if (pos_ == text_.size()) return nullptr;
    auto node = Or();
    Blank();
    // Text left over after a whole expression, as in A = 1 B = 2, is an error and not ignored.
    if (pos_ != text_.size()) Fail("unexpected text");
    return node;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    // Cut between characters: the message may travel as JSON, which needs valid UTF-8.
    std::string shown(text_.substr(0, Utf8PrefixBytes(text_, 200)));
    throw EDatabaseError("Filter expression: " + what + " at position " + std::to_string(pos_ + 1) +
                         " in '" + shown + "'");
  }

  void Blank() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\n')) {
      ++pos_;
    }
  }

  // Every byte of a multi-byte UTF-8 character counts as part of a word, so accented names need no
  // brackets. The cast matters because plain char may be signed and would then never reach 0x80.
  static bool WordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  }

  // Consumes the keyword when it stands next, as a whole word.
  bool Keyword(std::string_view word) {
    Blank();
    if (pos_ + word.size() > text_.size()) return false;
    if (!SameTextIgnoringCase(text_.substr(pos_, word.size()), word)) return false;
    // Without this test, ORDER would be taken as OR followed by DER.
    if (pos_ + word.size() < text_.size() && WordChar(text_[pos_ + word.size()])) return false;
    pos_ += word.size();
    return true;
  }

  std::unique_ptr<Node> Join(Node::Kind kind, std::unique_ptr<Node> l, std::unique_ptr<Node> r) {
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->left = std::move(l);
    n->right = std::move(r);
    return n;
  }

  // Each operand is a complete And, so A = 1 OR B = 2 AND C = 3 becomes Or(A, And(B, C)). Chains
  // of OR lean left.
  std::unique_ptr<Node> Or() {
    auto node = And();
    while (Keyword("OR")) node = Join(Node::Or, std::move(node), And());
    return node;
  }

  std::unique_ptr<Node> And() {
    auto node = Not();
    while (Keyword("AND")) node = Join(Node::And, std::move(node), Not());
    return node;
  }

  std::unique_ptr<Node> Not() {
    // Nested parentheses and repeated NOTs both pass through here, so this one counter bounds the
    // parser's recursion. Operands side by side do not add up, because the level is given back on
    // return.
    if (++depth_ > 200) Fail("expression nested too deeply");
    std::unique_ptr<Node> node;
    if (Keyword("NOT")) {
      // NOT takes only the next operand: NOT A = 1 AND B = 2 reads as And(Not(A), B).
      node = Join(Node::Not, Not(), nullptr);
    } else {
      node = Primary();
    }
    --depth_;
    return node;
  }

  std::unique_ptr<Node> Primary() {
    Blank();
    // Also covers FieldName, which reads the byte at pos_ without a test of its own.
    if (pos_ >= text_.size()) Fail("expected a field name");
    if (text_[pos_] == '(') {
      ++pos_;
      auto node = Or();
      Blank();
      if (pos_ >= text_.size() || text_[pos_] != ')') Fail("expected ')'");
      ++pos_;
      return node;
    }
    auto node = std::make_unique<Node>();
    node->position = pos_;
    node->field = FieldName();
    if (Keyword("IS")) {
      node->kind = Keyword("NOT") ? Node::IsNotNull : Node::IsNull;
      if (!Keyword("NULL")) Fail("expected NULL");
      return node;
    }
    node->op = Operator();
    Literal(*node);
    return node;
  }

  std::string FieldName() {
    Blank();
    // Brackets admit names with blanks and reserved words, such as [NOT]. The name runs to the
    // first closing bracket.
    if (text_[pos_] == '[') {
      const size_t end = text_.find(']', pos_ + 1);
      if (end == std::string_view::npos) Fail("missing ']'");
      std::string name(text_.substr(pos_ + 1, end - pos_ - 1));
      if (name.empty()) Fail("empty field name");
      pos_ = end + 1;
      return name;
    }
    const size_t start = pos_;
    while (pos_ < text_.size() && WordChar(text_[pos_])) ++pos_;
    if (pos_ == start) Fail("expected a field name");
    std::string name(text_.substr(start, pos_ - start));
    for (const char* reserved : {"AND", "OR", "NOT", "IS", "NULL"}) {
      if (SameTextIgnoringCase(name, reserved)) {
        // Steps back so that the message points at the start of the word.
        pos_ = start;
        Fail("expected a field name");
      }
    }
    return name;
  }

  CmpOp Operator() {
    Blank();
    auto next = [&](std::string_view op) {
      if (text_.substr(pos_, op.size()) != op) return false;
      pos_ += op.size();
      return true;
    };
    // Two-character operators are tried before their one-character beginnings; otherwise <= would
    // match as < and leave the = to be read as a value.
    if (next("<>")) return CmpOp::Ne;
    if (next("<=")) return CmpOp::Le;
    if (next(">=")) return CmpOp::Ge;
    if (next("=")) return CmpOp::Eq;
    if (next("<")) return CmpOp::Lt;
    if (next(">")) return CmpOp::Gt;
    Fail("expected a comparison operator");
  }

  void Literal(Node& node) {
    Blank();
    if (pos_ >= text_.size()) Fail("expected a value");
    if (text_[pos_] == '\'') {
      std::string value;
      ++pos_;
      for (;;) {
        if (pos_ >= text_.size()) Fail("unterminated text");
        if (text_[pos_] == '\'') {
          // A doubled quote stands for one quote character: 'O''Neil' yields O'Neil.
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
            value += '\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        value += text_[pos_++];
      }
      node.literal_text = std::move(value);
      node.literal_quoted = true;
      return;
    }
    const size_t start = pos_;
    if (text_[pos_] == '-' || text_[pos_] == '+') ++pos_;
    // Only collects characters; whether they form a number is decided when binding converts them.
    // For a string field they stay text, so CODE = 03 looks for "03".
    while (pos_ < text_.size() &&
           ((text_[pos_] >= '0' && text_[pos_] <= '9') || text_[pos_] == '.' ||
            text_[pos_] == ',' || text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
    }
    // Refuses an empty scan and a single character that is no digit, such as a lone sign.
    if (pos_ == start || (pos_ == start + 1 && !(text_[start] >= '0' && text_[start] <= '9'))) {
      pos_ = start;
      Fail("expected a quoted text or a number");
    }
    node.literal_text = std::string(text_.substr(start, pos_ - start));
  }

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
};

// Date-times compare as whole milliseconds, so tiny differences in the fraction of a day do not
// break equality: 0.5 becomes 43200000.
int64_t Millis(double days) { return std::llround(days * 86400000.0); }

void BindNode(Node& n, const std::vector<FieldDef>& fields, const TFormatSettings& fs) {
  if (n.kind == Node::And || n.kind == Node::Or || n.kind == Node::Not) {
    BindNode(*n.left, fields, fs);
    if (n.right) BindNode(*n.right, fields, fs);
    return;
  }
  n.column = -1;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (SameTextIgnoringCase(fields[i].name, n.field)) {
      n.column = static_cast<int>(i);
      n.type = fields[i].type;
    }
  }
  if (n.column < 0) throw EDatabaseError("Filter expression: unknown field '" + n.field + "'");
  // Null tests need the column but have no literal to convert.
  if (n.kind != Node::Compare) return;
  try {
    switch (n.type) {
      case FieldType::String:
        n.text = n.literal_text;
        break;
      case FieldType::Float:
      case FieldType::Integer:
        // A bare number may use either point; a quoted one is read by the locale.
        if (!n.literal_quoted) {
          if (auto v = TryStrToFloat(n.literal_text, fs)) {
            n.number = *v;
            break;
          }
          // Second try, on a copy of the settings with a point. If this fails too, it throws and
          // the catch below reports it.
          TFormatSettings point = fs;
          point.DecimalSeparator = ".";
          n.number = StrToFloat(n.literal_text, point);
        } else {
          n.number = StrToFloat(n.literal_text, fs);
        }
        break;
      case FieldType::DateTime:
        n.millis = Millis(StrToDateTime(n.literal_text, fs).Value);
        break;
    }
  } catch (const EConvertError& e) {
    // Rethrown as EDatabaseError so that callers of Bind handle one error type for unknown fields
    // and unreadable literals alike.
    throw EDatabaseError("Filter expression: " + std::string(e.what()) + " for field '" +
                         fields[static_cast<size_t>(n.column)].name + "'");
  }
}

// Strings compare byte by byte, so case counts and "10" is less than "9".
template <class T>
bool Holds(CmpOp op, const T& a, const T& b) {
  switch (op) {
    case CmpOp::Eq:
      return a == b;
    case CmpOp::Ne:
      return a != b;
    case CmpOp::Lt:
      return a < b;
    case CmpOp::Gt:
      return a > b;
    case CmpOp::Le:
      return a <= b;
    case CmpOp::Ge:
      return a >= b;
  }
  return false;
}

// Logic is two-valued. A null number or date-time fails every comparison, even <>, yet NOT (QTY =
// 5) holds for a null QTY because the inner test is false. A null string compares as empty text,
// so NAME = '' finds it.
bool Eval(const Node& n, const Row& row) {
  switch (n.kind) {
    case Node::And:
      return Eval(*n.left, row) && Eval(*n.right, row);
    case Node::Or:
      return Eval(*n.left, row) || Eval(*n.right, row);
    case Node::Not:
      return !Eval(*n.left, row);
    case Node::IsNull:
      return row[static_cast<size_t>(n.column)].IsNull();
    case Node::IsNotNull:
      return !row[static_cast<size_t>(n.column)].IsNull();
    case Node::Compare:
      break;
  }
  const Variant& v = row[static_cast<size_t>(n.column)];
  switch (n.type) {
    case FieldType::String: {
      static const std::string kEmpty;
      const std::string& s = v.IsNull() ? kEmpty : v.AsString();
      return Holds(n.op, s, n.text);
    }
    case FieldType::Float:
    case FieldType::Integer:
      if (v.IsNull()) return false;
      // Integer fields compare as doubles too, so QTY > 2.5 accepts 3.
      return Holds(n.op, v.AsDouble(), n.number);
    case FieldType::DateTime:
      if (v.IsNull()) return false;
      return Holds(n.op, Millis(v.AsDateTime().Value), n.millis);
  }
  return false;
}

}  // namespace

// Defaulted here and not in the header, because unique_ptr can destroy a Node only where its
// definition is known.
FilterExpr::FilterExpr() = default;
FilterExpr::FilterExpr(FilterExpr&&) noexcept = default;
FilterExpr& FilterExpr::operator=(FilterExpr&&) noexcept = default;
FilterExpr::~FilterExpr() = default;

FilterExpr FilterExpr::Parse(std::string_view text) {
  FilterExpr expr;
  expr.root_ = Parser(text).ParseAll();
  return expr;
}

void FilterExpr::Bind(const std::vector<FieldDef>& fields, const TFormatSettings& settings) {
  if (root_) BindNode(*root_, fields, settings);
}

bool FilterExpr::Match(const Row& row) const { return !root_ || Eval(*root_, row); }

}  // namespace platform
