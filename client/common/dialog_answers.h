// Stand-in: where the Common module's dialogs get the user's answers.
//
// The headless desktop will answer dialogs from its script; until the
// Common module asks the desktop, its dialogs take their answers from this
// queue, in order, whatever the dialog. With the queue empty, an installed
// interactive answerer is asked (the host shell may ask on the terminal);
// when there is none, or it gives nothing or throws, the dialog is
// cancelled. Answers may be passwords: they are never recorded, and the
// reset wipes what is left and removes the answerer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kst_client::common {

// Queues what the user types into (or chooses in) the next dialog.
void QueueAnswer(std::string answer);

using DialogFields = std::vector<std::pair<std::string, std::string>>;

// Asked with the dialog's name and the fields of its request.
using InteractiveAnswerer = std::function<std::optional<std::string>(std::string_view dialog, const DialogFields&)>;
void SetInteractiveAnswerer(InteractiveAnswerer answerer);

// The next answer for the named dialog ("DatePicker", "InputPassword"), or
// nothing: the user cancelled.
std::optional<std::string> NextAnswer(std::string_view dialog, const DialogFields& fields);

// Answers not yet taken.
size_t PendingAnswers();

}  // namespace kst_client::common
