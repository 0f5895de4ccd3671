// Stand-in: where the Common module's dialogs get the user's answers — the
// headless desktop (platform/desktop/desktop.h). Each dialog is shown there
// as a text dialog named "DatePicker" or "InputPassword" with the fields of
// its request, and takes the desktop's next text answer: from its script, or
// from its interactive answerer (the host shell asks on the terminal), or
// Cancel. Answers may be passwords: the desktop records only that a text was
// given, never the text, and wipes what is left in its script on reset.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kst_client::common {

// Queues what the user types into (or chooses in) the next dialog: the
// desktop's AnswerText.
void QueueAnswer(std::string answer);

using DialogFields = std::vector<std::pair<std::string, std::string>>;

// Asked with the dialog's name and the fields of its request. Installed as
// the desktop's interactive answerer (it replaces whatever answerer the
// desktop had), answering the text dialogs and leaving everything else to
// the defaults; for tests that answer only these dialogs.
using InteractiveAnswerer = std::function<std::optional<std::string>(std::string_view dialog, const DialogFields&)>;
void SetInteractiveAnswerer(InteractiveAnswerer answerer);

// Shows the named dialog ("DatePicker", "InputPassword") on the desktop and
// gives the text entered, or nothing: the user cancelled.
std::optional<std::string> NextAnswer(std::string_view dialog, const DialogFields& fields);

// Answers of the desktop's script not yet taken.
size_t PendingAnswers();

}  // namespace kst_client::common
