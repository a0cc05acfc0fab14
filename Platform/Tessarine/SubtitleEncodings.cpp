/*
 * Turns subtitle bytes in a named character set into a QString and lists the sets on offer. A name
 * is looked up in a fixed table of rows; the row leads either to iconv or, for six Mac sets, to a
 * table in this file that maps the upper 128 bytes. A name without a row is tried on iconv
 * directly, once its characters have been checked. Decoding is all or nothing: the first invalid
 * byte ends it with an error that gives its offset. Nothing here changes after it is set up, and
 * each iconv decode opens a converter of its own.
 */
#include "Tessarine/SubtitleEncodings.h"

#include "TessarineErrors.h"

#include <QHash>

#include <array>
#include <cerrno>
#include <memory>

#include <iconv.h>

namespace Tessarine {

namespace {

// Each row holds the value for lookup, the name to show, the charset name, the iconv name and a
// flag that is true for sets of one byte per character. A row without an iconv name must have a
// table in macTableFor, or decoding would hand iconv_open a null name. Zero is a real value here
// (Mac OS Roman), so it cannot stand for "none". Several Mac rows borrow the iconv name of a
// related set, as Mac OS Japanese does with SHIFT_JIS; where the order decides a lookup, the row
// for the set itself must come first.
constexpr std::array<SubtitleEncoding, 60> kSubtitleEncodingRows = {{
    {0x8000100, "UTF-8", "UTF-8", "UTF-8", false},
    {0x10000100, "UTF-16 big-endian", "UTF-16BE", "UTF-16BE", false},
    {0x14000100, "UTF-16 little-endian", "UTF-16LE", "UTF-16LE", false},
    {0x18000100, "UTF-32 big-endian", "UTF-32BE", "UTF-32BE", false},
    {0x1C000100, "UTF-32 little-endian", "UTF-32LE", "UTF-32LE", false},
    {0x0206, "ISO-8859-6 (Arabic)", "ISO-8859-6", "ISO-8859-6", true},
    {0x0506, "Windows-1256 (Arabic)", "windows-1256", "CP1256", true},
    {0x0004, "Mac OS Arabic", "x-mac-arabic", nullptr, true},
    {0x0204, "ISO-8859-4 (Baltic)", "ISO-8859-4", "ISO-8859-4", true},
    {0x020D, "ISO-8859-13 (Baltic)", "ISO-8859-13", "ISO-8859-13", true},
    {0x0507, "Windows-1257 (Baltic)", "windows-1257", "CP1257", true},
    {0x020E, "ISO-8859-14 (Celtic)", "ISO-8859-14", "ISO-8859-14", true},
    {0x0027, "Mac OS Celtic", "x-mac-celtic", nullptr, true},
    {0x0202, "ISO-8859-2 (Central European)", "ISO-8859-2", "ISO-8859-2", true},
    {0x0210, "ISO-8859-16 (Romanian)", "ISO-8859-16", "ISO-8859-16", true},
    {0x0501, "Windows-1250 (Central European)", "windows-1250", "CP1250", true},
    {0x001D, "Mac OS Central European", "x-mac-ce", "MAC-CENTRALEUROPE", true},
    {0x0632, "GB 18030", "GB18030", "GB18030", false},
    {0x0830, "ISO-2022-CN", "ISO-2022-CN", "ISO-2022-CN", false},
    {0x0930, "EUC-CN (GB 2312)", "GB2312", "EUC-CN", false},
    {0x0421, "DOS Simplified Chinese (GBK, code page 936)", "GBK", "GBK", false},
    {0x0019, "Mac OS Simplified Chinese", "x-mac-chinesesimp", "EUC-CN", false},
    {0x0A03, "Big5", "Big5", "BIG5", false},
    {0x0A06, "Big5-HKSCS", "Big5-HKSCS", "BIG5-HKSCS", false},
    {0x0931, "EUC-TW", "EUC-TW", "EUC-TW", false},
    {0x0423, "DOS Traditional Chinese (code page 950)", "cp950", "CP950", false},
    {0x0002, "Mac OS Traditional Chinese", "x-mac-chinesetrad", "BIG5", false},
    {0x0205, "ISO-8859-5 (Cyrillic)", "ISO-8859-5", "ISO-8859-5", true},
    {0x0502, "Windows-1251 (Cyrillic)", "windows-1251", "CP1251", true},
    {0x0007, "Mac OS Cyrillic", "x-mac-cyrillic", "MAC-CYRILLIC", true},
    {0x0A02, "KOI8-R", "KOI8-R", "KOI8-R", true},
    {0x0A08, "KOI8-U", "KOI8-U", "KOI8-U", true},
    {0x0207, "ISO-8859-7 (Greek)", "ISO-8859-7", "ISO-8859-7", true},
    {0x0503, "Windows-1253 (Greek)", "windows-1253", "CP1253", true},
    {0x0006, "Mac OS Greek", "x-mac-greek", nullptr, true},
    {0x0208, "ISO-8859-8 (Hebrew)", "ISO-8859-8", "ISO-8859-8", true},
    {0x0505, "Windows-1255 (Hebrew)", "windows-1255", "CP1255", true},
    {0x0005, "Mac OS Hebrew", "x-mac-hebrew", nullptr, true},
    {0x0A01, "Shift JIS", "Shift_JIS", "SHIFT_JIS", false},
    {0x0820, "ISO-2022-JP", "ISO-2022-JP", "ISO-2022-JP", false},
    {0x0920, "EUC-JP", "EUC-JP", "EUC-JP", false},
    {0x0420, "DOS Japanese (code page 932)", "cp932", "CP932", false},
    {0x0001, "Mac OS Japanese", "x-mac-japanese", "SHIFT_JIS", false},
    {0x0840, "ISO-2022-KR", "ISO-2022-KR", "ISO-2022-KR", false},
    {0x0940, "EUC-KR", "EUC-KR", "EUC-KR", false},
    {0x0422, "DOS Korean (code page 949)", "cp949", "CP949", false},
    {0x0003, "Mac OS Korean", "x-mac-korean", "EUC-KR", false},
    {0x0203, "ISO-8859-3 (South European)", "ISO-8859-3", "ISO-8859-3", true},
    {0x020B, "ISO-8859-11 (Thai)", "ISO-8859-11", "ISO-8859-11", true},
    {0x041D, "DOS Thai (code page 874)", "cp874", "CP874", true},
    {0x0015, "Mac OS Thai", "x-mac-thai", nullptr, true},
    {0x0209, "ISO-8859-9 (Turkish)", "ISO-8859-9", "ISO-8859-9", true},
    {0x0504, "Windows-1254 (Turkish)", "windows-1254", "CP1254", true},
    {0x0023, "Mac OS Turkish", "x-mac-turkish", nullptr, true},
    {0x0508, "Windows-1258 (Vietnamese)", "windows-1258", "CP1258", true},
    {0x001E, "Mac OS Vietnamese", "x-mac-vietnamese", "CP1258", true},
    {0x0201, "ISO-8859-1 (Western)", "ISO-8859-1", "ISO-8859-1", true},
    {0x020F, "ISO-8859-15 (Western)", "ISO-8859-15", "ISO-8859-15", true},
    {0x0500, "Windows-1252 (Western)", "windows-1252", "CP1252", true},
    {0x0000, "Mac OS Roman", "macintosh", "MACINTOSH", true},
}};

// The upper half of a Mac single-byte set: each byte's character (a few of
// Hebrew's are a letter and its point); an empty entry is a byte the set
// leaves undefined. From Unicode's published Apple mappings
// (VENDORS/APPLE/*.TXT), less the private-use hints Apple adds for rendering
// variants; Celtic is Mac OS Roman with the Welsh letters and the shamrock
// (as U+2663) in place.
using MacTable = std::array<std::array<char16_t, 2>, 128>;

// The index is the byte less 0x80, so byte 0xB0 is entry 48, U+0660, the Arabic digit zero. From
// 0xA0 on, much ASCII punctuation appears a second time, so a space can come from 0x20 or 0xA0,
// and the decoded text no longer tells which byte it was.
constexpr MacTable kMacArabic = {{
    {0x00C4}, {0x00A0}, {0x00C7}, {0x00C9}, {0x00D1}, {0x00D6}, {0x00DC}, {0x00E1},
    {0x00E0}, {0x00E2}, {0x00E4}, {0x06BA}, {0x00AB}, {0x00E7}, {0x00E9}, {0x00E8},
    {0x00EA}, {0x00EB}, {0x00ED}, {0x2026}, {0x00EE}, {0x00EF}, {0x00F1}, {0x00F3},
    {0x00BB}, {0x00F4}, {0x00F6}, {0x00F7}, {0x00FA}, {0x00F9}, {0x00FB}, {0x00FC},
    {0x0020}, {0x0021}, {0x0022}, {0x0023}, {0x0024}, {0x066A}, {0x0026}, {0x0027},
    {0x0028}, {0x0029}, {0x002A}, {0x002B}, {0x060C}, {0x002D}, {0x002E}, {0x002F},
    {0x0660}, {0x0661}, {0x0662}, {0x0663}, {0x0664}, {0x0665}, {0x0666}, {0x0667},
    {0x0668}, {0x0669}, {0x003A}, {0x061B}, {0x003C}, {0x003D}, {0x003E}, {0x061F},
    {0x274A}, {0x0621}, {0x0622}, {0x0623}, {0x0624}, {0x0625}, {0x0626}, {0x0627},
    {0x0628}, {0x0629}, {0x062A}, {0x062B}, {0x062C}, {0x062D}, {0x062E}, {0x062F},
    {0x0630}, {0x0631}, {0x0632}, {0x0633}, {0x0634}, {0x0635}, {0x0636}, {0x0637},
    {0x0638}, {0x0639}, {0x063A}, {0x005B}, {0x005C}, {0x005D}, {0x005E}, {0x005F},
    {0x0640}, {0x0641}, {0x0642}, {0x0643}, {0x0644}, {0x0645}, {0x0646}, {0x0647},
    {0x0648}, {0x0649}, {0x064A}, {0x064B}, {0x064C}, {0x064D}, {0x064E}, {0x064F},
    {0x0650}, {0x0651}, {0x0652}, {0x067E}, {0x0679}, {0x0686}, {0x06D5}, {0x06A4},
    {0x06AF}, {0x0688}, {0x0691}, {0x007B}, {0x007C}, {0x007D}, {0x0698}, {0x06D2},
}};

// Equal to kMacTurkish from 0x80 to 0xD9; the two part at 0xDA, where this one has the fraction
// slash U+2044. A correction in the common stretch belongs in both tables.
constexpr MacTable kMacCeltic = {{
    {0x00C4}, {0x00C5}, {0x00C7}, {0x00C9}, {0x00D1}, {0x00D6}, {0x00DC}, {0x00E1},
    {0x00E0}, {0x00E2}, {0x00E4}, {0x00E3}, {0x00E5}, {0x00E7}, {0x00E9}, {0x00E8},
    {0x00EA}, {0x00EB}, {0x00ED}, {0x00EC}, {0x00EE}, {0x00EF}, {0x00F1}, {0x00F3},
    {0x00F2}, {0x00F4}, {0x00F6}, {0x00F5}, {0x00FA}, {0x00F9}, {0x00FB}, {0x00FC},
    {0x2020}, {0x00B0}, {0x00A2}, {0x00A3}, {0x00A7}, {0x2022}, {0x00B6}, {0x00DF},
    {0x00AE}, {0x00A9}, {0x2122}, {0x00B4}, {0x00A8}, {0x2260}, {0x00C6}, {0x00D8},
    {0x221E}, {0x00B1}, {0x2264}, {0x2265}, {0x00A5}, {0x00B5}, {0x2202}, {0x2211},
    {0x220F}, {0x03C0}, {0x222B}, {0x00AA}, {0x00BA}, {0x03A9}, {0x00E6}, {0x00F8},
    {0x00BF}, {0x00A1}, {0x00AC}, {0x221A}, {0x0192}, {0x2248}, {0x2206}, {0x00AB},
    {0x00BB}, {0x2026}, {0x00A0}, {0x00C0}, {0x00C3}, {0x00D5}, {0x0152}, {0x0153},
    {0x2013}, {0x2014}, {0x201C}, {0x201D}, {0x2018}, {0x2019}, {0x00F7}, {0x25CA},
    {0x00FF}, {0x0178}, {0x2044}, {0x20AC}, {0x2039}, {0x203A}, {0x0176}, {0x0177},
    {0x2021}, {0x00B7}, {0x1EF2}, {0x1EF3}, {0x2030}, {0x00C2}, {0x00CA}, {0x00C1},
    {0x00CB}, {0x00C8}, {0x00CD}, {0x00CE}, {0x00CF}, {0x00CC}, {0x00D3}, {0x00D4},
    {0x2663}, {0x00D2}, {0x00DA}, {0x00DB}, {0x00D9}, {0x0131}, {0x00DD}, {0x00FD},
    {0x0174}, {0x0175}, {0x1E84}, {0x1E85}, {0x1E80}, {0x1E81}, {0x1E82}, {0x1E83},
}};

// The Greek letters do not follow the alphabet: alpha U+0391 is at 0xB0 but beta U+0392 at 0xB5,
// with signs between them. They cannot be worked out from an offset, so each entry has to be
// written out.
constexpr MacTable kMacGreek = {{
    {0x00C4}, {0x00B9}, {0x00B2}, {0x00C9}, {0x00B3}, {0x00D6}, {0x00DC}, {0x0385},
    {0x00E0}, {0x00E2}, {0x00E4}, {0x0384}, {0x00A8}, {0x00E7}, {0x00E9}, {0x00E8},
    {0x00EA}, {0x00EB}, {0x00A3}, {0x2122}, {0x00EE}, {0x00EF}, {0x2022}, {0x00BD},
    {0x2030}, {0x00F4}, {0x00F6}, {0x00A6}, {0x20AC}, {0x00F9}, {0x00FB}, {0x00FC},
    {0x2020}, {0x0393}, {0x0394}, {0x0398}, {0x039B}, {0x039E}, {0x03A0}, {0x00DF},
    {0x00AE}, {0x00A9}, {0x03A3}, {0x03AA}, {0x00A7}, {0x2260}, {0x00B0}, {0x00B7},
    {0x0391}, {0x00B1}, {0x2264}, {0x2265}, {0x00A5}, {0x0392}, {0x0395}, {0x0396},
    {0x0397}, {0x0399}, {0x039A}, {0x039C}, {0x03A6}, {0x03AB}, {0x03A8}, {0x03A9},
    {0x03AC}, {0x039D}, {0x00AC}, {0x039F}, {0x03A1}, {0x2248}, {0x03A4}, {0x00AB},
    {0x00BB}, {0x2026}, {0x00A0}, {0x03A5}, {0x03A7}, {0x0386}, {0x0388}, {0x0153},
    {0x2013}, {0x2015}, {0x201C}, {0x201D}, {0x2018}, {0x2019}, {0x00F7}, {0x0389},
    {0x038A}, {0x038C}, {0x038E}, {0x03AD}, {0x03AE}, {0x03AF}, {0x03CC}, {0x038F},
    {0x03CD}, {0x03B1}, {0x03B2}, {0x03C8}, {0x03B4}, {0x03B5}, {0x03C6}, {0x03B3},
    {0x03B7}, {0x03B9}, {0x03BE}, {0x03BA}, {0x03BB}, {0x03BC}, {0x03BD}, {0x03BF},
    {0x03C0}, {0x03CE}, {0x03C1}, {0x03C3}, {0x03C4}, {0x03B8}, {0x03C9}, {0x03C2},
    {0x03C7}, {0x03C5}, {0x03B6}, {0x03CA}, {0x03CB}, {0x0390}, {0x03B0}, {0x00AD},
}};

// Two bytes give two characters each: 0x81 gives U+05F2 and U+05B7, and 0xC0 gives U+05DC and
// U+05B9, so the text can be longer than the bytes. The parentheses at 0xA8 and 0xA9 stand in the
// reverse of their ASCII order. Bytes 0xC2 to 0xC5 give private-use characters, which go into the
// text as they are.
constexpr MacTable kMacHebrew = {{
    {0x00C4}, {0x05F2, 0x05B7}, {0x00C7}, {0x00C9}, {0x00D1}, {0x00D6}, {0x00DC}, {0x00E1},
    {0x00E0}, {0x00E2}, {0x00E4}, {0x00E3}, {0x00E5}, {0x00E7}, {0x00E9}, {0x00E8},
    {0x00EA}, {0x00EB}, {0x00ED}, {0x00EC}, {0x00EE}, {0x00EF}, {0x00F1}, {0x00F3},
    {0x00F2}, {0x00F4}, {0x00F6}, {0x00F5}, {0x00FA}, {0x00F9}, {0x00FB}, {0x00FC},
    {0x0020}, {0x0021}, {0x0022}, {0x0023}, {0x0024}, {0x0025}, {0x20AA}, {0x0027},
    {0x0029}, {0x0028}, {0x002A}, {0x002B}, {0x002C}, {0x002D}, {0x002E}, {0x002F},
    {0x0030}, {0x0031}, {0x0032}, {0x0033}, {0x0034}, {0x0035}, {0x0036}, {0x0037},
    {0x0038}, {0x0039}, {0x003A}, {0x003B}, {0x003C}, {0x003D}, {0x003E}, {0x003F},
    {0x05DC, 0x05B9}, {0x201E}, {0xF89B}, {0xF89C}, {0xF89D}, {0xF89E}, {0x05BC}, {0xFB4B},
    {0xFB35}, {0x2026}, {0x00A0}, {0x05B8}, {0x05B7}, {0x05B5}, {0x05B6}, {0x05B4},
    {0x2013}, {0x2014}, {0x201C}, {0x201D}, {0x2018}, {0x2019}, {0xFB2A}, {0xFB2B},
    {0x05BF}, {0x05B0}, {0x05B2}, {0x05B1}, {0x05BB}, {0x05B9}, {0x05B8}, {0x05B3},
    {0x05D0}, {0x05D1}, {0x05D2}, {0x05D3}, {0x05D4}, {0x05D5}, {0x05D6}, {0x05D7},
    {0x05D8}, {0x05D9}, {0x05DA}, {0x05DB}, {0x05DC}, {0x05DD}, {0x05DE}, {0x05DF},
    {0x05E0}, {0x05E1}, {0x05E2}, {0x05E3}, {0x05E4}, {0x05E5}, {0x05E6}, {0x05E7},
    {0x05E8}, {0x05E9}, {0x05EA}, {0x007D}, {0x005D}, {0x007B}, {0x005B}, {0x007C},
}};

// The only one of these tables with empty entries: 0x90, 0x9F and 0xFC to 0xFF are undefined and
// make decodeWithTable fail. Tone marks occur several times, U+0E48 at 0x83, 0x88, 0x98 and 0xE8,
// so different bytes can decode to the same text. 0xDB and 0xDC give the invisible word joiner and
// zero width space.
constexpr MacTable kMacThai = {{
    {0x00AB}, {0x00BB}, {0x2026}, {0x0E48}, {0x0E49}, {0x0E4A}, {0x0E4B}, {0x0E4C},
    {0x0E48}, {0x0E49}, {0x0E4A}, {0x0E4B}, {0x0E4C}, {0x201C}, {0x201D}, {0x0E4D},
    {}, {0x2022}, {0x0E31}, {0x0E47}, {0x0E34}, {0x0E35}, {0x0E36}, {0x0E37},
    {0x0E48}, {0x0E49}, {0x0E4A}, {0x0E4B}, {0x0E4C}, {0x2018}, {0x2019}, {},
    {0x00A0}, {0x0E01}, {0x0E02}, {0x0E03}, {0x0E04}, {0x0E05}, {0x0E06}, {0x0E07},
    {0x0E08}, {0x0E09}, {0x0E0A}, {0x0E0B}, {0x0E0C}, {0x0E0D}, {0x0E0E}, {0x0E0F},
    {0x0E10}, {0x0E11}, {0x0E12}, {0x0E13}, {0x0E14}, {0x0E15}, {0x0E16}, {0x0E17},
    {0x0E18}, {0x0E19}, {0x0E1A}, {0x0E1B}, {0x0E1C}, {0x0E1D}, {0x0E1E}, {0x0E1F},
    {0x0E20}, {0x0E21}, {0x0E22}, {0x0E23}, {0x0E24}, {0x0E25}, {0x0E26}, {0x0E27},
    {0x0E28}, {0x0E29}, {0x0E2A}, {0x0E2B}, {0x0E2C}, {0x0E2D}, {0x0E2E}, {0x0E2F},
    {0x0E30}, {0x0E31}, {0x0E32}, {0x0E33}, {0x0E34}, {0x0E35}, {0x0E36}, {0x0E37},
    {0x0E38}, {0x0E39}, {0x0E3A}, {0x2060}, {0x200B}, {0x2013}, {0x2014}, {0x0E3F},
    {0x0E40}, {0x0E41}, {0x0E42}, {0x0E43}, {0x0E44}, {0x0E45}, {0x0E46}, {0x0E47},
    {0x0E48}, {0x0E49}, {0x0E4A}, {0x0E4B}, {0x0E4C}, {0x0E4D}, {0x2122}, {0x0E4F},
    {0x0E50}, {0x0E51}, {0x0E52}, {0x0E53}, {0x0E54}, {0x0E55}, {0x0E56}, {0x0E57},
    {0x0E58}, {0x0E59}, {0x00AE}, {0x00A9}, {}, {}, {}, {},
}};

// The letters that Turkish needs stand at 0xDA to 0xDF, from U+011E to U+015F. Bytes 0xF0 and 0xF5
// give private-use characters, which a font may not be able to show.
constexpr MacTable kMacTurkish = {{
    {0x00C4}, {0x00C5}, {0x00C7}, {0x00C9}, {0x00D1}, {0x00D6}, {0x00DC}, {0x00E1},
    {0x00E0}, {0x00E2}, {0x00E4}, {0x00E3}, {0x00E5}, {0x00E7}, {0x00E9}, {0x00E8},
    {0x00EA}, {0x00EB}, {0x00ED}, {0x00EC}, {0x00EE}, {0x00EF}, {0x00F1}, {0x00F3},
    {0x00F2}, {0x00F4}, {0x00F6}, {0x00F5}, {0x00FA}, {0x00F9}, {0x00FB}, {0x00FC},
    {0x2020}, {0x00B0}, {0x00A2}, {0x00A3}, {0x00A7}, {0x2022}, {0x00B6}, {0x00DF},
    {0x00AE}, {0x00A9}, {0x2122}, {0x00B4}, {0x00A8}, {0x2260}, {0x00C6}, {0x00D8},
    {0x221E}, {0x00B1}, {0x2264}, {0x2265}, {0x00A5}, {0x00B5}, {0x2202}, {0x2211},
    {0x220F}, {0x03C0}, {0x222B}, {0x00AA}, {0x00BA}, {0x03A9}, {0x00E6}, {0x00F8},
    {0x00BF}, {0x00A1}, {0x00AC}, {0x221A}, {0x0192}, {0x2248}, {0x2206}, {0x00AB},
    {0x00BB}, {0x2026}, {0x00A0}, {0x00C0}, {0x00C3}, {0x00D5}, {0x0152}, {0x0153},
    {0x2013}, {0x2014}, {0x201C}, {0x201D}, {0x2018}, {0x2019}, {0x00F7}, {0x25CA},
    {0x00FF}, {0x0178}, {0x011E}, {0x011F}, {0x0130}, {0x0131}, {0x015E}, {0x015F},
    {0x2021}, {0x00B7}, {0x201A}, {0x201E}, {0x2030}, {0x00C2}, {0x00CA}, {0x00C1},
    {0x00CB}, {0x00C8}, {0x00CD}, {0x00CE}, {0x00CF}, {0x00CC}, {0x00D3}, {0x00D4},
    {0xF8FF}, {0x00D2}, {0x00DA}, {0x00DB}, {0x00D9}, {0xF8A0}, {0x02C6}, {0x02DC},
    {0x00AF}, {0x02D8}, {0x02D9}, {0x02DA}, {0x00B8}, {0x02DD}, {0x02DB}, {0x02C7},
}};

// Gives the table for a set that iconv does not handle here, or null when iconv is to be used. The
// map is built once, on the first call, and its keys must match the rows' charset names letter for
// letter, case included. A row that gains an iconv name stops using its table at once, because
// that name is tested first.
const MacTable* macTableFor(const SubtitleEncoding& encoding)
{
    static const QHash<QByteArray, const MacTable*> tables = {
        {"x-mac-arabic", &kMacArabic}, {"x-mac-celtic", &kMacCeltic}, {"x-mac-greek", &kMacGreek},
        {"x-mac-hebrew", &kMacHebrew}, {"x-mac-thai", &kMacThai},     {"x-mac-turkish", &kMacTurkish},
    };
    return encoding.iconvName ? nullptr : tables.value(QByteArray(encoding.charsetName), nullptr);
}

// The offset counts bytes from zero at the start of the input, not characters. Code 40 means the
// bytes do not fit the set; code 41, used elsewhere in this file, means there is no converter for
// it.
Host::Error invalidBytes(const QString& setName, qsizetype offset)
{
    return Host::makeError(kDomain, 40,
                           QStringLiteral("bytes invalid in %1 at offset %2").arg(setName).arg(offset));
}

Host::Result<QString> decodeWithTable(const QByteArray& bytes, const MacTable& table, const QString& setName)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Plain char may be signed, and then 0xC4 would be negative, pass for ASCII below and
        // never reach the table.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            text.append(QChar(byte));
            continue;
        }
        const auto& entry = table[byte - 0x80];
        // Zero marks an undefined byte. Real NUL bytes are not affected, since they are below 0x80
        // and were taken as ASCII above.
        if (entry[0] == 0)
            return invalidBytes(setName, i);
        text.append(QChar(entry[0]));
        if (entry[1] != 0)
            text.append(QChar(entry[1]));
    }
    return text;
}

