#pragma once
// Why something will not run, with how grave it is: a front end picks its caption and icon from the
// severity, never from the text.
#include <QString>

namespace durivo {

enum class TSeverity {
    Warning, // a choice is missing: caption "Warning"
    Error,   // the choices cannot work: caption "Error"
};

inline QString SeverityCaption(TSeverity severity)
{
    return severity == TSeverity::Warning ? QStringLiteral("Warning") : QStringLiteral("Error");
}

struct TRefusal {
    TSeverity Severity = TSeverity::Error;
    QString Text; // empty: nothing refused

    bool IsEmpty() const { return Text.isEmpty(); }
    QString Caption() const { return SeverityCaption(Severity); }
    friend bool operator==(const TRefusal&, const TRefusal&) = default;
};

} // namespace durivo
