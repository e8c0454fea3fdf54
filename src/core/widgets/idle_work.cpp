#include "core/widgets/idle_work.h"

#include <QObject>
#include <QPointer>

#include <deque>

namespace qm {

namespace {

// One line for the whole process: two screens' pieces queued at once still
// take a turn each.
class IdleLine : public QObject {
public:
    void add(QObject* context, std::function<void()> work)
    {
        m_pieces.push_back(Piece{context, std::move(work)});
        if (!m_queued)
            queue();
    }

    bool waiting() const { return !m_pieces.empty(); }

private:
    struct Piece {
        QPointer<QObject> context;
        std::function<void()> work;
    };

    // A call posted from inside a turn is delivered in the loop's next
    // turn, after what the loop had to do by then.
    void queue()
    {
        m_queued = true;
        QMetaObject::invokeMethod(this, &IdleLine::runOne, Qt::QueuedConnection);
    }

    void runOne()
    {
        m_queued = false;
        while (!m_pieces.empty()) {
            Piece piece = std::move(m_pieces.front());
            m_pieces.pop_front();
            if (!piece.context)
                continue;
            // Before the work, which may add pieces of its own behind the rest.
            if (!m_pieces.empty())
                queue();
            piece.work();
            return;
        }
    }

    std::deque<Piece> m_pieces;
    bool m_queued = false;
};

IdleLine& idleLine()
{
    static auto* line = new IdleLine; // lives for the whole run
    return *line;
}

} // namespace

void runWhenIdle(QObject* context, std::function<void()> work)
{
    if (context)
        idleLine().add(context, std::move(work));
}

bool idleWorkWaiting()
{
    return idleLine().waiting();
}

} // namespace qm
