// The POSIX layer's display side under random terminal sizes, BIOS calls and
// byte streams, written to a fake terminal (a memory file) and read back
// through libvterm. The layer's own output must be well-formed sequences and
// glyphs that never pass the right edge; its buffer must never overflow; it
// must leave the cursor where text goes on, in the default rendition;
// wherever it claims to know the cursor, libvterm must agree; and libvterm
// must never answer.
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
#include <unordered_map>

#include "system/bios.hpp"
#include "system/dos.hpp"
#include "system/posix/screen/cells.hpp"
#include "system/posix/screen/text.hpp"
#include "system/posix/state.hpp"

namespace {

using posix::state;

void describe_state();
std::string stream(size_t from);

[[noreturn]] void broken(const std::string& what) {
  std::fprintf(stderr, "broken: %s\n", what.c_str());
  describe_state();
  std::abort();
}

void require(bool holds, const std::string& what) {
  if (!holds) broken(what);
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

// ---- the fake terminal and its reader ------------------------------------

struct Terminal {
  int file = -1;           // what the layer wrote, flushed
  int keys[2] = {-1, -1};  // a pipe the key waits read
  VTerm* vt = nullptr;
  VTermState* vt_state = nullptr;
  size_t fed = 0;        // bytes of the stream given to libvterm so far
  std::string sequence;  // a UTF-8 sequence not yet complete
  // The text's own escape sequences, as far as they change the terminal.
  enum class Scan { Text, Escape, EscapeIntermediate, ControlSequence } scan = Scan::Text;
  bool incomparable = false;
  int separators = 0;  // parameter separators in the text's control sequence
  unsigned scrolls = 0;
  // A device control string still open, from its ESC P: libvterm reads the
  // string's function from the piece of it each write hands over, where a
  // terminal reads it from the string's start, so it gets the string whole.
  std::string open_string;
};

Terminal terminal;

int count_scroll(int, const VTermScreenCell*, void*) {
  ++terminal.scrolls;
  return 1;
}

// Whatever libvterm answers would be typed at the shell: the text must never
// make the terminal answer.
void answered(const char* bytes, size_t length, void*) {
  std::string answer;
  for (size_t i = 0; i < length; ++i) {
    const auto code = static_cast<unsigned char>(bytes[i]);
    if (code >= 0x20 && code < 0x7F) {
      answer.push_back(bytes[i]);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
      answer += escaped;
    }
  }
  broken("the terminal answers nothing, not " + answer);
}

const VTermScreenCallbacks CALLBACKS = {nullptr, nullptr, nullptr,      nullptr,
                                        nullptr, nullptr, count_scroll, nullptr};

void open_terminal(int rows, int columns, bool utf8) {
  if (terminal.file < 0) {
    terminal.file = memfd_create("terminal", 0);
    require(terminal.file >= 0 && pipe(terminal.keys) == 0, "a fake terminal");
    fcntl(terminal.keys[0], F_SETFL, O_NONBLOCK);
  }
  require(ftruncate(terminal.file, 0) == 0 && lseek(terminal.file, 0, SEEK_SET) == 0,
          "an empty fake terminal");
  terminal.vt = vterm_new(rows, columns);
  vterm_set_utf8(terminal.vt, utf8);
  vterm_output_set_callback(terminal.vt, answered, nullptr);
  VTermScreen* screen = vterm_obtain_screen(terminal.vt);
  vterm_screen_set_callbacks(screen, &CALLBACKS, nullptr);
  vterm_screen_reset(screen, 1);
  terminal.vt_state = vterm_obtain_state(terminal.vt);
  terminal.fed = 0;
  terminal.scrolls = 0;
  terminal.sequence.clear();
  terminal.open_string.clear();
  terminal.scan = Terminal::Scan::Text;
  terminal.incomparable = false;
}

void close_terminal() {
  vterm_free(terminal.vt);
  terminal.vt = nullptr;
  char drained[64];
  while (read(terminal.keys[0], drained, sizeof drained) > 0) {
  }
}

// What the layer sent from byte `from` on: flushed, then still gathered.
std::string stream(size_t from = 0) {
  const auto flushed = static_cast<size_t>(lseek(terminal.file, 0, SEEK_END));
  std::string bytes;
  if (from < flushed) {
    bytes.resize(flushed - from);
    require(pread(terminal.file, bytes.data(), bytes.size(), static_cast<off_t>(from)) ==
                static_cast<ssize_t>(bytes.size()),
            "the fake terminal");
  }
  const size_t skipped = from > flushed ? from - flushed : 0;
  if (skipped <= state.output.length) {
    bytes.append(state.output.bytes + skipped, state.output.length - skipped);
  }
  return bytes;
}

VTermPos cursor() {
  VTermPos position;
  vterm_state_get_cursorpos(terminal.vt_state, &position);
  return position;
}

// The columns libvterm gives a character, from its own tables.
int vterm_width(uint32_t code_point) {
  static std::unordered_map<uint32_t, int> known;
  static VTerm* probe = [] {
    VTerm* vt = vterm_new(1, 8);
    vterm_set_utf8(vt, 1);
    vterm_screen_reset(vterm_obtain_screen(vt), 1);
    return vt;
  }();
  const auto found = known.find(code_point);
  if (found != known.end()) return found->second;
  char bytes[8] = {'\r', 'a'};
  mbstate_t shift{};
  const size_t length = wcrtomb(bytes + 2, static_cast<wchar_t>(code_point), &shift);
  if (length == static_cast<size_t>(-1)) return known[code_point] = -1;
  vterm_input_write(probe, bytes, 2 + length);
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(probe), &position);
  return known[code_point] = position.col - 1;
}

size_t sequence_length(char lead) {
  const auto code = static_cast<unsigned char>(lead);
  return code >= 0xF0 ? 4 : code >= 0xE0 ? 3 : 2;
}

// A character of `width` columns that libvterm measures alike.
const char* stand_in(int width) {
  return width == 0 ? "\xcc\x81" : width == 2 ? "\xe4\xb8\x80" : "x";
}

// Where the C library's character widths, which the layer follows, differ
// from libvterm's tables, libvterm is shown a character of the C library's
// width: the layer is held to the terminal it was written for.
std::string agree_on_width(const std::string& sequence) {
  wchar_t character;
  mbstate_t shift{};
  if (mbrtowc(&character, sequence.data(), sequence.size(), &shift) != sequence.size()) {
    return sequence;
  }
  const int width = wcwidth(character);
  const int vterm = vterm_width(static_cast<uint32_t>(character));
  if (width > state.size.columns || vterm > state.size.columns)
    return stand_in(1);  // libvterm cannot place it
  if (width < 0 || width == vterm) return sequence;
  return stand_in(width);
}

bool zero_width(const std::string& glyph) {
  wchar_t character;
  mbstate_t shift{};
  return mbrtowc(&character, glyph.data(), glyph.size(), &shift) == glyph.size() &&
         wcwidth(character) == 0;
}

// Where a device control string opened by ESC P in `bytes` is still open
// at their end (as libvterm reads strings: BEL, CAN, SUB or an ESC and the
// byte after it end one), or the end of `bytes`.
size_t open_string_start(const std::string& bytes) {
  enum { Ground, Escape, String, StringEscape } scan = Ground;
  size_t start = bytes.size();
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char byte = bytes[i];
    switch (scan) {
      case Ground: scan = byte == '\x1b' ? Escape : Ground; break;
      case Escape:
      case StringEscape:
        if (byte == 'P') {
          scan = String;
          start = i - 1;
        } else {
          scan = byte == '\x1b' ? Escape : Ground;
        }
        break;
      case String:
        if (byte == '\x1b') scan = StringEscape;
        if (byte == '\x07' || byte == '\x18' || byte == '\x1a') scan = Ground;
        break;
    }
  }
  return scan == String || scan == StringEscape ? start : bytes.size();
}

