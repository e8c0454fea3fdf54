#pragma once
// The team close views on a plain host widget of a member's container, found
// by key as the screens' tests find theirs.

#include "support/screen_world.h"

#include "core/widgets/provider_scope.h"
#include "core/widgets/view_finder.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace qm::test {

class CloseHost {
public:
    explicit CloseHost(qm::ProviderContainer& container, QSize size = QSize(420, 1400))
        : m_window(std::make_unique<QWidget>())
    {
        ProviderScope::attach(m_window.get(), container);
        m_layout = new QVBoxLayout(m_window.get());
        m_window->resize(size);
        m_window->show();
    }

    template <typename View>
    View* put(View* view)
    {
        m_layout->addWidget(view);
        m_layout->addStretch(1);
        ScreenWorld::settle();
        return view;
    }

    QWidget* window() const { return m_window.get(); }
    QWidget* find(const QString& key) const { return ViewFinder::find(m_window.get(), key); }
    template <typename T>
    T* find(const QString& key) const
    {
        return qobject_cast<T*>(find(key));
    }
    bool shows(const QString& key) const { return ViewFinder::exists(m_window.get(), key); }
    void click(const QString& key) const
    {
        QWidget* view = find(key);
        EXPECT_NE(view, nullptr) << key.toStdString();
        if (view)
            ScreenWorld::click(view);
        ScreenWorld::settle();
    }
    // Types at the end of the field's text, as a user does.
    void type(const QString& key, const QString& text) const
    {
        QWidget* field = find(key);
        EXPECT_NE(field, nullptr) << key.toStdString();
        if (!field)
            return;
        field->setFocus();
        // Thai has no key codes of its own: the text goes in as an input method commits it.
        if (auto* line = qobject_cast<QLineEdit*>(field)) {
            line->end(false);
            line->insert(text);
        } else if (auto* area = qobject_cast<QPlainTextEdit*>(field)) {
            area->moveCursor(QTextCursor::End);
            area->insertPlainText(text);
        } else {
            ADD_FAILURE() << key.toStdString() << " is not a text field";
        }
        ScreenWorld::settle();
    }

private:
    std::unique_ptr<QWidget> m_window;
    QVBoxLayout* m_layout;
};

} // namespace qm::test
