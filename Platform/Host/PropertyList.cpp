/*
 * Converts property lists between bytes and QVariant trees, and rects, sizes and points to and
 * from brace strings. Reading goes through fromData(): a size and format test, then BinaryCheck or
 * XmlCheck over the raw bytes, then libplist, then Reader, which copies the node tree into
 * QVariants. The check has to come before libplist, which gets the data only when it passes.
 * Writing goes through toData(), where Writer builds a node tree and PlistSupport serialises it.
 * Both converters keep the first error in a member and stop there, and the public functions turn
 * it into an error Result.
 */
#include "Host/PropertyList.h"

#include "PlistSupport.h"

#include <plist/plist.h>

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace Host {

namespace {

const QString kPlistDomain = QStringLiteral("PropertyList");

// kMalformed also covers input that is too large; kPlistUnsupported is for values that cannot be
// written.
enum PlistErrorCode { kMalformed = 1, kPlistUnsupported = 2, kPlistFileError = 3 };

// The caller must have checked that width bytes are there. Bytes 01 02 give 1 shifted left by 8
// plus 2, or 258; with more than 8 bytes the first ones would be pushed out of the result.
quint64 readBigEndian(const uchar* p, int width)
{
    quint64 v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | p[i];
    return v;
}

// False when the text would run past the end, so it may be asked at any offset from 0 up.
bool startsWith(const QByteArray& data, qint64 at, const char* text)
{
    const qint64 len = static_cast<qint64>(std::strlen(text));
    return at + len <= data.size() && std::memcmp(data.constData() + at, text, len) == 0;
}

// ---- guards run before libplist sees the data ----------------------------------
//
// libplist 2.2 parses binary plists recursively with no depth limit (a chain
// of nested arrays overflows the stack), parses and copies an object once per
// reference (a few dozen shared levels, or one large string referenced a few
// thousand times, take gigabytes) and frees trees recursively (a deep XML
// document crashes on free, also when libplist refuses it). These checks walk
// the raw structure without recursion and refuse such documents first.

class BinaryCheck
{
public:
    // Keeps a pointer into data without copying it, so data must stay alive and unchanged until
    // run() returns.
    explicit BinaryCheck(const QByteArray& data)
        : m_p(reinterpret_cast<const uchar*>(data.constData())), m_size(static_cast<quint64>(data.size())),
          m_expandedLimit(static_cast<quint64>(PropertyList::maxExpandedBytes(data.size())))
    {}

    // An empty string when the structure is sound.
    QString run()
    {
        // The header takes 8 bytes and the trailer 32. With fewer the two would overlap, and
        // subtracting 32 below could wrap.
        if (m_size < 8 + 32)
            return QStringLiteral("truncated binary property list");
        if (std::memcmp(m_p, "bplist00", 8) != 0)
            return QStringLiteral("unsupported binary property list version");
        const uchar* trailer = m_p + m_size - 32;
        // Trailer layout by byte: 6 holds the width of an offset, 7 the width of a reference, 8 to
        // 15 the object count, 16 to 23 the index of the top object, 24 to 31 the position of the
        // offset table.
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_count = readBigEndian(trailer + 8, 8);
        const quint64 top = readBigEndian(trailer + 16, 8);
        m_table = readBigEndian(trailer + 24, 8);
        const quint64 tableEnd = m_size - 32;
        // Both widths go to readBigEndian(), whose result holds 8 bytes, and the offset width is a
        // divisor below, so 0 must be refused here.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return QStringLiteral("binary property list trailer is damaged");
        if (m_count == 0 || top >= m_count)
            return QStringLiteral("binary property list has no top object");
        // Has to precede walk(), which allocates four arrays of m_count elements.
        if (m_count > static_cast<quint64>(PropertyList::kMaxValues))
            return QStringLiteral("binary property list holds too many objects");
        // Divides the room instead of multiplying the count, so nothing can overflow: 10 bytes of
        // table with 2-byte offsets have room for 5 objects, and a count of 6 is refused.
        if (m_table < 8 || m_table > tableEnd || (tableEnd - m_table) / m_offsetSize < m_count)
            return QStringLiteral("binary property list offset table is out of range");
        return walk(top);
    }

private:
    // One object's header as parse() decodes it. next is a cursor for walk(): the number of the
    // reference it follows next.
    struct Node
    {
        quint64 index = 0;
        int type = 0; // marker high nibble
        quint64 contentPos = 0;
        quint64 contentBytes = 0;
        quint64 producedBytes = 0; // string or data bytes libplist makes of it
        quint64 refCount = 0;
        quint64 next = 0;
    };

    // Decodes the header of one object and checks that its content ends before the offset table.
    // It neither follows the references inside nor tests their range. index must be below m_count.
    QString parse(quint64 index, Node* node) const
    {
        node->index = index;
        const quint64 offset = readBigEndian(m_p + m_table + index * m_offsetSize, m_offsetSize);
        // Objects sit between the 8-byte header and the offset table.
        if (offset < 8 || offset >= m_table)
            return QStringLiteral("object offset out of range");
        const uchar marker = m_p[offset];
        const int type = marker >> 4;
        const int low = marker & 0x0f;
        quint64 pos = offset + 1;
        quint64 length = static_cast<quint64>(low);
        // A low nibble of 15 says that the length follows as an integer object. In 5F 10 14 the
        // marker's nibble is 15, 10 announces 1 byte (2 to the power 0), and 14 makes the length
        // 20; pos has then moved two bytes on, to the text itself.
        auto readLength = [&]() -> bool {
            if (low != 0x0f)
                return true;
            if (pos >= m_table)
                return false;
            const uchar lengthMarker = m_p[pos];
            const int widthLog = lengthMarker & 0x0f;
            if ((lengthMarker >> 4) != 0x1 || widthLog > 3)
                return false;
            const quint64 width = 1ULL << widthLog;
            // pos is below m_table here, so the subtraction cannot wrap.
            if (width > m_table - pos - 1)
                return false;
            length = readBigEndian(m_p + pos + 1, static_cast<int>(width));
            pos += 1 + width;
            return true;
        };
        quint64 bytes = 0;
        switch (type) {
        case 0x0:
            if (low != 0x0 && low != 0x8 && low != 0x9 && low != 0xf)
                return QStringLiteral("unknown object type");
            break;
        case 0x1: // integer, 2^n bytes
            if (low > 4)
                return QStringLiteral("bad integer size");
            bytes = 1ULL << low;
            break;
        case 0x2: // real, 4 or 8 bytes
            if (low != 2 && low != 3)
                return QStringLiteral("bad real size");
            bytes = 1ULL << low;
            break;
        case 0x3: // date
            if (low != 3)
                return QStringLiteral("bad date size");
            bytes = 8;
            break;
        case 0x4: // data
        case 0x5: // ASCII string
            if (!readLength())
                return QStringLiteral("bad object length");
            // The length may still be any 64-bit number. It is compared with the room left after
            // the switch, with no arithmetic before that could wrap.
            bytes = length;
            node->producedBytes = length;
            break;
        case 0x6: // UTF-16 string, made UTF-8: at most 3 bytes per unit
            // The length is capped before it is multiplied by 2 and 3, so neither product
            // overflows.
            if (!readLength() || length > m_size)
                return QStringLiteral("bad object length");
            bytes = length * 2;
            node->producedBytes = length * 3;
            break;
        case 0x8: // UID
            // The nibble is one less than the byte count: 0x80 has 1 byte of content, 0x83 has 4.
            bytes = static_cast<quint64>(low) + 1;
            break;
        case 0xa: // array
        case 0xc: // set
        case 0xd: // dictionary: keys, then values
            if (!readLength() || length > m_size)
                return QStringLiteral("bad object length");
            // A dictionary of 3 entries has 6 references; at 2 bytes each its content takes 12
            // bytes.
            node->refCount = type == 0xd ? length * 2 : length;
            if (node->refCount > m_size)
                return QStringLiteral("bad object length");
            bytes = node->refCount * m_refSize;
            break;
        default:
            return QStringLiteral("unknown object type");
        }
        // pos is compared first, which keeps m_table - pos from wrapping.
        if (pos > m_table || bytes > m_table - pos)
            return QStringLiteral("object runs past the object table");
        node->type = type;
        node->contentPos = pos;
        node->contentBytes = bytes;
        return {};
    }

    // libplist asserts (aborts) when it hands out a key holding NUL.
    QString checkKeys(const Node& dict) const
    {
        // The first half of a dictionary's references are its keys. They are parsed here without a
        // mark in walk()'s state, as walk() still visits them like other children.
        for (quint64 i = 0; i < dict.refCount / 2; ++i) {
            const quint64 ref = refAt(dict, i);
            if (ref >= m_count)
                return QStringLiteral("object reference out of range");
            Node key;
            if (QString e = parse(ref, &key); !e.isEmpty())
                return e;
            const uchar* text = m_p + key.contentPos;
            bool hasNul = false;
            if (key.type == 0x5) {
                hasNul = std::memchr(text, 0, key.contentBytes) != nullptr;
            } else if (key.type == 0x6) {
                // Looks at whole 2-byte units: the letter A is 00 41, and its zero byte alone is
                // no NUL.
                for (quint64 j = 0; j + 1 < key.contentBytes && !hasNul; j += 2)
                    hasNul = text[j] == 0 && text[j + 1] == 0;
            } else {
                return QStringLiteral("dictionary key is not a string");
            }
            if (hasNul)
                return QStringLiteral("dictionary key holds NUL");
        }
        return {};
    }

    // i must be below refCount; parse() has made sure that so many references lie in front of the
    // offset table.
    quint64 refAt(const Node& node, quint64 i) const
    {
        return readBigEndian(m_p + node.contentPos + i * m_refSize, m_refSize);
    }

    // Depth-first over the object graph with an explicit stack: finds cycles,
    // the deepest nesting of containers, and the number of values and bytes
    // libplist will make (an object counts once per reference).
    QString walk(quint64 top)
    {
        // kNew has not been reached yet, kOpen is on the stack, and kDone has its totals filled
        // in.
        enum : quint8 { kNew, kOpen, kDone };
        std::vector<quint8> state(m_count, kNew);
        std::vector<quint16> depth(m_count, 0);
        std::vector<quint32> values(m_count, 0);
        std::vector<quint64> expanded(m_count, 0); // saturates just past the limit
        // One past the limit, so a sum cut off at the cap is still seen as too large.
        const quint32 valueCap = static_cast<quint32>(PropertyList::kMaxValues) + 1;
        const quint64 byteCap = m_expandedLimit + 1;

        std::vector<Node> stack;
        // Puts an object on the stack once its header, and for a dictionary its keys, have passed.
        // Its totals follow when it is popped.
        auto open = [&](quint64 index) -> QString {
            Node node;
            if (QString e = parse(index, &node); !e.isEmpty())
                return e;
            if (node.type == 0xd) {
                if (QString e = checkKeys(node); !e.isEmpty())
                    return e;
            }
            // One more than kMaxDepth, because a leaf inside the deepest allowed container needs a
            // place as well.
            if (stack.size() >= static_cast<size_t>(PropertyList::kMaxDepth) + 1)
                return QStringLiteral("property list is nested too deeply");
            state[index] = kOpen;
            stack.push_back(node);
            return {};
        };

        if (QString e = open(top); !e.isEmpty())
            return e;
        while (!stack.empty()) {
            Node& node = stack.back();
            // Children come first, one per turn of the loop. next is advanced before open() runs,
            // because the push_back in there may move the stack's elements and leave node
            // dangling; the continue then fetches the top afresh.
            if (node.next < node.refCount) {
                const quint64 child = refAt(node, node.next++);
                if (child >= m_count)
                    return QStringLiteral("object reference out of range");
                // An open child is the current node or contains it, so following it would not end.
                if (state[child] == kOpen)
                    return QStringLiteral("object refers to itself");
                // A finished child is not walked again; its totals are added below for each
                // reference to it.
                if (state[child] == kNew) {
                    if (QString e = open(child); !e.isEmpty())
                        return e;
                }
                continue;
            }
            // Every child is done now and the totals can be summed. Take an array that holds the
            // same array of two numbers twice: each number is 1 value, the inner array 1+1+1 = 3
            // and the outer one 1+3+3 = 7, though the file stores 4 objects at most.
            quint32 deepest = 0;
            quint64 count = 1;
            quint64 bytes = std::min(node.producedBytes + PropertyList::kExpandedBytesPerValue, byteCap);
            for (quint64 i = 0; i < node.refCount; ++i) {
                const quint64 child = refAt(node, i);
                deepest = std::max<quint32>(deepest, depth[child]);
                // Cut off after each addition, so a long row of shared children cannot overflow
                // the sums.
                count = std::min<quint64>(count + values[child], valueCap);
                bytes = std::min<quint64>(bytes + expanded[child], byteCap);
            }
            const bool isContainer = node.type == 0xa || node.type == 0xc || node.type == 0xd;
            // Nesting counted from the leaves up. The limit in open() sees an object just where it
            // is first reached; this one also catches an object that was finished near the top and
            // is referenced again further down.
            const quint32 own = deepest + (isContainer ? 1 : 0);
            if (own > static_cast<quint32>(PropertyList::kMaxDepth))
                return QStringLiteral("property list is nested too deeply");
            if (count >= valueCap)
                return QStringLiteral("property list holds too many values");
            if (bytes >= byteCap)
                return QStringLiteral("property list would expand to more than %1 bytes")
                    .arg(m_expandedLimit);
            depth[node.index] = static_cast<quint16>(own);
            values[node.index] = static_cast<quint32>(count);
            expanded[node.index] = bytes;
            state[node.index] = kDone;
            stack.pop_back();
        }
        return {};
    }

    const uchar* m_p;
    quint64 m_size;
    quint64 m_expandedLimit;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_table = 0;
};

// The structure of an XML document as libplist's parser walks it: the same
// rules for tags, double-quoted attribute values, comments, processing
// instructions, DOCTYPE and CDATA, so that every container libplist would
// build is counted here and nothing it would see is hidden from the count.
// Whatever libplist would refuse is refused here first, as it frees a refused
// tree recursively. Refusing more than libplist, or reading on where it would
// stop, can only count more, never less.
class XmlCheck
{
public:
    explicit XmlCheck(const QByteArray& data) : m_p(data.constData()), m_end(data.size()) {}

    // An empty string when libplist may be given the document.
    QString run()
    {
        if (at("\xEF\xBB\xBF"))
            m_pos = 3;
        std::vector<char> path; // open <plist>, <dict> and <array> elements
        qint64 depth = 0;       // containers from the root to the current parent
        bool hasRoot = false;
        bool hasContent = false;
        while (m_pos < m_end) {
            skipSpace();
            if (m_pos >= m_end)
                break;
            // Outside leaf values the document may hold markup and white space; other text is
            // refused.
            if (m_p[m_pos] != '<' || ++m_pos >= m_end)
                return malformed();
            if (m_p[m_pos] == '?') {
                findText("?>", true);
                if (!expect("?>"))
                    return malformed();
                continue;
            }
            if (m_p[m_pos] == '!') {
                if (!skipDeclaration())
                    return malformed();
                continue;
            }
            const qint64 nameStart = m_pos;
            // The name ends at white space or an angle bracket, so a slash written right behind it
            // is still part of it for now.
            findAny(" \r\n\t<>", false);
            if (m_pos >= m_end)
                return malformed();
            QByteArray name(m_p + nameStart, m_pos - nameStart);
            // Attributes are passed over with their quotes respected: the bracket inside
            // version="1>0" does not end the tag.
            if (m_p[m_pos] != '>')
                findAny("<>", true);
            if (m_pos >= m_end || m_p[m_pos] != '>')
                return malformed();
            const bool isEmpty = m_p[m_pos - 1] == '/';
            // For a tag written dict/ the scan above took five characters, and 4 < 5 cuts the
            // slash off. With a space before the slash the name is already dict; 5 < 4 is false
            // and it stays as it is.
            if (isEmpty && m_pos - nameStart - 1 < name.size())
                name.truncate(m_pos - nameStart - 1);
            ++m_pos;

            if (name == "plist") {
                if (path.empty() && hasRoot)
                    break; // libplist reads no further
                if (isEmpty)
                    return malformed();
                // A value inside has to set this again, so a plist element without one is refused
                // at its closing tag.
                hasContent = false;
                path.push_back('p');
                continue;
            }
            if (name == "/plist") {
                if (!hasContent || path.empty() || path.back() != 'p')
                    return malformed();
                path.pop_back();
                continue;
            }
            hasContent = true;
            if (name.startsWith('/')) {
                // A closing tag of any other name gets kind 0, which path never holds, and is
                // refused. So is a dict or array closed in the wrong order.
                const char kind = name == "/dict" ? 'd' : name == "/array" ? 'a' : 0;
                if (path.empty() || path.back() != kind)
                    return malformed();
                path.pop_back();
                // Each of these closing tags leaves one container; at 0 the root has ended and the
                // rest of the text is not looked at.
                if (--depth <= 0)
                    break; // the root is complete
                continue;
            }
            // Counts opening and empty tags other than plist, dictionary keys included.
            if (++m_values > PropertyList::kMaxValues)
                return QStringLiteral("property list holds too many values");
            const bool isContainer = name == "dict" || name == "array";
            if (!isContainer) {
                static const QList<QByteArray> leaves = {"key",  "string", "integer", "real",
                                                         "true", "false",  "data",    "date"};
                // skipText() moves past the closing tag of a leaf, so such tags do not reach the
                // loop; a stray one is refused above.
                if (!leaves.contains(name) || (!isEmpty && !skipText(name)))
                    return malformed();
                if (!hasRoot)
                    break; // a single value: libplist reads no further
                continue;
            }
            // The nesting this container would have. An empty one is tested against the limit too,
            // but it can hold no children and so does not raise depth.
            const qint64 level = hasRoot ? depth + 1 : 1;
            if (level > PropertyList::kMaxDepth)
                return QStringLiteral("property list is nested too deeply");
            if (!hasRoot) {
                hasRoot = true;
                depth = 1; // libplist adds what follows even to an empty root
            } else if (!isEmpty) {
                depth = level;
            }
            // An empty tag has no closing tag to match. For an array holding an empty dict, depth
            // becomes 1 and path gets an a; the dict is tested at level 2 and pushes nothing; the
            // array's closing tag then brings depth to 0.
            if (!isEmpty)
                path.push_back(name == "dict" ? 'd' : 'a');
        }
        return {};
    }

private:
    static QString malformed() { return QStringLiteral("malformed XML property list"); }

    bool at(const char* text) const
    {
        // m_end - length goes negative when the text is longer than the document. The values are
        // signed, so the comparison below then fails and no byte is read.
        const auto length = static_cast<qint64>(std::strlen(text));
        return m_pos <= m_end - length && std::memcmp(m_p + m_pos, text, length) == 0;
    }

    // Steps over text when it is here.
    bool expect(const char* text)
    {
        if (!at(text))
            return false;
        m_pos += static_cast<qint64>(std::strlen(text));
        return true;
    }

    void skipSpace()
    {
        while (m_pos < m_end &&
               (m_p[m_pos] == ' ' || m_p[m_pos] == '\t' || m_p[m_pos] == '\r' || m_p[m_pos] == '\n'))
            ++m_pos;
    }

    // On an opening double quote: moves onto its closing quote, or to the
    // end when there is none.
    void skipQuoted()
    {
        ++m_pos;
        while (m_pos < m_end && m_p[m_pos] != '"')
            ++m_pos;
    }

    // Moves to the next occurrence of text (or towards the end without one).
    void findText(const char* text, bool skipQuotes)
    {
        const auto length = static_cast<qint64>(std::strlen(text));
        // Stops at the last position where the text could fit, whether or not it is there, so
        // callers follow up with expect() to learn the result.
        while (m_pos < m_end - length && !at(text)) {
            if (skipQuotes && m_p[m_pos] == '"') {
                skipQuoted();
                if (m_pos >= m_end)
                    return;
            }
            // Also steps over the closing quote that skipQuoted() stopped on.
            ++m_pos;
        }
    }

    // Moves to the next of chars (or to the end without one).
    void findAny(const char* chars, bool skipQuotes)
    {
        while (m_pos < m_end) {
            if (skipQuotes && m_p[m_pos] == '"') {
                skipQuoted();
                if (m_pos >= m_end)
                    return;
            }
            // strchr also finds the terminating zero of chars, so a NUL byte in the document has
            // to be excluded or it would count as a hit.
            if (std::strchr(chars, m_p[m_pos]) && m_p[m_pos] != '\0')
                return;
            ++m_pos;
        }
    }

    // After "<!" outside values: a comment or a DOCTYPE; anything else is refused.
    bool skipDeclaration()
    {
        // m_pos is on the exclamation mark, which is why both literals begin with it.
        if (m_end - m_pos > 3 && expect("!--")) {
            findText("-->", false);
            return expect("-->");
        }
        if (m_end - m_pos > 8 && expect("!DOCTYPE")) {
            while (m_pos < m_end) {
                // Goes from word to word until the closing bracket of the DOCTYPE or the [ of an
                // internal subset. A stop at white space is passed by skipSpace() below, so each
                // turn moves on.
                findAny(" \t\r\n[>", true);
                if (m_pos >= m_end)
                    return false;
                if (m_p[m_pos] == '[') {
                    // An internal subset is skipped as a whole up to its closing mark; what it
                    // declares is not looked at.
                    findText("]>", true);
                    return expect("]>");
                }
                if (m_p[m_pos] == '>') {
                    ++m_pos;
                    return true;
                }
                skipSpace();
            }
            return true;
        }
        return false;
    }

    // The text of a value up to and including its closing tag; comments and
    // CDATA sections may be part of it, no other markup.
    bool skipText(const QByteArray& tag)
    {
        for (;;) {
            // Jumps from one opening bracket to the next; the text between can open no container.
            const void* lt = std::memchr(m_p + m_pos, '<', static_cast<size_t>(m_end - m_pos));
            if (!lt)
                return false;
            m_pos = static_cast<const char*>(lt) - m_p + 1;
            if (m_pos >= m_end)
                return false;
            if (m_p[m_pos] == '/')
                break;
            // Any other element inside a leaf is refused here, so no container can hide in a
            // string.
            if (m_p[m_pos] != '!' || ++m_pos >= m_end - 1)
                return false;
            if (expect("--")) {
                // Quotes have no meaning inside a comment, nor in the CDATA section below, so they
                // are not skipped in pairs.
                findText("-->", false);
                if (!expect("-->"))
                    return false;
            } else if (m_p[m_pos] == '[' && ++m_pos < m_end - 8 && expect("CDATA[")) {
                findText("]]>", false);
                if (!expect("]]>"))
                    return false;
            } else {
                return false;
            }
        }
        ++m_pos;
        // The closing tag must carry the same name, and the bracket required below rules out a
        // longer one: strings does not close string.
        if (m_pos >= m_end - tag.size() || !expect(tag.constData()))
            return false;
        skipSpace();
        return m_pos < m_end && expect(">");
    }

    const char* m_p;
    qint64 m_end;
    qint64 m_pos = 0;
    qint64 m_values = 0;
};

// ---- plist_t -> QVariant ----------------------------------------------------------

class Reader
{
public:
    // Set by the first failure. From then on convert() returns empty values and the loops end, so
    // look at this before using a result.
    QString error;

    // depth is the number of containers around node. The tree stays with the caller, and strings
    // and data are copied out of it.
    QVariant convert(plist_t node, int depth)
    {
        if (!error.isEmpty())
            return {};
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return QVariant(b != 0);
        }
        case PLIST_UINT: {
            // Binary and XML integers are signed 64-bit; libplist hands them
            // over as the same bits.
            uint64_t v = 0;
            plist_get_uint_val(node, &v);
            // The cast keeps the bits, so 64 set ones come out as -1, the reverse of what Writer
            // does.
            return QVariant::fromValue<qint64>(static_cast<qint64>(v));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return QVariant(d);
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* s = plist_get_string_ptr(node, &length);
            return QVariant(QString::fromUtf8(s, static_cast<qsizetype>(length)));
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            return QVariant(QByteArray(bytes, static_cast<qsizetype>(length)));
        }
        case PLIST_DATE: {
            int32_t sec = 0;
            int32_t usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // libplist splits a negative time into truncated seconds and a
            // positive fraction, truncated to microseconds: round to the
            // nearest millisecond, which is what was written.
            const qint64 fraction = std::llround(usec / 1000.0);
            const qint64 msecs = qint64(sec) * 1000 + (sec < 0 ? -fraction : fraction);
            return QVariant(PlistSupport::referenceDate().addMSecs(msecs));
        }
        case PLIST_UID: {
            uint64_t v = 0;
            plist_get_uid_val(node, &v);
            return QVariant::fromValue(PlistUid{v});
        }
        case PLIST_ARRAY:
            return convertArray(node, depth);
        case PLIST_DICT:
            return convertDict(node, depth);
        default:
            error = QStringLiteral("property list holds a value of unknown type");
            return {};
        }
    }

private:
    bool enter(int depth)
    {
        // The root has depth 0, so kMaxDepth - 1 is the deepest a container may have.
        if (depth >= PropertyList::kMaxDepth) {
            error = QStringLiteral("property list is nested too deeply");
            return false;
        }
        return true;
    }

    QVariant convertArray(plist_t node, int depth)
    {
        if (!enter(depth))
            return {};
        Array array = Array::make();
        const uint32_t count = plist_array_get_size(node);
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it);
        // Bounded by the size taken beforehand and ended early by an error further down. The items
        // belong to the array and are not freed here.
        for (uint32_t i = 0; i < count && error.isEmpty(); ++i) {
            plist_t item = nullptr;
            plist_array_next_item(node, it, &item);
            if (!item)
                break;
            array.append(convert(item, depth + 1));
        }
        // The iterator is allocated by libplist and has to be freed by its user; the loop has no
        // return that would skip this.
        std::free(it);
        return error.isEmpty() ? QVariant::fromValue(array) : QVariant();
    }

    QVariant convertDict(plist_t node, int depth)
    {
        if (!enter(depth))
            return {};
        // XML carries keyed-archive references as {"CF$UID": n}.
        if (plist_dict_get_size(node) == 1) {
            plist_t uid = plist_dict_get_item(node, "CF$UID");
            // Holds for binary documents as well: a dictionary whose one entry is CF$UID with an
            // integer turns into a PlistUid, while any other type of value leaves it a dictionary.
            if (uid && plist_get_node_type(uid) == PLIST_UINT) {
                uint64_t v = 0;
                plist_get_uint_val(uid, &v);
                return QVariant::fromValue(PlistUid{v});
            }
        }
        Dictionary dict = Dictionary::make();
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        while (error.isEmpty()) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            // A null item marks the end of the iteration.
            if (!item) {
                std::free(key);
                break;
            }
            const QString name = key ? QString::fromUtf8(key) : QString();
            // The key is a copy made for this call, unlike the item, which the dictionary keeps.
            // It is freed before the next value is converted, so an error there does not leak it.
            std::free(key);
            const QVariant value = convert(item, depth + 1);
            dict.setValue(name, value);
        }
        std::free(it);
        return error.isEmpty() ? QVariant::fromValue(dict) : QVariant();
    }
};

