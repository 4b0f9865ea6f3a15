// The POSIX layer's display side under random terminal sizes, BIOS calls and
// byte streams, written to a fake terminal (a memory file) and read back
// through libvterm. Everything sent is read again by a parser of this
// target's own: the text may reach the terminal only as printable
// characters, BEL, BS, HT, LF, CR and the sequences the allow-list names,
// each whole; the layer's own output only as its cursor moves, renditions
// and erasures. The fast path must send what the table path sends; the
// buffer must never overflow; a pause must leave the cursor where text goes
// on, in the default rendition; wherever the layer claims to know the
// cursor, libvterm must agree; and libvterm must never answer.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vterm.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <string_view>

#include "system/bios.hpp"
#include "system/dos.hpp"
#include "system/posix/screen/cells.hpp"
#include "system/posix/screen/text.hpp"
#include "system/posix/state.hpp"
#include "tests/posix/text_handed_over.hpp"

namespace {

using posix::state;

void describe_state();

[[noreturn]] void broken(const std::string& what) {
  std::fprintf(stderr, "broken: %s\n", what.c_str());
  describe_state();
  std::abort();
}

void require(bool holds, const std::string& what) {
  if (!holds) broken(what);
}

std::string escaped(const std::string& bytes) {
  std::string shown;
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (code >= 0x20 && code < 0x7F) {
      shown.push_back(byte);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", code);
      shown += hex;
    }
  }
  return shown;
}

