/*
 * Serves keys from two queues, typed ahead and pressed on demand, with timed keys joining the
 * first as output calls are counted.
 */
#include "system/model/keyboard.hpp"

#include <algorithm>

namespace model {

Keyboard::Keyboard(std::vector<Key> type_ahead, std::vector<Key> pressed,
                   std::vector<TimedKey> timed)
    : type_ahead_(type_ahead.begin(), type_ahead.end()),
      pressed_(pressed.begin(), pressed.end()),
      timed_(std::move(timed)) {
  // Sorted so that before_output can stop at the first key not yet due; stable, so keys with the
  // same number keep their order.
  std::stable_sort(timed_.begin(), timed_.end(), [](const TimedKey& a, const TimedKey& b) {
    return a.output_number < b.output_number;
  });
}

void Keyboard::before_output(size_t output_number) {
  while (next_timed_ < timed_.size() && timed_[next_timed_].output_number <= output_number) {
    type_ahead_.push_back(timed_[next_timed_++].key);
  }
}

bool Keyboard::take_break() {
  // Only the head counts: a Ctrl-C queued behind another key is not found.
  if (type_ahead_.empty() || !is_break(type_ahead_.front())) return false;
  type_ahead_.pop_front();
  return true;
}

std::optional<Key> Keyboard::read() {
  std::deque<Key>& source = type_ahead_.empty() ? pressed_ : type_ahead_;
  if (source.empty()) return std::nullopt;
  const Key key = source.front();
  source.pop_front();
  return key;
}

}  // namespace model
