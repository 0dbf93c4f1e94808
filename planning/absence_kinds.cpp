/*
 * Keeps the fixed table of absence kinds and answers from it by enum value or by text. KindInfo
 * uses the enum value as the table index, which a compile-time check keeps in step, and MayOverlap
 * builds on it. FindAbsenceKind tries the text as a stored code first, then folds it through Plain
 * and compares it with codes and folded labels. The table is constant, so references and pointers
 * into it stay valid.
 */
#include "planning/absence_kinds.h"

#include <array>
#include <string>

namespace planning {

namespace {

constexpr std::array<AbsenceKindInfo, 6> kKinds = {{
    {AbsenceKind::Vacation, "ferias", "férias", false},
    {AbsenceKind::SickNote, "atestado", "atestado médico", true},
    {AbsenceKind::Training, "treinamento", "treinamento", true},
    {AbsenceKind::DayOff, "folga", "folga", true},
    {AbsenceKind::Leave, "licenca", "licença", false},
    {AbsenceKind::Other, "outro", "outro", true},
}};

constexpr bool InEnumOrder() {
  for (size_t i = 0; i < kKinds.size(); ++i) {
    if (kKinds[i].kind != static_cast<AbsenceKind>(i)) return false;
  }
  return true;
}
static_assert(InEnumOrder(), "KindInfo indexes the table by the enum's value");

// Lower-case ASCII of `text`, the accented letters Portuguese uses read as their base
// letter, blanks at either end dropped.
std::string Plain(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // In UTF-8 these letters take two bytes, 0xC3 first, and the increment below consumes the
    // second. É is C3 89: 0x89 | 0x20 gives 0xA9, in the range for e.
    if (c == 0xC3 && i + 1 < text.size()) {
      // U+00C0..U+00FF: the second byte, folded to lower case, names the letter.
      const unsigned char l = static_cast<unsigned char>(text[++i]) | 0x20;
      const char* base = nullptr;
      if (l >= 0xA0 && l <= 0xA5) base = "a";
      if (l == 0xA7) base = "c";
      if (l >= 0xA8 && l <= 0xAB) base = "e";
      if (l >= 0xAC && l <= 0xAF) base = "i";
      if (l >= 0xB2 && l <= 0xB6) base = "o";
      if (l >= 0xB9 && l <= 0xBC) base = "u";
      // The empty text makes FindAbsenceKind return null.
      if (!base) return {};  // no letter of a kind's name
      out += base;
    } else if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c | 0x20);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::span<const AbsenceKindInfo> AbsenceKinds() { return kKinds; }

// The index is used unchecked, so `kind` must be one of the enumerators.
const AbsenceKindInfo& KindInfo(AbsenceKind kind) { return kKinds[static_cast<size_t>(kind)]; }

const AbsenceKindInfo* FindAbsenceKind(std::string_view text) {
  // A stored code, the usual case, without folding.
  for (const AbsenceKindInfo& k : kKinds) {
    if (text == k.code) return &k;
  }
  const std::string plain = Plain(text);
  if (plain.empty()) return nullptr;
  for (const AbsenceKindInfo& k : kKinds) {
    // The label goes through the same folding, so "Atestado Médico" matches as "atestado medico".
    if (plain == k.code || plain == Plain(k.label)) return &k;
  }
  return nullptr;
}

bool MayOverlap(AbsenceKind a, AbsenceKind b) {
  // One kind that refuses is enough: Training with Vacation gives false.
  return KindInfo(a).overlaps && KindInfo(b).overlaps;
}

}  // namespace planning
