#include "apps/quovan/profile_needs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "apps/quovan/host_setup.h"
#include "apps/quovan/profile_check.h"

namespace quovan {
namespace {

namespace fs = std::filesystem;

std::string Shown(const std::vector<std::string>& lines) {
  std::string out;
  for (std::string line : lines) {
    for (std::size_t at; (at = line.find('\t')) != std::string::npos;) line.replace(at, 1, "<TAB>");
    out += "    " + line + "\n";
  }
  return out;
}

// The list built into the shell names what the demo profile holds, no more
// and no less: a message, a window text or a key added to the demo (and the
// module) is told to be added to the list, or the shell would let a profile
// without it through; one dropped from the demo, to be dropped from it.
TEST(RunNeeds, TheListNamesWhatTheDemoProfileHolds) {
  const std::vector<std::string> listed = RunNeedLines(BuiltInRunNeedsText());
  std::vector<std::string> errors;
  ReadRunNeeds(listed, &errors);
  EXPECT_TRUE(errors.empty()) << Shown(errors);

  const fs::path demo = ProfileFolder("");
  const std::vector<std::string> held = RunNeedLinesHeldBy(demo.string());
  const std::set<std::string> in_list(listed.begin(), listed.end()), in_demo(held.begin(), held.end());
  std::vector<std::string> to_add, to_drop;
  std::set_difference(in_demo.begin(), in_demo.end(), in_list.begin(), in_list.end(), std::back_inserter(to_add));
  std::set_difference(in_list.begin(), in_list.end(), in_demo.begin(), in_demo.end(), std::back_inserter(to_drop));
  EXPECT_EQ(listed.size(), in_list.size()) << "the list names a need twice";
  if (to_add.empty() && to_drop.empty()) return;

  // The list as the demo profile has it, under the committed list's heading.
  const fs::path written = fs::absolute("profile_needs.txt");
  {
    std::ofstream out(written, std::ios::binary | std::ios::trunc);
    const std::string_view text = BuiltInRunNeedsText();
    for (std::size_t start = 0; start < text.size() && text[start] == '#';) {
      const std::size_t end = text.find('\n', start);
      out << text.substr(start, end == std::string_view::npos ? std::string_view::npos : end + 1 - start);
      start = end == std::string_view::npos ? text.size() : end + 1;
    }
    for (const std::string& line : held) out << line << "\n";
  }
  const fs::path committed = (demo / ".." / ".." / "apps" / "quovan" / "profile_needs.txt").lexically_normal();
  ADD_FAILURE() << committed.string()
                << ", the list of what a run needs of a profile, is not what the demo profile holds.\n"
                << (to_add.empty() ? "" : "  The demo profile holds, and the list lacks:\n" + Shown(to_add))
                << (to_drop.empty() ? "" : "  The list names, and the demo profile lacks:\n" + Shown(to_drop))
                << "Where each is what a run needs (or no longer needs), take the list as the demo profile has it "
                   "and build again:\n    cp '"
                << written.string() << "' '" << committed.string() << "'\n";
}

// The demo profile holds all a run needs under each character set, for
// each of its users: a text in one catalogue only is refused here.
TEST(RunNeeds, TheDemoProfileHoldsWhatARunNeedsUnderEachCharacterSet) {
  for (const auto& [user, charset] : std::vector<std::pair<std::string, int>>{
           {"", 936}, {"", 950}, {"", 437}, {"approver", 936}, {"approver", 950}}) {
    std::string error;
    EXPECT_TRUE(CheckProfileParts(ProfileFolder(""), user, charset, &error)) << user << " " << charset << "\n" << error;
  }
}

// The bank's web addresses may be left out (a page without its address
// opens nothing and the module logs why; a link takes the module's own
// address); their sections may not.
TEST(RunNeeds, AProfileWithoutTheBanksWebAddressesIsTaken) {
  const fs::path profile = fs::temp_directory_path() / ("kst_needs_" + std::to_string(::getpid()));
  fs::remove_all(profile);
  fs::copy(ProfileFolder(""), profile, fs::copy_options::recursive);
  const fs::path sysparam = profile / "kv" / "tables" / "SYS.PROP.SYSPARAM.ini";
  std::string kept, line, section;
  {
    std::ifstream in(sysparam, std::ios::binary);
    while (std::getline(in, line)) {
      if (line.rfind('[', 0) == 0) section = line.substr(0, line.find(']') + 1);
      if ((section == "[VIDOZEURL]" || section == "[LINKER]") && line.find('=') != std::string::npos) continue;
      kept += line + "\n";
    }
  }
  std::ofstream(sysparam, std::ios::binary | std::ios::trunc) << kept;
  std::string error;
  EXPECT_TRUE(CheckProfileParts(profile.string(), "", 950, &error)) << error;

  std::ofstream(sysparam, std::ios::binary | std::ios::trunc) << "[OTHER]\n";
  EXPECT_FALSE(CheckProfileParts(profile.string(), "", 950, &error));
  EXPECT_NE(error.find("[VIDOZEURL], [LINKER]"), std::string::npos) << error;
  fs::remove_all(profile);
}

// The bank data's faults are named in the one refusal with the other
// parts' faults, not only when a later run makes the bank's ledger.
TEST(RunNeeds, TheBankDatasFaultIsNamedWithTheOtherParts) {
  const fs::path profile = fs::temp_directory_path() / ("kst_needs_bank_" + std::to_string(::getpid()));
  fs::remove_all(profile);
  fs::copy(ProfileFolder(""), profile, fs::copy_options::recursive);
  std::ofstream(profile / "kv" / "tables" / "SYS.PROP.SYSPARAM.ini", std::ios::binary | std::ios::trunc)
      << "[OTHER]\n";
  const fs::path data = profile / "bank" / "ledger.txt";
  std::string text;
  {
    std::ifstream in(data, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string rate = "APPCCY=21 ;CRTCCY=32 ;CURRAT=0.1279591\n";
  ASSERT_NE(text.find(rate), std::string::npos);
  const std::size_t line = static_cast<std::size_t>(std::count(text.begin(), text.begin() + text.find(rate), '\n')) + 1;
  text.replace(text.find(rate), rate.size(), "APPCCY=21 ;CRTCCY=32 ;CURRAT=1.2%\n");
  std::ofstream(data, std::ios::binary | std::ios::trunc) << text;
  std::string error;
  EXPECT_FALSE(CheckProfileParts(profile.string(), "", 936, &error));
  EXPECT_NE(error.find("[VIDOZEURL], [LINKER]"), std::string::npos) << error;
  EXPECT_NE(error.find("\n  bank/ledger.txt:" + std::to_string(line) + ": CURRAT is not a rate"),
            std::string::npos)
      << error;
  fs::remove_all(profile);
}

}  // namespace
}  // namespace quovan
