#include "features/home/screens/home_section.h"

#include "core/widgets/layouts.h"

namespace qm {

HomeSection::HomeSection(qm::ProviderContainer& container, const QString& key, Build build, QWidget* parent)
    : QWidget(parent)
    , m_build(std::move(build))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(key);
    columnOf(this);
    // With its data at hand the section shows in the frame it is put on the
    // page in, so that the page is laid out and painted once.
    m_ref.renderNow();
}

HomeSection::~HomeSection() = default;

void HomeSection::render(qm::WidgetRef& ref)
{
    m_content = m_build(ref, this);
    replaceChild(this, m_content);
    // Before it has a parent (the first render) only hiding is recorded: a
    // shown widget without a parent would open a window of its own.
    if (!m_content)
        hide();
    else if (parentWidget())
        show();
}

} // namespace qm
