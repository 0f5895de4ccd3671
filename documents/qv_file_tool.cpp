#include "documents/qv_file_tool.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/chinese_literal.h"
#include "core/qv_file.h"
#include "core/utility_charset.h"
#include "core/utility_date.h"
#include "documents/csv.h"
#include "documents/excelapp.h"
#include "documents/qv_translate.h"
#include "host/common_format_file.h"
#include "host/common_message_box.h"
#include "host/common_message_text.h"
#include "host/common_module_calls.h"
#include "host/finance.h"
#include "host/sys_info.h"
#include "host/vu_divod.h"
#include "platform/win32/files.h"
#include "platform/win32/message_box.h"
#include "platform/win32/registry.h"

namespace QVFileTool {

namespace {

const std::string& SaveFilterXlsx() {
  return GBK("Excel文件(*.xlsx)|*.xlsx|文本文件(*.txt)|*.txt|加密Excel文件(*.xlsx)|*.exlsx|加密文本文件(*.etxt)|*.etxt");
}
const std::string& SaveFilterXls() {
  return GBK("Excel文件(*.xls)|*.xls|文本文件(*.txt)|*.txt|加密Excel文件(*.xls)|*.exls|加密文本文件(*.etxt)|*.etxt");
}
const std::string& OpenFilterWithOldFormats() {
  return GBK(
      "所有支持的文件(*.xls;*.xlsx;*.txt;*.csv;*.etxt;*.ecsv)|*.xls;*.xlsx;*.txt;*.csv;*.etxt;*.ecsv|"
      "旧格式文件|*.pam;*.apy;*.acl;*.epam;*.eapy;*.eacl|其它格式文件(*.sap)|*.sap");
}
const std::string& OpenFilter() {
  return GBK(
      "所有支持的文件(*.xls;*.xlsx;*.txt;*.csv;*.etxt;*.ecsv)|*.xls;*.xlsx;*.txt;*.csv;*.etxt;*.ecsv|"
      "Excel文件(*.xls;*.xlsx)|*.xls;*.xlsx|文本文件(*.txt)|*.txt|加密Excel文件(*.xls;*.xlsx)|*.exls;*.exlsx|"
      "加密文本文件(*.etxt)|*.etxt");
}

constexpr char kExcel12Key[] = "SOFTWARE\\Microsoft\\Office\\12.0\\Excel\\InstallRoot\\";

// A password from the Common module, wiped when it goes out of scope.
class Password {
 public:
  explicit Password(bool confirm) : text_(Common::InputPassword(confirm, "")) {}
  ~Password() { Common::ClearPassword(text_); }
  Password(const Password&) = delete;
  Password& operator=(const Password&) = delete;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

void RefuseParameters() { Common::ShowErrorBox(GBK("参数不对！"), ""); }

// The reason is the system's when the file itself could not be written; the
// cryptography library gives none.
void ReportUnwritten(const QVString& path, const std::string& reason) {
  Common::ShowErrorBox("KSTL001  ;" + path + " ;" + reason, "");
}

QVStringVector2D MappingTable(const QVProperty& parameters) {
  QVStringVector2D mappings(parameters.GetValue("_FieldMappings"), "|", ",", false);
  QVTranslate::TranslateTable(mappings);
  return mappings;
}

// The template beside an imported file: the path less its last four
// characters (".xls" or ".csv"; of ".xlsx" the dot stays), but never more
// than the name's extension, then "_template.xls"; a name without an
// extension is kept whole.
QVString TemplatePathBeside(const QVString& path) {
  // No second byte of a double-byte character is a ".".
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < Common::FileNameStart(path)) return path + "_template.xls";
  return path.SubString(0, path.size() - std::min<std::size_t>(4, path.size() - dot)) + "_template.xls";
}

bool IsEmptyFile(const QVString& path) {
  QVString bytes;
  return QVUtil::ReadFile(path, bytes, "rb") && bytes.empty();
}

bool IsFolder(const QVString& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// What the records lack, told with the template's path: no row at all, or
// the first row without a value in a column the file has (by its row in
// the file, `fileRows`: a record's index counts from 1 where none is
// known); "" when a checked column is in no row, which the general text
// tells.
QVString WhatIsMissing(const QVPropertyVector& records, const std::vector<std::size_t>& fileRows,
                       const QVStringVector& checks, const QVStringVector2D& mappings, const QVString& templatePath) {
  if (records.empty()) return "QVPY143  ;" + templatePath;
  for (const QVString& field : checks) {
    const QVStringVector* titles = nullptr;
    for (const QVStringVector& row : mappings)
      if (!row.empty() && row[0] == field) titles = &row;
    const QVString title = titles != nullptr && titles->size() > 1 ? (*titles)[1] : field;
    bool inFile = false;
    for (const QVProperty& record : records) inFile = inFile || !record.GetValue(field).empty();
    if (!inFile) return QVString();
    for (std::size_t i = 0; i < records.size(); ++i)
      if (records[i].GetValue(field).empty())
        return "QVPY144  ;" + std::to_string(i < fileRows.size() ? fileRows[i] : i + 1) + " ;" + title + " ;" +
               templatePath;
  }
  return QVString();
}

// Why each record of a sheet is not as the workbook holds it, "" when it
// is: the first cell of its row (`rows`: the table's row of each record)
// that the table does not hold as the workbook does, in a column the
// import takes (its title is one of the mappings', or there are none),
// named by that title.
QVStringVector InexactRecords(const QVStringVector2D& table, const std::vector<Excelapp::InexactCell>& inexact,
                              const std::vector<std::size_t>& rows, const QVStringVector2D& mappings) {
  QVStringVector reasons(rows.size());
  const auto header = std::find_if(table.begin(), table.end(), [&](const QVStringVector& row) {
    return QVStringVector2D::IsHeaderRow(row, mappings);
  });
  if (header == table.end()) return reasons;
  std::unordered_map<std::size_t, std::size_t> recordOfRow;
  for (std::size_t i = 0; i < rows.size(); ++i) recordOfRow.emplace(rows[i], i);
  for (const Excelapp::InexactCell& cell : inexact) {
    const auto record = recordOfRow.find(cell.row);
    if (record == recordOfRow.end() || !reasons[record->second].empty() || cell.column >= header->size()) continue;
    const QVString title = QVUtil::Trim((*header)[cell.column]);
    bool taken = mappings.empty();
    for (const QVStringVector& mapping : mappings)
      for (const QVString& name : mapping) taken = taken || (!title.empty() && QVUtil::Trim(name) == title);
    if (!taken) continue;
    const char* code = cell.why == Excelapp::InexactCell::Why::kCodePage ? "QVPY146" : "QVPY147";
    reasons[record->second] = Common::GetMessageText(std::string(code) + "  ;" + title, true);
  }
  return reasons;
}

}  // namespace

bool CheckParams(const QVProperty& parameters, const QVString& allowed) {
  const QVStringVector names(allowed, ",", false);
  for (const auto& [key, value] : parameters)
    if (!key.empty() && key[0] == '_' && !names.Contains(key)) return false;
  return true;
}

bool IsExcel12Installed() {
  QVProperty values;
  return Utility::ReadRegistryValues(HKEY_LOCAL_MACHINE, kExcel12Key, values) && !values.GetValueNoCase("Path").empty();
}

bool ImportOldFormat(const QVString& path, QVPropertyVector& records, QVProperty& parameters) {
  if (!g_Finance) return false;
  return g_Finance->LoadFromFile(path, records, true, "", parameters);
}

bool Export(const QVPropertyVector& records, QVProperty& parameters) {
  if (!CheckParams(parameters, "_File,_FieldMappings,_FileFilter")) {
    RefuseParameters();
    return false;
  }
  QVString path = parameters.GetValue("_File");
  if (path.empty()) {
    QVString filter = parameters.GetValue("_FileFilter");
    if (filter.empty()) filter = IsExcel12Installed() ? SaveFilterXlsx() : SaveFilterXls();
    path = QVUtil::SelectFile(nullptr, true, filter, "", false);
    if (path.empty()) return false;
    parameters["_File"] = path;
  }
  const QVString ext = QVUtil::GetFileExt(path);
  const QVStringVector2D table(records, MappingTable(parameters));

  if (ext == "XLS" || ext == "XLSX") {
    QVProperty workbookParameters = parameters;
    workbookParameters["_logo"] = TLocalFile().GetImgDir() + "logo.jpg";
    Excelapp::ExportTable(path, table, "", workbookParameters);
    return true;
  }
  if (ext == "TXT" || ext == "CSV") {
    if (CSV::WriteFile(path, table)) return true;
    ReportUnwritten(path, QVUtil::LastFileError());
    return false;
  }
  if (ext == "EXLS" || ext == "EXLSX") {
    const Password password(true);
    if (password.text().empty()) return false;
    // "x.exls" -> "x.xls", "x.EXLSX" -> "x.xlsx"
    const QVString workbookPath = path.SubString(0, path.size() - ext.size()) + QVString(ext.substr(1)).ToLower();
    Excelapp::ExportTable(workbookPath, table, password.text(), QVProperty());
    return true;
  }
  if (ext == "ETXT" || ext == "ECSV") {
    const Password password(true);
    if (password.text().empty()) return false;
    QVString text;
    CSV::ToText(table, text);
    if (g_VUDivod && g_VUDivod->SaveEncryptStreamWithPwd(path, text, password.text())) return true;
    ReportUnwritten(path, "");
    return false;
  }
  return false;
}

bool Import(QVPropertyVector& records, QVProperty& parameters, bool oldFormats, QVStringVector* inexact) {
  if (inexact) inexact->clear();
  if (!CheckParams(parameters, "_File,_FieldMappings,_FieldsToCheck")) {
    RefuseParameters();
    return false;
  }
  QVString path = parameters.GetValue("_File");
  if (path.empty()) {
    path = QVUtil::SelectFile(nullptr, false, oldFormats ? OpenFilterWithOldFormats() : OpenFilter(), "", false);
    if (path.empty()) return false;
    parameters["_File"] = path;
  }
  // The dialog lets a folder be chosen; no reader would say what went wrong.
  if (IsFolder(path)) {
    Common::ShowErrorBox("QVPY145  ;" + path, "");
    return false;
  }
  const QVString checks = parameters.GetValue("_FieldsToCheck");
  const QVStringVector2D mappings = MappingTable(parameters);

  records.clear();
  // Each record's row as the user finds it in the file: the sheet's row, or
  // the text's line.
  std::vector<std::size_t> fileRows;
  QVStringVector reasons;
  const QVString ext = QVUtil::GetFileExt(path);
  if (ext == "XLS" || ext == "XLSX") {
    QVStringVector2D table;
    std::vector<Excelapp::InexactCell> inexactCells;
    Excelapp::ImportSheet(path, table, &inexactCells);
    table.ToRecords(records, mappings, &fileRows);
    reasons = InexactRecords(table, inexactCells, fileRows, mappings);
    for (std::size_t& row : fileRows) ++row;
  } else if (ext == "TXT" || ext == "CSV") {
    if (!CSV::ReadFile(records, path, &fileRows) && !IsEmptyFile(path)) {
      Common::ShowErrorBox("QVFR010", "");
      return false;
    }
    records.ApplyFieldMappings(mappings);
  } else if (ext == "ETXT" || ext == "ECSV") {
    const Password password(false);
    if (password.text().empty()) return false;
    std::string text;
    if (!g_VUDivod || !g_VUDivod->LoadEncryptStreamWithPwd(path, text, password.text())) {
      Common::ShowErrorBox(GBK("密码错!"), "");
      return false;
    }
    CSV::Parse(records, text, &fileRows);
    records.ApplyFieldMappings(mappings);
  } else {
    if (!ImportOldFormat(path, records, parameters)) return false;
    records.ApplyFieldMappings(mappings);
  }

  if (checks.empty() || records.CheckFields(checks)) {
    if (inexact) {
      *inexact = std::move(reasons);
      inexact->resize(records.size());
    }
    return true;
  }

  QVStringVector titles;
  for (const QVStringVector& row : mappings)
    if (!row.empty()) titles.push_back(row.size() > 1 ? row[1] : row[0]);
  if (mappings.empty()) titles = QVStringVector(checks, ",", false);
  const QVString templatePath = TemplatePathBeside(path);
  // Every column may be there: then the text says which row lacks what.
  const QVString missing = WhatIsMissing(records, fileRows, QVStringVector(checks, ",", false), mappings, templatePath);
  records.clear();
  Common::ShowInfoBox(missing.empty() ? GBK("正在读取的excel文件缺少字段或格式不对，请参照新生成的模板文件把列名添加到"
                                            "excel文件第一行，或者直接把数据添加到模板文件相应列，再进行导入操作")
                                      : Common::GetMessageText(missing, true),
                      "");
  // A workbook of that name would lose its first sheet: only with the user's yes.
  if (QVUtil::FileExists(templatePath) && Common::AskYesNo("KST0424  ;" + templatePath) != IDYES) return false;
  Excelapp::ExportTable(templatePath, QVStringVector2D{titles}, "", QVProperty());
  return false;
}

}  // namespace QVFileTool
