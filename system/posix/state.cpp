#include "system/posix/posix_state.hpp"

namespace posix {

PosixState state;

}  // namespace posix
