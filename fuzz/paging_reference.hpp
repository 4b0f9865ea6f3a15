// What the pager must show for a given input, worked out from the paging
// rules alone, in plain integer arithmetic, without the pager's code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

struct ExpectedDisplay {
  std::string bytes;                // every display output, in order
  std::vector<size_t> pause_after;  // output counts at which a page pause comes
  bool reaches_end_mark = false;    // the input holds a Ctrl-Z
};

// `input` is every byte the pager could read, in order; `width` the columns
// reported by the video BIOS.
ExpectedDisplay expected_display(const std::string& input, unsigned width);

}  // namespace fuzz