// Hands libvterm the bytes, a device control string only once it is whole.
void write_to_vterm(const std::string& bytes) {
  const std::string all = terminal.open_string + bytes;
  const size_t held = open_string_start(all);
  terminal.open_string = all.substr(held);
  vterm_input_write(terminal.vt, all.data(), held);
}

// What a terminal of today makes of the bytes, where libvterm differs:
// outside UTF-8 it takes FFh for a DEL in the right half and shows nothing,
// where a Latin-1 terminal shows a letter, as for FEh; in UTF-8 it still
// reads F8h..FDh as the lead bytes of five- and six-byte forms, where today's
// decoders show one replacement character at once. Outside UTF-8 it takes
// 80h..9Fh for C1 controls, which a UTF-8 terminal, whatever the locale says,
// reads as parts of characters: the layer counts on neither, and libvterm is
// shown nothing for them. And a terminal that turns LF into CR LF on output
// does it for every byte.
void feed(const std::string& bytes) {
  if (terminal.incomparable) return;  // nothing more to compare with
  std::string shown;
  for (char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    std::string& sequence = terminal.sequence;
    if (state.cursor.utf8 && !sequence.empty() && (code & 0xC0) == 0x80) {
      sequence.push_back(byte);
      if (sequence.size() < sequence_length(sequence[0])) continue;
      const std::string glyph = agree_on_width(sequence);
      sequence.clear();
      // A mark after a wrap held back at the last column: terminals draw it
      // on the cell before and keep the wrap held, libvterm carries the wrap
      // out and puts the mark on the next row. It is shown nothing there.
      if (zero_width(glyph)) {
        write_to_vterm(shown);
        shown.clear();
        if (cursor().col == state.size.columns - 1) continue;
      }
      shown += glyph;
      continue;
    }
    // Cut short: today's decoders show a replacement character at once.
    if (!sequence.empty()) shown.append("\xef\xbf\xbd");
    sequence.clear();
    if (byte == '\n' && state.terminal.line_feed_returns) shown.push_back('\r');
    if (state.cursor.utf8 && code >= 0xF8) {
      shown.append("\xef\xbf\xbd");
    } else if (state.cursor.utf8 && code >= 0xC0) {
      sequence.push_back(byte);
    } else if (!state.cursor.utf8 && code >= 0x80 && code < 0xA0) {
      continue;
    } else {
      shown.push_back(code == 0xFF && !state.cursor.utf8 ? '\xfe' : byte);
    }
  }
  write_to_vterm(shown);
}

