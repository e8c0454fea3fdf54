#pragma once

#include <QWidget>

#include <functional>

namespace qm {

class ChoiceChip;
class PrincipleNote;

// Labels an answer as fact or assumption: the caption "คำตอบนี้คือ…", two
// choice chips and, once one is chosen, the principle note of that basis.
// Choosing a chip (the selected one too) reports "fact" or "assumption";
// nothing leads back to the empty basis. A value other than the two selects
// no chip and shows no note.
//
// Keys: basis_tag (the column), basis_fact, basis_assumption.
class BasisTag : public QWidget {
    Q_OBJECT
public:
    static inline const QString kFact = QStringLiteral("fact");
    static inline const QString kAssumption = QStringLiteral("assumption");

    BasisTag(const QString& value, std::function<void(const QString&)> onChange, QWidget* parent = nullptr);

    QString value() const { return m_value; }
    // Shows another basis (the caller's own change).
    void setValue(const QString& value);

    ChoiceChip* factChip() const { return m_fact; }
    ChoiceChip* assumptionChip() const { return m_assumption; }
    // Null while no basis is chosen.
    PrincipleNote* principleNote() const { return m_note; }

signals:
    void changed(const QString& basis);

private:
    void choose(const QString& basis);
    void refresh();

    QString m_value;
    std::function<void(const QString&)> m_onChange;
    ChoiceChip* m_fact;
    ChoiceChip* m_assumption;
    PrincipleNote* m_note = nullptr;
};

// The principle note of a basis; empty for anything but the two values.
QString basisPrinciple(const QString& basis);

} // namespace qm