class Input {
 public:
  Input(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  uint8_t byte() { return position_ < size_ ? bytes_[position_++] : 0; }
  bool done() const { return position_ >= size_; }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t position_ = 0;
};

bool utf8() {
  return state.text.filter.utf8;
}

// ---- the fake terminal and its reader ------------------------------------

struct Terminal {
  int file = -1;           // what the layer wrote, flushed
  int keys[2] = {-1, -1};  // a pipe the key waits read
  VTerm* vt = nullptr;
  VTermState* vt_state = nullptr;
  size_t fed = 0;        // bytes of the stream read and given to libvterm so far
  std::string sequence;  // a UTF-8 character not yet complete
  unsigned scrolls = 0;
};

Terminal terminal;

int count_scroll(int, const VTermScreenCell*, void*) {
  ++terminal.scrolls;
  return 1;
}

// Whatever libvterm answers would be typed at the shell: the text must never
// make the terminal answer.
void answered(const char* bytes, size_t length, void*) {
  broken("the terminal answers nothing, not " + escaped(std::string(bytes, length)));
}

const VTermScreenCallbacks CALLBACKS = {nullptr, nullptr, nullptr,      nullptr,
                                        nullptr, nullptr, count_scroll, nullptr};

void open_terminal(int rows, int columns) {
  if (terminal.file < 0) {
    terminal.file = memfd_create("terminal", 0);
    require(terminal.file >= 0 && pipe(terminal.keys) == 0, "a fake terminal");
    fcntl(terminal.keys[0], F_SETFL, O_NONBLOCK);
  }
  require(ftruncate(terminal.file, 0) == 0 && lseek(terminal.file, 0, SEEK_SET) == 0,
          "an empty fake terminal");
  terminal.vt = vterm_new(rows, columns);
  vterm_set_utf8(terminal.vt, utf8());
  vterm_output_set_callback(terminal.vt, answered, nullptr);
  VTermScreen* screen = vterm_obtain_screen(terminal.vt);
  vterm_screen_set_callbacks(screen, &CALLBACKS, nullptr);
  vterm_screen_reset(screen, 1);
  terminal.vt_state = vterm_obtain_state(terminal.vt);
  terminal.fed = 0;
  terminal.scrolls = 0;
  terminal.sequence.clear();
}

void close_terminal() {
  vterm_free(terminal.vt);
  terminal.vt = nullptr;
  char drained[64];
  while (read(terminal.keys[0], drained, sizeof drained) > 0) {
  }
}

// What the layer sent from byte `from` on: flushed, then still gathered.
std::string stream(size_t from) {
  const auto flushed = static_cast<size_t>(lseek(terminal.file, 0, SEEK_END));
  std::string bytes;
  if (from < flushed) {
    bytes.resize(flushed - from);
    require(pread(terminal.file, bytes.data(), bytes.size(), static_cast<off_t>(from)) ==
                static_cast<ssize_t>(bytes.size()),
            "the fake terminal");
  }
  const size_t skipped = from > flushed ? from - flushed : 0;
  if (skipped <= state.output.length)
    bytes.append(state.output.bytes + skipped, state.output.length - skipped);
  return bytes;
}

VTermPos cursor() {
  VTermPos position;
  vterm_state_get_cursorpos(terminal.vt_state, &position);
  return position;
}

size_t character_length(char lead) {
  const auto code = static_cast<unsigned char>(lead);
  return code >= 0xF0 ? 4 : code >= 0xE0 ? 3 : 2;
}

// A character of `width` columns that libvterm measures alike.
const char* stand_in(int width) {
  return width == 0 ? "\xcc\x81" : width == 2 ? "\xe4\xb8\x80" : "x";
}

// The layer follows the C library's character widths, which differ from
// libvterm's tables, and libvterm's own reading of a character as a mark
// differs from its tables too: libvterm is shown, for each character past
// ASCII, one it measures alike of the C library's width. The layer is held
// to the terminal it was written for.
std::string agree_on_width(const std::string& character) {
  wchar_t wide;
  mbstate_t shift{};
  if (mbrtowc(&wide, character.data(), character.size(), &shift) != character.size())
    return character;
  const int width = wcwidth(wide);
  // Of no width the C library knows, or wider than the terminal, it leaves
  // the column unknown, and libvterm may not place it at all.
  if (width < 0 || width > state.size.columns) return stand_in(1);
  return stand_in(width);
}

bool zero_width(const std::string& glyph) {
  wchar_t character;
  mbstate_t shift{};
  return mbrtowc(&character, glyph.data(), glyph.size(), &shift) == glyph.size() &&
         wcwidth(character) == 0;
}

// What a terminal of today makes of the bytes, where libvterm differs:
// outside UTF-8 it takes FFh for a DEL in the right half and shows nothing,
// where a Latin-1 terminal shows a letter, as for FEh. A mark after a wrap
// held back at the last column is drawn by terminals on the cell before,
// the wrap still held, where libvterm carries the wrap out: it is shown
// nothing there. And a terminal that turns LF into CR LF on output does it
// for every byte.
void feed(std::string_view bytes) {
  static std::string shown;  // kept from call to call: no allocation each time
  shown.clear();
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    std::string& character = terminal.sequence;
    if (utf8() && !character.empty()) {
      character.push_back(byte);
      if (character.size() < character_length(character[0])) continue;
      const std::string glyph = agree_on_width(character);
      character.clear();
      // Each character past ASCII in a write of its own: libvterm places
      // one that comes in a run with others at a wrap held back otherwise
      // than one that comes alone, as a terminal places every one.
      vterm_input_write(terminal.vt, shown.data(), shown.size());
      shown.clear();
      if (zero_width(glyph) && cursor().col == state.size.columns - 1) continue;
      vterm_input_write(terminal.vt, glyph.data(), glyph.size());
      continue;
    }
    if (byte == '\n' && state.terminal.line_feed_returns) shown.push_back('\r');
    if (utf8() && code >= 0xC0) {
      character.push_back(byte);
    } else {
      shown.push_back(code == 0xFF && !utf8() ? '\xfe' : byte);
    }
  }
  vterm_input_write(terminal.vt, shown.data(), shown.size());
}

