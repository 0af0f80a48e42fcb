/*
 * charset.h - characters of printer text: the symbol sets a PCL job
 * selects (ESC(#X) and the UTF-8 text method (ESC&t83P), turned into
 * Unicode, and Unicode turned into the text the drawing stores.
 *
 * The drawing keeps text in its code page, ANSI_1252; a character outside
 * it is written as \U+XXXX, the form CAD programs read in any release.
 */
#ifndef MERAVI_PRINTER_CHARSET_H
#define MERAVI_PRINTER_CHARSET_H

#include <cstddef>
#include <cstdint>
#include <string>

// PCL symbol set IDs: value * 32 + (letter - 64).
enum : int {
    SYMBOLS_ROMAN8 = 8 * 32 + ('U' - 64),         // 8U, the PCL default
    SYMBOLS_ASCII = 0 * 32 + ('U' - 64),          // 0U
    SYMBOLS_LATIN1 = 0 * 32 + ('N' - 64),         // 0N, ISO 8859-1
    SYMBOLS_LATIN2 = 2 * 32 + ('N' - 64),         // 2N, ISO 8859-2
    SYMBOLS_UNICODE = 18 * 32 + ('N' - 64),       // 18N
    SYMBOLS_PC8 = 10 * 32 + ('U' - 64),           // 10U
    SYMBOLS_WIN_LATIN1 = 19 * 32 + ('U' - 64),    // 19U, Windows 3.1 Latin 1
    SYMBOLS_WIN_LATIN2 = 9 * 32 + ('E' - 64),     // 9E, Windows 3.1 Latin 2
    SYMBOLS_PUBLISHING = 6 * 32 + ('J' - 64),     // 6J, Microsoft Publishing
    SYMBOLS_DESKTOP = 7 * 32 + ('J' - 64),        // 7J, DeskTop
    SYMBOLS_SYMBOL = 19 * 32 + ('M' - 64),        // 19M, Symbol: Greek and mathematics
};
// ESC&t#P: 83 is UTF-8.
enum { TEXT_METHOD_UTF8 = 83 };

// A symbol set ID from the value and letter of ESC(#X; -1 when the value
// cannot be one.
int symbolSetId(double value, char letter);

// The characters a byte of text stands for in a symbol set (bytes below
// 128 are ASCII in every set but Symbol): appended to out as code points.  Nothing is
// appended for a byte that the set leaves undefined.  Ligatures come out
// as their letters.
void appendSymbolSetChars(int symbolSet, unsigned char byte, std::u32string &out);

// Decodes UTF-8 from text[i], moving i past it; a byte that does not begin
// a well-formed sequence gives U+FFFD and moves one byte on.
char32_t nextUtf8(const char *text, size_t length, size_t &i);

// Appends a code point as the drawing stores it: its ANSI_1252 byte, or
// \U+XXXX (five or more hex digits for characters beyond U+FFFF).
void appendDrawingChar(char32_t cp, std::string &out);
std::string drawingText(const std::u32string &chars);

// Text bytes of a symbol set (or UTF-8) as drawing text.
std::string drawingTextOf(const char *text, size_t length, int symbolSet, bool utf8);

// Characters of drawing text: a \U+XXXX escape counts as one.
size_t drawingTextLength(const std::string &text);

#endif
