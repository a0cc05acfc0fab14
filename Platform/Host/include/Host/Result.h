#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace Host {

// An error with the domain and code a caller reports (for example the stage of
// an authoring run) and an English message for the log or the user.
struct Error
{
    QString domain;
    int code = 0;
    QString message;

    QString toString() const { return QStringLiteral("%1 %2: %3").arg(domain).arg(code).arg(message); }
};

namespace detail {
// Stops the process: taking the value of an error is a programming fault.
// The message goes to the log (Qt's fatal messages reach it) first.
[[noreturn]] inline void valueOfError(const Error& error)
{
    qFatal("Result::value() on an error: %s %d %s", qUtf8Printable(error.domain), error.code,
           qUtf8Printable(error.message));
}
} // namespace detail

// A value or an error. Libraries return this instead of throwing. Asking an
// error for its value stops the process with the error in the log.
template <class T> class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return checked(); }
    T& value() & { return checked(); }
    T&& value() && { return std::move(checked()); }
    T valueOr(T fallback) const { return ok() ? *m_value : std::move(fallback); }

    const T& operator*() const& { return checked(); }
    const T* operator->() const { return &checked(); }

    // Only meaningful when !ok().
    const Error& error() const { return m_error; }

private:
    T& checked()
    {
        if (!m_value)
            detail::valueOfError(m_error);
        return *m_value;
    }
    const T& checked() const
    {
        if (!m_value)
            detail::valueOfError(m_error);
        return *m_value;
    }

    std::optional<T> m_value;
    Error m_error;
};

// Success or an error, for operations with no value.
template <> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Error error) : m_failed(true), m_error(std::move(error)) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return m_error; }

private:
    bool m_failed = false;
    Error m_error;
};

inline Error makeError(QString domain, int code, QString message)
{
    return Error{std::move(domain), code, std::move(message)};
}

} // namespace Host