void describe_state() {
  if (terminal.vt == nullptr) return;
  const VTermPos at = cursor();
  std::fprintf(stderr,
               "terminal %dx%d, BIOS cursor %d,%d, followed cursor %d,%d, libvterm's %d,%d\n",
               state.size.columns, state.size.rows, state.screen.row, state.screen.column,
               state.cursor.row, int{state.cursor.column}, at.row, at.col);
  const std::string sent = stream(terminal.fed > 48 ? terminal.fed - 48 : 0);
  std::fprintf(stderr, "last bytes sent:");
  for (size_t i = 0; i < sent.size(); ++i) {
    std::fprintf(stderr, " %02X", static_cast<unsigned char>(sent[i]));
  }
  std::fprintf(stderr, "\n");
}

// ---- the layer's own output -------------------------------------------------

bool is_parameter(char byte) {
  return byte >= 0x30 && byte <= 0x3F;
}
bool is_final(char byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

// The layer sends only control sequences, CR, LF, printable ASCII glyphs and
// the end of a string (CAN, ST), or CAN alone in place of the end of a
// string that asks; a glyph must land on the row the cursor stands on.
void check_layer_bytes(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const char byte = bytes[i];
    if (bytes.compare(i, 3, "\x18\x1b\\") == 0) {
      feed(bytes.substr(i, 3));
      i += 3;
    } else if (byte == '\x18') {
      feed(bytes.substr(i, 1));
      ++i;
    } else if (byte == '\x1b') {
      require(i + 1 < bytes.size() && bytes[i + 1] == '[', "the layer sends only CSI sequences");
      size_t end = i + 2;
      while (end < bytes.size() && is_parameter(bytes[end])) ++end;
      require(end < bytes.size() && is_final(bytes[end]), "every CSI sequence is complete");
      feed(bytes.substr(i, end + 1 - i));
      i = end + 1;
    } else if (byte == '\r' || byte == '\n') {
      feed(bytes.substr(i, 1));
      ++i;
    } else {
      require(byte >= 0x20 && byte < 0x7F, "the layer's glyphs are printable ASCII");
      const VTermPos before = cursor();
      const unsigned scrolls = terminal.scrolls;
      feed(bytes.substr(i, 1));
      require(cursor().row == before.row && terminal.scrolls == scrolls,
              "no cell is written past the width");
      ++i;
    }
  }
  terminal.fed += bytes.size();
}

