// The one way this build reaches DOS and the BIOS: a software interrupt made
// from a block of registers.
#pragma once

#include <stdint.h>

namespace pc {

// What an interrupt handler is given and what it gives back; `carry` is the
// carry flag it returns, which DOS sets on a failed call.
struct Registers {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  bool carry = false;
};

inline constexpr uint8_t low_byte(uint16_t word) {
  return static_cast<uint8_t>(word);
}
inline constexpr uint8_t high_byte(uint16_t word) {
  return static_cast<uint8_t>(word >> 8);
}
inline constexpr uint16_t word(uint8_t high, uint8_t low) {
  return static_cast<uint16_t>(high << 8 | low);
}

// Makes software interrupt `Number` with `registers` loaded and leaves in
// them what the handler returned. The handler may read and write memory at
// the addresses passed. It keeps SI and DI (DOS, and the video BIOS for the
// services called here); BP is saved all the same, as some video BIOSes lose
// it. Inlined, so that the block lives in registers, not on the stack.
template <uint8_t Number>
[[gnu::always_inline]] inline void software_interrupt(Registers& registers) {
  uint16_t ax = registers.ax;
  uint16_t bx = registers.bx;
  uint16_t cx = registers.cx;
  uint16_t dx = registers.dx;
  bool carry;
  asm volatile(
      "pushw %%bp\n\t"
      "int %[number]\n\t"
      "popw %%bp"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=@ccc"(carry)
      : [number] "i"(Number)
      : "memory", "cc");
  registers = {ax, bx, cx, dx, carry};
}

}  // namespace pc
