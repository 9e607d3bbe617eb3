// `corvane-cloud setup-branch` end to end: a new user creates an organisation on the terminal, the
// administrator gives it a branch with the command, and the user's next sign-in lands on that branch.
#include "components/my_text_field.h"
#include "localcloud/seed/setup_branch.h"
#include "terminal_fixture.h"

using namespace terminaltest;

namespace {

class SetupBranchTest : public TerminalTest {
protected:
    QWidget* shown(const char* name) const {
        for (auto* w : app->findChildren<QWidget*>(name))
            if (w->isVisibleTo(app.get())) return w;
        return nullptr;
    }
    bool waitShown(const char* name) {
        return testsupport::spinUntil([&] { return shown(name) != nullptr; }, 10s);
    }
    void click(const char* name) {
        QWidget* w = shown(name);
        ASSERT_NE(w, nullptr) << name;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    void type(const char* field, const QString& text) {
        auto* f = dynamic_cast<MyTextField*>(shown(field));
        ASSERT_NE(f, nullptr) << field;
        f->lineEdit()->setText(text);
    }
};

TEST(SetupBranchIds, OnlySinglePathSegments) {
    for (const char* ok : {"suc-norte", "S_1", "a.b", "EMP-0001"})
        EXPECT_TRUE(localcloud::isSinglePathSegment(ok)) << ok;
    for (const char* bad : {"", ".", "..", "a/b", "../x", "a b", "suc/../../x", "ñ"})
        EXPECT_FALSE(localcloud::isSinglePathSegment(bad)) << bad;
}

TEST_F(SetupBranchTest, ANewOrganisationGetsAWorkingBranch) {
    makeApp();
    testsupport::await(auth().registerUser("Lucía", "Ríos", "lucia@corvane.test", "secreto123"));
    ASSERT_TRUE(waitShown("UserTypeSelectionPage"));
    click("CreateOrganizationOption");
    ASSERT_TRUE(waitShown("CreateOrganizationPage"));
    type("OrganizationNameField", "Tacos Lucía");
    click("CreateOrganizationButton");
    // The organisation is written and the user's document names it; without a branch the session goes
    // no further (the dead end the command closes).
    std::string orgId;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            const auto users =
                testsupport::await(db().collection("users").where("email", cloud::Op::Eq, "lucia@corvane.test").get());
            if (users.docs().empty()) return false;
            orgId = users.docs().front().get("orgId").stringOr("");
            return !orgId.empty();
        },
        10s));

    // The creation's own re-read of the profile finds no branch and ends the session; wait for it, so that
    // it cannot land after the sign-out below.
    ASSERT_TRUE(testsupport::spinUntil([&] { return std::holds_alternative<Unauthenticated>(auth().state()); }, 10s));

    // Refused: ids that are not one path segment, and nothing is written.
    for (const QString& bad : {QString("../x"), QString("a/b")}) {
        const auto [code, out] = runCloud({"setup-branch", "lucia@corvane.test", "--branch", bad});
        EXPECT_NE(code, 0) << out.toStdString();
    }
    EXPECT_NE(runCloud({"setup-branch", "lucia@corvane.test", "--branch", "x", "--org", "org/../y"}).first, 0);
    EXPECT_FALSE(testsupport::await(db().doc("branches/x").get()).exists());

    const auto [code, out] =
        runCloud({"setup-branch", "lucia@corvane.test", "--branch", "tacos-centro", "--name", "Tacos Centro"});
    ASSERT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("tacos-centro")) << out.toStdString();
    // A second run refuses the existing branch.
    EXPECT_NE(runCloud({"setup-branch", "lucia@corvane.test", "--branch", "tacos-centro"}).first, 0);

    if (auth().currentUser()) testsupport::await(auth().logout());
    ASSERT_TRUE(waitShown("LoginPage"));
    DashboardPage* page = signIn("lucia@corvane.test", "secreto123");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testsupport::spinUntil([&] { return page->allowedBranches().size() == 1; }, 10s));
    EXPECT_EQ(page->allowedBranches().front().name, "Tacos Centro");
    EXPECT_EQ(auth().currentUser()->orgId, orgId);
    EXPECT_EQ(auth().currentUser()->branchId, "tacos-centro");
    EXPECT_EQ(auth().currentUser()->cajaId, "tacos-centro-caja");
    EXPECT_EQ(auth().activeDebit(), "tacos-centro-tarjeta");
    // The terminal opens fully for the new branch.
    PosPage* pos = openTerminal(page);
    ASSERT_NE(pos, nullptr);
    EXPECT_TRUE(pos->started());
    grab(app.get(), "pos_page_after_setup_branch");
}

}  // namespace

namespace {

// `corvane-cloud require-cash-breakdown`: the demo's cash register requires a count, so card and transfer
// (the light payment) are reached only once an administrator switches that off.
TEST_F(SetupBranchTest, RequireCashBreakdownSwitchesARegistersCount) {
    auto required = [&] {
        return testsupport::await(other().doc("registers/caja-1").get()).get("requireCashBreakdown");
    };
    ASSERT_EQ(required(), cloud::Value(true));
    struct Case {
        QStringList args;
        int exitCode;
        std::optional<bool> after;  // the stored flag afterwards
    };
    const std::vector<Case> cases = {
        {{"caja-1", "off"}, 0, false},    {{"caja-1", "on"}, 0, true}, {{"caja-1", "off"}, 0, false},
        {{"caja-1", "maybe"}, 1, false},  {{"caja-1"}, 1, false},      {{"caja-nada", "on"}, 1, false},
        {{"../users/x", "on"}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto [code, output] = runCloud(QStringList{"require-cash-breakdown"} + c.args);
        EXPECT_EQ(code, c.exitCode) << output.toStdString();
        EXPECT_EQ(required(), cloud::Value(*c.after));
    }
    EXPECT_FALSE(testsupport::await(other().doc("registers/caja-nada").get()).exists());
    // Nothing else of the register changed.
    EXPECT_EQ(testsupport::await(other().doc("registers/caja-1").get()).get("description").stringOr(""), "Caja 1");
}

}  // namespace