// ---- QVariant -> plist_t ----------------------------------------------------------

class Writer
{
public:
    // The format matters for strings: a binary list can carry control characters that XML cannot.
    explicit Writer(PropertyList::Format format) : m_format(format) {}

    QString error;

    // Returns a new node that the caller owns, or null with error set. path names the place of the
    // value, such as /windows/0/title, for use in messages; depth counts the containers around it.
    plist_t convert(const QVariant& v, int depth, const QString& path)
    {
        const int id = v.typeId();
        if (!v.isValid())
            return fail(path, QStringLiteral("an empty value"));
        if (id == QMetaType::Bool)
            return plist_new_bool(v.toBool() ? 1 : 0);
        if (isIntegerTypeId(id)) {
            // Reader takes integers back as signed, so 9223372036854775807 is the largest that
            // survives; one more would return as a negative number.
            if ((id == QMetaType::ULongLong || id == QMetaType::ULong) &&
                v.toULongLong() > static_cast<quint64>(std::numeric_limits<qint64>::max()))
                return fail(path, QStringLiteral("an integer beyond 64-bit signed range"));
            // Negative numbers pass as their 64-bit pattern, which Reader casts back.
            return plist_new_uint(static_cast<uint64_t>(v.toLongLong()));
        }
        if (id == QMetaType::Float)
            return plist_new_real(static_cast<double>(v.value<float>()));
        if (id == QMetaType::Double)
            return plist_new_real(v.toDouble());
        if (id == QMetaType::QString) {
            QByteArray utf8;
            if (!utf8String(v.toString(), path, &utf8))
                return nullptr;
            // plist_new_string() takes zero-terminated text, so this depends on utf8String()
            // having refused NUL; otherwise the text would be cut off there.
            return plist_new_string(utf8.constData());
        }
        if (id == QMetaType::QByteArray) {
            const QByteArray bytes = v.toByteArray();
            return plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size()));
        }
        if (id == QMetaType::QDateTime)
            return convertDate(v.toDateTime(), path);
        if (id == qMetaTypeId<PlistUid>())
            return plist_new_uid(v.value<PlistUid>().value);
        if (id == qMetaTypeId<Dictionary>())
            return convertDict(v.value<Dictionary>(), depth, path);
        if (id == QMetaType::QVariantMap)
            return convertDict(Dictionary::fromVariantMap(v.toMap()), depth, path);
        // The identity lets enter() notice an array that contains itself. The plain Qt lists below
        // are values that cannot contain themselves, so they pass null.
        if (id == qMetaTypeId<Array>())
            return convertList(v.value<Array>().values(), v.value<Array>().identity(), depth, path);
        if (id == QMetaType::QVariantList)
            return convertList(v.toList(), nullptr, depth, path);
        if (id == QMetaType::QStringList) {
            QVariantList list;
            for (const QString& s : v.toStringList())
                list.append(s);
            return convertList(list, nullptr, depth, path);
        }
        return fail(path, QStringLiteral("a value of type %1").arg(QString::fromLatin1(v.typeName())));
    }

