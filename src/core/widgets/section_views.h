#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

class KitButton;
class KitText;

// A one-line note under a step naming the thinking principle behind it: the
// psychology glyph and the text in small muted letters, wrapping.
class PrincipleNote : public QWidget {
    Q_OBJECT
public:
    explicit PrincipleNote(const QString& text, QWidget* parent = nullptr);
    QString text() const;
    KitText* label() const { return m_text; }

private:
    KitText* m_text;
};

// An upper-case section title with an optional text action ("See all ›") at
// the right, and 12 px of space below. No label, no button.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(const QString& title, std::optional<QString> actionLabel = std::nullopt,
                  std::function<void()> onAction = {}, QWidget* parent = nullptr);
    QString shownTitle() const;
    // Null when no action label was given.
    KitButton* actionButton() const { return m_action; }

private:
    KitText* m_title;
    KitButton* m_action = nullptr;
};

// The small upper-case caption above a group of fields, across its row, with
// 12 px of space below.
class SectionLabel : public QWidget {
    Q_OBJECT
public:
    explicit SectionLabel(const QString& text, QWidget* parent = nullptr);
    QString shownText() const;

private:
    KitText* m_text;
};

} // namespace qm
