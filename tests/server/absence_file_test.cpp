// The absences file as the HR system's spreadsheets write it: fields, dates, kinds and
// hours read, each bad line refused with its number and reason.
#include "server/absence_file.h"

#include <gtest/gtest.h>

namespace {

using planning::AbsenceKind;

// Feeds byte strings to ReadAbsenceFile and checks the two lists it returns, the absences read and
// the lines refused. The first test gives the same three absences in two encodings and expects the
// same result from both. The second puts one line at a time behind a good one and looks for a
// piece of the Portuguese reason. No database takes part, so the operators need not exist
// anywhere.
TEST(AbsenceFile, ReadsTheSpreadsheetsExport) {
  // A header, CRLF ends, a quoted field, a blank line, Windows-1252's "é" and "ç".
  const std::string cp1252 =
      "Operador;In\355cio;Fim;Tipo;Horas por dia\r\n"
      "OP1;04/03/2024;15/03/2024;F\351rias\r\n"
      "\r\n"
      "\"OP2\";18/03/2024;22/03/2024;Treinamento;2,5\r\n"
      "OP3;1/4/2024;02/04/2024;Licen\347a;\r\n";
  // Starts with a byte order mark, has no header and no final line end. Were the mark left in the
  // first field, the comparison of op with "OP1" would fail.
  const std::string utf8 =
      "\xEF\xBB\xBFOP1;04/03/2024;15/03/2024;Férias\n"
      "OP2;18/03/2024;22/03/2024;treinamento;2,5\n"
      "OP3;01/04/2024;02/04/2024;LICENÇA";
  for (const std::string& bytes : {cp1252, utf8}) {
    const server::AbsenceFile f = server::ReadAbsenceFile(bytes);
    // The streamed text is evaluated only on failure, so refused[0] is not touched while the list
    // is empty.
    EXPECT_TRUE(f.refused.empty()) << f.refused[0].reason;
    // Asserted, because the lines below index up to lines[2].
    ASSERT_EQ(f.lines.size(), 3u);
    EXPECT_EQ(f.lines[0].op, "OP1");
    EXPECT_EQ(f.lines[0].first, platform::EncodeDate(2024, 3, 4));
    EXPECT_EQ(f.lines[0].last, platform::EncodeDate(2024, 3, 15));
    EXPECT_EQ(f.lines[0].kind, AbsenceKind::Vacation);
    EXPECT_FALSE(f.lines[0].hours_a_day);
    EXPECT_EQ(f.lines[1].op, "OP2");
    EXPECT_EQ(f.lines[1].kind, AbsenceKind::Training);
    // The decimal comma of "2,5" is read as 2.5, which binary floating point holds exactly, so
    // plain equality works.
    EXPECT_EQ(f.lines[1].hours_a_day, 2.5);
    EXPECT_EQ(f.lines[2].kind, AbsenceKind::Leave);
    // Day first, with or without the leading zero: both 1/4/2024 and 01/04/2024 are 1 April.
    EXPECT_EQ(f.lines[2].first, platform::EncodeDate(2024, 4, 1));
    // An empty fifth field counts as no hours given, just like the missing one in OP1's line.
    EXPECT_FALSE(f.lines[2].hours_a_day);
  }
}

TEST(AbsenceFile, RefusesEachBadLineWithItsReason) {
  struct Case {
    const char* line;
    const char* says;  // in the reason; null: read
  } cases[] = {
      {"OP1;04/03/2024;15/03/2024;Férias", nullptr},
      {"OP1;04/03/2024;04/03/2024;folga;0,5", nullptr},
      {"OP1;04/03/2024;15/03/2024", "4 ou 5 campos"},
      {"OP1,04/03/2024,15/03/2024,Férias", "4 ou 5 campos"},
      {"OP1;04/03/2024;15/03/2024;Férias;8;x", "4 ou 5 campos"},
      {";04/03/2024;15/03/2024;Férias", "operador não foi informado"},
      {"OP1;2024-03-04;15/03/2024;Férias", "\"2024-03-04\" não é uma data"},
      {"OP1;31/02/2024;15/03/2024;Férias", "\"31/02/2024\" não é uma data"},
      {"OP1;04/03/2024;15/03/24x;Férias", "\"15/03/24x\" não é uma data"},
      {"OP1;15/03/2024;04/03/2024;Férias", "o fim (04/03/2024) é anterior ao início (15/03/2024)"},
      {"OP1;04/03/2024;15/03/2024;Feriado", "o tipo \"Feriado\" não é férias, atestado médico"},
      {"OP1;04/03/2024;15/03/2024;folga;0", "as horas por dia \"0\""},
      {"OP1;04/03/2024;15/03/2024;folga;2.5.1", "as horas por dia \"2.5.1\""},
      {"OP1;04/03/2024;15/03/2024;folga;25", "as horas por dia \"25\""},
      {"OP1;04/03/2024;15/03/2024;folga;-2", "as horas por dia \"-2\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Behind a good first line, so that no bad one is taken for a header.
    const server::AbsenceFile f =
        server::ReadAbsenceFile(std::string("OP9;01/03/2024;01/03/2024;outro\n") + c.line);
    if (!c.says) {
      EXPECT_TRUE(f.refused.empty());
      EXPECT_EQ(f.lines.size(), 2u);
      continue;
    }
    // A refusal does not discard the good line before it; the reader returns both.
    EXPECT_EQ(f.lines.size(), 1u);
    ASSERT_EQ(f.refused.size(), 1u);
    // Lines count from 1, and the good line is number 1.
    EXPECT_EQ(f.refused[0].line, 2);
    EXPECT_TRUE(f.refused[0].reason.starts_with("linha 2: ")) << f.refused[0].reason;
    EXPECT_NE(f.refused[0].reason.find(c.says), std::string::npos) << f.refused[0].reason;
  }
}

}  // namespace
