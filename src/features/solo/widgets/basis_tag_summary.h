#pragma once

#include <QWidget>

namespace qm {

class KitText;
class PrincipleNote;

// The chosen basis shown after the answer was sent: "ติดป้ายไว้: สมมติฐาน — …"
// with the assumption's principle note, or "ติดป้ายไว้: ข้อเท็จจริง" alone for
// any other value. Callers show it only for a basis that is not empty.
//
// Key: basis_summary.
class BasisTagSummary : public QWidget {
    Q_OBJECT
public:
    explicit BasisTagSummary(const QString& basis, QWidget* parent = nullptr);

    QString label() const;
    // Null unless the basis is "assumption".
    PrincipleNote* principleNote() const { return m_note; }

private:
    KitText* m_label;
    PrincipleNote* m_note = nullptr;
};

} // namespace qm
