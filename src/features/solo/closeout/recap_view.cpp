#include "features/solo/closeout/recap_view.h"

#include "core/motion/reveal_in.h"
#include "core/theme/app_colors.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/progress.h"
#include "core/widgets/rounded_box.h"
#include "data/providers/local_data_providers.h"

#include <QHBoxLayout>
#include <QHash>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kSparkle{0xe65f}; // auto_awesome
constexpr AppIcon kHistory{0xe889};
constexpr AppIcon kHelp{0xe887};
const QColor kBlue = AppColors::info();
const QColor kAmber = AppColors::warning();

ColorRole amberAt(qreal opacity)
{
    const QColor c = AppColors::withOpacity(kAmber, opacity);
    return ColorRoles::fixed(c);
}

QVBoxLayout* paddedColumn(QWidget* box, qreal inset, int spacing)
{
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(int(inset), int(inset), int(inset), int(inset));
    column->setSpacing(spacing);
    return column;
}

QWidget* header(int filled, int total)
{
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("recap_header"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new KitIcon(kSparkle, 16, ColorRoles::fixed(kBlue)), 0, Qt::AlignVCenter);
    line->addWidget(new KitText(QStringLiteral("สิ่งที่คุณค้นพบ"), TextRoles::titleSmall()), 1, Qt::AlignVCenter);
    auto* count = new KitText(QStringLiteral("%1 / %2").arg(filled).arg(total), TextRoles::labelSmall(),
                              ColorRoles::inkMuted());
    count->setObjectName(QStringLiteral("recap_count"));
    count->setSingleLine(true);
    line->addWidget(count, 0, Qt::AlignVCenter);
    Accessibility::makeSingleNode(row, QAccessible::Heading,
                                  QStringLiteral("AI recap. %1 of %2 fields filled from your answers.").arg(filled).arg(total));
    return row;
}

QWidget* draftBadge()
{
    auto* badge = new RoundedBox(amberAt(0.18), {}, 8);
    badge->setObjectName(QStringLiteral("recap_draft_badge"));
    auto* line = new QHBoxLayout(badge);
    line->setContentsMargins(8, 1, 8, 1);
    line->setSpacing(4);
    line->addWidget(new KitIcon(kHelp, 11, ColorRoles::ink()), 0, Qt::AlignVCenter);
    auto* text = new KitText(QStringLiteral("ใช่ไหม?"), TextRoles::labelSmall());
    text->setStyleAdjust([](TextStyle s) { return s.withSize(10); });
    text->setSingleLine(true);
    line->addWidget(text, 0, Qt::AlignVCenter);
    return badge;
}

QWidget* provenance(const QStringList& quotes)
{
    auto* block = new QWidget();
    block->setObjectName(QStringLiteral("recap_provenance"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* head = new QHBoxLayout();
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(4);
    head->addWidget(new KitIcon(kHistory, 11, ColorRoles::inkMuted()), 0, Qt::AlignVCenter);
    head->addWidget(new KitText(QStringLiteral("จากคำตอบของคุณ"), TextRoles::labelSmall(), ColorRoles::inkMuted()), 1,
                    Qt::AlignVCenter);
    column->addLayout(head);
    for (const QString& quote : quotes) {
        auto* text = new KitText(QStringLiteral("\u201C") + quote + QStringLiteral("\u201D"), TextRoles::bodySmall(),
                                 ColorRoles::inkMuted());
        text->setStyleAdjust([](TextStyle s) { return s.withItalic().withHeight(1.3); });
        text->setMaxLines(2);
        column->addWidget(text);
    }
    return block;
}

QWidget* filledField(const QString& key, const RecapField& field)
{
    const bool unsure = field.needsConfirming();
    auto* box = new RoundedBox(ColorRoles::surface(), unsure ? amberAt(0.6) : ColorRoles::border(), 12);
    box->setObjectName(QStringLiteral("recap_field_") + key);
    auto* column = paddedColumn(box, 12, 6);
    auto* top = new QHBoxLayout();
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new KitText(recapLabel(key), TextRoles::labelSmall(), ColorRoles::inkMuted()), 1, Qt::AlignVCenter);
    if (unsure)
        top->addWidget(draftBadge(), 0, Qt::AlignVCenter);
    column->addLayout(top);
    auto* text = new KitText(field.text(), TextRoles::bodyMedium());
    text->setStyleAdjust([](TextStyle s) { return s.withHeight(1.4); });
    column->addWidget(text);
    if (!field.from().isEmpty())
        column->addWidget(provenance(field.from()));
    QString label = recapLabel(key) + QStringLiteral(". ") + field.text() + u'.';
    if (unsure)
        label += QStringLiteral(" This is our reading of what you wrote — confirm it.");
    Accessibility::makeSingleNode(box, QAccessible::Grouping, label);
    return box;
}

QWidget* missingFields(const QStringList& keys)
{
    auto* box = new RoundedBox(ColorRoles::background(), ColorRoles::border(), 12);
    box->setObjectName(QStringLiteral("recap_missing"));
    auto* column = paddedColumn(box, 12, 8);
    column->addWidget(new KitText(QStringLiteral("ยังไม่ได้คุยกันในรอบนี้"), TextRoles::labelSmall(), ColorRoles::inkMuted()));
    auto* chips = new QWidget();
    auto* flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    QStringList labels;
    for (const QString& key : keys) {
        labels << recapLabel(key);
        auto* chip = new RoundedBox(ColorRoles::fixed(Qt::transparent), ColorRoles::border(), 10);
        chip->setObjectName(QStringLiteral("recap_missing_") + key);
        auto* line = new QHBoxLayout(chip);
        line->setContentsMargins(8, 2, 8, 2);
        auto* text = new KitText(recapLabel(key), TextRoles::labelSmall(), ColorRoles::inkMuted());
        text->setSingleLine(true);
        line->addWidget(text);
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    column->addWidget(new KitText(QStringLiteral("ไม่ใช่ข้อผิดพลาด — เป็นสิ่งที่ยังไม่ได้ตอบ"), TextRoles::bodySmall(),
                                  ColorRoles::inkMuted()));
    Accessibility::makeSingleNode(box, QAccessible::Grouping,
                                  QStringLiteral("Not covered in this session: ") + labels.join(QStringLiteral(", "))
                                      + QStringLiteral(". These are what the session did not reach, not mistakes."));
    return box;
}

} // namespace

QString recapLabel(const QString& key)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("problemStatement"), QStringLiteral("PROBLEM")},
        {QStringLiteral("user"), QStringLiteral("USER")},
        {QStringLiteral("currentWorkflow"), QStringLiteral("CURRENT WORKFLOW")},
        {QStringLiteral("aiOpportunity"), QStringLiteral("AI OPPORTUNITY")},
        {QStringLiteral("solution"), QStringLiteral("SOLUTION")},
        {QStringLiteral("aiRole"), QStringLiteral("AI ROLE")},
        {QStringLiteral("humanRole"), QStringLiteral("HUMAN ROLE")},
        {QStringLiteral("assumptions"), QStringLiteral("ASSUMPTIONS")},
        {QStringLiteral("risks"), QStringLiteral("RISKS")},
        {QStringLiteral("mvp"), QStringLiteral("MVP")},
        {QStringLiteral("successMetric"), QStringLiteral("SUCCESS METRIC")},
        {QStringLiteral("nextAction"), QStringLiteral("NEXT ACTION")},
    };
    return labels.value(key, key);
}

