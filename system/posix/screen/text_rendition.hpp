// The graphic rendition the text chose (SGR), followed over the control
// sequences it sends, so that the text goes on in its own colours after a
// pause: the banner sets reverse video and then the default rendition.
#pragma once

#include <stdint.h>

namespace posix {

// The cursor follower's calls, for every control sequence of the text: its
// start, each parameter byte (30h to 3Fh), and its end by `final_byte`,
// `plain` when no intermediate byte came.
void control_sequence_begins();
void control_sequence_parameter(uint8_t byte);
void control_sequence_ends(uint8_t final_byte, bool plain);

// After a pause: the text's rendition sent again, unless it is the default.
void put_back_text_rendition();

}  // namespace posix