// Bytes of the text pass through as sent, the layer's own before them.
void take_output(const std::string* text, bool as_it_came = true) {
  const std::string fresh = stream(terminal.fed);
  if (text == nullptr) return check_layer_bytes(fresh);
  const bool unchanged = as_it_came && fresh.size() >= text->size() &&
                         fresh.compare(fresh.size() - text->size(), text->size(), *text) == 0;
  // Sequences that would take the screen or ask the terminal are not sent,
  // nor ENQ: where the text has an ESC or an ENQ, what went out is the
  // measure of the cursor.
  if (!unchanged && (!as_it_came || text->find_first_of("\x1b\x05") != std::string::npos)) {
    feed(fresh);
    terminal.fed += fresh.size();
    return;
  }
  require(unchanged, "the text reaches the terminal unchanged");
  check_layer_bytes(fresh.substr(0, fresh.size() - text->size()));
  feed(*text);
  terminal.fed += text->size();
}

// Text can set the terminal's modes, tab stops, margins and line sizes,
// after which no count of columns holds (the layer follows a terminal set
// as it found it); libvterm shows the text of PM, APC and SOS strings,
// which terminals swallow; and sequences broken by bytes from 80h up are
// read differently everywhere. From such text on, libvterm is no measure
// of the cursor; the text is still checked for all the rest.
void scan_text(const std::string& text) {
  using Scan = Terminal::Scan;
  char previous = '\0';
  for (char byte : text) {
    const bool c1 = state.cursor.utf8 && previous == '\xc2';  // the others are kept from libvterm
    // HTS, SOS, PM and APC as C1 controls.
    if (c1 && std::string("\x88\x98\x9e\x9f").find(byte) != std::string::npos) {
      terminal.incomparable = true;
    }
    previous = byte;
    if (terminal.scan != Scan::Text) {  // inside a sequence: DEL dropped, C0 carried out
      if (byte == '\x7f' || (byte >= 0 && byte < 0x20 && byte != '\x1b')) continue;
      // A byte from 80h up there: libvterm and terminals each go their own way.
      if (byte < 0) terminal.incomparable = true;
      if (byte == '\x1b') {
        terminal.scan = Scan::Escape;
        continue;
      }
    }
    switch (terminal.scan) {
      case Scan::Text:
        if (byte == '\x1b') terminal.scan = Scan::Escape;
        if (byte == '\x9b' && c1) terminal.scan = Scan::ControlSequence;
        terminal.separators = 0;
        break;
      case Scan::Escape:
        terminal.scan = byte == '[' ? Scan::ControlSequence : Scan::Text;
        terminal.separators = 0;
        if (std::string("H#c^_X").find(byte) != std::string::npos) terminal.incomparable = true;
        if (byte >= 0x20 && byte <= 0x2F) terminal.scan = Scan::EscapeIntermediate;
        break;
      case Scan::EscapeIntermediate:
        // libvterm starts a string or control sequence there, where the
        // byte ends an escape sequence for ECMA-35.
        if (byte >= 0x20 && byte <= 0x2F) break;
        terminal.scan = Scan::Text;
        if (std::string("P]X^_[").find(byte) != std::string::npos) terminal.incomparable = true;
        break;
      case Scan::ControlSequence:
        // libvterm writes past its array at the 17th parameter.
        if ((byte == ';' || byte == ':') && ++terminal.separators > 15)
          terminal.incomparable = true;
        if (byte < 0x40 || byte > 0x7E) break;
        terminal.scan = Scan::Text;
        // REP too: libvterm repeats as often as asked, which can take hours.
        if (std::string("hlrsgWb").find(byte) != std::string::npos) terminal.incomparable = true;
        break;
    }
  }
}

void check_followed_cursor() {
  if (terminal.incomparable) return;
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
  if (state.cursor.row != posix::UNKNOWN) {
    require(at.row == state.cursor.row, "the followed row agrees with the terminal's");
  }
}

void check_buffer() {
  require(state.output.length <= posix::OUTPUT_CAPACITY, "the output buffer never overflows");
}

