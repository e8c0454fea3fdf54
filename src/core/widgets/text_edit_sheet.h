#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace qm {

class GrowingTextField;
class KitButton;

// What one text-edit sheet asks for and how its views are keyed.
struct TextEditSpec {
    QString title;
    // Under the title in muted text; none when empty.
    QString caption;
    QString placeholder;
    // The text the field opens on.
    QString text;
    int minLines = 2;
    int maxLines = 6;
    // 0: any length; else the characters as seen that the field keeps,
    // with the line under it that says so when it cuts.
    int maxLength = 0;
    // SAVE gives the text trimmed, else exactly as typed (an empty text is a
    // save either way).
    bool trimmed = false;
    // CANCEL beside SAVE; without it the sheet's own dismissals cancel.
    bool cancellable = true;
    QString saveLabel = QStringLiteral("SAVE");
    // The objectNames of the content, the caption, the field and the buttons.
    QString key;
    QString captionKey;
    QString fieldKey;
    QString saveKey;
    QString cancelKey;
};

// The content of a bottom sheet in which one text is written: the title, the
// caption, the field (focused, the cursor at its end, as the sheet opens) and
// SAVE, with CANCEL beside it when asked. SAVE closes the sheet with the
// text; CANCEL, the scrim, Escape or a drag close it without a result. It
// reads and writes nothing itself.
class TextEditSheet : public QWidget {
    Q_OBJECT
public:
    explicit TextEditSheet(const TextEditSpec& spec, QWidget* parent = nullptr);

    // Opens the sheet (its panel keyed sheetKey) over the context's window and
    // completes with the saved text, or none.
    static QCoro::Task<std::optional<QString>> edit(QWidget* context, QString sheetKey, TextEditSpec spec);

    GrowingTextField* field() const { return m_input; }
    // Null when the sheet has no CANCEL.
    KitButton* cancelButton() const { return m_cancel; }
    KitButton* saveButton() const { return m_save; }

    // What the buttons do: close the sheet that holds the content.
    void save();
    void cancel();

protected:
    // Places a view of the sheet's own between the caption and the field.
    void addAboveField(QWidget* view);
    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* m_column;
    GrowingTextField* m_input;
    KitButton* m_cancel = nullptr;
    KitButton* m_save;
    bool m_trimmed;
};

} // namespace qm
