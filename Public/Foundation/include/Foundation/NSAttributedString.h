#pragma once

// Styled text: a string with runs of attributes (font, colour, underline,
// alignment, tail truncation) covering it from start to end. A plain value;
// measured and drawn with QTextLayout (NSAttributedString+CenteredDrawing.h).
// Alignment and truncation are paragraph attributes: the run at the start of
// a paragraph decides them.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <optional>

struct TextAttributes
{
    std::optional<QFont> font;
    std::optional<QColor> foregroundColor;
    bool underline = false;
    std::optional<Qt::Alignment> alignment; // horizontal: left, right, centre, justify
    bool truncateTail = false;              // one line, "..." at the end when too long

    bool operator==(const TextAttributes&) const = default;
};

class NSAttributedString
{
public:
    struct Run
    {
        int start = 0;
        int length = 0;
        TextAttributes attributes;
        bool operator==(const Run&) const = default;
    };

    NSAttributedString() = default;
    explicit NSAttributedString(const QString& text, const TextAttributes& attributes = {});

    const QString& string() const { return m_text; }
    int length() const { return static_cast<int>(m_text.size()); }
    bool isEmpty() const { return m_text.isEmpty(); }

    // Contiguous runs covering the text in order; none for empty text.
    const QList<Run>& runs() const { return m_runs; }
    // Attributes at a UTF-16 index (default attributes outside the text).
    TextAttributes attributesAt(int index) const;

    // Replaces the attributes of the range (clamped to the text).
    void setAttributes(const TextAttributes& attributes, int start, int length);
    // Sets, over the range, every attribute that `attributes` carries (fonts,
    // colours and alignment that are present; underline and truncation when true).
    void addAttributes(const TextAttributes& attributes, int start, int length);
    void addAttributes(const TextAttributes& attributes) { addAttributes(attributes, 0, length()); }

    void append(const NSAttributedString& other);

    bool operator==(const NSAttributedString&) const = default;

private:
    void normalise(); // merges neighbouring runs with equal attributes
    QString m_text;
    QList<Run> m_runs;
};
