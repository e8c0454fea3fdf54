#pragma once

#include "features/summary/growth_plan.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace qm {

class GrowingTextField;
class KitText;

// The growth section under the opportunity canvas. While the plan has no
// line of the player's own it asks for one (the field keeps its text across
// every change of the section); then it shows the line and either the
// spinner while paths load, or the paths under their three horizons with a
// pin each, the AI note when the service proposed any, and a retry when all
// are offline ones.
//
// Keys: growth_section, growth_line_field, growth_line_error,
// growth_line_save, growth_own_line, growth_loading, growth_ai_note,
// growth_suggestion_<horizon>_<i>, growth_pin_<horizon>_<i>, growth_retry_ai.
class GrowthSection : public QWidget {
    Q_OBJECT
public:
    enum class Stage { asking, fetching, listed };

    struct Callbacks {
        std::function<void()> lineChanged;
        std::function<void()> submit;
        std::function<void()> retry;
        std::function<void(const GrowthSuggestion&)> togglePin;
    };

    explicit GrowthSection(Callbacks callbacks, QWidget* parent = nullptr);

    // Shows the plan; rebuilt only when something shown changed.
    void setPlan(const GrowthPlan& plan, const std::optional<QString>& lineError, bool fetching);
    Stage stage() const { return m_stage; }

    QString lineText() const;
    GrowingTextField* lineField() const { return m_field; }

    static Stage stageFor(const GrowthPlan& plan, bool fetching);

private:
    void rebuild();

    Callbacks m_callbacks;
    GrowingTextField* m_field;
    QWidget* m_asking;
    KitText* m_error;
    QWidget* m_rest = nullptr;
    QVBoxLayout* m_column;
    Stage m_stage = Stage::asking;
    std::optional<GrowthPlan> m_plan;
    std::optional<QString> m_lineError;
    bool m_fetching = false;
};

} // namespace qm
