// The benchmarks' main: the usual console table, then each subject's speed
// as a share of its peer's, measured in the same run (1.00 = as fast as the
// peer). Figures on a shared machine are noisy; the ratios are what counts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// One line of the ratio table. Both names are looked up in times_ by exact string, so they must
// match the run names as reported, suffixes such as "/iterations:3" or "/manual_time" included; a
// pair whose subject or peer did not run, or failed, is left out of the table.
struct Pair {
  const char* subject;
  const char* peer;
  const char* what;
};

// Benchmark names as registered (with their argument, if any).
constexpr Pair kPairs[] = {
    {"BM_Base64Encode", "BM_OpenSslEncodeBlock", "Base64 encode / OpenSSL EVP_EncodeBlock"},
    {"BM_Base64Decode", "BM_OpenSslDecodeBlock", "Base64 decode / OpenSSL EVP_DecodeBlock"},
    {"BM_RecordText_Parse", "BM_RecordText_PlainReader", "QVIniPlus parse / plain string_view reader"},
    {"BM_RecordText_ParseAfterChurn", "BM_RecordText_PlainReader",
     "QVIniPlus parse after 100,000 records made and freed / plain reader"},
    {"BM_TIniLoadFromStream", "BM_PlainReader", "TIni::LoadFromStream / plain line reader"},
    {"BM_LogLinesNearSizeLimit", "BM_LogLinesIntoSmallFile", "log lines near the size limit / into a small log"},
    {"BM_Csv_ToText", "BM_Csv_PeerWrite", "CSV write / plain writer"},
    {"BM_Csv_Parse", "BM_Csv_PeerRead", "CSV read / plain reader"},
    {"BM_Csv_ToText200k/iterations:3", "BM_PythonCsv_Write200k/iterations:3/manual_time",
     "CSV write of 200,000 rows / Python's csv.writer"},
    {"BM_Csv_Parse200k/iterations:3", "BM_PythonCsv_Read200k/iterations:3/manual_time",
     "CSV read of 200,000 rows / Python's csv.DictReader"},
    {"BM_WorkbookExport/iterations:3", "BM_LibxlsxwriterExport/iterations:3",
     "workbook export of 50,000 rows / libxlsxwriter directly"},
    {"BM_XlsxExport/50000/iterations:3/manual_time", "BM_OpenpyxlWriteOnly/50000/iterations:3/manual_time",
     ".xlsx export of 50,000 payees, CPU / openpyxl's write-only save"},
    {"BM_XlsxExport/100000/iterations:3/manual_time", "BM_OpenpyxlWriteOnly/100000/iterations:3/manual_time",
     ".xlsx export of 100,000 payees, CPU / openpyxl's write-only save"},
    {"BM_XlsxExport/200000/iterations:3/manual_time", "BM_OpenpyxlWriteOnly/200000/iterations:3/manual_time",
     ".xlsx export of 200,000 payees, CPU / openpyxl's write-only save"},
    {"BM_ImportDuplicates", "BM_ImportDuplicatesLinear/iterations:1", "payee import duplicates / linear walk"},
    {"BM_MergeImportedPayees/5000/20000", "BM_MergeImportedPayeesLinear/5000/20000/iterations:1",
     "payee file merged into the book / the walk of the pool"},
    {"ZovuzReply_Unmarshal", "ZovuzReply_ExpatEmptyHandler", "reply reader / expat with an empty handler"},
    {"BM_QVWideStringRoundTrip", "BM_IcuDirectRoundTrip", "wide text round trip / ICU directly"},
    {"PageTemplate_ApprovalHistory/10000", "PageTemplate_PlainAppend/10000", "history page / plain append"},
    {"BM_FormatRecords", "BM_FormatRecordsMemoised", "display formatting / memoised lookups"},
    {"BM_FormatAmount", "BM_SnprintfAmount", "amount formatting / snprintf"},
    {"BM_BankWaitingList/1000", "BM_PlainWaitingSelect/1000", "bank's list of 1,000 waiting requests / plain SELECT"},
    {"BM_BankWaitingList/10000", "BM_PlainWaitingSelect/10000",
     "bank's list of 10,000 waiting requests / plain SELECT"},
    {"BM_BankWaitingList/50000", "BM_PlainWaitingSelect/50000",
     "bank's list of 50,000 waiting requests / plain SELECT"},
    {"BM_BankWaitingListOfTen/1000", "BM_PlainWaitingSelectOfTen/1000",
     "bank's list narrowed to ten of 1,000 waiting / plain SELECT"},
    {"BM_BankWaitingListOfTen/10000", "BM_PlainWaitingSelectOfTen/10000",
     "bank's list narrowed to ten of 10,000 waiting / plain SELECT"},
    {"BM_BankWaitingListOfTen/50000", "BM_PlainWaitingSelectOfTen/50000",
     "bank's list narrowed to ten of 50,000 waiting / plain SELECT"},
    {"BM_BankEmptyDateList/500", "BM_PlainEmptyDateSelect/500",
     "bank's list of 1,000 requests narrowed to days without one / plain SELECT"},
    {"BM_BankEmptyDateList/50000", "BM_PlainEmptyDateSelect/50000",
     "bank's list of 100,000 requests narrowed to days without one / plain SELECT"},
    {"BM_ListRoad/1000/repeats:3", "BM_PlainWaitingSelect/1000",
     "the approver's list of 1,000 waiting requests, end to end / plain SELECT"},
    {"BM_ListRoad/10000/repeats:3", "BM_PlainWaitingSelect/10000",
     "the approver's list of 10,000 waiting requests, end to end / plain SELECT"},
    {"BM_ListRoad/20000/repeats:3", "BM_PlainWaitingSelect/20000",
     "the approver's list of 20,000 waiting requests, end to end / plain SELECT"},
    {"BM_ListRoad/50000/repeats:3", "BM_PlainWaitingSelect/50000",
     "the approver's list of 50,000 waiting requests, end to end / plain SELECT"},
    {"BM_BankDecision/1000", "BM_PlainDecision/1000", "bank's decision among 1,000 waiting / plain statements"},
    {"BM_BankDecision/10000", "BM_PlainDecision/10000", "bank's decision among 10,000 waiting / plain statements"},
    {"BM_BankDecision/50000", "BM_PlainDecision/50000", "bank's decision among 50,000 waiting / plain statements"},
    {"BM_TextFileEnglishTitles/iterations:5", "BM_TextFileChineseTitles/iterations:5",
     "GBK text file of 50,000 payees read, English titles / Chinese titles"},
    {"BM_WeighRows", "BM_ParseRows", "encoding decision over 50,000 GBK rows / their parse into cells"},
    {"BM_PayeeBookOpenSave/5000/0/iterations:3/manual_time", "BM_PythonPayeeDictReader/5000/0/iterations:3/manual_time",
     "payee book Open and Save of 5,000 GBK payees (CPU) / Python's csv.DictReader of the file"},
    {"BM_PayeeBookOpenSave/50000/0/iterations:3/manual_time",
     "BM_PythonPayeeDictReader/50000/0/iterations:3/manual_time",
     "payee book Open and Save of 50,000 GBK payees (CPU) / Python's csv.DictReader of the file"},
    {"BM_PayeeBookOpenSave/50000/1/iterations:3/manual_time",
     "BM_PythonPayeeDictReader/50000/1/iterations:3/manual_time",
     "payee book Open and Save of 50,000 UTF-8 payees (CPU) / Python's csv.DictReader of the file"},
    {"BM_PayeeExportText/50000/iterations:3/manual_time", "BM_PythonPayeeCsvWriter/50000/iterations:3/manual_time",
     "payee book of 50,000 exported as text (CPU) / Python's csv.writer of the rows"},
    {"BM_PayeeExportText/200000/iterations:3/manual_time", "BM_PythonPayeeCsvWriter/200000/iterations:3/manual_time",
     "payee book of 200,000 exported as text (CPU) / Python's csv.writer of the rows"},
    {"BM_PayeeBookOpenXlsx/5000/iterations:3/manual_time", "BM_OpenpyxlReadOnly/5000/iterations:3/manual_time",
     ".xlsx workbook of 5,000 payees opened in the editor (CPU) / openpyxl's read-only read"},
    {"BM_PayeeBookOpenXlsx/50000/iterations:3/manual_time", "BM_OpenpyxlReadOnly/50000/iterations:3/manual_time",
     ".xlsx workbook of 50,000 payees opened in the editor (CPU) / openpyxl's read-only read"},
    {"BM_PayeeEditorOpen/50000/iterations:3/manual_time", "BM_PayeeEditorOpen/0/iterations:3/manual_time",
     "payee editor opened on 50,000 payees (CPU) / on the demo's book"},
};

