#include "platform/net/rpc_json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/core/packet.h"
#include "platform/core/user_text.h"
#include "platform/core/utf8.h"
#include "platform/data/packet_codec.h"
#include "platform/net/net_texts.h"

namespace platform {

using nlohmann::json;

namespace {

// A result as a Variant: packets as packets, the result envelope and other objects as
// their members; a value no Variant can hold is a broken server.
[[noreturn]] void BadAnswer(const std::string& address, std::string_view why) {
  throw ESocketError(FillText(net_texts::kBadAnswer, {address, why}));
}

Variant ResultFromJson(const json& j, const std::string& address) {
  ValueReading reading;
  reading.objects_as_members = true;
  reading.refuse = [&address](ValueFault fault) {
    BadAnswer(address, fault == ValueFault::TooDeep ? net_texts::kAnswerTooDeep
                                                    : net_texts::kAnswerUnknownValue);
  };
  return VariantFromJson(j, {}, reading);
}

bool IsSuccessStatus(int status) { return status >= 200 && status < 300; }

std::string StatusText(int status, const std::string& reason) {
  std::string text = "HTTP " + std::to_string(status);
  if (!reason.empty()) text += " " + reason;
  return text;
}

// A scanner of JSON as the service writes it, feeding `sax` the events nlohmann's parser
// would give for the same text. It reads no \u escapes and no integers of more than 18
// digits (nlohmann decides their kind) and gives up on them as on any text that is not
// JSON: false means the events stopped, and the text is read by nlohmann instead.
template <class Sax>
class ServiceJsonScanner {
 public:
  ServiceJsonScanner(std::string_view text, Sax& sax)
      : p_(text.data()), end_(text.data() + text.size()), sax_(sax) {}

  bool Run() {
    Space();
    if (!Value(0)) return false;
    Space();
    return p_ == end_;
  }

 private:
  // Far deeper than any answer the readers take; they give up long before.
  static constexpr int kMaxDepth = 100;

  static bool Digit(char c) { return c >= '0' && c <= '9'; }

  void Space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool Literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
      return false;
    p_ += word.size();
    return true;
  }

  bool Value(int depth) {
    if (p_ == end_ || depth > kMaxDepth) return false;
    switch (*p_) {
      case '{':
        return Object(depth);
      case '[':
        return Array(depth);
      case '"': {
        std::string s;
        return String(s) && sax_.string(s);
      }
      case 't':
        return Literal("true") && sax_.boolean(true);
      case 'f':
        return Literal("false") && sax_.boolean(false);
      case 'n':
        return Literal("null") && sax_.null();
      default:
        return Number();
    }
  }

  bool Object(int depth) {
    ++p_;
    if (!sax_.start_object(static_cast<size_t>(-1))) return false;
    Space();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return sax_.end_object();
    }
    for (;;) {
      std::string key;
      if (p_ == end_ || *p_ != '"' || !String(key) || !sax_.key(key)) return false;
      Space();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      Space();
      if (!Value(depth + 1)) return false;
      Space();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return sax_.end_object();
      }
      if (*p_ != ',') return false;
      ++p_;
      Space();
    }
  }

  bool Array(int depth) {
    ++p_;
    if (!sax_.start_array(static_cast<size_t>(-1))) return false;
    Space();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return sax_.end_array();
    }
    for (;;) {
      if (!Value(depth + 1)) return false;
      Space();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
        return sax_.end_array();
      }
      if (*p_ != ',') return false;
      ++p_;
      Space();
    }
  }

  bool String(std::string& out) {
    ++p_;
    const char* run = p_;
    bool ascii = true;
    for (;;) {
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out.append(run, p_);
        ++p_;
        break;
      }
      if (c == '\\') {
        out.append(run, p_);
        if (++p_ == end_) return false;
        switch (*p_) {
          case '"':
          case '\\':
          case '/':
            out += *p_;
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          default:
            return false;  // \u escapes are left to nlohmann
        }
        run = ++p_;
        continue;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) ascii = false;
      ++p_;
    }
    // nlohmann takes well-formed UTF-8 only, as this check does.
    return ascii || IsValidUtf8(out);
  }

  bool Number() {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (Digit(*p_)) {
      while (p_ != end_ && Digit(*p_)) ++p_;
    } else {
      return false;
    }
    const char* integer_end = p_;
    bool fraction = false;
    if (p_ != end_ && *p_ == '.') {
      fraction = true;
      if (++p_ == end_ || !Digit(*p_)) return false;
      while (p_ != end_ && Digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      fraction = true;
      if (++p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !Digit(*p_)) return false;
      while (p_ != end_ && Digit(*p_)) ++p_;
    }
    if (!fraction) {
      const char* digits = start + (negative ? 1 : 0);
      if (integer_end - digits > 18) return false;
      uint64_t v = 0;
      for (const char* d = digits; d != integer_end; ++d)
        v = v * 10 + static_cast<uint64_t>(*d - '0');
      // nlohmann gives a whole number without sign as unsigned.
      if (negative) return sax_.number_integer(-static_cast<int64_t>(v));
      return sax_.number_unsigned(v);
    }
    // Both read the text correctly rounded; out of range is left to nlohmann.
    double d = 0;
    const auto [end, ec] = std::from_chars(start, p_, d);
    if (ec != std::errc() || end != p_ || !std::isfinite(d)) return false;
    return sax_.number_float(d, no_text_);
  }

  const char* p_;
  const char* end_;
  Sax& sax_;
  const std::string no_text_;
};

