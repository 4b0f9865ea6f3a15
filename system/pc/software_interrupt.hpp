// The one way this build reaches DOS and the BIOS: a software interrupt made
// from a block of registers.
//
// The compiled code is 32-bit code run with the operand size reversed: an
// 8-bit or 16-bit move takes no prefix, a 32-bit one takes a prefix and a
// 32-bit constant. So a register is loaded by the parts the service reads,
// put into what the register holds now: `mov $0x30,%ah` for get-version
// takes two bytes where `mov $0x3000,%eax` takes six.
#pragma once

#include <stdint.h>

namespace pc {

// One byte register of the block (AH, AL, BH, ...): a value to load, or
// none, in which case the byte goes in as it is, at the cost of no
// instruction.
struct Byte {
  constexpr Byte() = default;
  // Not explicit, so that a block reads {.ah = 0x30}.
  constexpr Byte(uint8_t byte) : value(byte), loaded(true) {}

  uint8_t value = 0;
  bool loaded = false;
};

// One word register, for values that are not known byte by byte: handles,
// counts, offsets. Loaded, it wins over the bytes of the same register.
struct Word {
  constexpr Word() = default;
  constexpr Word(uint16_t word) : value(word), loaded(true) {}
  // A near pointer: a .COM program's data shares its one segment with DS,
  // and its addresses are the offsets in it. It goes in as the whole 32-bit
  // register, whose upper half is then 0, as the compiler moves an address
  // only into a whole register.
  Word(const void* pointer)
      : value(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer))),
        loaded(true),
        whole_register(true) {}

  uint32_t value = 0;
  bool loaded = false;
  bool whole_register = false;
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
// may change. The less, the more values the compiled code keeps in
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
// empty asm claims to have set it.
[[gnu::always_inline]] inline uint32_t eax_as_it_is() {
  uint32_t value;
  asm volatile("" : "=a"(value));
  return value;
}
[[gnu::always_inline]] inline uint32_t ebx_as_it_is() {
  uint32_t value;
  asm volatile("" : "=b"(value));
  return value;
}
[[gnu::always_inline]] inline uint32_t ecx_as_it_is() {
  uint32_t value;
  asm volatile("" : "=c"(value));
  return value;
}
[[gnu::always_inline]] inline uint32_t edx_as_it_is() {
  uint32_t value;
  asm volatile("" : "=d"(value));
  return value;
}

// A 32-bit register seen by its low word, and by its two low bytes.
struct Words {
  uint16_t low;
  uint16_t upper;
};
struct Bytes {
  uint8_t low;
  uint8_t high;
  uint16_t upper;
};

// The register as the request has it: what it holds now, with the word or
// the bytes of the request put in.
template <uint32_t (*as_it_is)()>
[[gnu::always_inline]] inline uint32_t compose(const Word& whole, const Byte& high,
                                               const Byte& low) {
  if (whole.whole_register) return whole.value;
  if (whole.loaded) {
    Words words = __builtin_bit_cast(Words, as_it_is());
    words.low = static_cast<uint16_t>(whole.value);
    return __builtin_bit_cast(uint32_t, words);
  }
  Bytes bytes = __builtin_bit_cast(Bytes, as_it_is());
  if (high.loaded) bytes.high = high.value;
  if (low.loaded) bytes.low = low.value;
  return __builtin_bit_cast(uint32_t, bytes);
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
// A register the request leaves out is not named to the asm: named, it
// would have to be claimed as set just before, and no value of the compiled
// code could live in it across the call. So there is one asm for each set
// of registers the services load; the requests are constants where this is
// inlined, so the tests fold away and one asm is left. Each is right for
// every request that reaches it, a register it names but the request
// leaves out going in as it is.
template <uint8_t Number, Changes changes>
[[gnu::always_inline]] inline Registers software_interrupt(const Request& request) {
  const bool with_bx = request.bx.loaded || request.bh.loaded || request.bl.loaded;
  const bool with_cx = request.cx.loaded;
  const bool with_dx = request.dx.loaded || request.dh.loaded || request.dl.loaded;
  uint32_t ax = compose<eax_as_it_is>({}, request.ah, request.al);
  bool carry;
  if (changes == Changes::Nothing && !with_bx && !with_cx) {
    if (!with_dx) {
      asm volatile("int %[number]" : "+a"(ax), "=@ccc"(carry) : [number] "i"(Number) : "cc");
    } else if (!request.dx.loaded && !request.dh.loaded) {
      // DL alone goes in as the byte itself, which can stay there for the
      // code after.
      asm volatile("int %[number]"
                   : "+a"(ax), "=@ccc"(carry)
                   : [number] "i"(Number), "d"(request.dl.value)
                   : "cc");
    } else {
      const uint32_t dx = compose<edx_as_it_is>(request.dx, request.dh, request.dl);
      asm volatile("int %[number]"
                   : "+a"(ax), "=@ccc"(carry)
                   : [number] "i"(Number), "d"(dx)
                   : "cc");
    }
    return {static_cast<uint16_t>(ax), 0, 0, carry};
  }
  uint32_t bx = compose<ebx_as_it_is>(request.bx, request.bh, request.bl);
  if (changes == Changes::Nothing && !with_cx) {
    if (!with_dx) {
      asm volatile("int %[number]"
                   : "+a"(ax), "=@ccc"(carry)
                   : [number] "i"(Number), "b"(bx)
                   : "cc");
    } else {
      const uint32_t dx = compose<edx_as_it_is>(request.dx, request.dh, request.dl);
      asm volatile("int %[number]"
                   : "+a"(ax), "=@ccc"(carry)
                   : [number] "i"(Number), "b"(bx), "d"(dx)
                   : "cc");
    }
    return {static_cast<uint16_t>(ax), static_cast<uint16_t>(bx), 0, carry};
  }
  uint32_t cx = compose<ecx_as_it_is>(request.cx, {}, {});
  if (changes == Changes::Nothing && !with_dx) {
    asm volatile("int %[number]"
                 : "+a"(ax), "=@ccc"(carry)
                 : [number] "i"(Number), "b"(bx), "c"(cx)
                 : "cc");
  } else {
    const uint32_t dx = compose<edx_as_it_is>(request.dx, request.dh, request.dl);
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
  }
  return {static_cast<uint16_t>(ax), static_cast<uint16_t>(bx), static_cast<uint16_t>(cx), carry};
}

}  // namespace pc
