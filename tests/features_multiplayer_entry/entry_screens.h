#pragma once
// The team entry screens in the route table, and the small moves tests make on them.

#include "entry_world.h"

#include "app/quillmere_app.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace qm::test {

inline AppScreens entryScreens(qm::ProviderContainer& container)
{
    const AppScreens all = standardScreens(container);
    AppScreens screens;
    screens.signIn = all.signIn;
    screens.teamHome = all.teamHome;
    screens.createRoom = all.createRoom;
    screens.joinRoom = all.joinRoom;
    return screens;
}

inline void type(ScreenWorld& world, const QString& key, const QString& text)
{
    QWidget* field = world.find(key);
    ASSERT_NE(field, nullptr) << key.toStdString();
    field->setFocus();
    QTest::keyClicks(field, text);
    ScreenWorld::settle();
}

inline void clearField(ScreenWorld& world, const QString& key)
{
    auto* field = world.find<QLineEdit>(key);
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    ScreenWorld::settle();
}

inline bool enabled(ScreenWorld& world, const QString& key)
{
    QWidget* view = world.find(key);
    return view && view->isEnabled();
}

// The visible error note's text under the key, or empty.
inline QString errorText(ScreenWorld& world, const QString& key)
{
    QWidget* note = world.find(key);
    return note && note->isVisible() ? note->accessibleName() : QString();
}

} // namespace qm::test
