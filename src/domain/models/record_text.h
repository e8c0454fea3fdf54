#pragma once
// The text form of records for logs: "Deck(id: DeckId.see, name: See, order: 0)".
// Absent values read "null", lists "[a, b]", enumerations their text form,
// times their ISO-8601 text and JSON its compact text.

#include "domain/models/enum_names.h"
#include "qm/json.h"
#include "qm/time.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

class RecordText {
public:
    explicit RecordText(QStringView recordName) : m_text(recordName.toString() + u'(') {}

    // Fields in declared order.

    RecordText& field(QStringView name, const QString& value) { return add(name, value); }
    RecordText& field(QStringView name, const char* value) { return add(name, QString::fromUtf8(value)); }
    RecordText& field(QStringView name, int value) { return add(name, QString::number(value)); }
    RecordText& field(QStringView name, bool value)
    {
        return add(name, value ? QStringLiteral("true") : QStringLiteral("false"));
    }
    RecordText& field(QStringView name, const qm::Instant& value) { return add(name, value.toIso8601()); }
    RecordText& field(QStringView name, const qm::Json& value) { return add(name, qm::toJsonText(value)); }
    RecordText& field(QStringView name, const QStringList& value)
    {
        return add(name, u'[' + value.join(QStringLiteral(", ")) + u']');
    }
    template <DomainEnum E>
    RecordText& field(QStringView name, E value)
    {
        return add(name, toText(value));
    }
    template <typename T>
    RecordText& field(QStringView name, const std::optional<T>& value)
    {
        if (!value)
            return add(name, QStringLiteral("null"));
        return field(name, *value);
    }

    QString done() const { return m_text + u')'; }

private:
    RecordText& add(QStringView name, const QString& value)
    {
        if (!m_first)
            m_text += QStringLiteral(", ");
        m_first = false;
        m_text += name;
        m_text += QStringLiteral(": ");
        m_text += value;
        return *this;
    }

    QString m_text;
    bool m_first = true;
};

} // namespace qm