RecapView::RecapView(const RecapResult& result, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recap_view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const auto filled = result.filled();
    if (filled.isEmpty())
        return;
    column->addWidget(header(int(filled.size()), result.totalFields()));
    for (int i = 0; i < filled.size(); ++i)
        column->addWidget(RevealIn::staggered(filledField(filled[i].first, filled[i].second), i));
    const QStringList missing = result.missing();
    if (!missing.isEmpty())
        column->addWidget(missingFields(missing));
    auto* footer = new KitText(QStringLiteral("สรุปจากคำตอบของคุณเอง ไม่ได้แต่งเพิ่ม"), TextRoles::labelSmall(),
                               ColorRoles::inkMuted());
    footer->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(footer);
}

RecapLoading::RecapLoading(QWidget* parent) : QWidget(parent)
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
    row->addWidget(new KitText(QStringLiteral("กำลังเรียบเรียงสิ่งที่คุณตอบ…"), TextRoles::bodySmall(), ColorRoles::inkMuted()),
                   1, Qt::AlignVCenter);
    Accessibility::makeSingleNode(this, QAccessible::StatusBar, QStringLiteral("Organising what you discovered"));
}

RecapSection::RecapSection(qm::ProviderContainer& container, QString sessionId, QWidget* parent)
    : QWidget(parent)
    , m_sessionId(std::move(sessionId))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("recap_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    setVisible(false);
}

void RecapSection::render(qm::WidgetRef& ref)
{
    const auto session = ref.watch(sessionByIdProvider(m_sessionId));
    const auto answers = ref.watch(answersForSessionProvider(m_sessionId));
    const auto cards = ref.watch(allCardsProvider);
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
        if (text.isEmpty() || !card)
            continue;
        inputs.push_back(RecapAnswerInput{card->questionTh(), text, valueName(card->deck())});
    }
    if (inputs.size() < 2) {
        show(Shows::nothing, {});
        return;
    }
    const QString problem = session.value() ? session.value()->problem() : QString();
    const auto recap = ref.watch(recapProvider(RecapRequestArgs(m_sessionId, problem, std::move(inputs))));
    if (recap.hasData())
        show(recap.value().filled().isEmpty() ? Shows::nothing : Shows::recap, recap.value());
    else if (recap.hasError())
        show(Shows::nothing, {});
    else
        show(Shows::loading, {});
}

void RecapSection::show(Shows shows, const RecapResult& result)
{
    if (shows == m_shows && (shows != Shows::recap || m_result == result))
        return;
    m_shows = shows;
    m_result = shows == Shows::recap ? std::optional<RecapResult>(result) : std::nullopt;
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
