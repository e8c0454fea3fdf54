/*
 * Gathers a session's answers, asks for their recap and shows the outcome as one child widget.
 * render runs on the watched providers: it pairs answers with their cards, builds the request and
 * maps the reply to a Shows value. show then swaps the child when that value or the recap itself
 * has changed, and hides the whole section when there is no child.
 */
#include "features/solo/closeout/recap_section.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/progress.h"
#include "core/widgets/rounded_box.h"
#include "data/providers/local_data_providers.h"
#include "features/solo/closeout/recap_view.h"

#include <QHBoxLayout>
#include <QHash>
#include <QVBoxLayout>

namespace qm {

namespace {

// The row shown while the recap is on its way.
class RecapLoading : public QWidget {
public:
    explicit RecapLoading(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("recap_loading"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* box = new RoundedBox(ColorRoles::surface(), ColorRoles::border(), 12);
        outer->addWidget(box);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(12);
        auto* spinner = new Spinner(16);
        spinner->setStrokeWidth(2);
        row->addWidget(spinner, 0, Qt::AlignVCenter);
        row->addWidget(new KitText(QStringLiteral("กำลังเรียบเรียงสิ่งที่คุณตอบ…"), TextRoles::bodySmall(),
                                   ColorRoles::inkMuted()),
                       1, Qt::AlignVCenter);
        // The spinner and the Thai text are presented as one status node, so its label has to say
        // by itself what is going on.
        Accessibility::makeSingleNode(this, QAccessible::StatusBar, QStringLiteral("Organising what you discovered"));
    }
};

} // namespace

RecapSection::RecapSection(qm::ProviderContainer& container, QString sessionId, QWidget* parent)
    : QWidget(parent)
    , m_sessionId(std::move(sessionId))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("recap_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    // Matches the initial Shows::nothing, for which show returns early without touching
    // visibility.
    setVisible(false);
}

void RecapSection::render(qm::WidgetRef& ref)
{
    const auto session = ref.watch(sessionByIdProvider(m_sessionId));
    const auto answers = ref.watch(answersForSessionProvider(m_sessionId));
    const auto cards = ref.watch(allCardsProvider);
    // All three sources must have loaded; until then there is nothing to ask, so not even the
    // loading row appears.
    if (!session.hasData() || !answers.hasData() || !cards.hasData()) {
        show(Shows::nothing, {});
        return;
    }
    QHash<QString, const ThinkingCard*> byId;
    for (const ThinkingCard& card : cards.value())
        byId.insert(card.id(), &card);
    QList<RecapAnswerInput> inputs;
    for (const Answer& answer : answers.value()) {
        const QString text = answer.content().trimmed();
        const ThinkingCard* card = byId.value(answer.cardId());
        // A blank answer, or one whose card is not among the loaded cards, is left out and does
        // not count below.
        if (text.isEmpty() || !card)
            continue;
        inputs.push_back(RecapAnswerInput{card->questionTh(), text, valueName(card->deck())});
    }
    // Counts usable answers, not stored ones: three answers of which one is blank and one has no
    // card leave a single input, and no recap is asked for.
    if (inputs.size() < 2) {
        show(Shows::nothing, {});
        return;
    }
    // The session can have loaded without a value; the recap is then asked with an empty problem.
    const QString problem = session.value() ? session.value()->problem() : QString();
    const auto recap = ref.watch(recapProvider(RecapRequestArgs(m_sessionId, problem, std::move(inputs))));
    // A reply with no filled field ends like a failure, with the section hidden. Whatever is
    // neither data nor error counts as still loading.
    if (recap.hasData())
        show(recap.value().filled().isEmpty() ? Shows::nothing : Shows::recap, recap.value());
    else if (recap.hasError())
        show(Shows::nothing, {});
    else
        show(Shows::loading, {});
}

void RecapSection::show(Shows shows, const RecapResult& result)
{
    // An unchanged recap keeps its view, so its reveal does not play again each time a provider
    // reports.
    if (shows == m_shows && (shows != Shows::recap || m_result == result))
        return;
    m_shows = shows;
    m_result = shows == Shows::recap ? std::optional<RecapResult>(result) : std::nullopt;
    // Hidden at once because deleteLater waits for the event loop, and the old child would
    // otherwise share the layout with the new one.
    if (m_child) {
        m_child->hide();
        m_child->deleteLater();
        m_child = nullptr;
    }
    if (shows == Shows::loading)
        m_child = new RecapLoading(this);
    else if (shows == Shows::recap)
        m_child = new RecapView(result, this);
    if (m_child) {
        layout()->addWidget(m_child);
        // Shown now, not when the layout's queued show comes round: until then
        // the section would be on screen, sized, with nothing in it.
        m_child->show();
    }
    setVisible(m_child != nullptr);
}

} // namespace qm
