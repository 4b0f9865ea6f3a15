// The one way this build reaches DOS and the BIOS: a software interrupt made
// from a block of registers.
#pragma once

#include <stdint.h>

namespace pc {

// One byte register of the block (AH, AL, BH, ...): a value to load, or
// none, in which case the byte goes in as it is, at the cost of no
// instruction. Most services read a function number in AH and little else:
// loading AH alone takes one short instruction where a word takes a long one.
struct Byte {
  constexpr Byte() = default;
  // Not explicit, so that a block reads {.ah = 0x30}.
  constexpr Byte(uint8_t byte) : value(byte), loaded(true) {}

  uint8_t value = 0;
  bool loaded = false;
};

// One word register, for values that are not known byte by byte: handles,
// counts, offsets. Loaded, it wins over the halves of the same register.
struct Word {
  constexpr Word() = default;
  constexpr Word(uint16_t word) : value(word), loaded(true) {}

  uint16_t value = 0;
  bool loaded = false;
};

// What the handler is given, in the order a block names them.
struct Request {
  Byte ah{};
  Byte al{};
  Word bx{};
  Byte bh{};
  Byte bl{};
  Word cx{};
  Word dx{};
  Byte dh{};
  Byte dl{};
};

// What a service may change besides AX and the flags, which every service
// may change. The fewer, the more values the compiled code keeps in
// registers across the call.
enum class Changes : uint8_t {
  Nothing,  // keeps BX, CX and DX, reads and writes none of the program's memory
  Memory,   // keeps BX, CX and DX, reads or writes memory at the addresses passed
  BxCx,     // answers in BX and CX too
};

// What the handler gives back; `carry` is the carry flag, which DOS sets on
// a failed call.
struct Registers {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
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

// The register as the request has it: the word, or the halves loaded over
// what it holds now. Halves written one at a time come out as byte moves.
struct Halves {
  uint8_t low;
  uint8_t high;
};
[[gnu::always_inline]] inline uint16_t compose(const Word& whole, const Byte& high, const Byte& low,
                                               uint16_t (*as_it_is)()) {
  if (whole.loaded) return whole.value;
  if (high.loaded && low.loaded) return word(high.value, low.value);
  if (!high.loaded && !low.loaded) return as_it_is();
  Halves halves = __builtin_bit_cast(Halves, as_it_is());
  if (high.loaded) halves.high = high.value;
  if (low.loaded) halves.low = low.value;
  return __builtin_bit_cast(uint16_t, halves);
}

// Makes software interrupt `Number` with the registers of `request` loaded.
// AX and the flags may come back changed, BX and CX too where `changes`
// says so, and the handler may read and write memory at the addresses
// passed where it says Memory. SI, DI and BP are kept, and BX, CX and DX
// where not said otherwise: by DOS, which keeps every register it does not
// answer in, and by the video BIOS for the functions called here (02h,
// 09h, 0Ah, 0Fh; the scrolling ones, which lose BP on some machines, are not
// called). Both are 16-bit code, so the upper halves of the 32-bit
// registers the compiled code uses stay as they were. Always inlined, so
// that the block lives in registers.
//
// A register the request leaves out is best not named to the asm at all:
// named, it has to be claimed as set just before, and no value of the
// compiled code can live in it across the call. The requests are constants
// where this is inlined, so the tests below fold away and only one asm is
// left; each is right for every request that reaches it.
template <uint8_t Number, Changes changes>
[[gnu::always_inline]] inline Registers software_interrupt(const Request& request) {
  const bool with_bx = request.bx.loaded || request.bh.loaded || request.bl.loaded;
  const bool with_cx = request.cx.loaded;
  const bool with_dx = request.dx.loaded || request.dh.loaded || request.dl.loaded;
  uint16_t ax = compose({}, request.ah, request.al, ax_as_it_is);
  bool carry;
  if (changes == Changes::Nothing && !with_cx) {
    if (!with_bx && !with_dx) {
      asm volatile("int %[number]" : "+a"(ax), "=@ccc"(carry) : [number] "i"(Number) : "cc");
      return {ax, 0, 0, carry};
    }
    if (!with_bx && !request.dx.loaded && !request.dh.loaded) {
      // DL alone: the byte itself goes in, and stays there for the code after.
      const uint8_t dl = request.dl.value;
      asm volatile("int %[number]"
                   : "+a"(ax), "=@ccc"(carry)
                   : [number] "i"(Number), "d"(dl)
                   : "cc");
      return {ax, 0, 0, carry};
    }
    if (!with_bx) {
      const uint16_t dx = compose(request.dx, request.dh, request.dl, dx_as_it_is);
      asm volatile("int %[number]"
                   : "+a"(ax), "=@ccc"(carry)
                   : [number] "i"(Number), "d"(dx)
                   : "cc");
      return {ax, 0, 0, carry};
    }
    const uint16_t bx = compose(request.bx, request.bh, request.bl, bx_as_it_is);
    if (!with_dx) {
      asm volatile("int %[number]"
                   : "+a"(ax), "=@ccc"(carry)
                   : [number] "i"(Number), "b"(bx)
                   : "cc");
      return {ax, bx, 0, carry};
    }
    const uint16_t dx = compose(request.dx, request.dh, request.dl, dx_as_it_is);
    asm volatile("int %[number]"
                 : "+a"(ax), "=@ccc"(carry)
                 : [number] "i"(Number), "b"(bx), "d"(dx)
                 : "cc");
    return {ax, bx, 0, carry};
  }
  uint16_t bx = compose(request.bx, request.bh, request.bl, bx_as_it_is);
  uint16_t cx = compose(request.cx, {}, {}, cx_as_it_is);
  if (changes == Changes::Nothing && !with_dx) {
    asm volatile("int %[number]"
                 : "+a"(ax), "=@ccc"(carry)
                 : [number] "i"(Number), "b"(bx), "c"(cx)
                 : "cc");
    return {ax, bx, cx, carry};
  }
  const uint16_t dx = compose(request.dx, request.dh, request.dl, dx_as_it_is);
  if (changes == Changes::Nothing) {
    asm volatile("int %[number]"
                 : "+a"(ax), "=@ccc"(carry)
                 : [number] "i"(Number), "b"(bx), "c"(cx), "d"(dx)
                 : "cc");
  } else if (changes == Changes::Memory) {
    asm volatile("int %[number]"
                 : "+a"(ax), "=@ccc"(carry)
                 : [number] "i"(Number), "b"(bx), "c"(cx), "d"(dx)
                 : "memory", "cc");
  } else {
    asm volatile("int %[number]"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "=@ccc"(carry)
                 : [number] "i"(Number), "d"(dx)
                 : "cc");
  }
  return {ax, bx, cx, carry};
}

}  // namespace pc
