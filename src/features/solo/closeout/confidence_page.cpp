/*
 * Builds the confidence page and keeps it in step with the close-out state. A move of the slider
 * goes to the flow, not to the text; the percentage changes when sync() is handed the new state.
 * The constructor ends with a sync(), so the opening values take the same path.
 */
#include "features/solo/closeout/confidence_page.h"

#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/section_views.h"
#include "features/solo/closeout/action_page_copy.h"
#include "features/solo/controller/close_out_flow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

ConfidencePage::ConfidencePage(CloseOutFlow& flow, const CloseOutState& state, QWidget* parent) : StepperPage(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new KitText(QStringLiteral("HOW SURE ARE YOU THIS WILL WORK?"), TextRoles::sectionLabel(),
                               ColorRoles::inkMuted(), this),
                   1, Qt::AlignVCenter);
    m_value = new KitText(QString(), TextRoles::stat(), ColorRoles::ink(), this);
    m_value->setStyleAdjust([](TextStyle s) { return s.withSize(18); });
    m_value->setSingleLine(true);
    m_value->setObjectName(QStringLiteral("confidence_value"));
    row->addWidget(m_value, 0, Qt::AlignVCenter);
    column->addLayout(row);

    m_slider = new PercentSlider(state.confidence, 10, this);
    m_slider->setObjectName(QStringLiteral("confidence_slider"));
    // The callback keeps this pointer, so the flow must outlive the slider.
    CloseOutFlow* owner = &flow;
    m_slider->setOnChanged([owner](int value) { owner->setConfidence(value); });
    column->addWidget(m_slider);
    column->addWidget(new PrincipleNote(calibrationPrinciple(), this));
    sync(state);
}

void ConfidencePage::sync(const CloseOutState& state)
{
    const std::optional<int> confidence = state.confidence;
    // Zero is an answer and reads "0%"; only a missing value shows the dash.
    m_value->setText(confidence ? QString::number(*confidence) + u'%' : QStringLiteral("—"));
    // A slider that already holds the value is left alone.
    if (m_slider->value() != confidence)
        m_slider->setValue(confidence);
}

} // namespace qm