void describe_state() {
  if (terminal.vt == nullptr) return;
  const VTermPos at = cursor();
  std::fprintf(stderr,
               "terminal %dx%d, BIOS cursor %d,%d, followed cursor %d,%d, libvterm's %d,%d\n",
               state.size.columns, state.size.rows, state.screen.row, state.screen.column,
               state.cursor.row, int{state.cursor.column}, at.row, at.col);
  const std::string sent = stream(terminal.fed > 48 ? terminal.fed - 48 : 0);
  std::fprintf(stderr, "last bytes sent: %s\n", escaped(sent).c_str());
}

// ---- what was sent, read again ---------------------------------------------

enum class Sender { Text, Layer };

bool digits(const std::string& bytes, const char* also) {
  for (const char byte : bytes)
    if ((byte < '0' || byte > '9') && std::strchr(also, byte) == nullptr) return false;
  return true;
}

// ESC [ parameters final: the text's renditions (16 parameters at most,
// sub-parameters too), erasures and moves along the row, one number at most
// of four digits to those; the layer's cursor placing and
// erasures too.
bool allowed_control_sequence(const std::string& parameters, char final_byte, Sender sender) {
  if (final_byte == 'm') {
    size_t separators = 0;
    for (const char byte : parameters) separators += byte == ';' || byte == ':';
    return digits(parameters, ";:") && separators < 16;
  }
  if (sender == Sender::Layer && std::strchr("HAJ", final_byte) != nullptr)
    return digits(parameters, ";");
  if (std::strchr("KXGCD", final_byte) == nullptr || !digits(parameters, "")) return false;
  const size_t significant = parameters.find_first_not_of('0');
  if (significant != std::string::npos && parameters.size() - significant > 4) return false;
  const std::string value = significant == std::string::npos ? "" : parameters.substr(significant);
  return final_byte != 'K' || value.empty() || value == "1" || value == "2";
}

// ESC ] 8 ; parameters ; target, ended by ST or BEL: a hyperlink.
bool allowed_string(const std::string& body) {
  if (body.compare(0, 2, "8;") != 0) return false;
  const size_t second = body.find(';', 2);
  return second != std::string::npos && body.size() <= 4096;
}

// Where the sequence that begins at `at` ends, or npos where it does not in
// `bytes`; "allowed" says whether the allow-list names it.
size_t read_sequence(const std::string& bytes, size_t at, Sender sender, bool& allowed) {
  allowed = false;
  if (at + 1 >= bytes.size()) return std::string::npos;
  if (bytes[at + 1] == '[') {
    size_t end = at + 2;
    while (end < bytes.size() && bytes[end] >= 0x30 && bytes[end] <= 0x3F) ++end;
    if (end == bytes.size()) return std::string::npos;
    allowed = allowed_control_sequence(bytes.substr(at + 2, end - at - 2), bytes[end], sender);
    return end + 1;
  }
  if (bytes[at + 1] != ']') return at + 2;  // no other escape sequence is allowed
  for (size_t end = at + 2; end < bytes.size(); ++end) {
    const bool bel = bytes[end] == '\a';
    if (!bel && bytes.compare(end, 2, "\x1b\\") != 0) continue;
    allowed = allowed_string(bytes.substr(at + 2, end - at - 2));
    return end + (bel ? 1 : 2);
  }
  return std::string::npos;
}

// Every byte sent is a printable character of the locale's encoding (no C1
// control in either form), one of the controls that only move along the row
// or down, or the start of an allowed sequence, sent whole.
void check_sent(const std::string& bytes, Sender sender) {
  const char* const controls = sender == Sender::Text ? "\a\b\t\n\r" : "\r\n";
  for (size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == 0x1B) {
      bool allowed = false;
      const size_t end = read_sequence(bytes, at, sender, allowed);
      if (end == std::string::npos) broken("every sequence is sent whole: " + escaped(bytes));
      if (!allowed)
        broken("only allowed sequences are sent: " + escaped(bytes.substr(at, end - at)));
      at = end;
    } else if (byte < 0x20 || byte == 0x7F) {
      if (byte == 0 || std::strchr(controls, byte) == nullptr)
        broken("no other control is sent: " + escaped(bytes.substr(at, 1)));
      ++at;
    } else if (byte < 0x80) {
      ++at;
    } else if (!utf8()) {
      if (byte < 0xA0) broken("no C1 control is sent: " + escaped(bytes.substr(at, 1)));
      ++at;
    } else {
      wchar_t character;
      mbstate_t shift{};
      const size_t length = mbrtowc(&character, bytes.data() + at, bytes.size() - at, &shift);
      if (length > 4) broken("only whole characters are sent: " + escaped(bytes.substr(at)));
      if (character < 0xA0) broken("no C1 control is sent: " + escaped(bytes.substr(at, length)));
      at += length;
    }
  }
}

