/*
 * Checks the text that a printf-like formatter with Cocoa's %@ makes from a format and its
 * arguments. formatString takes the arguments as a QVariantList and is driven mainly by a table of
 * rows; stringWithFormat takes plain C++ arguments, and its tests look at what their static types
 * lead to. Pointers, containers, objects, a container that holds itself and concurrent use follow.
 * The tests share no state, so their order does not matter.
 */
#include "Host/StringFormat.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

using Host::formatString;
using Host::stringWithFormat;

namespace {

struct Case
{
    const char* format;
    // The type inside each QVariant matters as well as its value: an int -1 prints 4294967295 for
    // %u, a qlonglong -1 prints 18446744073709551615 for %lu. An invalid QVariant prints "(null)",
    // but a missing argument adds nothing, so "%@-%@-%@" with just "a" gives "a--".
    QVariantList args;
    // Read up to the first zero byte, so a row cannot expect an embedded zero. The row for %c with
    // 0 thus demands that nothing appears between its brackets.
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Case. Failures then show the format instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << '"' << c.format << '"';
}

class FormatTable : public testing::TestWithParam<Case>
{
};

TEST_P(FormatTable, RendersAsCocoaDoes)
{
    const Case& c = GetParam();
    // Precision must not split a character: "%.1s" would cut U+1F600 between its two UTF-16
    // halves, and its row expects an empty text instead.
    EXPECT_EQ(formatString(QString::fromUtf8(c.format), c.args).toStdString(), std::string(c.expected));
}

// Expected texts are what printf / NSString print for the same C arguments.
INSTANTIATE_TEST_SUITE_P(
    Conversions, FormatTable,
    testing::Values(
        // integers, flags, width, precision
        Case{"%d|%i|%D", {42, -7, 3}, "42|-7|3"},
        Case{"[%5d][%-5d][%05d]", {42, 42, 42}, "[   42][42   ][00042]"},
        Case{"[%+d][% d][%.3d]", {5, 5, 5}, "[+5][ 5][005]"}, Case{"%02d:%02d", {3, 45}, "03:45"},
        Case{"%ld %lld %llu %zd %hhd %qd", {1, 2, 3u, 4, 5, 6}, "1 2 3 4 5 6"},
        // the argument's own width decides how a negative number reads unsigned
        Case{"%u %x", {-1, -1}, "4294967295 ffffffff"},
        Case{"%lu %lx", {qlonglong(-1), qlonglong(-1)}, "18446744073709551615 ffffffffffffffff"},
        Case{"%x %X %#x %08X %o %#o", {255, 255, 255, 48879, 8, 8}, "ff FF 0xff 0000BEEF 10 010"},
        Case{"%lld", {qlonglong(INT64_MIN)}, "-9223372036854775808"},
        Case{"%llu", {qulonglong(UINT64_MAX)}, "18446744073709551615"},
        // reals
        Case{"%f|%.2f|%.0f|%0.1f", {3.14159, 2.345, 2.5, 0.05}, "3.141590|2.35|2|0.1"},
        Case{"[%8.3f][%-8.2f][%+.1f]", {3.14159, 1.5, 2.0}, "[   3.142][1.50    ][+2.0]"},
        Case{"%e|%E|%g|%G|%g",
             {1234.5, 0.00012, 0.0001, 1e20, 100000.0},
             "1.234500e+03|1.200000E-04|0.0001|1E+20|100000"},
        Case{"%lf %Lf", {1.5, 2.5}, "1.500000 2.500000"}, Case{"%a", {1.0}, "0x1p+0"},
        Case{"%f %f", {qQNaN(), -qInf()}, "nan -inf"}, Case{"%.1f", {QVariant(float(0.25f))}, "0.2"},
        // characters
        Case{"%c%c%c%c", {'M', 'P', '2', 'V'}, "MP2V"}, Case{"[%3c][%-3c]", {'a', 'b'}, "[  a][b  ]"},
        Case{"%C", {0x1F600}, "\xF0\x9F\x98\x80"}, Case{"[%c]", {0}, "[]"},
        Case{"%c", {0x110000}, "\xEF\xBF\xBD"},
        // texts
        Case{"%@ and %s", {QStringLiteral("A b"), QStringLiteral("c")}, "A b and c"},
        Case{"[%10s][%-6@][%.3s]",
             {QStringLiteral("right"), QStringLiteral("left"), QStringLiteral("truncated")},
             "[     right][left  ][tru]"},
        Case{"%s", {QByteArray("utf-8 \xC3\xA9")}, "utf-8 \xC3\xA9"},
        Case{"%.1s", {QStringLiteral("\U0001F600x")}, ""},
        // %@ descriptions of values
        Case{"%@ %@ %@ %@", {5, -2.5, true, QVariant(float(0.1f))}, "5 -2.5 1 0.1"},
        Case{"%@|%s", {QVariant(), QVariant()}, "(null)|(null)"}, Case{"%@", {1.0 / 3}, "0.3333333333333333"},
        Case{"%@", {QByteArray("\x01\x02\x03\x04\x05", 5)}, "<01020304 05>"},
        Case{"%@", {QRectF(1, 2, 3.5, 4)}, "{{1, 2}, {3.5, 4}}"},
        Case{"%@ %@", {QSizeF(720, 480), QPointF(0, -1)}, "{720, 480} {0, -1}"},
        Case{
            "%@", {QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc())}, "2001-01-01 00:00:00 +0000"},
        Case{"%@",
             {QVariantList{1, QStringLiteral("two words"), QStringLiteral("plain")}},
             "(\n    1,\n    \"two words\",\n    plain\n)"},
        Case{
            "%@",
            {QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), QVariantList{QStringLiteral("x")}}}},
            "{\n    a = 1;\n    b = (\n        x\n    );\n}"},
        Case{"%@", {QVariantList{}}, "(\n)"},
        // numbers print as their description for %s, numeric texts read for numbers
        Case{"%s", {12}, "12"},
        Case{"%d|%d|%d|%d", {QStringLiteral("  -42abc"), QStringLiteral("x"), 3.99, -3.99}, "-42|0|3|-3"},
        Case{"%f|%.1f", {QStringLiteral("2.5e1x"), QStringLiteral(".5")}, "25.000000|0.5"},
        Case{"%d", {QStringLiteral("99999999999999999999")}, "9223372036854775807"}, Case{"%d", {true}, "1"},
        // positional arguments
        Case{"%2$@ %1$@", {QStringLiteral("world"), QStringLiteral("hello")}, "hello world"},
        Case{"About %2$@", {QStringLiteral("x"), QStringLiteral("App")}, "About App"},
        Case{"%1$@ %1$@", {QStringLiteral("again")}, "again again"},
        Case{"[%*d][%-*d][%.*f][%*d]", {4, 7, 3, 8, 2, 3.14159, -3, 1}, "[   7][8  ][3.14][1  ]"},
        Case{"[%1$*2$d]", {5, 3}, "[  5]"},
        // %% and what is not a conversion
        Case{"100%% sure", {}, "100% sure"}, Case{"%y %k", {1}, "%y %k"}, Case{"%5.2w", {1}, "%5.2w"},
        Case{"end %", {}, "end %"}, Case{"end %l", {}, "end %l"}, Case{"%n%d", {1}, "%n1"},
        Case{"%0$d", {1}, "%0$d"},
        // never beyond the arguments
        Case{"%d %@ %s %f %c %p|", {}, "     |"}, Case{"%@-%@-%@", {QStringLiteral("a")}, "a--"},
        Case{"%5$@", {1, 2}, ""}, Case{"%*d", {}, ""},
        // width and precision are capped
        Case{"%.2000000000s", {QStringLiteral("ok")}, "ok"}));

