#include "features/closeout/action_field.h"

namespace qm {

QString actionFieldLabel(ActionField field)
{
    switch (field) {
    case ActionField::experiment: return QStringLiteral("an experiment");
    case ActionField::owner: return QStringLiteral("an owner");
    case ActionField::dueDate: return QStringLiteral("a due date");
    case ActionField::metric: return QStringLiteral("a metric with a number");
    case ActionField::preMortem: return QStringLiteral("the pre-mortem");
    case ActionField::exampleIo: return QStringLiteral("one example input → output");
    case ActionField::confidence: return QStringLiteral("a confidence %");
    case ActionField::basis: return QStringLiteral("what the confidence rests on");
    case ActionField::reason: return QStringLiteral("one line of reason");
    case ActionField::killedBy: return QStringLiteral("the assumption that killed it");
    case ActionField::notes: return QStringLiteral("notes");
    case ActionField::parkCounter: return QStringLiteral("the strongest reason it should not come back");
    case ActionField::aiRole: return QStringLiteral("what the AI does, as a verb chain");
    }
    return {};
}

} // namespace qm
