#include "system/posix/state.hpp"

namespace posix {

PosixState state;

}  // namespace posix
