/*
 * Routes the Common module's dialogs to the headless desktop. Answers are queued and counted
 * there, each dialog is shown there as a text dialog, and an installed answerer is adapted to the
 * desktop's answerer form.
 */
#include "client/common/dialog_answers.h"

#include "platform/desktop/desktop.h"

namespace kst_client::common {

namespace desktop = kst::desktop;

void QueueAnswer(std::string answer) { desktop::AnswerText(std::move(answer)); }

void SetInteractiveAnswerer(InteractiveAnswerer answerer) {
  // A null answerer removes the desktop's answerer.
  if (!answerer) {
    desktop::SetInteractiveAnswerer(nullptr);
    return;
  }
  desktop::SetInteractiveAnswerer(
      [answerer = std::move(answerer)](const desktop::Shown& shown) -> std::optional<desktop::Answer> {
        const auto* dialog = std::get_if<desktop::TextDialogShown>(&shown);
        // Other kinds of dialog get nullopt and fall to the desktop's defaults.
        if (!dialog) return std::nullopt;
        std::optional<std::string> text = answerer(dialog->dialog, dialog->fields);
        // The answerer's nullopt becomes an empty TextAnswer; its text goes out marked true.
        if (!text) return desktop::TextAnswer{};
        return desktop::TextAnswer{true, std::move(*text)};
      });
}

std::optional<std::string> NextAnswer(std::string_view dialog, const DialogFields& fields) {
  return desktop::ShowTextDialog({std::string(dialog), fields});
}

size_t PendingAnswers() { return desktop::PendingAnswers(); }

}  // namespace kst_client::common
