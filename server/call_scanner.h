// The reading of a JSON-RPC call's body without building a tree of it: the body is
// checked whole, then its members and the arguments are taken as text slices of the
// body, each decoded by what the method table says it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server::scan {

// Deeper nesting than any valid call uses is refused before parsing, so no parser or
// destructor recursion depends on what a client sends.
inline constexpr int kMaxDepth = 32;

// Whether any text nests arrays and objects deeper than kMaxDepth (brackets inside
// strings do not count). Runs on any text, valid JSON or not.
bool TooDeep(std::string_view body);

// What one pass over a body finds: whether it is one JSON value (RFC 8259) in UTF-8,
// blanks around it and a byte order mark first allowed (the JSON library's verdict,
// without its cost), else whether TooDeep holds for it (which comes first); and for
// valid JSON, whether any string in it holds the escape of U+0000 (see HoldsNul).
struct BodyCheck {
  enum class Verdict { Json, Malformed, TooDeep };
  Verdict verdict;
  bool holds_nul;
};
BodyCheck CheckBody(std::string_view body);

// The first character of a valid JSON text past a byte order mark and blanks, or '\0'.
char FirstToken(std::string_view body);

// The text of a JSON string value as sent (quotes included), decoded.
std::string StringValue(std::string_view raw);

// The members of the top-level object of a valid JSON text, in the order sent, each
// with its value's text exactly as sent; empty when the text is no object. A name given
// twice appears twice: the caller refuses it, so a proxy that reads the first "method"
// sees the call the server runs.
std::vector<std::pair<std::string, std::string_view>> Members(std::string_view body);

// How many elements a valid JSON array's text holds, without taking them.
size_t CountElements(std::string_view text);

// The elements of a valid JSON array's text, each as sent: decoded by the argument's
// kind, so a change packet is read from its text once, without a tree in between.
std::vector<std::string_view> ElementsOf(std::string_view text);

// Whether a valid JSON text holds the character U+0000 in a string. It ends a text in
// PostgreSQL's C interface and in many tools, so a code with one would be stored or
// matched as its first part; no text of a call may hold one. Valid JSON can only write
// it as the escape \u0000.
bool HoldsNul(std::string_view text);

}  // namespace server::scan
