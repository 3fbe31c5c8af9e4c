// Outside texts (nodelist, configuration) written into an HTML page.
//
// A text is bytes, read as code page 437, the character set of the DOS
// systems FidoNet grew up on. Every byte from 0x20 to 0x7E is written as
// itself, except the five that HTML gives a meaning (< > & " '), which become
// character references. Every other byte becomes a numeric character
// reference to its code page 437 glyph: 0x01 to 0x1F as the graphic
// characters the display adapters drew for them (0x01 a smiling face, ...),
// 0x7F as a house, 0x80 to 0xFF as the accented letters, box drawing and
// Greek signs of the code page, and 0x00, which has no glyph, as U+2400
// (SYMBOL FOR NULL). So any byte value can stand in text or in a quoted
// attribute value without breaking the page, and the page stays plain ASCII.
#pragma once

#include <string>
#include <string_view>

namespace nvet {

// The Unicode code point shown for the byte `b`.
char32_t Cp437Glyph(unsigned char b);

// Appends `bytes` to `out`, escaped as described above.
void AppendHtml(std::string& out, std::string_view bytes);

// `bytes`, escaped.
std::string Html(std::string_view bytes);

}  // namespace nvet
