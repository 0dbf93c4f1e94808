#include "server/call_scanner.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

#include "platform/core/utf8.h"

namespace server::scan {

using nlohmann::json;

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether a text is one JSON value (RFC 8259) in UTF-8, blanks around it and a byte
// order mark first allowed: json::accept's verdict, without its cost. It stops at the
// first bracket past kMaxDepth, so its own recursion is bounded whatever it is given.
class JsonCheck {
 public:
  explicit JsonCheck(std::string_view text) : s_(text) {}

  bool Valid() {
    if (s_.starts_with("\xEF\xBB\xBF")) i_ = 3;
    Blanks();
    if (!Value()) return false;
    Blanks();
    return i_ == s_.size();
  }
  // After Valid() failed: whether it stopped at a bracket past kMaxDepth.
  bool TooDeep() const { return too_deep_; }
  // After Valid() passed: whether a string holds the escape of U+0000.
  bool SawNul() const { return saw_nul_; }

 private:
  bool More() const { return i_ < s_.size(); }
  bool At(char c) const { return i_ < s_.size() && s_[i_] == c; }
  void Blanks() {
    while (i_ < s_.size() && Blank(s_[i_])) ++i_;
  }

  bool Value() {
    if (!More()) return false;
    switch (s_[i_]) {
      case '{':
        return Members('}');
      case '[':
        return Members(']');
      case '"':
        return String();
      case 't':
        return Word("true");
      case 'f':
        return Word("false");
      case 'n':
        return Word("null");
      default:
        return Number();
    }
  }

  bool Word(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  // An object's members or an array's elements, up to `end`.
  bool Members(char end) {
    if (++depth_ > kMaxDepth) {
      too_deep_ = true;
      return false;
    }
    ++i_;
    Blanks();
    if (At(end)) {
      ++i_;
      --depth_;
      return true;
    }
    for (;;) {
      if (end == '}') {
        if (!At('"') || !String()) return false;
        Blanks();
        if (!At(':')) return false;
        ++i_;
        Blanks();
      }
      if (!Value()) return false;
      Blanks();
      if (At(',')) {
        ++i_;
        Blanks();
        continue;
      }
      if (!At(end)) return false;
      ++i_;
      --depth_;
      return true;
    }
  }

  bool String() {
    ++i_;
    while (More()) {
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (!Escape()) return false;
      } else if (c < 0x80) {
        ++i_;
      } else if (!Utf8()) {
        return false;
      }
    }
    return false;
  }

  // At a backslash. A \u escape of a UTF-16 surrogate must be a high one followed by
  // the escape of a low one.
  bool Escape() {
    ++i_;
    if (!More()) return false;
    switch (s_[i_++]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    const int unit = Hex4();
    if (unit == 0) saw_nul_ = true;
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
    if (unit < 0xD800 || unit > 0xDBFF) return true;
    if (s_.substr(i_, 2) != "\\u") return false;
    i_ += 2;
    const int low = Hex4();
    return low >= 0xDC00 && low <= 0xDFFF;
  }

  int Hex4() {
    if (s_.size() - i_ < 4) return -1;
    int value = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  }

  // A character of more than one byte (RFC 3629: no overlong forms, no surrogates,
  // nothing past U+10FFFF).
  bool Utf8() {
    const size_t length = platform::Utf8SequenceLength(s_, i_);
    i_ += length;
    return length > 0;
  }

  bool Digits() {
    const size_t start = i_;
    while (More() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > start;
  }

  bool Number() {
    const size_t start = i_;
    bool integer = true;
    if (At('-')) ++i_;
    if (At('0')) {
      ++i_;
    } else if (!More() || s_[i_] < '1' || s_[i_] > '9' || !Digits()) {
      return false;
    }
    if (At('.')) {
      integer = false;
      ++i_;
      if (!Digits()) return false;
    }
    if (At('e') || At('E')) {
      integer = false;
      ++i_;
      if (At('+') || At('-')) ++i_;
      if (!Digits()) return false;
    }
    // The library reads a number that is no 64-bit integer as a double, and refuses
    // one that overflows it.
    if (integer && i_ - start <= 18) return true;
    const std::string text(s_.substr(start, i_ - start));
    return std::isfinite(std::strtod(text.c_str(), nullptr));
  }

  std::string_view s_;
  size_t i_ = 0;
  int depth_ = 0;
  bool too_deep_ = false, saw_nul_ = false;
};

// In valid JSON text, past the string whose opening quote is at `i`.
size_t StringEnd(std::string_view text, size_t i) {
  for (++i; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] == '\\') ++i;
  }
  return i + 1;
}

// In valid JSON text, the end of the value that starts at `i` (blanks after it
// included): the ',' or the closing bracket that follows it.
size_t ValueEnd(std::string_view text, size_t i) {
  int depth = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      i = StringEnd(text, i);
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') {
      if (depth == 0) break;
      --depth;
    }
    if (c == ',' && depth == 0) break;
    ++i;
  }
  return i;
}

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  return text;
}

