#pragma once

#include "features/closeout/check_in.h"
#include "features/closeout/outcome.h"
#include "qm/state.h"

#include <QWidget>

#include <optional>

namespace qm {

// The follow-up questionnaire of a decided solo session, one question a
// page: how the experiment went (or, for a parked idea, whether the
// counter-argument still holds and what to do now), the pre-mortem, each
// answer tagged as an assumption; then a review of every answer, the save,
// and the feedback comparing what happened with what was expected. Shown in
// a bottom sheet; it never navigates, and "GOT IT" closes its sheet.
class CheckInFlow : public QWidget {
    Q_OBJECT
public:
    struct Question {
        enum class Kind { outcome, preMortem, counter, assumption, parkChoice };
        Kind kind;
        Answer answer; // the tagged assumption asked about (assumption only)
    };

    CheckInFlow(qm::ProviderContainer& container, CheckIn checkIn, QWidget* parent = nullptr);
    ~CheckInFlow() override;

    const CheckIn& checkIn() const { return m_checkIn; }
    // The questions for these tagged assumptions, in the order asked.
    static QList<Question> questionsFor(const CheckIn& checkIn, const QList<Answer>& tagged);
    QList<Question> questions() const { return questionsFor(m_checkIn, m_tagged); }
    bool isSaving() const { return m_saving; }
    bool isSaved() const { return m_saved; }
    // The page shown: a question's index, or the question count for the
    // review (and result) page.
    int pageIndex() const;

private:
    void render(qm::WidgetRef& ref);
    void rebuild();
    QWidget* questionView(const Question& question);
    QWidget* review();
    QWidget* feedback();
    bool answered(const Question& question) const;
    bool ready() const;
    QString answerLabel(const Question& question) const;
    void next();
    void back();
    void open(int index);
    void save();

    qm::ProviderContainer* m_container;
    CheckIn m_checkIn;
    QList<Answer> m_tagged;

    std::optional<Outcome> m_outcome;
    std::optional<ParkChoice> m_parkChoice;
    std::optional<AssumptionVerdict> m_counterVerdict;
    std::optional<PreMortemVerdict> m_preMortem;
    AssumptionVerdicts m_assumptions;
    bool m_saving = false;
    bool m_saved = false;
    bool m_saveFailed = false;
    int m_index = 0;
    bool m_fromReview = false;

    QWidget* m_page = nullptr;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

// Shows the flow of the check-in in a modal bottom sheet that may take the
// window's height; completes when the sheet closes, however it closes.
QCoro::Task<> showCheckInSheet(QWidget* context, qm::ProviderContainer& container, CheckIn checkIn);

} // namespace qm
