// The one way this build reaches DOS and the BIOS: a software interrupt made
// from a block of registers.
#pragma once

#include <stdint.h>

namespace pc {

// One register of the block: a value to load, or none, in which case the
// register goes in as it is, at the cost of no instruction.
struct Register {
  constexpr Register() = default;
  // Not explicit, so that a block reads {.ax = 0x3000, .dx = offset}.
  constexpr Register(uint16_t word) : value(word), loaded(true) {}

  uint16_t value = 0;
  bool loaded = false;
};

// What the handler is given.
struct Request {
  Register ax{};
  Register bx{};
  Register cx{};
  Register dx{};
};

// What the handler gives back; `carry` is the carry flag, which DOS sets on
// a failed call.
struct Registers {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
  bool carry;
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

// What a register holds now, as a value that costs no instruction: the
// empty asm claims to have set it. For the registers a request leaves out.
[[gnu::always_inline]] inline uint16_t ax_as_it_is() {
  uint16_t value;
  asm volatile("" : "=a"(value));
  return value;
}
[[gnu::always_inline]] inline uint16_t bx_as_it_is() {
  uint16_t value;
  asm volatile("" : "=b"(value));
  return value;
}
[[gnu::always_inline]] inline uint16_t cx_as_it_is() {
  uint16_t value;
  asm volatile("" : "=c"(value));
  return value;
}
[[gnu::always_inline]] inline uint16_t dx_as_it_is() {
  uint16_t value;
  asm volatile("" : "=d"(value));
  return value;
}

// Makes software interrupt `Number` with the registers of `request` loaded.
// AX to DX and the flags may come back changed, and the handler may read
// and write memory at the addresses passed. SI, DI and BP are kept: by DOS,
// which keeps every register it does not answer in, and by the video BIOS
// for the functions called here (02h, 09h, 0Ah, 0Fh; the scrolling ones,
// which lose BP on some machines, are not called). Both are 16-bit code, so
// the upper halves of the 32-bit registers the compiled code uses stay as
// they were. Always inlined, so that the block lives in registers.
template <uint8_t Number>
[[gnu::always_inline]] inline Registers software_interrupt(const Request& request) {
  uint16_t ax = request.ax.loaded ? request.ax.value : ax_as_it_is();
  uint16_t bx = request.bx.loaded ? request.bx.value : bx_as_it_is();
  uint16_t cx = request.cx.loaded ? request.cx.value : cx_as_it_is();
  uint16_t dx = request.dx.loaded ? request.dx.value : dx_as_it_is();
  bool carry;
  asm volatile("int %[number]"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=@ccc"(carry)
               : [number] "i"(Number)
               : "memory", "cc");
  return {ax, bx, cx, dx, carry};
}

}  // namespace pc
