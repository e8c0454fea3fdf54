#pragma once
// The session's own answers and notes as ready-made snippets for each canvas
// field, and the one-line hint of each field.

#include "domain/models/deck_id.h"
#include "qm/state.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace qm {

// One snippet that can fill a canvas field.
struct CanvasSource {
    QString text;       // the trimmed answer or note
    QString cardTitle;  // the card it was written on
    DeckId deck = DeckId::see;
    bool isInsight = false;  // a saved note rather than an answer
    friend bool operator==(const CanvasSource&, const CanvasSource&) = default;
};

class CanvasSources {
public:
    CanvasSources() = default;
    // Keys are Opportunity field names ("successMetric").
    explicit CanvasSources(QMap<QString, QList<CanvasSource>> byField) : m_byField(std::move(byField)) {}

    // Notes ahead of answers; empty for a key without sources.
    QList<CanvasSource> forField(const QString& key) const { return m_byField.value(key); }
    const QMap<QString, QList<CanvasSource>>& byField() const { return m_byField; }

    friend bool operator==(const CanvasSources&, const CanvasSources&) = default;

private:
    QMap<QString, QList<CanvasSource>> m_byField;
};

// The fields that answers and notes on a card of the deck can fill, in order.
QStringList canvasSourceFields(DeckId deck);

// The English hint of a canvas field; "" for any other key.
QString canvasFieldHint(const QString& key);

// Recomputed when the session's answers, its notes or the cards change.
extern const qm::FutureProviderFamily<CanvasSources, QString> canvasSourcesProvider;

} // namespace qm
