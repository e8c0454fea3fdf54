/*
 * Moves the user through three stages: asking for a line of their own, waiting for paths, and
 * listing them by horizon. setPlan() is the single entry for new data; it stores the inputs,
 * derives the stage and calls rebuild() when something differs. The asking block is built once and
 * then only shown or hidden, while everything else sits in m_rest, which is thrown away and built
 * again. User actions leave through the callbacks and change nothing here until the owner calls
 * setPlan() again.
 */
#include "features/solo/widgets/growth_section.h"
#include "core/theme/app_colors.h"
#include "core/theme/deck_style.h"
#include "core/widgets/layouts.h"

#include "core/theme/palette_context.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/progress.h"
#include "features/solo/widgets/growth_suggestion_tile.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

const QColor kViolet = DeckStyle::of(DeckId::imagine).color;
const QColor kRed = AppColors::error();
// The order here is the order of the headings in the list.
constexpr GrowthHorizon kHorizons[] = {GrowthHorizon::self, GrowthHorizon::team, GrowthHorizon::product};

} // namespace

GrowthSection::Stage GrowthSection::stageFor(const GrowthPlan& plan, bool fetching)
{
    // The missing line wins over fetching: without a line the stage is asking even if fetching is
    // true, so the user's own thought comes before any path.
    if (!plan.hasLine())
        return Stage::asking;
    return fetching ? Stage::fetching : Stage::listed;
}

GrowthSection::GrowthSection(Callbacks callbacks, QWidget* parent) : QWidget(parent), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("growth_section"));
    m_column = columnOf(this, 8);
    m_column->addWidget(new KitText(QStringLiteral("ต่อยอดได้อะไรบ้าง"), TextRoles::titleMedium(), ColorRoles::ink(), this));

    // Kept for the life of the section, outside m_rest, so that typed text, cursor and focus
    // aren't lost when a rebuild replaces the rest.
    m_asking = new QWidget(this);
    auto* asking = columnOf(m_asking, 8);
    asking->addWidget(new KitText(QStringLiteral("จะต่อยอดไอเดียนี้ยังไงได้บ้าง?"), TextRoles::bodyMedium(),
                                  ColorRoles::ink(), m_asking));
    asking->addWidget(new KitText(QStringLiteral("เขียนความคิดของคุณเองก่อนหนึ่งบรรทัด แล้วค่อยเทียบกับแนวทางที่เสนอ"),
                                  TextRoles::bodySmall(), ColorRoles::inkMuted(), m_asking));
    m_field = new GrowingTextField(1, 3, m_asking);
    m_field->setObjectName(QStringLiteral("growth_line_field"));
    m_field->setPlaceholderText(QStringLiteral("เช่น ให้ทีมข้าง ๆ ลองใช้กับงานของเขา"));
    m_field->setOnChanged([this](const QString&) {
        if (m_callbacks.lineChanged)
            m_callbacks.lineChanged();
    });
    asking->addWidget(m_field);
    m_error = new KitText(QString(), TextRoles::bodySmall(), ColorRoles::fixed(kRed), m_asking);
    m_error->setObjectName(QStringLiteral("growth_line_error"));
    m_error->hide();
    asking->addWidget(m_error);
    auto* save = filledButton(QStringLiteral("ดูแนวทางต่อยอด"), [this] {
        if (m_callbacks.submit)
            m_callbacks.submit();
    }, m_asking);
    save->setObjectName(QStringLiteral("growth_line_save"));
    asking->addWidget(save);
    m_column->addWidget(m_asking);
    // m_plan is still an empty optional, which compares unequal to even a blank plan, so this
    // first call passes the guard in setPlan() and sets up the asking stage.
    setPlan(GrowthPlan(), std::nullopt, false);
}

QString GrowthSection::lineText() const
{
    return m_field->text();
}

void GrowthSection::setPlan(const GrowthPlan& plan, const std::optional<QString>& lineError, bool fetching)
{
    // Skips a needless rebuild, which would destroy tiles that may hold focus or be under the
    // mouse. The three inputs together decide all that is shown.
    if (m_plan == plan && m_lineError == lineError && m_fetching == fetching)
        return;
    m_plan = plan;
    m_lineError = lineError;
    m_fetching = fetching;
    m_stage = stageFor(plan, fetching);
    rebuild();
}