// Lets a unique_ptr close the converter on each way out of decodeWithIconv. The deleter is not
// called for a null pointer, which is why openIconv turns failure into null.
struct IconvClose
{
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvPtr = std::unique_ptr<void, IconvClose>;

IconvPtr openIconv(const char* from)
{
    iconv_t cd = iconv_open("UTF-8", from);
    // iconv_open reports failure as -1, which is not null; kept as it is, it would look like an
    // open converter and be passed to iconv_close.
    return IconvPtr(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}

// Converts to UTF-8 in a growing buffer, then to a QString. The loop first feeds the input until
// it is used up, then makes one more kind of call to flush, and both may run out of room and be
// repeated. Empty input goes through the same two steps and gives an empty string.
Host::Result<QString> decodeWithIconv(const QByteArray& bytes, const char* iconvName, const QString& setName)
{
    IconvPtr cd = openIconv(iconvName);
    if (!cd)
        return Host::makeError(kDomain, 41, QStringLiteral("no converter for %1").arg(setName));
    QByteArray out;
    // Most sets give at most three UTF-8 bytes per byte; more room is made if not.
    out.resize(bytes.size() * 3 + 16);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    size_t written = 0;
    bool flushing = false;
    for (;;) {
        // Worked out afresh on each pass, because a resize can move the buffer; only the count in
        // written stays valid across it.
        char* outPtr = out.data() + written;
        size_t outLeft = size_t(out.size()) - written;
        // The last call, without input, ends a shifted state (ISO-2022).
        const size_t rc = flushing ? iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, &outPtr, &outLeft)
                                   : iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &outPtr, &outLeft);
        // Taken before the result is looked at, since a call that fails for lack of room has still
        // written part of the output.
        written = size_t(outPtr - out.data());
        // Any result but -1 is success, including a positive count of characters that were
        // converted irreversibly.
        if (rc != size_t(-1)) {
            if (flushing)
                break;
            flushing = true;
            continue;
        }
        // iconv has moved in and inLeft past what it converted, so the next pass goes on from
        // there with twice the room. Ten input bytes start with 46 bytes of output, then 92. The
        // 16 added at the start keep the size above zero, so doubling always helps.
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ: a byte the set does not define; EINVAL: a character cut off at the end.
        return invalidBytes(setName, in - bytes.constData());
    }
    // Drops the unused rest of the buffer, which would otherwise end up in the text.
    out.truncate(qsizetype(written));
    return QString::fromUtf8(out);
}

} // namespace