// The fresh output, from `sender`, read again and handed to libvterm; the
// layer's glyphs, printable ASCII, must each stay on their row.
void take_output(Sender sender) {
  const std::string fresh = stream(terminal.fed);
  check_sent(fresh, sender);
  terminal.fed += fresh.size();
  if (sender == Sender::Text) return feed(fresh);
  for (size_t at = 0; at < fresh.size();) {
    size_t end = at + 1;
    bool allowed = false;
    if (fresh[at] == '\x1b') end = read_sequence(fresh, at, sender, allowed);
    const bool glyph = fresh[at] >= 0x20 && fresh[at] < 0x7F;
    const VTermPos before = cursor();
    const unsigned scrolls = terminal.scrolls;
    feed(std::string_view(fresh).substr(at, end - at));
    if (glyph)
      require(cursor().row == before.row && terminal.scrolls == scrolls,
              "no cell is written past the width");
    at = end;
  }
}

void check_followed_cursor() {
  // On a terminal of one row libvterm carries out a held-back wrap at a line
  // feed, which it does not on any other row: nothing to hold the layer to.
  if (state.size.rows == 1) return;
  const VTermPos at = cursor();
  if (state.cursor.column != posix::UNKNOWN) {
    // A wrap held back shows as the last column, or, after a wide character
    // that filled the row, as libvterm keeps it: on the character's first cell.
    const bool held = state.cursor.column == state.size.columns;
    const bool agrees = held ? at.col == state.size.columns - 1 || at.col == state.size.columns - 2
                             : at.col == state.cursor.column;
    require(agrees, "the followed column agrees with the terminal's");
  }
  if (state.cursor.row != posix::UNKNOWN)
    require(at.row == state.cursor.row, "the followed row agrees with the terminal's");
}

void check_buffer() {
  require(state.output.length <= posix::OUTPUT_CAPACITY, "the output buffer never overflows");
}

// After a key wait the cursor stands where the BIOS put it, as far as the
// terminal shows it, in the default rendition.
void check_settled() {
  VTermValue reverse;
  vterm_state_get_penattr(terminal.vt_state, VTERM_ATTR_REVERSE, &reverse);
  require(!reverse.boolean, "a pause leaves the default rendition");
  // BIOS rows the terminal cannot show leave the cursor on its top row.
  const int row = state.screen.row + state.size.rows - posix::BIOS_ROWS;
  const bool shown = state.screen.row < posix::BIOS_ROWS && row >= 0;
  const VTermPos at = cursor();
  require(at.row == (shown ? row : 0), "a pause leaves the cursor on the BIOS cursor's row");
  const int column =
      state.screen.column < state.size.columns ? state.screen.column : state.size.columns - 1;
  require(at.col == column, "a pause leaves the cursor on the BIOS cursor's column");
}

// ---- the operations ---------------------------------------------------------

int last_text_byte = -1;  // the last byte handed to display output, -1 before any
// The text handed over in runs, as the pager hands its printable bytes, not
// byte by byte.
bool in_runs = false;

