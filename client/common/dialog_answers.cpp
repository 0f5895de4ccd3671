#include "client/common/dialog_answers.h"

#include <openssl/crypto.h>

#include <deque>

#include "platform/process_state.h"

namespace kst_client::common {
namespace {

std::deque<std::string>& Queue() {
  static std::deque<std::string> queue;
  return queue;
}

InteractiveAnswerer& Answerer() {
  static InteractiveAnswerer answerer;
  return answerer;
}

void Wipe() {
  for (std::string& answer : Queue()) OPENSSL_cleanse(answer.data(), answer.size());
  Queue().clear();
  Answerer() = nullptr;
}

const bool registered = kst::RegisterReset("client common answers", &Wipe);

}  // namespace

void QueueAnswer(std::string answer) { Queue().push_back(std::move(answer)); }

void SetInteractiveAnswerer(InteractiveAnswerer answerer) { Answerer() = std::move(answerer); }

std::optional<std::string> NextAnswer(std::string_view dialog, const DialogFields& fields) {
  if (Queue().empty()) {
    if (!Answerer()) return std::nullopt;
    try {
      return Answerer()(dialog, fields);
    } catch (...) {
      return std::nullopt;
    }
  }
  std::string answer = Queue().front();
  OPENSSL_cleanse(Queue().front().data(), Queue().front().size());
  Queue().pop_front();
  return answer;
}

size_t PendingAnswers() { return Queue().size(); }

}  // namespace kst_client::common
