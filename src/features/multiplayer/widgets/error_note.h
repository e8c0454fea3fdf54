#pragma once
// The one error line of a team entry form: the text beside a red error glyph
// in a red-outlined box, announced by screen readers when it appears. Takes
// no room while there is no text.

#include "core/widgets/rounded_box.h"

#include <QString>

#include <optional>

namespace qm {

class KitText;

class ErrorNote : public RoundedBox {
    Q_OBJECT
public:
    explicit ErrorNote(QWidget* parent = nullptr);
    std::optional<QString> message() const;
    void setMessage(std::optional<QString> message);

private:
    KitText* m_text;
};

} // namespace qm
