#include "pager/operands.hpp"

#include "pager/page_loop.hpp"
#include "pager/pager_state.hpp"
#include "pager/texts.hpp"
#include "system/dos.hpp"

namespace pager {

namespace {

// "BRAMTOK cannot read", the name, then the line's end written over what
// follows the name in the tail, which nothing reads any more.
[[noreturn, gnu::cold, gnu::noinline]] void refuse_file(uint8_t* name) {
  dos::write_handle(dos::STANDARD_ERROR, READ_ERROR_MESSAGE, CANNOT_READ_LENGTH);
  uint8_t* end = name;
  while (*end != 0) ++end;
  end[0] = CR;
  end[1] = LF;
  fail(reinterpret_cast<const char*>(name), static_cast<uint16_t>(end + 2 - name));
}

}  // namespace

void take_operands() {
  PagerState& state = pager_state;
  // The operands' text, after the tail's count.
  uint8_t* const text = dos::command_tail() + 1;
  // The text ends at its CR, which DOS puts after it; one put in at the
  // last place taken ends a text too long for the tail, or one without it.
  text[COMMAND_TEXT_MOST] = CR;
  // So that the first name follows a zero byte, as the others do.
  text[-1] = 0;
  bool switched = false;
  uint8_t** name = state.names;
  for (uint8_t* byte = text;; ++byte) {
    // Spaces and tabs part the names, and so does every other control
    // byte, which no name can hold; the CR ends the last.
    if (*byte <= ' ') {
      const bool last = *byte == CR;
      *byte = 0;
      if (last) break;
    } else if (byte[-1] == 0) {
      if (*byte == '/') switched = true;
      *name++ = byte;
    }
  }
  if (!switched) return;
  // Asked for alone, the usage goes to standard output with status 0; with
  // any other switch, or among other operands, to standard error with 1.
  const uint8_t* const first = state.names[0];
  if (state.names[1] == nullptr && (first[1] | first[2] << 8) == '?') {
    dos::display_string(USAGE);
    terminate(0);
  }
  fail(USAGE, sizeof USAGE - 2);
}

void open_files() {
  PagerState& state = pager_state;
  for (unsigned i = 0; uint8_t* const name = state.names[i]; ++i) {
    const dos::Result opened =
        dos::open_file(reinterpret_cast<const char*>(name), dos::Access::Read);
    if (opened.carry) refuse_file(name);
    state.input_handles[i] = opened.value;
  }
}

}  // namespace pager
