#include "tests/emulated/com_runner.hpp"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "system/model/trace_format.hpp"

namespace emulated {

namespace {

constexpr uint16_t PROGRAM_SEGMENT = 0x0800;  // where DOS put the PSP
constexpr uint32_t PROGRAM_BASE = PROGRAM_SEGMENT * 16;
constexpr uint16_t COMMAND_TAIL = 0x80;
constexpr uint16_t IMAGE_OFFSET = 0x100;
constexpr uint16_t STACK_TOP = 0xFFFE;
constexpr uint32_t MEMORY_SIZE = 0x100000;
constexpr uint32_t CARRY = 1;
constexpr uint32_t BIOS_ROWS_BYTE = 0x484;  // 0040:0084

// The registers an interrupt handler reads and writes, by their x86 names.
class Registers {
 public:
  explicit Registers(uc_engine* cpu) : cpu_(cpu) {}
  uint16_t get(uc_x86_reg reg) const {
    uint16_t value = 0;
    uc_reg_read(cpu_, reg, &value);
    return value;
  }
  void set(uc_x86_reg reg, uint16_t value) { uc_reg_write(cpu_, reg, &value); }
  uint8_t ah() const { return static_cast<uint8_t>(get(UC_X86_REG_AX) >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(get(UC_X86_REG_AX)); }
  void set_al(uint8_t value) { set(UC_X86_REG_AX, (get(UC_X86_REG_AX) & 0xFF00) | value); }
  uint8_t bh() const { return static_cast<uint8_t>(get(UC_X86_REG_BX) >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(get(UC_X86_REG_BX)); }
  uint8_t dh() const { return static_cast<uint8_t>(get(UC_X86_REG_DX) >> 8); }
  uint8_t dl() const { return static_cast<uint8_t>(get(UC_X86_REG_DX)); }
  // DS:DX as a linear address.
  uint32_t ds_dx() const { return get(UC_X86_REG_DS) * 16u + get(UC_X86_REG_DX); }
  void set_carry(bool carry) {
    uint32_t flags = 0;
    uc_reg_read(cpu_, UC_X86_REG_EFLAGS, &flags);
    flags = carry ? (flags | CARRY) : (flags & ~CARRY);
    uc_reg_write(cpu_, UC_X86_REG_EFLAGS, &flags);
  }
  void set_result(const dos::Result& result) {
    set(UC_X86_REG_AX, result.value);
    set_carry(result.carry);
  }

 private:
  uc_engine* cpu_;
};

struct Emulation {
  uc_engine* cpu = nullptr;
  model::Machine* machine = nullptr;
  uint64_t instructions = 0;
  uint64_t budget = 0;
  std::string fault;

  std::string read_until(uint32_t address, char end) const {
    std::string text;
    char byte = 0;
    while (text.size() < 0x10000 &&
           uc_mem_read(cpu, address + text.size(), &byte, 1) == UC_ERR_OK && byte != end) {
      text.push_back(byte);
    }
    return text;
  }
  std::vector<uint8_t> read_bytes(uint32_t address, uint16_t count) const {
    std::vector<uint8_t> bytes(count);
    uc_mem_read(cpu, address, bytes.data(), count);
    return bytes;
  }
  void fail(std::string why) {
    if (fault.empty()) fault = std::move(why);
  }
  // Only from a hook: a stop asked for outside a run would end the next one.
  void stop(std::string why) {
    fail(std::move(why));
    uc_emu_stop(cpu);
  }
};

void dos_call(Emulation& emulation, Registers& regs) {
  model::Machine& machine = *emulation.machine;
  switch (regs.ah()) {
    case 0x00: machine.terminate_program(); return;
    case 0x02:
      machine.display_output(regs.dl());
      regs.set_al(regs.dl());  // as DOS leaves it
      return;
    case 0x09: {
      const std::string text = emulation.read_until(regs.ds_dx(), '$') + "$";
      machine.display_string(text.c_str());
      regs.set_al('$');  // as DOS leaves it
      return;
    }
    case 0x0C:
      if (regs.al() != 0x08) break;
      regs.set_al(machine.flush_and_read_key());
      return;
    case 0x30: {
      const dos::Version version = machine.get_version();
      regs.set(UC_X86_REG_AX, static_cast<uint16_t>(version.minor << 8 | version.major));
      return;
    }
    case 0x3D: {
      const std::string name = emulation.read_until(regs.ds_dx(), '\0');
      regs.set_result(machine.open_file(name.c_str(), static_cast<dos::Access>(regs.al())));
      return;
    }
    case 0x3E: regs.set_result(machine.close_handle(regs.get(UC_X86_REG_BX))); return;
    case 0x3F: {
      std::vector<uint8_t> buffer(regs.get(UC_X86_REG_CX));
      const dos::Result result = machine.read_handle(regs.get(UC_X86_REG_BX), buffer.data(),
                                                     static_cast<uint16_t>(buffer.size()));
      if (!result.carry) uc_mem_write(emulation.cpu, regs.ds_dx(), buffer.data(), result.value);
      regs.set_result(result);
      return;
    }
    case 0x40: {
      const auto data = emulation.read_bytes(regs.ds_dx(), regs.get(UC_X86_REG_CX));
      regs.set_result(machine.write_handle(regs.get(UC_X86_REG_BX), data.data(),
                                           static_cast<uint16_t>(data.size())));
      return;
    }
    case 0x45: regs.set_result(machine.duplicate_handle(regs.get(UC_X86_REG_BX))); return;
    case 0x4C:
      machine.terminate_with_return_code(regs.al());
      regs.set_al(0);  // what DOS 1 leaves for a function it lacks
      return;
    default: break;
  }
  emulation.stop("unknown DOS function " + model::hex(regs.ah()) + "h (AL " +
                 model::hex(regs.al()) + "h)");
}

// Not every video BIOS keeps AX where a function answers nothing: the image
// must not count on it, so it comes back changed.
void lose_ax(Registers& regs) {
  regs.set(UC_X86_REG_AX, static_cast<uint16_t>(~regs.get(UC_X86_REG_AX)));
}

void video_call(Emulation& emulation, Registers& regs) {
  model::Machine& machine = *emulation.machine;
  switch (regs.ah()) {
    case 0x02:
      machine.set_cursor(regs.bh(), regs.dh(), regs.dl());
      lose_ax(regs);
      return;
    case 0x09:
      machine.write_char_attr(regs.bh(), regs.al(), regs.bl(), regs.get(UC_X86_REG_CX));
      lose_ax(regs);
      return;
    case 0x0A:
      machine.write_char(regs.bh(), regs.al(), regs.get(UC_X86_REG_CX));
      lose_ax(regs);
      return;
    case 0x0F: {
      const bios::VideoMode mode = machine.get_video_mode();
      regs.set(UC_X86_REG_AX, static_cast<uint16_t>(mode.columns << 8 | mode.mode));
      regs.set(UC_X86_REG_BX,
               static_cast<uint16_t>((regs.get(UC_X86_REG_BX) & 0xFF) | mode.page << 8));
      return;
    }
    default: break;
  }
  emulation.stop("unknown video function " + model::hex(regs.ah()) + "h");
}

void on_interrupt(uc_engine* cpu, uint32_t number, void* data) {
  Emulation& emulation = *static_cast<Emulation*>(data);
  Registers regs(cpu);
  switch (number) {
    case 0x20: emulation.machine->terminate_program(); break;
    case 0x21: dos_call(emulation, regs); break;
    case 0x10: video_call(emulation, regs); break;
    default: emulation.stop("unknown interrupt " + model::hex(static_cast<uint8_t>(number)) + "h");
  }
  if (emulation.machine->ended()) uc_emu_stop(cpu);
}

void on_instruction(uc_engine*, uint64_t, uint32_t, void* data) {
  Emulation& emulation = *static_cast<Emulation*>(data);
  if (++emulation.instructions > emulation.budget) {
    emulation.stop("instruction budget of " + std::to_string(emulation.budget) + " spent");
  }
}

// The program segment prefix: INT 20h at its start, where a near return
// from the program's entry lands, the top of memory, and the command tail.
void write_psp(uc_engine* cpu, const model::MachineConfig& config) {
  const uint8_t psp[] = {0xCD, 0x20, 0x00, 0xA0};
  uc_mem_write(cpu, PROGRAM_BASE, psp, sizeof psp);
  const auto tail = model::command_tail_for(config.command_tail);
  uc_mem_write(cpu, PROGRAM_BASE + COMMAND_TAIL, tail.data(), tail.size());
}

// What the video BIOS keeps in its data area and the program reads there.
void write_bios_data(uc_engine* cpu, const model::MachineConfig& config) {
  uc_mem_write(cpu, BIOS_ROWS_BYTE, &config.bios_rows_byte, 1);
}

// The registers as DOS leaves them for a .COM program; the rest cleared, so
// that nothing of an earlier run carries over.
void start_registers(uc_engine* cpu) {
  for (uc_x86_reg reg : {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                         UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP}) {
    const uint32_t zero = 0;
    uc_reg_write(cpu, reg, &zero);
  }
  const uint32_t flags = 0x0202;  // interrupts enabled, reserved bit 1
  uc_reg_write(cpu, UC_X86_REG_EFLAGS, &flags);
  Registers regs(cpu);
  for (uc_x86_reg segment :
       {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS, UC_X86_REG_FS, UC_X86_REG_GS}) {
    regs.set(segment, PROGRAM_SEGMENT);
  }
  regs.set(UC_X86_REG_SP, STACK_TOP);  // on a zero word: a near return reaches INT 20h
}

// One CPU for every run: opening one costs more than most runs take. Its
// memory is ours, so that a new run starts from a fresh segment at the cost
// of a memset, and code translated for an image is kept while the image is
// the same.
class Cpu {
 public:
  Cpu() : memory_(MEMORY_SIZE, 0) {
    uc_open(UC_ARCH_X86, UC_MODE_16, &engine_);
    uc_mem_map_ptr(engine_, 0, MEMORY_SIZE, UC_PROT_ALL, memory_.data());
    uc_hook_add(engine_, &interrupt_hook_, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt),
                &emulation_, 1, 0);
    uc_hook_add(engine_, &code_hook_, UC_HOOK_CODE, reinterpret_cast<void*>(on_instruction),
                &emulation_, 1, 0);
    emulation_.cpu = engine_;
  }
  ~Cpu() { uc_close(engine_); }
  Cpu(const Cpu&) = delete;
  Cpu& operator=(const Cpu&) = delete;

  void run(const std::vector<uint8_t>& image, const model::MachineConfig& config, ComRun& run,
           uint64_t budget) {
    emulation_.machine = &run.machine;
    emulation_.instructions = 0;
    emulation_.budget = budget;
    emulation_.fault.clear();
    load(image, config);
    const uc_err error = uc_emu_start(engine_, PROGRAM_BASE + IMAGE_OFFSET, MEMORY_SIZE, 0, 0);
    if (error != UC_ERR_OK) emulation_.fail(std::string("CPU fault: ") + uc_strerror(error));
    if (!run.machine.ended()) emulation_.fail("the program ran off its end");
    run.instructions = emulation_.instructions;
    run.fault = emulation_.fault;
    // A run that went astray may have translated what was data.
    if (!run.fault.empty()) loaded_.clear();
  }

 private:
  // A fresh program segment: zeros, the PSP, the image; and the BIOS data.
  void load(const std::vector<uint8_t>& image, const model::MachineConfig& config) {
    uint8_t* segment = memory_.data() + PROGRAM_BASE;
    std::memset(segment, 0, 0x10000);
    std::memcpy(segment + IMAGE_OFFSET, image.data(), image.size());
    write_psp(engine_, config);
    write_bios_data(engine_, config);
    if (image != loaded_) {
      // Code translated for another image must not run for this one.
      uc_ctl_remove_cache(engine_, PROGRAM_BASE, PROGRAM_BASE + 0x10000);
      loaded_ = image;
    }
    start_registers(engine_);
  }

  std::vector<uint8_t> memory_;  // the PC's first megabyte
  std::vector<uint8_t> loaded_;  // the image the translated code came from
  uc_engine* engine_ = nullptr;
  uc_hook interrupt_hook_{};
  uc_hook code_hook_{};
  Emulation emulation_;
};

}  // namespace

std::vector<uint8_t> load_image(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ComRun run_com(const std::vector<uint8_t>& image, const model::MachineConfig& config,
               uint64_t budget) {
  ComRun run{model::Machine(config), 0, ""};
  if (image.size() > 0x10000 - IMAGE_OFFSET - 0x100) {
    run.fault = "image too large for a .COM";
    return run;
  }
  static Cpu cpu;
  cpu.run(image, config, run, budget);
  return run;
}

std::string first_difference(const std::vector<std::string>& linked,
                             const std::vector<std::string>& emulated) {
  for (size_t i = 0; i < std::max(linked.size(), emulated.size()); ++i) {
    const std::string a = i < linked.size() ? linked[i] : "(nothing)";
    const std::string b = i < emulated.size() ? emulated[i] : "(nothing)";
    if (a != b) {
      return "call " + std::to_string(i) + ": linked core made `" + a + "`, BRAMTOK.COM made `" +
             b + "`";
    }
  }
  return "";
}

}  // namespace emulated
