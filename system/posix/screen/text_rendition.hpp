// The graphic rendition the text chose (SGR), followed over the SGRs it
// sends (written by text_rendition.cpp and this header), so that the text goes on in its own
// colours after a pause: the banner sets reverse video and then the default rendition.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "system/posix/state.hpp"

namespace posix {

// note_rendition's way where `untaken` has no room left.
void note_rendition_past_room(const char* parameters, size_t length);

// An SGR of the text that was sent: its parameter bytes, `length` from
// `parameters` on (digits, ':' and ';'). Inline: coloured text has one
// every few bytes. The rendition is wanted only after a pause, and most
// SGRs are followed by a reset before one: they are gathered as they come,
// to be taken in order when it is wanted, and a reset alone drops them
// unread.
inline void note_rendition(const uint8_t* parameters, size_t length) {
  TextRenditionPart& rendition = state.rendition;
  if (length == 0 || (length == 1 && parameters[0] == '0')) {
    rendition.length = 0;
    rendition.untaken_length = 0;
    return;
  }
  const auto* from = reinterpret_cast<const char*>(parameters);
  if (rendition.untaken_length + length + 1 > sizeof rendition.untaken)
    return note_rendition_past_room(from, length);
  char* const to = rendition.untaken + rendition.untaken_length;
  for (size_t i = 0; i < length; ++i) to[i] = from[i];
  to[length] = 'm';
  rendition.untaken_length += length + 1;
}

// After a pause: the text's rendition sent again, unless it is the default.
void put_back_text_rendition();

}  // namespace posix
