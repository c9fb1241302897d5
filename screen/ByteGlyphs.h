// What the screen is given for the bytes of the line: every byte is a Windows-1252 character, handed to
// the screen keeper in UTF-8; the TTY and None emulations also decide here which control bytes act.
#pragma once

#include <string>
#include <string_view>

// ANSI and VT100: bytes below 0x80 (escape sequences and controls included) pass as they are; bytes from
// 0x80 up are characters, never C1 controls.
void TranslateAnsiBytes(std::string_view in, std::string& out);
// TTY: CR, LF, BS, HT and BEL act; every other control byte and DEL is not shown.
void TranslateTtyBytes(std::string_view in, std::string& out);
// None: every byte is shown, control bytes (and DEL) as their control-code names (<CR>, <ESC>, <DEL>) in
// grey, which every font draws; the result holds the colour sequences for that.
void TranslateNoneBytes(std::string_view in, std::string& out);
// The glyph of one byte from 0x20 up; the five bytes that Windows-1252 leaves unassigned show U+FFFD.
void AppendByteGlyph(unsigned char byte, std::string& out);
// One code point in UTF-8.
void AppendUtf8(char32_t c, std::string& out);