private:
    plist_t fail(const QString& path, const QString& what)
    {
        // A later failure does not replace the first message.
        if (!error.isEmpty())
            return nullptr;
        // Deep paths are cut to their end, which names the offending value.
        QString where = path.isEmpty() ? QStringLiteral("/") : path;
        if (where.size() > 160)
            where = QStringLiteral("...") + where.right(160);
        where.replace(QChar(0), QStringLiteral("\\0"));
        error = QStringLiteral("%1 at %2 cannot be stored in a property list").arg(what, where);
        return nullptr;
    }

    // Fills out with the UTF-8 form, for values and dictionary keys alike, or records why the
    // format cannot take it.
    bool utf8String(const QString& s, const QString& path, QByteArray* out)
    {
        *out = s.toUtf8();
        const QString reason = PlistSupport::unwritableStringReason(*out, m_format);
        if (!reason.isEmpty()) {
            fail(path, reason);
            return false;
        }
        return true;
    }

    plist_t convertDate(const QDateTime& date, const QString& path)
    {
        if (!date.isValid())
            return fail(path, QStringLiteral("an invalid date"));
        const qint64 msecs = PlistSupport::referenceDate().msecsTo(date);
        // Rounds down, so that the fraction is not negative: -1500 ms gives -((1500 + 999) / 1000)
        // = -2 s and usec = (-1500 + 2000) * 1000 = 500000. For -2000 ms it gives -(2999 / 1000) =
        // -2 s and a fraction of 0.
        const qint64 sec = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
        const qint64 usec = (msecs - sec * 1000) * 1000;
        // plist_new_date() gets the seconds as 32 bits, so the range is tested before the cast.
        if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max())
            return fail(path, QStringLiteral("a date outside 1933-2069"));
        return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>(usec));
    }

    // On success a non-null identity is in m_open, and the caller has to take it out when the
    // container is finished. After a failure nothing was added.
    bool enter(const void* identity, int depth, const QString& path)
    {
        if (depth >= PropertyList::kMaxDepth) {
            fail(path, QStringLiteral("nesting deeper than %1").arg(PropertyList::kMaxDepth));
            return false;
        }
        // m_open holds the containers around the current one, so the same array twice side by side
        // is accepted and written twice; inside itself it is refused.
        if (identity && m_open.contains(identity)) {
            fail(path, QStringLiteral("a container holding itself"));
            return false;
        }
        if (identity)
            m_open.insert(identity);
        return true;
    }

    plist_t convertDict(const Dictionary& dict, int depth, const QString& path)
    {
        // Tested before enter(), so a null dictionary gets its own message.
        if (dict.isNull())
            return fail(path, QStringLiteral("a null dictionary"));
        if (!enter(dict.identity(), depth, path))
            return nullptr;
        // Owns the unfinished node, so an error below frees it together with the children already
        // added.
        PlistSupport::NodePtr node(plist_new_dict());
        const QVariantMap map = dict.toVariantMap();
        for (auto it = map.cbegin(); it != map.cend() && error.isEmpty(); ++it) {
            const QString childPath = path + QLatin1Char('/') + it.key();
            QByteArray key;
            if (!utf8String(it.key(), childPath, &key))
                break;
            // The dictionary takes over the child. After a null child error is set, and the loop
            // ends with it.
            if (plist_t child = convert(it.value(), depth + 1, childPath))
                plist_dict_set_item(node.get(), key.constData(), child);
        }
        // Reached after an error in the loop too, which keeps m_open in step with enter().
        m_open.remove(dict.identity());
        return error.isEmpty() ? node.release() : nullptr;
    }

    // Children are named by index in messages, so the second element of /files is /files/1.
    plist_t convertList(const QVariantList& list, const void* identity, int depth, const QString& path)
    {
        if (!enter(identity, depth, path))
            return nullptr;
        PlistSupport::NodePtr node(plist_new_array());
        for (int i = 0; i < list.size() && error.isEmpty(); ++i) {
            if (plist_t child = convert(list.at(i), depth + 1, path + QLatin1Char('/') + QString::number(i)))
                plist_array_append_item(node.get(), child);
        }
        if (identity)
            m_open.remove(identity);
        return error.isEmpty() ? node.release() : nullptr;
    }

    PropertyList::Format m_format;
    QSet<const void*> m_open; // containers being written, to refuse cycles
};

