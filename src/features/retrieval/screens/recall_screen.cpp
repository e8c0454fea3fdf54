#include "features/retrieval/screens/recall_screen.h"

#include "core/routing/app_navigation.h"
#include "core/theme/app_page.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "features/retrieval/screens/recall_step.h"
#include "features/retrieval/spaced_recall.h"

#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

RecallScreen::RecallScreen(qm::ProviderContainer& container, QString sessionId, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_sessionId(std::move(sessionId))
    , m_scaffold(new PageScaffold(QStringLiteral("ก่อนการ์ดใบแรก"), PageScaffold::Leading::none))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("recall_screen"));
    markAppPage(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);
    auto* loading = new QWidget;
    auto* column = new QVBoxLayout(loading);
    auto* spinner = new Spinner(32, loading);
    spinner->setObjectName(QStringLiteral("recall_loading"));
    column->addWidget(spinner, 0, Qt::AlignCenter);
    m_scaffold->setBody(loading);
}

RecallScreen::~RecallScreen() = default;

void RecallScreen::render(qm::WidgetRef& ref)
{
    // Once an item is held nothing is watched any more: the review's
    // invalidation must not replace the item in front of the user.
    if (m_held)
        return;
    const qm::AsyncValue<std::optional<DueRecall>> due = ref.watch(dueRecallProvider);
    if (const std::optional<DueRecall>* value = due.valueOrNull(); value && *value) {
        m_held = **value;
        m_step = new RecallStep(*m_container, *m_held, [this] { toPlay(); }, QStringLiteral("ไปการ์ดใบแรก"));
        if (QWidget* old = m_scaffold->body())
            old->hide();
        m_scaffold->setBody(m_step);
        return;
    }
    // A failure goes on to play at once rather than through the provider's
    // retries: finding out never holds the user up.
    const bool nothingDue = !due.isLoading() && due.hasData();
    if ((nothingDue || due.hasError()) && !m_leaving) {
        m_leaving = true;
        QMetaObject::invokeMethod(
            this, [self = QPointer<RecallScreen>(this)] {
                if (self)
                    self->toPlay();
            },
            Qt::QueuedConnection);
    }
}

void RecallScreen::toPlay()
{
    if (m_left)
        return;
    m_left = true;
    AppNavigation::goPlay(this, m_sessionId);
}

} // namespace qm