// Reads a well-formed answer to request `id` in one pass over its text, the result
// straight into its Variant. Anything it is not sure to read as the tree reading below
// does (an error member, a member of no answer, a member given twice, a packet or value
// MemberValueReader gives up on, a version or id that does not match) ends it with
// nothing, and the tree reading decides, with its messages.
class AnswerReader {
 public:
  explicit AnswerReader(int64_t id) : id_(id) {}

  std::optional<Variant> Read(std::string_view body) {
    if (!ServiceJsonScanner<AnswerReader>(body, *this).Run()) return std::nullopt;
    if (!closed_ || !version_ok_ || !id_ok_ || !result_.Complete()) return std::nullopt;
    return result_.Take();
  }

  // --- the events of ServiceJsonScanner ---
  bool null() {
    return Scalar([this] { return result_.Null(); });
  }
  bool boolean(bool b) {
    return Scalar([this, b] { return result_.Boolean(b); });
  }
  bool number_integer(json::number_integer_t i) {
    if (nested_ == 0 && member_ == Member::Id) return Id(i);
    return Scalar([this, i] { return result_.Integer(i); });
  }
  bool number_unsigned(json::number_unsigned_t u) {
    if (nested_ == 0 && member_ == Member::Id) {
      return u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) &&
             Id(static_cast<int64_t>(u));
    }
    return Scalar([this, u] { return result_.Unsigned(u); });
  }
  bool number_float(json::number_float_t d, const std::string&) {
    return Scalar([this, d] { return result_.Float(d); });
  }
  bool string(std::string& s) {
    if (nested_ == 0 && member_ == Member::Version) {
      version_ok_ = s == "2.0";
      member_ = Member::None;
      return version_ok_;
    }
    return Scalar([this, &s] { return result_.String(s); });
  }
  bool start_object(size_t) {
    if (!open_) {
      if (closed_) return false;
      open_ = true;
      return true;
    }
    return Open() && result_.StartObject();
  }
  bool key(std::string& k) {
    if (nested_ > 0) return result_.Key(k);
    if (member_ != Member::None) return false;
    int bit = 0;
    if (k == "jsonrpc") {
      member_ = Member::Version;
      bit = 1;
    } else if (k == "id") {
      member_ = Member::Id;
      bit = 2;
    } else if (k == "result") {
      member_ = Member::Result;
      bit = 4;
    } else {
      return false;
    }
    if (seen_ & bit) return false;
    seen_ |= bit;
    return true;
  }
  bool end_object() {
    if (nested_ > 0) {
      --nested_;
      return result_.EndObject();
    }
    if (!open_ || member_ != Member::None) return false;
    open_ = false;
    closed_ = true;
    return true;
  }
  bool start_array(size_t) { return open_ && Open() && result_.StartArray(); }
  bool end_array() {
    if (nested_ == 0) return false;
    --nested_;
    return result_.EndArray();
  }

 private:
  enum class Member { None, Version, Id, Result };

  // A scalar: inside the result, or the whole result.
  template <class Forward>
  bool Scalar(Forward forward) {
    if (nested_ == 0) {
      if (member_ != Member::Result) return false;
      member_ = Member::None;
    }
    return forward();
  }
  // A container opening inside the result, or as the result.
  bool Open() {
    if (nested_ == 0) {
      if (member_ != Member::Result) return false;
      member_ = Member::None;
    }
    ++nested_;
    return true;
  }
  bool Id(int64_t i) {
    id_ok_ = i == id_;
    member_ = Member::None;
    return id_ok_;
  }

  int64_t id_;
  MemberValueReader result_;
  Member member_ = Member::None;  // the member whose value comes next
  int seen_ = 0;
  int nested_ = 0;  // containers open within the result
  bool open_ = false;
  bool closed_ = false;
  bool version_ok_ = false;
  bool id_ok_ = false;
};

}  // namespace

