/*
 * Checks when a WidgetRef runs its render function and what it stays subscribed to. Rendering is
 * queued on the event loop, so the tests change a provider through its notifier, call drain() and
 * then count renders or look at what was seen. Some tests use a bare WidgetRef with a lambda,
 * others a small QWidget that owns one. The providers are declared before the container and the
 * refs, which therefore go first at the end of a test.
 */
#include "state_test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QWidget>

using qm::statetest::drain;

namespace {

struct Profile {
    QString name;
    // Gives the tests something to change that the view does not select.
    int visits = 0;
    bool operator==(const Profile&) const = default;
};

// A screen as later code writes it: renders from providers, keeps no state.
class ProfileView : public QWidget {
public:
    // The render function keeps references to both providers and the alertsSeen pointer, so these
    // must outlive the view.
    ProfileView(qm::ProviderContainer& container, const qm::StateProvider<Profile>& profile,
                const qm::StateProvider<int>& alerts, std::vector<int>* alertsSeen)
        : m_label(new QLabel(this))
        , m_ref(container, [this, &profile, &alerts, alertsSeen](qm::WidgetRef& ref) {
            ++renders;
            m_label->setText(ref.select(profile, [](const Profile& p) { return p.name; }));
            // Runs again on each render, yet must not add a second subscription; the tests count
            // the calls to prove it.
            ref.listen(alerts, [alertsSeen](const int& count) { alertsSeen->push_back(count); });
        })
    {
        // QLabel otherwise guesses the format, and a name that looks like markup would be shown as
        // rich text.
        m_label->setTextFormat(Qt::PlainText);
    }

    QString text() const { return m_label->text(); }
    int renders = 0;

private:
    QLabel* m_label;
    // Declared last because its render function uses the label and the counter. It is also
    // destroyed first, so rendering ends before they go.
    qm::WidgetRef m_ref;
};

TEST(WidgetRef, firstRenderComesAfterTheCurrentEventThenOncePerBatchOfChanges)
{
    qm::StateProvider<int> count([](qm::Ref&) { return 0; });
    qm::ProviderContainer container;
    std::vector<int> rendered;
    qm::WidgetRef ref(container, [&](qm::WidgetRef& r) { rendered.push_back(r.watch(count)); });
    EXPECT_TRUE(rendered.empty());
    drain();
    EXPECT_EQ(rendered, std::vector<int>{0});
    // Two changes within one event lead to a single render, which sees just the latest value: 0 is
    // followed by 2, and 1 is never rendered.
    container.notifier(count).set(1);
    container.notifier(count).set(2);
    EXPECT_EQ(rendered, std::vector<int>{0}) << "never inside the change";
    drain();
    EXPECT_EQ(rendered, (std::vector<int>{0, 2}));
}

TEST(WidgetRef, renderNowRendersAtOnceWithoutASecondQueuedRender)
{
    qm::StateProvider<int> count([](qm::Ref&) { return 3; });
    qm::ProviderContainer container;
    int renders = 0;
    qm::WidgetRef ref(container, [&](qm::WidgetRef& r) {
        ++renders;
        (void)r.watch(count);
    });
    // Takes the place of the first render that was queued on construction, so the drain below adds
    // none.
    ref.renderNow();
    EXPECT_EQ(renders, 1);
    drain();
    EXPECT_EQ(renders, 1);
}

// Render 1 skips details, so changing it does nothing. Turning showDetails on gives render 2, the
// next details change render 3, and turning it off render 4, after which details has no listener
// left.
TEST(WidgetRef, whatIsWatchedIsCollectedAnewOnEveryRender)
{
    qm::StateProvider<bool> showDetails([](qm::Ref&) { return false; });
    qm::StateProvider<int> details([](qm::Ref&) { return 0; });
    qm::ProviderContainer container;
    int renders = 0;
    qm::WidgetRef ref(container, [&](qm::WidgetRef& r) {
        ++renders;
        if (r.watch(showDetails))
            (void)r.watch(details);
    });
    drain();
    container.notifier(details).set(1);
    drain();
    EXPECT_EQ(renders, 1) << "details are not watched yet";
    container.notifier(showDetails).set(true);
    drain();
    container.notifier(details).set(2);
    drain();
    EXPECT_EQ(renders, 3);
    container.notifier(showDetails).set(false);
    drain();
    container.notifier(details).set(3);
    drain();
    EXPECT_EQ(renders, 4) << "details were dropped";
    EXPECT_FALSE(container.hasListeners(details));
}

TEST(WidgetRef, selectReRendersOnlyWhenThePartChangesAndListenKeepsOneSubscription)
{
    qm::StateProvider<Profile> profile([](qm::Ref&) { return Profile{"Ann", 0}; });
    qm::StateProvider<int> alerts([](qm::Ref&) { return 0; });
    qm::ProviderContainer container;
    std::vector<int> alertsSeen;
    ProfileView view(container, profile, alerts, &alertsSeen);
    drain();
    EXPECT_EQ(view.text(), "Ann");
    // Produces a different Profile with the same name, so a watch on the whole value would render
    // again while select does not.
    container.notifier(profile).update([](Profile p) {
        ++p.visits;
        return p;
    });
    drain();
    EXPECT_EQ(view.renders, 1) << "the name did not change";
    container.notifier(profile).set({"Bea", 1});
    // Draining between the two names keeps them from merging into one render, giving three in
    // total.
    drain();
    container.notifier(profile).set({"Cat", 1});
    drain();
    EXPECT_EQ(view.renders, 3);
    EXPECT_EQ(view.text(), "Cat");
    container.notifier(alerts).set(5);
    drain();
    EXPECT_EQ(alertsSeen, std::vector<int>{5}) << "one call although render ran three times";
}

TEST(WidgetRef, destroyedWidgetLeavesNoSubscriptionBehind)
{
    qm::StateProvider<Profile> profile([](qm::Ref&) { return Profile{"Ann", 0}; }, {.autoDispose = true});
    qm::StateProvider<int> alerts([](qm::Ref&) { return 0; });
    qm::ProviderContainer container;
    std::vector<int> alertsSeen;
    auto* view = new ProfileView(container, profile, alerts, &alertsSeen);
    drain();
    EXPECT_TRUE(container.hasListeners(profile));
    EXPECT_TRUE(container.hasListeners(alerts));
    container.notifier(alerts).set(1); // queued for the view...
    delete view;                       // ...which goes first
    // Checked before any drain: the subscriptions must end within the delete itself, or the alert
    // already queued could reach a destroyed view.
    EXPECT_FALSE(container.hasListeners(profile));
    EXPECT_FALSE(container.hasListeners(alerts));
    drain();
    EXPECT_TRUE(alertsSeen.empty());
    EXPECT_FALSE(container.exists(profile)) << "its auto-dispose provider went with it";
}

TEST(WidgetRef, widgetCanListenOutsideRenderAndInvalidate)
{
    int builds = 0;
    qm::Provider<int> data([&](qm::Ref&) { return ++builds; });
    qm::ProviderContainer container;
    std::vector<int> seen;
    qm::WidgetRef ref(container, [](qm::WidgetRef&) {});
    // The first build gives 1, which is not reported because listen() passes on changes only.
    // Invalidation causes the second build, and its 2 is the single value seen.
    ref.listen(data, [&](const int& value) { seen.push_back(value); });
    ref.invalidate(data); // a retry button
    drain();
    EXPECT_EQ(seen, std::vector<int>{2});
}

} // namespace
