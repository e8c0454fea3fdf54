/*
 * Lays out a finished recap as a column: a count, a box per filled field, the fields not reached
 * and a closing line. The RecapView constructor does all the work from one RecapResult, handing
 * the parts to the helpers above it, and keeps nothing for later updates; a different result needs
 * a new view, which RecapSection creates. The boxes and the header also get a spoken label put
 * together from the data they display.
 */
#include "features/solo/closeout/recap_view.h"

#include "core/motion/reveal_in.h"
#include "core/theme/app_colors.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/rounded_box.h"

#include <QHBoxLayout>
#include <QHash>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kHistory{0xe889};
constexpr AppIcon kHelp{0xe887};
const QColor kBlue = AppColors::info();
const QColor kAmber = AppColors::warning();

// Amber stands for a reading that needs confirming: 0.18 tints the badge, 0.6 draws the border of
// the field that carries it.
ColorRole amberAt(qreal opacity)
{
    const QColor c = AppColors::withOpacity(kAmber, opacity);
    return ColorRoles::fixed(c);
}

// Installs the column as the box's own layout, so the box must not have one yet. The inset applies
// to all four sides and drops any fraction: 12.5 would give 12.
QVBoxLayout* paddedColumn(QWidget* box, qreal inset, int spacing)
{
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(int(inset), int(inset), int(inset), int(inset));
    column->setSpacing(spacing);
    return column;
}

// With 5 of 12 fields filled the count reads "5 / 12". The title has the stretch, which pushes the
// count to the right edge.
QWidget* header(int filled, int total)
{
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("recap_header"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new KitIcon(KitIcons::autoAwesome, 16, ColorRoles::fixed(kBlue)), 0, Qt::AlignVCenter);
    line->addWidget(new KitText(QStringLiteral("สิ่งที่คุณค้นพบ"), TextRoles::titleSmall()), 1, Qt::AlignVCenter);
    auto* count = new KitText(QStringLiteral("%1 / %2").arg(filled).arg(total), TextRoles::labelSmall(),
                              ColorRoles::inkMuted());
    count->setObjectName(QStringLiteral("recap_count"));
    count->setSingleLine(true);
    line->addWidget(count, 0, Qt::AlignVCenter);
    // The row is presented as one heading, so the label repeats the numbers in words; "5 / 12"
    // alone would not say what is counted.
    Accessibility::makeSingleNode(row, QAccessible::Heading,
                                  QStringLiteral("AI recap. %1 of %2 fields filled from your answers.").arg(filled).arg(total));
    return row;
}

// The small "is this right?" mark that filledField puts beside the label of an unsure reading.
QWidget* draftBadge()
{
    auto* badge = new RoundedBox(amberAt(0.18), {}, 8);
    badge->setObjectName(QStringLiteral("recap_draft_badge"));
    auto* line = new QHBoxLayout(badge);
    line->setContentsMargins(8, 1, 8, 1);
    line->setSpacing(4);
    line->addWidget(new KitIcon(kHelp, 11, ColorRoles::ink()), 0, Qt::AlignVCenter);
    auto* text = new KitText(QStringLiteral("ใช่ไหม?"), TextRoles::labelSmall());
    // Adjusts the role's style rather than replacing it, so only the size differs from the other
    // small labels.
    text->setStyleAdjust([](TextStyle s) { return s.withSize(10); });
    text->setSingleLine(true);
    line->addWidget(text, 0, Qt::AlignVCenter);
    return badge;
}

// The answers a field was drawn from, in curly quotes under a caption. Call it with at least one
// quote, as filledField does, or the caption stands over nothing.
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
        // A long answer is held to two lines so that the quotes do not outweigh the field they
        // support; the number of quotes is not limited.
        text->setMaxLines(2);
        column->addWidget(text);
    }
    return block;
}

// One filled field: label, text and, where known, the answers behind it. needsConfirming is read
// once and drives the amber border, the badge and the extra spoken sentence, so the three agree.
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
    // Colour and badge do not reach a listener, so an unsure reading is put into words. A sure
    // "user" field with the text "Shop staff" is spoken as "USER. Shop staff."
    QString label = recapLabel(key) + QStringLiteral(". ") + field.text() + u'.';
    if (unsure)
        label += QStringLiteral(" This is our reading of what you wrote — confirm it.");
    Accessibility::makeSingleNode(box, QAccessible::Grouping, label);
    return box;
}

// The fields the session did not reach, as wrapping chips under a caption. The wording keeps gaps
// apart from mistakes, on screen and in the spoken label. The caller passes a list with at least
// one key.
QWidget* missingFields(const QStringList& keys)
{
    auto* box = new RoundedBox(ColorRoles::background(), ColorRoles::border(), 12);
    box->setObjectName(QStringLiteral("recap_missing"));
    auto* column = paddedColumn(box, 12, 8);
    column->addWidget(new KitText(QStringLiteral("ยังไม่ได้คุยกันในรอบนี้"), TextRoles::labelSmall(), ColorRoles::inkMuted()));
    auto* chips = new QWidget();
    auto* flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Collected in the same loop as the chips, so the spoken list has the same fields in the same
    // order: user and mvp become "USER, MVP".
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
    // Static, so the table is built on the first call and shared by later ones.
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
    // The second argument is the fallback: an unlisted key comes back unchanged, so a field still
    // gets a label.
    return labels.value(key, key);
}

// Adds its parts in reading order, all from the result passed in. The layout is installed before
// the empty check, so an empty result leaves a valid widget with no content.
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
    // The index sets each field's place in the staggered reveal: the first box gets 0, the next 1.
    for (int i = 0; i < filled.size(); ++i)
        column->addWidget(RevealIn::staggered(filledField(filled[i].first, filled[i].second), i));
    // Left out when every field is filled, since the box would hold a caption and no chips.
    const QStringList missing = result.missing();
    if (!missing.isEmpty())
        column->addWidget(missingFields(missing));
    auto* footer = new KitText(QStringLiteral("สรุปจากคำตอบของคุณเอง ไม่ได้แต่งเพิ่ม"), TextRoles::labelSmall(),
                               ColorRoles::inkMuted());
    footer->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(footer);
}

} // namespace qm