TEST(StringFormat, HugeWidthIsCapped)
{
    // Width and precision are each cut to 4096, which keeps a short format from demanding a huge
    // text. Here 1 is padded to 4096 characters; below, "1." takes two and 4096 decimals follow.
    EXPECT_EQ(formatString(QStringLiteral("%999999999d"), {1}).size(), 4096);
    EXPECT_EQ(formatString(QStringLiteral("%.999999f"), {1.0}).size(), 2 + 4096);
}

TEST(StringFormat, VariadicArgumentsKeepTheirTypes)
{
    enum Mode { First, Second };
    enum class Kind : uint8_t { A = 7 };
    const char* nullText = nullptr;
    const std::string stdText = "std";
    EXPECT_EQ(stringWithFormat("%s %@ %s %s", "literal", QStringLiteral("q"), stdText, nullText),
              QStringLiteral("literal q std (null)"));
    // Second is 1 by position. Kind::A and uint8_t(200) are bytes that have to print as numbers,
    // not characters, and 200 must stay unsigned: as a signed byte it would be -56.
    EXPECT_EQ(stringWithFormat("%d %d %d %u", Second, Kind::A, short(-3), uint8_t(200)),
              QStringLiteral("1 7 -3 200"));
    EXPECT_EQ(stringWithFormat("%x %lx", int32_t(-2), int64_t(-2)),
              QStringLiteral("fffffffe fffffffffffffffe"));
    // 2^63 is one above the largest int64_t, so it would come out negative if the argument were
    // held as signed.
    EXPECT_EQ(stringWithFormat("%zu %@", size_t(7), uint64_t(1) << 63),
              QStringLiteral("7 9223372036854775808"));
    EXPECT_EQ(stringWithFormat("%@ %@ %d", 0.5f, 2.0, false), QStringLiteral("0.5 2 0"));
    EXPECT_EQ(stringWithFormat("no arguments"), QStringLiteral("no arguments"));
    // A fixed-size field without a terminator is read only up to its size.
    struct
    {
        // The four characters fill the field and the next member follows directly in memory.
        // Reading past the end would show as "AC3 XXX", and the zero in after would stop it there.
        char code[4] = {'A', 'C', '3', ' '};
        char after[4] = {'X', 'X', 'X', '\0'};
    } record;
    EXPECT_EQ(stringWithFormat("[%s]", record.code), QStringLiteral("[AC3 ]"));
}

