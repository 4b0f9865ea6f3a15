// The graphic rendition the text chose (SGR), followed over the control
// sequences it sends, so that the text goes on in its own colours after a
// pause: the banner sets reverse video and then the default rendition.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace posix {

// The cursor follower's calls, for every control sequence of the text: its
// start, each parameter byte (30h to 3Fh), and its end by `final_byte`,
// `plain` when no intermediate byte came.
void control_sequence_begins();
void control_sequence_parameter(uint8_t byte);
// The same for parameter bytes in a row.
void control_sequence_parameters(const uint8_t* bytes, size_t count);
void control_sequence_ends(uint8_t final_byte, bool plain);
// In place of the parameter calls and the end, for a sequence whose
// parameter bytes, `count` from `parameters` on and fewer than the
// follower's limit, come all at once after its start.
void control_sequence_taken(uint8_t final_byte, bool plain, const uint8_t* parameters,
                            size_t count);

// After a pause: the text's rendition sent again, unless it is the default.
void put_back_text_rendition();

}  // namespace posix