// ---- geometry strings ---------------------------------------------------------------

QString number(qreal v)
{
    if (v == 0)
        v = 0; // no "-0"
    // The shortest digits that read back as the same number: 0.1 stays 0.1. Large values get an
    // exponent, such as 1e+20, which scanNumbers() accepts.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// QChar::isDigit() would also accept the digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Numbers in the order they appear, at most `wanted`; the rest are 0.
QList<qreal> scanNumbers(const QString& text, int wanted)
{
    // Braces, commas and other characters just separate the numbers. The text {{1, -2.5}, {3e2,
    // .5}} gives 1, -2.5, 300 and 0.5.
    QList<qreal> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto digitAt = [&](qsizetype at) { return at < n && isAsciiDigit(text.at(at)); };
    while (i < n && out.size() < wanted) {
        qsizetype start = i;
        qsizetype j = i;
        if (text.at(j) == u'+' || text.at(j) == u'-')
            ++j;
        const bool leadingDigit = digitAt(j);
        const bool leadingPoint = j < n && text.at(j) == u'.' && digitAt(j + 1);
        // A sign or point with no number behind it is skipped like any other character.
        if (!leadingDigit && !leadingPoint) {
            ++i;
            continue;
        }
        while (digitAt(j))
            ++j;
        if (j < n && text.at(j) == u'.') {
            ++j;
            while (digitAt(j))
                ++j;
        }
        if (j < n && (text.at(j) == u'e' || text.at(j) == u'E')) {
            qsizetype k = j + 1;
            if (k < n && (text.at(k) == u'+' || text.at(k) == u'-'))
                ++k;
            // The exponent is taken if digits follow the e; in 2em the number is 2 and scanning
            // goes on at the e.
            if (digitAt(k)) {
                while (digitAt(k))
                    ++k;
                j = k;
            }
        }
        QStringView token = QStringView(text).mid(start, j - start);
        if (token.startsWith(u'+'))
            token = token.mid(1);
        bool ok = false;
        const double v = QLocale::c().toDouble(token, &ok);
        // A token that does not convert still fills its place with 0, so the numbers after it keep
        // their positions.
        out.append(ok ? v : 0.0);
        i = j;
    }
    // The callers index the list without looking at its size, so it has to reach the wanted
    // length.
    while (out.size() < wanted)
        out.append(0.0);
    return out;
}

} // namespace

