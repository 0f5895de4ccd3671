// The stand-ins' one code-page conversion: UTF-8 (how the stand-ins keep
// their own texts and read their profile files) to and from the bytes of code
// page 936 (GBK), 950 (Big5) or 437 (English), through the platform's
// MultiByteToWideChar / WideCharToMultiByte, which carry the home platform's
// own tables. No character is mapped to a look-alike ("best fit").
//
// Failure policy, the same for every caller:
// - Loss::kRefuse (the default): a text that cannot be converted whole throws
//   CodePageError, whose text says what failed (malformed UTF-8, bytes that
//   form no character of the code page, the first character the code page
//   has no code for). The input is never passed on unconverted and a failure
//   is never answered with an empty text.
// - Loss::kQuestionMark: for a text shown to a person, where a visible mark
//   is better than no text (a terminal, an error text, a reply written for
//   the client): each piece that cannot be converted becomes '?', as the
//   home platform's calls write it. Nothing throws.
// An empty text converts to an empty text. Code pages other than 936, 950
// and 437 throw CodePageError whatever the loss.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kst_client::support {

class CodePageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Loss { kRefuse, kQuestionMark };

std::string Utf8ToCodePage(int code_page, std::string_view utf8, Loss loss = Loss::kRefuse);
std::string CodePageToUtf8(int code_page, std::string_view bytes, Loss loss = Loss::kRefuse);

// A text written in simplified characters (the profile's data, the bank's own
// texts) for a reader of the code page: under 950 it takes the traditional
// forms first (OpenCC, chinese_script.h), since Big5 lacks most simplified
// characters; under 936 and 437 it is converted as it is.
std::string SimplifiedUtf8ToCodePage(int code_page, std::string_view utf8, Loss loss = Loss::kRefuse);

// A piece of a UTF-8 text that a code page cannot hold: a character it has
// no code for, named by its number ("U+7B80"), or bytes that are no UTF-8
// (a byte that starts no character, a character cut short), named by their
// values ("the byte 0xE4, which is no UTF-8"): by name, since the name goes
// where the character itself cannot.
struct PieceWithoutCode {
  std::string bytes;  // as the text holds it
  std::string name;
};
// Each such piece of `utf8` in `code_page` (936, 950 or 437), once, in the
// order the text first holds it; none when the text converts whole. Bytes
// that are no UTF-8 end where a character could no longer go on, so the
// text after them is read as it is (E4 41 is 0xE4, then "A"). Throws
// CodePageError for another code page.
std::vector<PieceWithoutCode> PiecesWithoutCode(int code_page, std::string_view utf8);

// Where `text` stops being UTF-8: the offset of the first byte that starts
// no character or begins one cut short; nullopt when it is UTF-8 throughout.
std::optional<std::size_t> FirstByteThatIsNoUtf8(std::string_view text);

}  // namespace kst_client::support
