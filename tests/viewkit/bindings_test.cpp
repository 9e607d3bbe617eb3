/*
 * Drives a two-state holder by hand and checks how the bindings follow it: BlocBuilder shows one
 * child widget for the current state, and listen hands each state to a callback until the owner or
 * the cubit goes. A builder gets the new state and the child now shown; returning that child keeps
 * it, returning another widget replaces it. Publishing takes effect before publish returns, so the
 * expectations follow it directly without running an event loop.
 */
#include "support/event_loop.h"
#include "viewkit/bindings.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <variant>

namespace {

struct Off {};
struct On {
    QString text;
};
using Light = std::variant<Off, On>;

class LightCubit : public viewkit::Cubit<Light> {
public:
    LightCubit() : Cubit(Off{}) {}
    using Cubit::publish;
};

// The object name decides whether `current` can be reused: the "off" view is a QLabel too, so the
// cast alone would not tell them apart. A null `current` fails the cast and leads to a new label.
QWidget* buildLight(const Light& s, QWidget* current) {
    if (auto* on = std::get_if<On>(&s)) {
        // The "on" view is kept and updated in place while the state stays On.
        if (auto* label = qobject_cast<QLabel*>(current); label && label->objectName() == "OnView") {
            label->setText(on->text);
            return label;
        }
        auto* label = new QLabel(on->text);
        label->setObjectName("OnView");
        return label;
    }
    auto* off = new QLabel("off");
    off->setObjectName("OffView");
    return off;
}

TEST(BlocBuilder, BuildsFromTheCurrentStateThenFollowsEachState) {
    LightCubit cubit;
    viewkit::BlocBuilder<Light> view(cubit, buildLight);
    EXPECT_EQ(view.child()->objectName(), "OffView");

    cubit.publish(On{"uno"});
    QWidget* onView = view.child();
    EXPECT_EQ(onView->objectName(), "OnView");
    // The replaced child has left the tree at once.
    EXPECT_EQ(view.findChild<QLabel*>("OffView"), nullptr);

    cubit.publish(On{"dos"});
    EXPECT_EQ(view.child(), onView);  // kept, not rebuilt
    EXPECT_EQ(static_cast<QLabel*>(onView)->text(), "dos");

    cubit.publish(Off{});
    EXPECT_EQ(view.child()->objectName(), "OffView");
}

TEST(BlocBuilder, BuildWhenFiltersStates) {
    LightCubit cubit;
    int builds = 0;
    // The filter compares variant indexes, so it sees the kind of state and not its text: Off to
    // On{"a"} is 0 to 1 and builds, On{"a"} to On{"b"} is 1 to 1 and does not.
    viewkit::BlocBuilder<Light> view(
        cubit,
        [&](const Light& s, QWidget* current) {
            ++builds;
            return buildLight(s, current);
        },
        nullptr, [](const Light& prev, const Light& next) { return prev.index() != next.index(); });
    cubit.publish(On{"a"});
    cubit.publish(On{"b"});  // same kind: filtered
    cubit.publish(Off{});
    EXPECT_EQ(builds, 3);  // initial, On, Off
}

TEST(BlocBuilder, AButtonInsideTheChildMayCauseItsOwnReplacement) {
    LightCubit cubit;
    viewkit::BlocBuilder<Light> view(cubit, [&](const Light& s, QWidget*) -> QWidget* {
        if (std::holds_alternative<Off>(s)) {
            auto* b = new QPushButton("encender");
            b->setObjectName("Switch");
            QObject::connect(b, &QPushButton::clicked, [&cubit] { cubit.publish(On{"x"}); });
            return b;
        }
        return new QLabel("on");
    });
    // A QPointer turns null when its object is deleted, so it can still be asked after the button
    // has gone.
    QPointer<QPushButton> button = view.findChild<QPushButton*>("Switch");
    ASSERT_TRUE(button);
    button->click();  // the button's own view is replaced while its handler runs
    EXPECT_EQ(view.findChild<QPushButton*>("Switch"), nullptr);
    // A deferred delete is only a posted event and no loop runs in this test, so it has to be sent
    // by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(button.isNull());  // deleted once back in the event loop
}

TEST(Listen, StopsWithTheOwner) {
    LightCubit cubit;
    int calls = 0;
    auto* owner = new QObject;
    viewkit::listen(owner, cubit, [&](const Light&) { ++calls; });
    cubit.publish(On{"a"});
    delete owner;
    cubit.publish(Off{});
    EXPECT_EQ(calls, 1);
}

TEST(Listen, OwnerOutlivingTheCubitIsHarmless) {
    QObject owner;
    int calls = 0;
    {
        // The cubit dies first here; the owner is destroyed at the end of the test, when its
        // subscription has nothing left to leave.
        LightCubit cubit;
        viewkit::listen(&owner, cubit, [&](const Light&) { ++calls; });
        cubit.publish(On{"a"});
    }
    EXPECT_EQ(calls, 1);
}

}  // namespace