// ---- PropertyList -------------------------------------------------------------------

namespace PropertyList {

Result<QVariant> fromData(const QByteArray& data, Format* detected)
{
    if (data.isEmpty())
        return makeError(kPlistDomain, kMalformed, QStringLiteral("empty property list"));
    // The size is cast to uint32_t for libplist below, so kMaxInputBytes has to stay within 32
    // bits.
    if (data.size() > kMaxInputBytes)
        return makeError(kPlistDomain, kMalformed,
                         QStringLiteral("property list is larger than %1 bytes").arg(kMaxInputBytes));

    // Six letters decide for binary; BinaryCheck then tests the version digits behind them.
    const bool binary = data.startsWith("bplist");
    if (!binary) {
        // An XML document starts with a declaration or the plist element,
        // after an optional byte-order mark and white space.
        qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        while (i < data.size() &&
               (data.at(i) == ' ' || data.at(i) == '\t' || data.at(i) == '\r' || data.at(i) == '\n'))
            ++i;
        if (!startsWith(data, i, "<?xml") && !startsWith(data, i, "<!DOCTYPE") &&
            !startsWith(data, i, "<plist") && !startsWith(data, i, "<!--"))
            return makeError(kPlistDomain, kMalformed, QStringLiteral("not a property list"));
    }
    const QString structureError = binary ? BinaryCheck(data).run() : XmlCheck(data).run();
    if (!structureError.isEmpty())
        return makeError(kPlistDomain, kMalformed, structureError);

    plist_t raw = nullptr;
    if (binary)
        plist_from_bin(data.constData(), static_cast<uint32_t>(data.size()), &raw);
    else
        plist_from_xml(data.constData(), static_cast<uint32_t>(data.size()), &raw);
    // Takes ownership at once, so the returns below free the tree. Reader has copied what it needs
    // by then.
    PlistSupport::NodePtr root(raw);
    if (!root)
        return makeError(kPlistDomain, kMalformed,
                         binary ? QStringLiteral("malformed binary property list")
                                : QStringLiteral("malformed XML property list"));

    Reader reader;
    QVariant value = reader.convert(root.get(), 0);
    if (!reader.error.isEmpty())
        return makeError(kPlistDomain, kMalformed, reader.error);
    // Written on success alone; a caller with no interest in the format may pass null.
    if (detected)
        *detected = binary ? Format::Binary : Format::Xml;
    return value;
}

Result<QVariant> readFile(const QString& path, Format* detected)
{
    // A file over the limit is reported as kMalformed, the same code fromData() gives for too much
    // data.
    const Result<QByteArray> data =
        PlistSupport::readBoundedFile(path, kMaxInputBytes, kPlistDomain, kMalformed, kPlistFileError);
    if (!data)
        return data.error();
    Result<QVariant> result = fromData(data.value(), detected);
    // Keeps the code of fromData() and puts the path in front of its message.
    if (!result.ok())
        return makeError(kPlistDomain, result.error().code,
                         QStringLiteral("%1: %2").arg(path, result.error().message));
    return result;
}

Result<QByteArray> toData(const QVariant& value, Format format)
{
    Writer writer(format);
    // The root has depth 0 and an empty path, which messages show as a single slash.
    PlistSupport::NodePtr root(writer.convert(value, 0, QString()));
    if (!writer.error.isEmpty() || !root)
        return makeError(kPlistDomain, kPlistUnsupported, writer.error);

    return PlistSupport::serialize(root.get(), format, kPlistDomain, kPlistUnsupported);
}

Result<void> writeFile(const QString& path, const QVariant& value, Format format)
{
    // The bytes are complete before the file is touched, so a value that cannot be stored leaves
    // an existing file unchanged.
    Result<QByteArray> bytes = toData(value, format);
    if (!bytes.ok())
        return bytes.error();
    return PlistSupport::writeFileAtomically(path, bytes.value(), kPlistDomain, kPlistFileError);
}

} // namespace PropertyList

