#include "client/kv/kv_property_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/chinese_literal.h"
#include "platform/desktop/desktop_settings.h"
#include "platform/files/machine_folder.h"

namespace {

namespace fs = std::filesystem;
using kst_client::kv::CopyProfileImages;
using kst_client::kv::WriteFormatFiles;

// The key SetUp stores as the registry's FormatKey and Deciphered reads files back with, so the
// written templates can be compared with their plain text.
const char kFormatKey[] = "kestrumf2011031";

// Reads the whole file as bytes; a file that cannot be opened gives an empty string rather than an
// error.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the parent folders first, so a test can put a file deep inside a profile folder that
// does not exist yet.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

struct ProfileFiles : ::testing::Test {
  // The process id gives each test process its own folder.
  fs::path dir = fs::temp_directory_path() / ("kv_profile_files_" + std::to_string(::getpid()));
  void SetUp() override {
    // Clears what an interrupted run left, then points ${MACHINE} under dir so the profile's
    // folder items land inside the test folder.
    fs::remove_all(dir);
    kst::SetMachineFolder((dir / "machine").string());
    kst::registry::SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Kestrum", "FormatKey", kFormatKey);
  }
  void TearDown() override { fs::remove_all(dir); }
  static std::string Deciphered(const fs::path& file) {
    return kst_client::vudivod::SymmetricCipherText(kFormatKey, Slurp(file));
  }
};

TEST_F(ProfileFiles, DemoTemplatesAndLogoLandInTheFoldersTheProfileNames) {
  const fs::path demo = fs::path(KST_SOURCE_DIR) / "profiles" / "demo";
  // The counts are the files found in the demo profile's formats/ and image/.
  ASSERT_EQ(WriteFormatFiles(demo.string()), 3);
  ASSERT_EQ(CopyProfileImages(demo.string()), 1);
  for (const char* page : {"KST_DEPOSIT.html", "KST_TRANSFER.html", "KST_REMIT.html"}) {
    const std::string plain = Slurp(demo / "formats" / page);
    ASSERT_FALSE(plain.empty()) << page;
    // The demo's property folder item expands to dir/machine/Prop; each template there must
    // decipher to its UTF-8 source in code page 936.
    EXPECT_EQ(Deciphered(dir / "machine" / "Prop" / "formats" / page), kst_client::kv::FromUtf8(plain, 936)) << page;
  }
  EXPECT_EQ(Slurp(dir / "machine" / "Image" / "logo.jpg"), Slurp(demo / "image" / "logo.jpg"));
  // A save that left its temporary file behind would show as a ".tmp" name somewhere under the
  // machine folder.
  for (const auto& entry : fs::recursive_directory_iterator(dir / "machine"))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(ProfileFiles, TemplatesTakeTheDesktopsCodePage) {
  Write(dir / "p" / "formats" / "a.html", "<p>\xE5\xAD\x98\xE6\xAC\xBE</p>");  // UTF-8
  // The same UTF-8 source must come out in the form of whichever code page the desktop settings
  // hold when WriteFormatFiles runs.
  const std::pair<unsigned, std::string> cases[] = {{936, GBK("<p>存款</p>")}, {950, BIG5("<p>存款</p>")}};
  for (const auto& [code_page, expected] : cases) {
    kst::desktop::CurrentSettings().ansi_code_page = code_page;
    // Each round rewrites the same a.html, so the check reads the file this round wrote.
    ASSERT_EQ(WriteFormatFiles((dir / "p").string(), (dir / "prop").string()), 1);
    EXPECT_EQ(Deciphered(dir / "prop" / "formats" / "a.html"), expected) << code_page;
  }
}

TEST_F(ProfileFiles, NothingToWriteAndWhatCannotBeWritten) {
  fs::create_directories(dir / "bare");
  // A profile without formats/ or image/ returns 0 before any folder is resolved or created, so
  // neither prop nor img appears.
  EXPECT_EQ(WriteFormatFiles((dir / "bare").string(), (dir / "prop").string()), 0);
  EXPECT_EQ(CopyProfileImages((dir / "bare").string(), (dir / "img").string()), 0);
  EXPECT_FALSE(fs::exists(dir / "prop"));
  EXPECT_FALSE(fs::exists(dir / "img"));
  // ProfileFiles refuses a missing profile folder before anything is read or written.
  EXPECT_THROW(WriteFormatFiles((dir / "missing").string(), (dir / "prop").string()), std::runtime_error);

  // A folder where the file should go: the failure names the file.
  Write(dir / "p" / "formats" / "a.html", "<html></html>");
  Write(dir / "p" / "image" / "logo.jpg", "\xFF\xD8\xFF");
  // A directory at the target name makes each save fail; SaveInto's message carries the full
  // target path, so it holds the file's name.
  fs::create_directories(dir / "prop" / "formats" / "a.html");
  fs::create_directories(dir / "img" / "logo.jpg");
  const std::pair<std::function<int()>, const char*> cases[] = {
      {[&] { return WriteFormatFiles((dir / "p").string(), (dir / "prop").string()); }, "a.html"},
      {[&] { return CopyProfileImages((dir / "p").string(), (dir / "img").string()); }, "logo.jpg"},
  };
  for (const auto& [write, name] : cases) {
    try {
      write();
      ADD_FAILURE() << name << " written";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
  // Without the module's format key nothing is enciphered.
  kst::registry::SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Kestrum", "FormatKey", "");
  // An empty value counts as no key, so FormatKey throws before the "other" folder is created.
  EXPECT_THROW(WriteFormatFiles((dir / "p").string(), (dir / "other").string()), std::runtime_error);
}

// A link at a property file's, a page template's or a picture's name, in a
// folder other users may write, is refused naming the link and where it
// points (not only "Too many levels of symbolic links"), and what it points
// at is left as it was.
TEST_F(ProfileFiles, ALinkAtAWrittenFilesNameIsToldNamingIt) {
  const fs::path demo = fs::path(KST_SOURCE_DIR) / "profiles" / "demo";
  const fs::path prop = dir / "shared" / "Prop", image = dir / "shared" / "Image", victim = dir / "victim.txt";
  const struct {
    const char* name;
    fs::path at;
    std::function<int()> write;
  } rows[] = {
      {"a property file", prop / "flddef.ini",
       [&] { return kst_client::kv::WritePropertyFiles(demo.string(), prop.string()); }},
      {"a page template", prop / "formats" / "KST_TRANSFER.html",
       [&] { return WriteFormatFiles(demo.string(), prop.string()); }},
      {"the logo", image / "logo.jpg", [&] { return CopyProfileImages(demo.string(), image.string()); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Write(victim, "the victim's own\n");
    fs::create_directories(row.at.parent_path());
    // The parent folder is made writable by every user, as a shared machine folder would be.
    ASSERT_EQ(::chmod(row.at.parent_path().c_str(), 0777), 0);
    // Removes whatever an earlier row left at the name, so the link can be created there.
    fs::remove(row.at);
    fs::create_symlink(victim, row.at);
    try {
      row.write();
      ADD_FAILURE() << "written";
    } catch (const std::runtime_error& e) {
      const std::string told = e.what();
      // The message must name the link and where it points, as SaveInto reports for ELOOP, and not
      // fall back to the system's text for that error.
      EXPECT_NE(told.find(row.at.string() + " is a symbolic link to " + victim.string()), std::string::npos) << told;
      EXPECT_EQ(told.find("Too many levels of symbolic links"), std::string::npos) << told;
    }
    // Both the link and the file it points at must be left as they were.
    EXPECT_TRUE(fs::is_symlink(row.at));
    EXPECT_EQ(Slurp(victim), "the victim's own\n");
  }
}

}  // namespace