// Keeps the usual console output and also gathers each benchmark's time in nanoseconds and any
// memory counters as runs are reported, then prints the ratios and memory figures once, after
// every benchmark has run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Called with the runs of one benchmark, which are its repetitions and then any aggregates;
  // everything here is keyed by run_name, so a repetition and its median share one entry.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // A failed run has no meaningful time and would distort a ratio.
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      // Of the aggregates only the median is kept; mean, stddev and the rest are skipped on the
      // next line.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      // With repetitions the median stands for the benchmark.
      if (median || !medians_.count(name)) times_[name] = run.GetAdjustedRealTime() *
                                                         TimeUnitFactor(run.time_unit);
      // Set after the store, so the median itself is written; any later plain run of the same name
      // then leaves it in place. Example: three repetitions of 10, 12 and 11 ms write 10, then 12,
      // then 11, and the median of 11 ms stays as 11e6 ns.
      if (median) medians_[name] = true;
      // The key is the run name, two blanks and the figure, so one benchmark can report several
      // figures; a later run of the same name overwrites the earlier value.
      for (const char* figure : kMemoryFigures)
        if (const auto counter = run.counters.find(figure); counter != run.counters.end())
          memory_[name + "  " + figure] = counter->second.value;
    }
  }

  // Runs after all benchmarks, so every subject and peer time is known; lines follow the order of
  // kPairs.
  void Finalize() override {
    ConsoleReporter::Finalize();
    bool header = false;
    for (const Pair& pair : kPairs) {
      const auto subject = times_.find(pair.subject);
      const auto peer = times_.find(pair.peer);
      // A missing side means the pair did not run in this invocation, for instance because of a
      // filter; a time of zero or less would make the division meaningless.
      if (subject == times_.end() || peer == times_.end() || subject->second <= 0) continue;
      // The header is printed only once, and only if at least one pair has both times.
      if (!header) {
        std::printf("\nSpeed against the peer in this run (peer time / subject time):\n");
        header = true;
      }
      // Peer time over subject time, so a value above 1 means the subject is faster. Example: peer
      // 30 ms and subject 12 ms give 30e6 / 12e6, printed as " 2.50x".
      std::printf("  %5.2fx  %s\n", peer->second / subject->second, pair.what);
    }
    // Memory lines come in the map's order, sorted by benchmark name and then by figure.
    if (!memory_.empty()) std::printf("\nMemory in this run (bytes, or times the file's size for peak/file):\n");
    for (const auto& [name, value] : memory_) std::printf("  %10.1f  %s\n", value, name.c_str());
  }

 private:
  // GetAdjustedRealTime is in the run's own unit, so each time is scaled to nanoseconds before the
  // pairs, which may use different units, are compared. Example: 2.5 with kMillisecond becomes
  // 2.5e6. Nanoseconds, and any other unit, fall to the default factor of 1.
  static double TimeUnitFactor(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1.0;
    }
  }

  // Counters of memory that some benchmarks report beside their time.
  static constexpr const char* kMemoryFigures[] = {"peak/row", "held/row", "peak/file", "peak/text", "peak MB", "rise MB"};

  std::map<std::string, double> times_;  // nanoseconds per iteration
  // Raw counter values, printed as they were reported.
  std::map<std::string, double> memory_;  // by benchmark and figure
  // Only true is ever stored; the map is checked with count to tell whether a median has already
  // fixed a name's time.
  std::map<std::string, bool> medians_;
};

}  // namespace

// The reporter below is passed as the display reporter, so the ratio and memory tables appear only
// through it, after the console table.
int main(int argc, char** argv) {
  // Initialize removes the benchmark library's own flags from argc and argv, which the check on
  // the next line relies on.
  benchmark::Initialize(&argc, argv);
  // Any argument still left is one the library did not recognise; it is reported and the program
  // exits with 1 before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Shutdown releases the library's state after the reporter's Finalize has printed the tables.
  benchmark::Shutdown();
  return 0;
}
