#pragma once
// A writable copy of the fixture decks (tests/data_local/fixtures/valid) in a
// temporary folder, so each test can break one file and load the rest as they are.

#include "qm/json.h"
#include "qm/testsupport.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace qm::test {

class FixtureAssets {
public:
    FixtureAssets();

    // The folder to hand to LocalCardDatasource (it holds cards/).
    QString root() const { return m_dir.path(); }

    // Paths are asset paths such as "assets/cards/see.json".
    qm::Json readJson(const QString& path) const;
    void writeJson(const QString& path, const qm::Json& value) const;
    void writeText(const QString& path, const QByteArray& bytes) const;
    void remove(const QString& path) const;
    // Runs edit on the parsed file and writes the result back.
    void edit(const QString& path, const std::function<void(qm::Json&)>& edit) const;

private:
    QString file(const QString& path) const;

    QTemporaryDir m_dir;
};

} // namespace qm::test
