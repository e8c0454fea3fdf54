/*
 * Copies the fixture decks into a temporary folder and gives tests path-based helpers to read,
 * replace, edit or delete one of the copied files. Paths pass through file(), which maps them into
 * that folder, and a failed read, write or removal throws std::runtime_error, so a broken setup is
 * not mistaken for the behaviour under test.
 */
#include "card_fixture.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace qm::test {

namespace {

const QString kFixtureCards = QStringLiteral(QM_CARD_FIXTURES "/valid/cards");

} // namespace

FixtureAssets::FixtureAssets()
{
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(QStringLiteral("cards")))
        throw std::runtime_error("cannot create the fixture folder");
    const QDir source(kFixtureCards);
    const QStringList names = source.entryList({QStringLiteral("*.json")}, QDir::Files);
    // Five deck files plus the index decks.json make six.
    if (names.size() != 6)
        throw std::runtime_error("the fixture decks are incomplete");
    for (const QString& name : names) {
        if (!QFile::copy(source.filePath(name), m_dir.filePath(QStringLiteral("cards/") + name)))
            throw std::runtime_error("cannot copy a fixture deck");
        // The copy takes on the source's permissions, so a read-only source tree would otherwise
        // make writeText() fail.
        QFile::setPermissions(m_dir.filePath(QStringLiteral("cards/") + name), QFile::ReadOwner | QFile::WriteOwner);
    }
}

QString FixtureAssets::file(const QString& path) const
{
    const QString prefix = QStringLiteral("assets/");
    // "assets/cards/see.json" and "cards/see.json" both map to cards/see.json in the folder.
    return m_dir.filePath(path.startsWith(prefix) ? path.mid(prefix.size()) : path);
}

qm::Json FixtureAssets::readJson(const QString& path) const
{
    QFile in(file(path));
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read a fixture file");
    return qm::parseJson(QString::fromUtf8(in.readAll()));
}

void FixtureAssets::writeText(const QString& path, const QByteArray& bytes) const
{
    QFile out(file(path));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a fixture file");
}

void FixtureAssets::writeJson(const QString& path, const qm::Json& value) const
{
    writeText(path, qm::toJsonText(value, 2).toUtf8());
}

void FixtureAssets::remove(const QString& path) const
{
    if (!QFile::remove(file(path)))
        throw std::runtime_error("cannot remove a fixture file");
}

void FixtureAssets::edit(const QString& path, const std::function<void(qm::Json&)>& edit) const
{
    qm::Json value = readJson(path);
    // If the callback throws, nothing has been written yet and the file keeps its old content.
    edit(value);
    writeJson(path, value);
}

} // namespace qm::test