// The parts of the layer text and the video operations write, kept to be
// put back: copied as bytes, padding and all, so that they compare whole.
struct Parts {
  unsigned char output[sizeof(posix::OutputPart)];
  unsigned char text[sizeof(posix::TextPart)];
  unsigned char cursor[sizeof(posix::CursorPart)];
  unsigned char rendition[sizeof(posix::TextRenditionPart)];
  unsigned char screen[sizeof(posix::CellsPart)];
};

void copy(void* to, const void* from, size_t size) {
  std::memcpy(to, from, size);
}

void save(Parts& parts) {
  copy(parts.output, &state.output, sizeof state.output);
  copy(parts.text, &state.text, sizeof state.text);
  copy(parts.cursor, &state.cursor, sizeof state.cursor);
  copy(parts.rendition, &state.rendition, sizeof state.rendition);
  copy(parts.screen, &state.screen, sizeof state.screen);
}

void restore(const Parts& parts) {
  copy(&state.output, parts.output, sizeof state.output);
  copy(&state.text, parts.text, sizeof state.text);
  copy(&state.cursor, parts.cursor, sizeof state.cursor);
  copy(&state.rendition, parts.rendition, sizeof state.rendition);
  copy(&state.screen, parts.screen, sizeof state.screen);
}

bool same(const Parts& one, const Parts& other) {
  return std::memcmp(&one, &other, sizeof one) == 0;
}

Parts before_text;
Parts one_by_one;

// What the text leaves behind in the layer, as one string to compare: the
// output gathered, the cursor, the sequence and character held, the
// rendition, the hyperlink and the page's start.
std::string effects() {
  const posix::TextPart& text = state.text;
  const text_filter::TextFilter& filter = text.filter;
  const posix::TextRenditionPart& rendition = state.rendition;
  std::string all(state.output.bytes, state.output.length);
  const auto add = [&all](const void* bytes, size_t length) {
    all.append(static_cast<const char*>(bytes), length);
    all.push_back('|');
  };
  const int numbers[] = {state.cursor.column,
                         state.cursor.row,
                         state.cursor.plain_column_limit,
                         static_cast<int>(filter.state),
                         filter.refused,
                         filter.opened_by_c1,
                         filter.character.needed,
                         text.page_starting,
                         text.link_open,
                         static_cast<int>(text.sequences_began - text.text_began),
                         static_cast<int>(text.sequences_ended - text.text_began)};
  add(numbers, sizeof numbers);
  add(filter.sequence, filter.length);
  add(filter.character.bytes, filter.character.length);
  add(text.cluster, text.cluster_length);
  add(text.link, text.link_length);
  add(rendition.parameters, rendition.length);
  add(rendition.untaken, rendition.untaken_length);
  return all;
}

// The text through the fast paths must leave the layer as through the
// parser table byte by byte: the same bytes gathered, the same cursor and
// all the rest. Tried where neither way writes to the terminal.
void show_bytes(const std::string& text) {
  if (state.text.pausing) {
    posix::end_pause();
    take_output(Sender::Layer);
  }
  const bool compared = state.output.length + 4 * text.size() + 64 <= posix::OUTPUT_CAPACITY;
  std::string by_table;
  if (compared) {
    save(before_text);
    for (const char byte : text) posix::show_other_text_byte(static_cast<uint8_t>(byte));
    by_table = effects();
    restore(before_text);
  }
  hand_over(text, in_runs);
  if (!text.empty()) last_text_byte = static_cast<unsigned char>(text.back());
  check_buffer();
  if (compared && effects() != by_table)
    broken("the fast path leaves the layer as the table path: " + escaped(text) + "\n" +
           escaped(effects()) + "\n" + escaped(by_table));
  take_output(Sender::Text);
  check_followed_cursor();
}

void show_text(Input& input, size_t length) {
  std::string text;
  for (size_t i = 0; i < length && !input.done(); ++i)
    text.push_back(static_cast<char>(input.byte()));
  show_bytes(text);
}

void wait_for_key() {
  require(write(terminal.keys[1], " ", 1) == 1, "a key for the wait");
  dos::flush_and_read_key();
  check_buffer();
  take_output(Sender::Layer);
  check_followed_cursor();
  if (state.text.pausing) check_settled();  // video operations came before the wait
}