// The span and the row pointers from the lookups below refer to constant data that lasts as long
// as the program; callers must not free them.
std::span<const SubtitleEncoding> subtitleEncodings()
{
    return kSubtitleEncodingRows;
}

const SubtitleEncoding* subtitleEncodingForValue(int value)
{
    for (const SubtitleEncoding& e : kSubtitleEncodingRows)
        if (e.value == value)
            return &e;
    return nullptr;
}

// Letter case does not matter. Charset names are tried over the whole table before any iconv name,
// so an exact charset match wins wherever its row stands. In the second pass the first row wins:
// "EUC-CN" finds the GB 2312 row, not Mac OS Simplified Chinese, which shares that iconv name.
const SubtitleEncoding* subtitleEncodingForName(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    for (const SubtitleEncoding& e : kSubtitleEncodingRows)
        if (name.compare(QLatin1String(e.charsetName), Qt::CaseInsensitive) == 0)
            return &e;
    for (const SubtitleEncoding& e : kSubtitleEncodingRows)
        if (e.iconvName && name.compare(QLatin1String(e.iconvName), Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

// Tells whether a set can be decoded on this system without decoding anything: the iconv converter
// is opened and closed again at once. Sets with a table succeed whatever iconv offers. Success
// says nothing about the bytes, which can still turn out invalid.
Host::Result<void> openSubtitleConverter(const SubtitleEncoding& encoding)
{
    if (macTableFor(encoding))
        return {};
    if (encoding.iconvName && openIconv(encoding.iconvName))
        return {};
    return Host::makeError(kDomain, 41,
                           QStringLiteral("no converter for %1").arg(QLatin1String(encoding.displayName)));
}

// A set with a row is named in errors by its display name, any other by the name that was passed
// in. Detected names often have a row already and then never reach the check below.
Host::Result<QString> decodeSubtitleBytes(const QByteArray& bytes, const QString& charsetName)
{
    if (const SubtitleEncoding* e = subtitleEncodingForName(charsetName)) {
        const QString setName = QLatin1String(e->displayName);
        if (const MacTable* table = macTableFor(*e))
            return decodeWithTable(bytes, *table, setName);
        return decodeWithIconv(bytes, e->iconvName, setName);
    }
    // A name from detection: only plain names go to iconv (no "//" suffixes).
    const QByteArray name = charsetName.toLatin1();
    // In GNU iconv a suffix such as "//IGNORE" changes how bad input is treated, and bytes could
    // then vanish without the error that decodeWithIconv reports. The slash is not among the
    // accepted characters, so such a name is refused as unknown. So is one with a space.
    for (char c : name)
        if (!(QChar::isLetterOrNumber(uchar(c)) || c == '-' || c == '_' || c == '.' || c == ':'))
            return Host::makeError(kDomain, 41, QStringLiteral("no converter for %1").arg(charsetName));
    // An empty name passes the loop above untested, so it is caught here, with a message of its
    // own, before iconv_open sees it.
    if (name.isEmpty())
        return Host::makeError(kDomain, 41, QStringLiteral("no text encoding named"));
    return decodeWithIconv(bytes, name.constData(), charsetName);
}

} // namespace Tessarine
