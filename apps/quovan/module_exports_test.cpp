// The module as the host loads it: besides the four functions, it exports
// one variable per window class and the classes other modules of the
// client use. Every name the host or another module may look for is found
// in the library file itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "apps/quovan/module_library.h"

namespace {

// The library's dynamic symbols, demangled, as the system's nm lists them.
std::string ExportedSymbols(const std::string& file) {
  std::string text;
  std::unique_ptr<FILE, int (*)(FILE*)> nm(popen(("nm -D --defined-only -C '" + file + "'").c_str(), "r"), pclose);
  if (!nm) return text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, nm.get())) > 0;) text.append(buffer, n);
  return text;
}

TEST(ModuleExports, EveryWindowVariableAndExportedClassIsFoundInTheLibrary) {
  quovan::ModuleLibrary module;
  std::string error;
  ASSERT_TRUE(module.Load(KST_MODULE_FILE, &error)) << error;
  for (const char* variable :
       {"FixedDepositeFrm", "FXRateQryFrm", "INTRateQryFrm", "AccountDetailFrm", "HKHandleFrm", "HandleHighQuryFrm",
        "ReceiveInfoEditFrm", "RecvInfoQryFrm", "ImportRecvResultFrm", "BankNameFormInterfaceFrm",
        "HKLocalBankNameFrm", "MainlandBankNameFrm", "OtherBankNameFrm", "RemitFrm", "RemitFormInterfaceFrm",
        "InsideReceiveInfoFrm", "ForeignReceiveInfoFrm", "FromHKReceiveInfoFrm", "LocalReceiveInfoFrm", "g_SysInfo"}) {
    void* address = module.Symbol(variable);
    ASSERT_NE(address, nullptr) << variable;
    EXPECT_EQ(*static_cast<void**>(address), nullptr) << variable << ": no code of the module writes it";
  }
  const std::string symbols = ExportedSymbols(KST_MODULE_FILE);
  for (const char* member :
       {"DataProcessor::DataProcessor(", "DataProcessor::CheckFormat(", "TQVRichEdit::GetStrByLines"})
    EXPECT_NE(symbols.find(member), std::string::npos) << member;
  EXPECT_TRUE(module.Unload());
}

}  // namespace