// The banner's characters, each followed by the cursor placed after it; in
// one call, as the pager makes it, where the text goes in runs too, which
// must leave the layer as the calls it stands for do.
void write_banner(const char* banner) {
  save(before_text);
  for (uint8_t column = 0; column < 78; ++column) {
    bios::write_char(0, static_cast<uint8_t>(banner[column]), 1);
    bios::set_cursor(0, 24, static_cast<uint8_t>(column + 1));
  }
  if (!in_runs) return;
  save(one_by_one);
  restore(before_text);
  bios::write_char_run(0, 24, 0, banner, 78);
  Parts in_one_call;
  save(in_one_call);
  require(same(in_one_call, one_by_one),
          "the banner in one call leaves the layer as its characters one by one do");
}

// The pager's own pause: banner, key wait, blank row.
void pause_like_the_pager() {
  static const char BANNER[] =
      " -----------[ BRAMTOK - press any key to continue...ctl-c to exit ]-----------";
  bios::set_cursor(0, 24, 1);
  bios::write_char_attr(0, ' ', 0x70, 77);
  bios::set_cursor(0, 24, 0);
  write_banner(BANNER);
  check_buffer();
  wait_for_key();
  bios::set_cursor(0, 24, 0);
  bios::write_char_attr(0, ' ', 0x07, 78);
  // The byte that filled the page starts the new one, unless a line feed.
  if (last_text_byte >= 0 && last_text_byte != '\n')
    show_bytes(std::string(1, static_cast<char>(last_text_byte)));
}

void run_operation(Input& input) {
  const uint8_t operation = input.byte();
  switch (operation % 8) {
    case 0: show_text(input, 1); break;
    case 1: show_text(input, input.byte()); break;
    case 2: {
      const uint8_t row = input.byte();
      bios::set_cursor(0, row % 32, input.byte());
      break;
    }
    case 3: {
      const uint8_t character = input.byte();
      const uint8_t attribute = input.byte();
      bios::write_char_attr(0, character, attribute, static_cast<uint16_t>(input.byte() * 2));
      break;
    }
    case 4: {
      const uint8_t character = input.byte();
      bios::write_char(0, character, input.byte());
      break;
    }
    case 5: wait_for_key(); break;
    case 6: pause_like_the_pager(); break;
    default: show_text(input, 16); break;
  }
  check_buffer();
  take_output(Sender::Layer);
}

void start_layer(Input& input) {
  const uint8_t columns = input.byte();
  const uint8_t rows = input.byte();
  const uint8_t width = input.byte();
  const uint8_t switches = input.byte();
  // One wake-up pipe for all the inputs, as for a whole run of the program.
  const int wake_reading = state.notes.wake_reading;
  const int wake_writing = state.notes.wake_writing;
  new (&state) posix::PosixState{};
  state.notes.wake_reading = wake_reading;
  state.notes.wake_writing = wake_writing;
  last_text_byte = -1;
  state.size.columns = columns == 0 ? 80 : columns;
  state.size.rows = rows % 60 + 1;
  // No LINES or COLUMNS here: the page is made for the terminal's own size.
  state.size.page_columns = state.size.columns;
  state.size.page_rows = state.size.rows;
  state.size.screen_width = width == 0 ? static_cast<uint8_t>(state.size.columns) : width;
  state.text.filter.utf8 = switches & 1;
  state.terminal.line_feed_returns = switches & 2;
  in_runs = switches & 4;
  open_terminal(state.size.rows, state.size.columns);
  state.terminal.out = terminal.file;
  state.terminal.in = terminal.keys[0];
  posix::reset_bios_screen();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_CTYPE, "C.UTF-8");  // for the layer's character widths
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  Input input(bytes, size);
  start_layer(input);
  while (!input.done()) run_operation(input);
  close_terminal();
  return 0;
}