// After a key wait the cursor stands where the BIOS put it, as far as the
// terminal shows it, in the default rendition.
void check_settled() {
  if (terminal.incomparable) return;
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

// What the text's bytes become on their way: a form feed returns the
// carriage, as the pager's count has it, and a vertical tab moves nothing;
// where the terminal turns LF into CR LF, a CR right before an LF goes as
// the LF's own.
std::string as_sent(const std::string& text) {
  std::string sent;
  for (char byte : text) {
    if (byte == '\v') continue;
    if (byte == '\n' && state.terminal.line_feed_returns && !sent.empty() && sent.back() == '\r')
      sent.pop_back();
    sent.push_back(byte == '\f' ? '\r' : byte);
  }
  return sent;
}

// The layer's CR, gathered and already fed to libvterm, that the text's
// first line feed takes back: the terminal then gets the CR from the LF.
bool takes_back_a_return(const std::string& sent) {
  return state.terminal.line_feed_returns && !state.text.pausing && !sent.empty() &&
         sent[0] == '\n' && state.output.length > 0 &&
         state.output.bytes[state.output.length - 1] == '\r';
}

// The text's bytes the layer holds back: those of a multi-byte character not
// yet complete, and during a pause those that go before the byte the pager
// takes again.
std::string held_text() {
  const auto* bytes = reinterpret_cast<const char*>(state.text.character);
  const size_t length = state.text.character_length;
  const std::string sequence(reinterpret_cast<const char*>(state.text.sequence),
                             state.text.sequence_length);
  if (state.text.pausing) return std::string(bytes, length == 0 ? 0 : length - 1);
  return (state.cursor.pending_continuations != 0 ? std::string(bytes, length) : std::string()) +
         sequence;
}

int last_text_byte = -1;  // the last byte handed to display output, -1 before any
// The text handed over in runs, as the pager hands its printable bytes, not
// byte by byte.
bool in_runs = false;

// The layer's state as bytes, to be put back and compared whole.
alignas(posix::PosixState) unsigned char state_before_run[sizeof(posix::PosixState)];
alignas(posix::PosixState) unsigned char state_byte_by_byte[sizeof(posix::PosixState)];

// The bytes of the held character, of the held sequence and of the
// rendition's sequence past their lengths mean nothing: the last ones held
// byte by byte stay there.
void forget_unused_held_bytes(posix::TextPart& text) {
  for (size_t i = text.character_length; i < sizeof text.character; ++i) text.character[i] = 0;
  for (size_t i = text.sequence_length; i < sizeof text.sequence; ++i) text.sequence[i] = 0;
  posix::TextRenditionPart& rendition = state.rendition;
  for (size_t i = rendition.sequence_length; i < sizeof rendition.sequence; ++i)
    rendition.sequence[i] = 0;
  // Nor the numbers of a control sequence that has ended (an SGR taken in
  // one go is not read for them), nor those past its count in one going on
  // (the first is its start's 0).
  posix::CursorPart& cursor = state.cursor;
  if (cursor.escape_state == 0) cursor.parameter_count = 0;
  const int first_unused = cursor.escape_state == 0     ? 0
                           : cursor.parameter_count > 1 ? cursor.parameter_count
                                                        : 1;
  for (int i = first_unused; i < posix::PARAMETER_LIMIT; ++i) cursor.parameters[i] = 0;
}

// As the pager hands text over: the bytes from 20h up and ESCs in runs,
// each other control on its own.
void hand_over_in_runs(const uint8_t* bytes, size_t count) {
  for (size_t at = 0; at < count;) {
    size_t end = at;
    while (end < count && (bytes[end] >= 0x20 || bytes[end] == 0x1B)) ++end;
    if (end == at) {
      dos::display_output(bytes[at++]);
      continue;
    }
    dos::display_output_run(bytes + at, static_cast<uint16_t>(end - at));
    at = end;
  }
}

// A run must leave the layer exactly as its bytes one by one would: the
// same output gathered, the same cursor, sequences, characters held and
// renditions followed. Tried where neither way writes to the terminal.
void show_run(const std::string& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto count = static_cast<uint16_t>(text.size());
  constexpr size_t PAUSE_ROOM = 1024;  // more than the end of a pause gathers
  const bool compared =
      state.output.length + 2 * text.size() + PAUSE_ROOM <= posix::OUTPUT_CAPACITY;
  if (compared) {
    void* const whole = &state;  // compared as bytes, padding and all
    memcpy(state_before_run, whole, sizeof state);
    for (const char byte : text) dos::display_output(static_cast<uint8_t>(byte));
    forget_unused_held_bytes(state.text);
    memcpy(state_byte_by_byte, whole, sizeof state);
    memcpy(whole, state_before_run, sizeof state);
  }
  hand_over_in_runs(bytes, count);
  forget_unused_held_bytes(state.text);
  require(!compared || memcmp(static_cast<void*>(&state), state_byte_by_byte, sizeof state) == 0,
          "a run leaves the layer as its bytes one by one do");
}

// A line end or an ESC on the fast path must leave the layer as the long way
// does.
void check_fast_path(uint8_t byte) {
  if (state.output.length + 16 > posix::OUTPUT_CAPACITY) return;
  void* const whole = &state;
  memcpy(state_before_run, whole, sizeof state);
  posix::show_other_text_byte(byte);
  memcpy(state_byte_by_byte, whole, sizeof state);
  memcpy(whole, state_before_run, sizeof state);
  posix::show_text_byte(byte);
  require(memcmp(whole, state_byte_by_byte, sizeof state) == 0,
          "a line end or an ESC leaves the layer as the long way does");
  memcpy(whole, state_before_run, sizeof state);  // the caller shows it
}

// A mark that starts a page, after nothing but control sequences, comes
// after the character before the pause, sent again: `sent` with the
// cluster before it. Where `sent` begins inside a string (or another
// sequence that goes out as it comes), a mark there is part of it.
std::string with_cluster(const std::string& sent, const std::string& cluster,
                         bool begins_in_a_string) {
  size_t at = 0;
  while (sent.compare(at, 2, "\x1b[") == 0) {
    at += 2;
    while (at < sent.size() && is_parameter(sent[at])) ++at;
    if (at == sent.size() || !is_final(sent[at])) return sent;
    ++at;
  }
  if (at == 0 && begins_in_a_string) return sent;
  wchar_t character;
  mbstate_t shift{};
  const size_t length = mbrtowc(&character, sent.data() + at, sent.size() - at, &shift);
  if (length < 2 || length > 4) return sent;
  const auto code_point = static_cast<uint32_t>(character);
  const bool mark = (code_point >= 0x300 && wcwidth(character) == 0) ||
                    (code_point >= 0x1F3FB && code_point <= 0x1F3FF);
  return mark ? sent.substr(0, at) + cluster + sent.substr(at) : sent;
}

// Whether `bytes` end with `tail`, or with it given up with CAN at `at`.
bool ends_with(const std::string& bytes, std::string tail, size_t at) {
  for (int given_up = 0; given_up < 2; ++given_up) {
    if (given_up == 1) tail[at] = '\x18';
    if (bytes.size() >= tail.size() &&
        bytes.compare(bytes.size() - tail.size(), tail.size(), tail) == 0)
      return true;
  }
  return false;
}

// In a string begun before `sent`, a mark right after a BEL starts the page
// where the BEL ended the string (an operating system command's, or a device
// control string's that asks): `sent` with the cluster before the mark,
// where that is what went out.
std::string joined_after_a_string(const std::string& sent, const std::string& cluster,
                                  const std::string& fresh) {
  const size_t bel = sent.find('\a');
  if (bel == std::string::npos) return sent;
  const std::string joined =
      sent.substr(0, bel + 1) + with_cluster(sent.substr(bel + 1), cluster, false);
  return ends_with(fresh, joined, bel) ? joined : sent;
}

// `bytes` split into its C0 controls and the rest, each in order.
std::string controls_of(const std::string& bytes, bool controls) {
  std::string kept;
  for (char byte : bytes)
    if ((byte >= 0 && byte < 0x20) == controls) kept.push_back(byte);
  return kept;
}

// Where `bytes` first hold an OSC or a DCS as a C1 control, which UTF-8
// text can open a string with, ESC or not; npos where they hold none.
size_t string_opened_by_c1(const std::string& bytes) {
  if (!state.cursor.utf8) return std::string::npos;
  const size_t command = bytes.find("\xc2\x9d");
  const size_t device = bytes.find("\xc2\x90");
  return command < device ? command : device;
}

void show_bytes(const std::string& text) {
  const std::string held_before = held_text();
  const std::string cluster = state.text.page_starting || state.text.pausing
                                  ? std::string(reinterpret_cast<const char*>(state.text.cluster),
                                                state.text.cluster_length)
                                  : std::string();
  // A sequence refused goes on to its final byte (escape_state 0: none
  // open), and none of it is sent.
  const bool refused_before = state.cursor.sequence_refused && state.cursor.escape_state != 0;
  const bool sequence_open_before = state.cursor.escape_state != 0;
  // Held with or without its ESC (which may have gone out before a control).
  const bool sequence_held_before = state.text.sequence_length != 0;
  if (held_before.empty() && takes_back_a_return(as_sent(text))) --terminal.fed;
  if (in_runs && !text.empty()) {
    show_run(text);
    last_text_byte = static_cast<unsigned char>(text.back());
    check_buffer();
  }
  for (char byte : in_runs ? std::string() : text) {
    if (byte == '\r' || byte == '\n' || byte == '\x1b') check_fast_path(static_cast<uint8_t>(byte));
    dos::display_output(static_cast<uint8_t>(byte));
    last_text_byte = static_cast<unsigned char>(byte);
    check_buffer();
  }
  std::string sent = held_before + as_sent(text);
  const std::string held_after = held_text();
  const bool held_at_the_end =
      sent.size() >= held_after.size() &&
      sent.compare(sent.size() - held_after.size(), held_after.size(), held_after) == 0;
  // A control inside a sequence held back goes out before it.
  const bool sequence_held =
      refused_before || sequence_held_before || state.text.sequence_length != 0;
  if (!held_at_the_end && (sequence_held || sent.find('\x1b') != std::string::npos)) {
    scan_text(sent);
    take_output(&sent, false);
    check_followed_cursor();
    return;
  }
  require(held_at_the_end, "only the end of the text is held back");
  sent.resize(sent.size() - held_after.size());
  const std::string fresh = stream(terminal.fed);
  const bool begins_in_a_string = sequence_open_before && !sequence_held_before;
  if (!cluster.empty() && !state.text.page_starting) {
    sent = with_cluster(sent, cluster, begins_in_a_string);
    if (begins_in_a_string) sent = joined_after_a_string(sent, cluster, fresh);
  }
  // Controls inside a sequence held without its ESC (a string's ESC that
  // went out before) go out before it.
  if (sequence_open_before && fresh.size() >= sent.size()) {
    const std::string went = fresh.substr(fresh.size() - sent.size());
    if (controls_of(went, true) == controls_of(sent, true) &&
        controls_of(went, false) == controls_of(sent, false))
      sent = went;
  }
  // A string that asks, ended by BEL or by a 9Ch (ST as a C1 control, or
  // U+009C's last byte), is given up with CAN in its place: one open before
  // the text, or opened in it by a C1 control (a BEL before that rings), and
  // any opened by one after it.
  const size_t opened = sequence_open_before ? 0 : string_opened_by_c1(sent);
  if (opened != std::string::npos && fresh.size() >= sent.size()) {
    std::string given_up = sent;
    const size_t went = fresh.size() - sent.size();
    for (size_t at = opened; at < sent.size(); ++at)
      if ((sent[at] == '\a' || sent[at] == '\x9c') && fresh[went + at] == '\x18')
        given_up[at] = '\x18';
    if (fresh.compare(went, given_up.size(), given_up) == 0) sent = given_up;
  }
  scan_text(sent);
  take_output(&sent, !sequence_held);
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
  take_output(nullptr);
  check_followed_cursor();
  if (state.text.pausing) check_settled();  // video operations came before the wait
}

// The banner's characters, each followed by the cursor placed after it; in
// one call, as the pager makes it, where the text goes in runs too, which
// must leave the layer as the calls it stands for do.
void write_banner(const char* banner) {
  void* const whole = &state;
  memcpy(state_before_run, whole, sizeof state);
  for (uint8_t column = 0; column < 78; ++column) {
    bios::write_char(0, static_cast<uint8_t>(banner[column]), 1);
    bios::set_cursor(0, 24, static_cast<uint8_t>(column + 1));
  }
  if (!in_runs) return;
  memcpy(state_byte_by_byte, whole, sizeof state);
  memcpy(whole, state_before_run, sizeof state);
  bios::write_char_run(0, 24, 0, banner, 78);
  require(memcmp(whole, state_byte_by_byte, sizeof state) == 0,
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
  take_output(nullptr);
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
  state.cursor.utf8 = switches & 1;
  state.terminal.line_feed_returns = switches & 2;
  in_runs = switches & 4;
  open_terminal(state.size.rows, state.size.columns, state.cursor.utf8);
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