// Calls `each` with the text of every element of a valid JSON array's text, in order.
template <typename Each>
void ForEachElement(std::string_view text, Each each) {
  size_t i = 1;  // past '['
  for (;;) {
    while (i < text.size() && Blank(text[i])) ++i;
    if (i >= text.size() || text[i] == ']') break;  // an empty array
    const size_t start = i;
    i = ValueEnd(text, i);
    each(TrimEnd(text.substr(start, i - start)));
    if (i >= text.size() || text[i] != ',') break;
    ++i;
  }
}

}  // namespace

bool TooDeep(std::string_view body) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

BodyCheck CheckBody(std::string_view body) {
  JsonCheck check(body);
  if (check.Valid()) return {BodyCheck::Verdict::Json, check.SawNul()};
  // Stopped past kMaxDepth: every bracket before it lay in valid text, so TooDeep counts
  // the same ones. Stopped earlier: TooDeep reads on, past the fault, as it always did.
  if (check.TooDeep() || TooDeep(body)) return {BodyCheck::Verdict::TooDeep, false};
  return {BodyCheck::Verdict::Malformed, false};
}

std::string StringValue(std::string_view raw) {
  if (raw.find('\\') == std::string_view::npos) return std::string(raw.substr(1, raw.size() - 2));
  return json::parse(raw).get<std::string>();
}

std::vector<std::pair<std::string, std::string_view>> Members(std::string_view body) {
  std::vector<std::pair<std::string, std::string_view>> members;
  size_t i = body.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  const auto ws = [&] {
    while (i < body.size() && Blank(body[i])) ++i;
  };
  ws();
  if (i >= body.size() || body[i] != '{') return members;
  ++i;
  for (;;) {
    ws();
    if (i >= body.size() || body[i] != '"') break;  // '}' of an empty object
    const size_t key_start = i;
    i = StringEnd(body, i);
    std::string key = StringValue(body.substr(key_start, i - key_start));
    ws();
    ++i;  // ':'
    ws();
    const size_t value_start = i;
    i = ValueEnd(body, i);
    members.emplace_back(std::move(key), TrimEnd(body.substr(value_start, i - value_start)));
    if (i >= body.size() || body[i] != ',') break;
    ++i;
  }
  return members;
}

size_t CountElements(std::string_view text) {
  size_t count = 0;
  ForEachElement(text, [&count](std::string_view) { ++count; });
  return count;
}

std::vector<std::string_view> ElementsOf(std::string_view text) {
  std::vector<std::string_view> elements;
  ForEachElement(text, [&elements](std::string_view e) { elements.push_back(e); });
  return elements;
}

char FirstToken(std::string_view body) {
  size_t i = body.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (i < body.size() && Blank(body[i])) ++i;
  return i < body.size() ? body[i] : '\0';
}

bool HoldsNul(std::string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    if (text[i + 1] == 'u' && text.substr(i + 2, 4) == "0000") return true;
    ++i;  // the escaped character, which may be a backslash
  }
  return false;
}

}  // namespace server::scan