// ---- geometry strings -----------------------------------------------------------------

QString stringFromRect(const QRectF& rect)
{
    // A rect at 0, 0 of 10.5 by 20 becomes {{0, 0}, {10.5, 20}}, which rectFromString() reads
    // back.
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

QString stringFromSize(const QSizeF& size)
{
    return QStringLiteral("{%1, %2}").arg(number(size.width()), number(size.height()));
}

QString stringFromPoint(const QPointF& point)
{
    return QStringLiteral("{%1, %2}").arg(number(point.x()), number(point.y()));
}

// Has no way to report an error: missing numbers are 0, so an empty text gives a rect of four
// zeros. The braces are not checked, and 1 2 3 4 works as well.
QRectF rectFromString(const QString& text)
{
    const QList<qreal> n = scanNumbers(text, 4);
    return QRectF(n[0], n[1], n[2], n[3]);
}

// Takes the first two numbers of the text, so a rect string would give its origin and not its
// size.
QSizeF sizeFromString(const QString& text)
{
    const QList<qreal> n = scanNumbers(text, 2);
    return QSizeF(n[0], n[1]);
}

// Missing numbers are 0 here too: a text holding just 7 gives the point 7, 0.
QPointF pointFromString(const QString& text)
{
    const QList<qreal> n = scanNumbers(text, 2);
    return QPointF(n[0], n[1]);
}

} // namespace Host
