/*
 * Lays out the fixed frame of a multi-step form: progress, an optional intro, the current page, an
 * error line and the two buttons. The constructor builds these parts once, and later calls change
 * their contents or visibility. setPage() reads the progress text for its announcement, so
 * showStep() or showOffCount() has to come before it for the new count to be spoken.
 */
#include "core/widgets/stepper_frame.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/progress.h"
#include "core/widgets/text_views.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

StepperFrame::StepperFrame(Spec spec, QWidget* parent) : QWidget(parent)
{
    auto* column = columnOf(this);

    m_progressRow = new QWidget(this);
    m_bar = new LinearProgressBar(0, 4, m_progressRow);
    m_bar->setObjectName(spec.keys.progressBar);
    m_progress = new KitText(QString(), TextRoles::labelLarge(), ColorRoles::inkMuted(), m_progressRow);
    m_progress->setObjectName(spec.keys.progress);
    m_progress->setSingleLine(true);
    // With a title, the title and the count share a line above the bar; without one, the bar and
    // the count share a single row.
    if (spec.title) {
        auto* progress = columnOf(m_progressRow);
        auto* head = new QHBoxLayout();
        head->setContentsMargins(0, 0, 0, 0);
        spec.title->setParent(m_progressRow);
        head->addWidget(spec.title, 1, Qt::AlignVCenter);
        head->addWidget(m_progress, 0, Qt::AlignVCenter);
        progress->addLayout(head);
        progress->addSpacing(12);
        progress->addWidget(m_bar);
    } else {
        auto* progress = rowOf(m_progressRow, 12);
        progress->addWidget(m_bar, 1, Qt::AlignVCenter);
        progress->addWidget(m_progress, 0, Qt::AlignVCenter);
    }
    column->addWidget(m_progressRow);
    column->addSpacing(spec.gaps.progressToPage);
    if (spec.intro) {
        column->addWidget(spec.intro);
        column->addSpacing(spec.gaps.introToPage);
    }

    // The holder keeps the page's place in the column, so pages can be swapped without touching
    // the parts around it.
    m_pageHolder = new QWidget(this);
    columnOf(m_pageHolder);
    column->addWidget(m_pageHolder);
    column->addSpacing(spec.gaps.pageToError);
    m_error = new ValidationLine(this);
    m_error->setObjectName(spec.keys.error);
    column->addWidget(m_error);
    column->addSpacing(spec.gaps.errorToButtons);

    m_buttonRow = new QWidget(this);
    m_next = filledButton(QStringLiteral("ถัดไป"), std::move(spec.onNext), m_buttonRow);
    m_next->setObjectName(spec.keys.next);
    m_back = textButton(QStringLiteral("ย้อนกลับ"), std::move(spec.onBack), m_buttonRow);
    m_back->setObjectName(spec.keys.back);
    if (spec.buttons == Buttons::sideBySide) {
        auto* buttons = rowOf(m_buttonRow, spec.gaps.betweenButtons);
        buttons->addWidget(m_next, 1);
        buttons->addWidget(m_back);
    } else {
        auto* buttons = columnOf(m_buttonRow);
        buttons->addWidget(m_next);
        buttons->addSpacing(spec.gaps.betweenButtons);
        buttons->addWidget(m_back, 0, Qt::AlignHCenter);
    }
    column->addWidget(m_buttonRow);
}

void StepperFrame::showStep(int step, int total, std::chrono::milliseconds duration)
{
    // Step 2 of 5 fills the bar to 0.4. A total of 0 is divided as 1, while the text still shows
    // the total as given.
    m_bar->setValue(qreal(step) / qreal(std::max(total, 1)), duration);
    m_progress->setText(QString::number(step) + u'/' + QString::number(total));
}

void StepperFrame::showOffCount(const QString& text)
{
    // For a state outside the numbered steps: the bar is full and the text is the caller's own.
    m_bar->setValue(1.0);
    m_progress->setText(text);
}

void StepperFrame::setPage(QWidget* page)
{
    m_page = page;
    replaceChild(m_pageHolder, page);
    if (!page)
        return;
    // Where the form stands and what the new page asks, said as it comes,
    // with the focus on its first control.
    QStringList spoken;
    // Asks whether the row would show once the frame does, so the count is spoken even if the
    // frame itself is not visible yet. A row hidden by setControlsShown() is left out.
    if (m_progressRow->isVisibleTo(this) && !m_progress->text().isEmpty())
        spoken << m_progress->text();
    // The page's first text as it was built (depth first): its question,
    // also when it stands in a row with its value and a note follows.
    for (const KitText* text : page->findChildren<KitText*>()) {
        if (!text->text().isEmpty()) {
            spoken << text->text();
            break;
        }
    }
    // A page rebuilt where it stands (its data refreshed after a save) is no
    // news: said once, and the focus stays where the user is.
    const QString words = spoken.join(QStringLiteral(". "));
    // The count is part of the comparison, so the same question at another step is announced
    // again. Clearing the page with null keeps the old words, so putting the same page back stays
    // silent.
    if (words == m_spoken)
        return;
    m_spoken = words;
    KeyboardSupport::bringToUser(page, words);
}

void StepperFrame::setError(std::optional<QString> message)
{
    m_error->setMessage(std::move(message));
}

void StepperFrame::announceError()
{
    // Kept apart from setError(), so that the caller chooses when a message is spoken. Without a
    // message nothing is said.
    if (m_error->message())
        Accessibility::announce(m_error, m_error->text());
}

void StepperFrame::setNextLabel(const QString& label)
{
    m_next->setLabel(label);
}

void StepperFrame::setBackLabel(const QString& label)
{
    m_back->setLabel(label);
}

void StepperFrame::setBackShown(bool shown)
{
    m_back->setVisible(shown);
}

void StepperFrame::setControlsShown(bool shown)
{
    m_progressRow->setVisible(shown);
    // Hides the row and not its buttons, so what setBackShown() chose still holds when the row
    // returns.
    m_buttonRow->setVisible(shown);
}

void StepperFrame::setBusy(bool busy)
{
    m_next->setEnabled(!busy);
    m_back->setEnabled(!busy);
    // Disabling the holder disables every control in the page. Ending the busy state enables both
    // buttons again, whatever their state was before; page controls that were disabled on their
    // own stay so.
    m_pageHolder->setEnabled(!busy);
}

} // namespace qm