TEST(StringFormat, PointersAreShownNeverFollowed)
{
    int target = 0;
    // A made-up number, so the printed text is known in advance; it points at no object of this
    // test.
    const auto* address = reinterpret_cast<const void*>(0x1234abcd);
    EXPECT_EQ(stringWithFormat("%p", address), QStringLiteral("0x1234abcd"));
    EXPECT_EQ(stringWithFormat("%p", static_cast<void*>(nullptr)), QStringLiteral("0x0"));
    EXPECT_EQ(stringWithFormat("%@ %@", static_cast<int*>(nullptr), nullptr),
              QStringLiteral("(null) (null)"));
    EXPECT_TRUE(stringWithFormat("%@", &target).startsWith(QStringLiteral("0x")));
    // A bogus address given to %s or %@ is never read.
    EXPECT_EQ(stringWithFormat("%s", address), QStringLiteral("0x1234abcd"));
}

class Clip : public Host::Object
{
public:
    // Differs from the C++ class name, so the test can tell that the printed name comes from this
    // virtual method.
    QString className() const override { return QStringLiteral("MediaNode"); }
};

TEST(StringFormat, ContainersAndObjects)
{
    // name goes in before frames, yet frames is expected first: entries print in key order, not
    // insertion order. The nested array is indented four more spaces, and "Main Page" is quoted
    // because it holds a space.
    Host::Dictionary page = Host::Dictionary::make();
    page.setValue(QStringLiteral("name"), QStringLiteral("Main Page"));
    Host::Array frames = Host::Array::make();
    frames.append(1);
    frames.append(2.5);
    page.setValue(QStringLiteral("frames"), QVariant::fromValue(frames));
    EXPECT_EQ(
        stringWithFormat("%@", page),
        QStringLiteral("{\n    frames = (\n        1,\n        2.5\n    );\n    name = \"Main Page\";\n}"));
    EXPECT_EQ(stringWithFormat("%@ %@", Host::Dictionary(), Host::Array()), QStringLiteral("(null) (null)"));

    auto clip = std::make_shared<Clip>();
    const QString text = stringWithFormat("%@", clip);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<MediaNode: 0x"))) << text.toStdString();
    EXPECT_EQ(stringWithFormat("%@", std::shared_ptr<Clip>()), QStringLiteral("(null)"));
}

TEST(StringFormat, SelfContainingContainerStopsAtDepthLimit)
{
    Host::Array loop = Host::Array::make();
    // The array now holds a handle to itself, so walking it would not end without a depth limit.
    // At that limit the formatter writes (...) and goes no deeper.
    loop.append(QVariant::fromValue(loop));
    const QString text = stringWithFormat("%@", loop);
    EXPECT_TRUE(text.contains(QStringLiteral("(...)")));
    loop.clear(); // break the cycle so the container is freed
}

TEST(StringFormat, ThreadsFormatIndependently)
{
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &mismatches] {
            // Halves are exact in binary and need one decimal, so rounding cannot make the two
            // formatters differ. With t = 1 and i = 3 both give "1:1.5:x".
            for (int i = 0; i < 500; ++i)
                if (stringWithFormat("%d:%.1f:%@", t, i / 2.0, QStringLiteral("x")) !=
                    QStringLiteral("%1:%2:x").arg(t).arg(i / 2.0, 0, 'f', 1))
                    ++mismatches;
        });
    // Joining has to come before the count is read and before mismatches goes out of scope, since
    // the workers hold a reference to it.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
