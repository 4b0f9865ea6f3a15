// The graphic rendition the text chose (SGR), followed over the SGRs it
// sends, so that the text goes on in its own colours after a
// pause: the banner sets reverse video and then the default rendition.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace posix {

// An SGR of the text that was sent: its parameter bytes, `length` from
// `parameters` on (digits, ':' and ';').
void note_rendition(const uint8_t* parameters, size_t length);

// After a pause: the text's rendition sent again, unless it is the default.
void put_back_text_rendition();

}  // namespace posix