void GrowthSection::rebuild()
{
    // Requires m_plan to be set; setPlan(), the one caller, stores it first.
    const GrowthPlan& plan = *m_plan;
    m_asking->setVisible(m_stage == Stage::asking);
    m_error->setText(m_lineError.value_or(QString()));
    // An error is shown only beside the field it is about; in the later stages its text is stored
    // but stays hidden.
    m_error->setVisible(m_stage == Stage::asking && m_lineError.has_value());
    // A pin or the retry button in here may be the very widget whose click led to this call, so it
    // is hidden now and deleted once control is back in the event loop.
    if (m_rest) {
        m_rest->hide();
        m_rest->deleteLater();
        m_rest = nullptr;
    }
    // m_rest stays null in this stage.
    if (m_stage == Stage::asking)
        return;

    m_rest = new QWidget(this);
    auto* rest = columnOf(m_rest, 0);
    auto* own = new KitText(QStringLiteral("ของคุณ: ") + plan.line(), TextRoles::bodyMedium(), ColorRoles::ink(), m_rest);
    own->setObjectName(QStringLiteral("growth_own_line"));
    rest->addWidget(own);
    // The spinner replaces the whole list, including paths the plan may already hold, and the
    // early return has to add m_rest to the column itself.
    if (m_stage == Stage::fetching) {
        auto* box = new QWidget(m_rest);
        box->setObjectName(QStringLiteral("growth_loading"));
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(new Spinner(24, box), 0, Qt::AlignCenter);
        rest->addWidget(box);
        m_column->addWidget(m_rest);
        m_rest->show();
        return;
    }
    rest->addSpacing(8);
    // One AI suggestion among offline ones is enough to show the note and to drop the retry button
    // below.
    const bool anyAi = std::any_of(plan.suggestions().begin(), plan.suggestions().end(),
                                   [](const GrowthSuggestion& s) { return s.ai(); });
    if (anyAi) {
        auto* note = new QWidget(m_rest);
        note->setObjectName(QStringLiteral("growth_ai_note"));
        auto* row = new QHBoxLayout(note);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new KitIcon(KitIcons::autoAwesome, 14, ColorRoles::fixed(kViolet), note), 0, Qt::AlignTop);
        row->addWidget(new KitText(QStringLiteral("ข้อเสนอจาก AI — จุดตั้งต้นให้คิดต่อ ไม่ใช่คำตอบ"), TextRoles::bodySmall(),
                                   ColorRoles::inkMuted(), note),
                       1);
        rest->addWidget(note);
        rest->addSpacing(8);
    }
    // The plan is scanned once per horizon, which keeps its order within each group. A horizon
    // without suggestions still gets its heading and subtitle.
    for (GrowthHorizon horizon : kHorizons) {
        const QString name = valueName(horizon);
        auto* label = new KitText(growthHorizonLabel(horizon), TextRoles::bold(TextRoles::labelMedium()), ColorRoles::ink(), m_rest);
        label->setObjectName(QStringLiteral("growth_horizon_") + name);
        rest->addSpacing(8);
        rest->addWidget(label);
        rest->addWidget(new KitText(growthHorizonSubtitle(horizon), TextRoles::bodySmall(), ColorRoles::inkMuted(), m_rest));
        rest->addSpacing(4);
        // Counts within one horizon, not over the plan: suggestions for self, team, self get the
        // endings self_0, team_0 and self_1.
        int i = 0;
        for (const GrowthSuggestion& suggestion : plan.suggestions()) {
            if (suggestion.horizon() != horizon)
                continue;
            const QString index = name + QLatin1Char('_') + QString::number(i++);
            auto* tile = new GrowthSuggestionTile(
                suggestion, plan.isPinned(suggestion), QStringLiteral("growth_suggestion_") + index,
                QStringLiteral("growth_pin_") + index,
                [this, suggestion] {
                    // Works on a captured copy of the suggestion, so a plan replaced in the
                    // meantime doesn't affect it.
                    if (m_callbacks.togglePin)
                        m_callbacks.togglePin(suggestion);
                },
                m_rest);
            rest->addWidget(tile);
            rest->addSpacing(4);
        }
    }
    // any_of() is false for an empty list too, so the second test keeps the button away when there
    // are no suggestions at all.
    if (!anyAi && !plan.suggestions().isEmpty()) {
        auto* retry = textButton(QStringLiteral("ขอแนวทางจาก AI อีกครั้ง"), [this] {
            if (m_callbacks.retry)
                m_callbacks.retry();
        }, m_rest);
        retry->setObjectName(QStringLiteral("growth_retry_ai"));
        retry->setIcon(toQIcon(KitIcons::autoAwesome, PaletteContext::palette(this).ink, 16));
        retry->setIconSize(QSize(16, 16));
        rest->addSpacing(4);
        rest->addWidget(retry, 0, Qt::AlignLeft);
    }
    m_column->addWidget(m_rest);
    m_rest->show();
}

} // namespace qm
