#pragma once

// A validator that refuses typed or pasted text longer than a maximum; it
// never shortens a text. Lengths are in UTF-16 units (QString::size()), so a
// character outside the Basic Multilingual Plane counts twice. The formatter
// converts nothing: the value is the text. GUI thread.

#include "Foundation/NSAttributedString.h"

#include <QValidator>
#include <QVariant>

#include <optional>

class MaxLengthFormatter : public QValidator
{
    Q_OBJECT
public:
    // The maximum is 2147483647.
    explicit MaxLengthFormatter(QObject* parent = nullptr);

    QString stringForObjectValue(const QVariant& value) const { return value.toString(); }
    // Always true: the value is the text.
    bool getObjectValue(QVariant* value, const QString& string, QString* errorDescription = nullptr) const;
    // True while the text is at most the maximum long. The maximum is
    // compared as an unsigned 64-bit number, so a negative one lets any
    // text through.
    bool isPartialStringValid(const QString& partialString) const;
    // None: the plain text is shown.
    std::optional<NSAttributedString> attributedStringForObjectValue(const QVariant& value) const;

    int maximumLength() const { return m_maxLength; }
    void setMaximumLength(int value) { m_maxLength = value; }

    // Invalid (refused whole) over the maximum, else Acceptable.
    State validate(QString& input, int& pos) const override;

private:
    int m_maxLength = 2147483647;
};
