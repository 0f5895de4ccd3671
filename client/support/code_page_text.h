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

#include <stdexcept>
#include <string>
#include <string_view>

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

}  // namespace kst_client::support
