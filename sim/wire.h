#pragma once
// Small pieces of the wire format that every sim service shares: form bodies,
// cookies, MD5, the windows-1251 code page and the three compressed encodings.

#include <string>
#include <utility>
#include <vector>

namespace kamora::sim {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Percent-decodes one form value; '+' stands for a space. Bytes stay bytes.
std::string FormDecode(const std::string& text);
// Percent-encodes every byte other than ALPHA / DIGIT / "-._~".
std::string FormEncode(const std::string& bytes);
// "a=1&b=2" -> fields in body order, names and values form-decoded.
Fields ParseForm(const std::string& body);
// First value of `name` in `fields`, exact name; empty when absent.
std::string FieldValue(const Fields& fields, const std::string& name);

// Value of cookie `name` in a Cookie request header ("a=1; b=2").
std::string CookieValue(const std::string& cookieHeader, const std::string& name);

std::string Md5Hex(const std::string& bytes);
// Random lowercase hex digits, for session ids and keys.
std::string RandomHex(std::size_t digits);

// UTF-8 text -> windows-1251 bytes; characters outside the code page become '?'.
std::string Utf8ToCp1251(const std::string& utf8);

enum class Compression { Gzip, Zlib, RawDeflate };
std::string Compress(const std::string& bytes, Compression kind);
// Inverse of Compress; empty on malformed input.
std::string Decompress(const std::string& bytes, Compression kind);

// Lines joined for a signature base the way the program's string lists join
// them: a line holding a control character, a space or a double quote is
// enclosed in double quotes with its inner quotes doubled.
std::string QuoteLine(const std::string& line);
// Case-insensitive (ASCII) ordering of whole "name=value" lines, stable.
std::vector<std::string> SortedLines(const Fields& fields, const std::string& skipName);

// A JSON string body (without the quotes) holding one character per byte:
// bytes from 0x80 up become \u0080..\u00ff, so any byte string survives.
std::string JsonEscape(const std::string& text);

}  // namespace kamora::sim
