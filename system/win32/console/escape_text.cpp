#include "system/win32/console/escape_text.hpp"

#include "system/text_filter/text_filter.hpp"
#include "system/win32/console/text_output.hpp"

namespace win32 {

namespace {

constexpr uint32_t UTF8_CODE_PAGE = 65001;
constexpr uint8_t CLOSE_HYPERLINK[] = "\x1b]8;;\x1b\\";
constexpr uint8_t DEFAULT_RENDITION[] = "\x1b[0m";

struct EscapeText {
  text_filter::TextFilter filter;           // the text's sequences, read as the console reads them
  uint8_t link[text_filter::STRING_LIMIT];  // the hyperlink the text opened, to open it again
  uint32_t link_length = 0;                 // its bytes; 0: no link is open
  bool link_closed_for_pause = false;       // the banner came while it was open
  bool rendition_chosen = false;            // the text selected a rendition of its own
};
EscapeText escape_text;

void put(const uint8_t* bytes, uint32_t count) {
  put_console_bytes(bytes, count);
}

void note_sequence(const text_filter::Piece& piece) {
  using text_filter::Allowed;
  if (piece.verdict.allowed == Allowed::Rendition) escape_text.rendition_chosen = true;
  if (piece.verdict.allowed == Allowed::HyperlinkClose) escape_text.link_length = 0;
  if (piece.verdict.allowed != Allowed::HyperlinkOpen) return;
  for (uint32_t i = 0; i < piece.length; ++i) escape_text.link[i] = piece.bytes[i];
  escape_text.link_length = static_cast<uint32_t>(piece.length);
}

void close_link() {
  if (escape_text.link_length != 0) put(CLOSE_HYPERLINK, sizeof CLOSE_HYPERLINK - 1);
}

}  // namespace

void read_escape_text_in_code_page(uint32_t code_page) {
  escape_text.filter.utf8 = code_page == UTF8_CODE_PAGE;
  // The console's other code pages (437, 850, 1252, the double-byte ones)
  // give the bytes 80h..9Fh characters, not C1 controls.
  escape_text.filter.c1_bytes = false;
}

void show_text_bytes(const uint8_t* bytes, uint32_t count) {
  if (escape_text.link_closed_for_pause) {
    escape_text.link_closed_for_pause = false;
    put(escape_text.link, escape_text.link_length);
  }
  for (uint32_t i = 0; i < count; ++i) {
    text_filter::Piece pieces[text_filter::MOST_PIECES];
    const int made = text_filter::filter_byte(escape_text.filter, bytes[i], pieces);
    for (int p = 0; p < made; ++p) {
      if (pieces[p].kind == text_filter::PieceKind::Sequence) note_sequence(pieces[p]);
      put(pieces[p].bytes, static_cast<uint32_t>(pieces[p].length));
    }
  }
}

void pause_escape_text() {
  text_filter::cut_held_sequence(escape_text.filter);
  if (escape_text.link_closed_for_pause || escape_text.link_length == 0) return;
  close_link();
  escape_text.link_closed_for_pause = true;
}

void finish_escape_text() {
  text_filter::drop_held_sequence(escape_text.filter);
  if (!escape_text.link_closed_for_pause) close_link();
  escape_text.link_length = 0;
  escape_text.link_closed_for_pause = false;
  if (escape_text.rendition_chosen) put(DEFAULT_RENDITION, sizeof DEFAULT_RENDITION - 1);
  escape_text.rendition_chosen = false;
}

}  // namespace win32
