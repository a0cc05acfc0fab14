#pragma once

// Language codes as DVD-Video stores them: two lower-case letters (ISO 639-1).
// Containers tag streams with ISO 639-2 codes ("fre", "fra", "eng"); the
// ones that have a two-letter form are mapped to it. Thread-safe.

#include <QString>

namespace Joriant {

// The two-letter code for an ISO 639-1 or ISO 639-2 (terminology or
// bibliographic) code, any case; empty for anything else (empty, "und",
// "mul", codes without a two-letter form, text that is no code).
QString dvdLanguageCode(const QString& code);

} // namespace Joriant