namespace {

// Writes the parameters calls carry most (plain text, whole numbers, dates) as nlohmann
// writes them, without a tree; false for any other, which goes through nlohmann.
bool AppendPlainParameter(std::string& out, const Variant& v) {
  switch (v.type()) {
    case Variant::Type::Null:
      out += "null";
      return true;
    case Variant::Type::Boolean:
      out += v.AsBool() ? "true" : "false";
      return true;
    case Variant::Type::Integer:
      out += std::to_string(v.AsInt64());
      return true;
    case Variant::Type::String: {
      const std::string& text = v.AsString();
      for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') return false;
      }
      out += '"';
      out += text;
      out += '"';
      return true;
    }
    case Variant::Type::DateTime:
      out += '"';
      out += ToIsoText(v.AsDateTime());
      out += '"';
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string EncodeRpcRequest(int64_t id, const std::string& method,
                             const std::vector<Variant>& params) {
  std::string list = "[";
  for (size_t i = 0; i < params.size(); ++i) {
    if (i > 0) list += ',';
    if (AppendPlainParameter(list, params[i])) continue;
    json value;
    try {
      // Packets by their own text writer, which checks them as the tree writer does.
      if (params[i].type() == Variant::Type::Changes) {
        list += EncodeChangePacket(params[i].AsChangePacket());
        continue;
      }
      if (params[i].type() == Variant::Type::Data) {
        list += EncodeDataPacket(params[i].AsDataPacket());
        continue;
      }
      value = VariantToJson(params[i]);
    } catch (const EPacketError&) {
      throw EConvertError(FillText(net_texts::kArgumentRefused, {std::to_string(i + 1)}));
    }
    try {
      list += value.dump();
    } catch (const json::exception&) {
      throw EConvertError(FillText(net_texts::kArgumentNotSent, {std::to_string(i + 1)}));
    }
  }
  list += ']';
  // The members in the order of a sorted object, written without building one.
  std::string request = "{\"id\":" + std::to_string(id) + ",\"jsonrpc\":\"2.0\",\"method\":";
  try {
    request += json(method).dump();
  } catch (const json::exception&) {
    throw EConvertError(std::string(net_texts::kCallNotSent));
  }
  request += ",\"params\":";
  request += list;
  request += '}';
  return request;
}

bool IsRpcResponse(std::string_view body) {
  const json j = json::parse(body, nullptr, false);
  if (!j.is_object()) return false;
  const auto version = j.find("jsonrpc");
  if (version == j.end() || *version != "2.0") return false;
  return j.contains("result") || j.contains("error");
}

Variant DecodeRpcResponse(std::string_view body, int64_t id, int status, const std::string& reason,
                          const std::string& address) {
  if (IsSuccessStatus(status)) {
    if (std::optional<Variant> result = AnswerReader(id).Read(body)) return std::move(*result);
  }
  const json j = json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (!IsSuccessStatus(status)) {
      throw ESocketError(FillText(net_texts::kAnswerStatus, {address, StatusText(status, reason)}));
    }
    BadAnswer(address, net_texts::kAnswerNotRpc);
  }
  const auto error = j.find("error");
  if (error != j.end() && !error->is_null()) {
    const auto message = error->is_object() ? error->find("message") : error->end();
    if (message != error->end() && message->is_string()) {
      const auto code = error->find("code");
      throw EServerError(message->get<std::string>(),
                         code != error->end() && code->is_number_integer() ? code->get<int>() : 0);
    }
    BadAnswer(address, net_texts::kAnswerErrorWithoutMessage);
  }
  if (!IsSuccessStatus(status)) {
    throw ESocketError(FillText(net_texts::kAnswerStatus, {address, StatusText(status, reason)}));
  }
  const auto version = j.find("jsonrpc");
  if (version == j.end() || *version != "2.0") {
    BadAnswer(address, net_texts::kAnswerWithoutVersion);
  }
  const auto answer_id = j.find("id");
  if (answer_id == j.end() || !answer_id->is_number_integer() || answer_id->get<int64_t>() != id) {
    BadAnswer(address, net_texts::kAnswerOfAnotherCall);
  }
  const auto result = j.find("result");
  if (result == j.end()) {
    BadAnswer(address, net_texts::kAnswerWithoutResult);
  }
  return ResultFromJson(*result, address);
}

}  // namespace platform
