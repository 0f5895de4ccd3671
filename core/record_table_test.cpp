#include "core/record_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qv_types.h"

namespace {

// The records of a table are the records a row filled field by field gives,
// the mappings then filled in as QVPropertyVector::ApplyFieldMappings fills
// them: what a field holds, lacks or takes from which title.
TEST(RecordTable, GivesTheRecordsOfItsRowsWithTheMappingsFilledIn) {
  const QVStringVector2D mappings(
      "CRTSQN|No.|Number,CRTACC|Account,CRTNDR|Name|Payee,AGNNDR|Agent,BNKNDR|CRTNDR", "|", ",", false);
  const struct {
    const char* name;
    QVStringVector2D table;
    QVPropertyVector records;
  } cases[] = {
      {"a title row alone", {{"No.", "Account"}}, {}},
      {"rows after the titles, those before dropped",
       {{"junk"}, {"No.", "Account"}, {"N1", "A1"}},
       {{{"No.", "N1"}, {"Account", "A1"}, {"CRTSQN", "N1"}, {"CRTACC", "A1"}}}},
      {"a short row lacks the fields it has no value for",
       {{"No.", "Account", "Agent"}, {"N1"}},
       {{{"No.", "N1"}, {"CRTSQN", "N1"}}}},
      {"an empty value is held, and filled from nothing",
       {{"No.", "Agent"}, {"N1", ""}},
       {{{"No.", "N1"}, {"Agent", ""}, {"CRTSQN", "N1"}}}},
      {"the first title with a value fills the field",
       {{"Number", "No."}, {"N2", ""}, {"", ""}},
       {{{"No.", ""}, {"Number", "N2"}, {"CRTSQN", "N2"}}, {{"No.", ""}, {"Number", ""}}}},
      {"a field's own column with a value is kept",
       {{"CRTSQN", "No."}, {"OWN", "N1"}, {"", "N2"}},
       {{{"CRTSQN", "OWN"}, {"No.", "N1"}}, {{"CRTSQN", "N2"}, {"No.", "N2"}}}},
      {"a title given twice: its later cell",
       {{"Name", "Name"}, {"FIRST", "LATER"}, {"ONLY"}},
       {{{"Name", "LATER"}, {"CRTNDR", "LATER"}, {"BNKNDR", "LATER"}},
        {{"Name", "ONLY"}, {"CRTNDR", "ONLY"}, {"BNKNDR", "ONLY"}}}},
      {"a field filled by an earlier mapping fills a later one",
       {{"Payee"}, {"P"}},
       {{{"Payee", "P"}, {"CRTNDR", "P"}, {"BNKNDR", "P"}}}},
  };
  // Every field a record of the cases may hold or lack, alone and in pairs:
  // what the checks of an import ask of the rows before records are made.
  const QVStringVector names{"CRTSQN", "CRTACC", "CRTNDR", "AGNNDR", "BNKNDR", "No.",
                             "Account", "Agent", "Name", "Number", "Payee", "ABSENT"};
  std::vector<QVStringVector> asked{{}};
  for (const QVString& a : names) {
    asked.push_back({a});
    for (const QVString& b : names) asked.push_back({a, b});
  }
  for (const auto& c : cases) {
    const std::size_t titleRow = c.table.size() > 1 && c.table[0][0] == "junk" ? 1 : 0;
    QVStringVector2D rows = c.table;
    QVPropertyVector records{{{"KEPT", "1"}}};
    RecordTable(std::move(rows), titleRow).MoveInto(records, mappings);
    QVPropertyVector expected{{{"KEPT", "1"}}};
    expected.insert(expected.end(), c.records.begin(), c.records.end());
    EXPECT_EQ(records, expected) << c.name;

    // The same rows handed on one record at a time, each asked first.
    QVStringVector2D table = c.table;
    RecordRows handed(RecordTable(std::move(table), titleRow), mappings);
    ASSERT_EQ(handed.size(), c.records.size()) << c.name;
    for (std::size_t i = 0; i < handed.size(); ++i) {
      for (const QVStringVector& fields : asked)
        EXPECT_EQ(handed.HasValues(i, fields), c.records[i].HasValues(fields))
            << c.name << ", row " << i << ", " << (fields.empty() ? "none" : fields[0] + "...");
      EXPECT_EQ(handed.Record(i), c.records[i]) << c.name << ", row " << i;
      EXPECT_EQ(handed.Take(i), c.records[i]) << c.name << ", row " << i << " taken";
    }
    // Records made already are handed on as they are.
    RecordRows made{QVPropertyVector(c.records)};
    QVPropertyVector again;
    made.MoveInto(again);
    EXPECT_EQ(again, c.records) << c.name;
  }
}

}  // namespace
