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
    if (!parentWidget()) {
        // The first render, before the section is on the page: the content
        // shows with the section. Shown now, it would be polished and laid
        // out here at no width of the page's, then again in place.
        if (m_content)
            layout()->addWidget(m_content);
        else
            hide(); // a shown widget without a parent would open a window of its own
        return;
    }
    replaceChild(this, m_content);
    if (m_content)
        show();
}

} // namespace qm
