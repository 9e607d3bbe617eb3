// Register operations as typed requests: each action's payload, keys in the order the register function's
// contract gives them, and the hub registers the transfer dialog offers.
#include "cloud/value_json.h"
#include "features/cajas/domain/entities/hub_register.h"
#include "features/cajas/domain/entities/register_operation.h"

#include <gtest/gtest.h>

namespace {

// Filled by position: the values come out as orgId, branchId, registerId and createdBy.employeeId,
// so their order must follow the struct's.
const RegisterScope kScope{"org-1", "suc-1", "caja-1", "EMP-7"};

struct OperationCase {
    // Becomes the last part of the test's name through the lambda that closes the suite, so it
    // must be unique and made of letters and digits.
    const char* name;
    RegisterOperation operation;
    const char* json;  // the payload's JSON text, keys in order
};

class RegisterOperationJson : public ::testing::TestWithParam<OperationCase> {};

TEST_P(RegisterOperationJson, WritesThePayloadInTheContractsOrder) {
    const OperationCase& c = GetParam();
    // Compares text rather than maps, so a key out of place fails the case, and so does a 0 where
    // 0.0 is expected.
    EXPECT_EQ(cloud::toJsonText(c.operation.toJson()), c.json);
}

// Denominations left out stay zero. The pesos are 3000 + 20 + 20 + 5 + 14 + 4 = 3063 and the
// dollars 5, as the close payload reports. The balance payload gives coins as a number of pieces,
// not a value: 2 + 1 + 7 + 4 = 14.
const CashBreakdown kCounted{.bill1000 = 3, .bill20 = 1, .coin10 = 2, .coin5 = 1, .coin2 = 7, .coin1 = 4, .dollar1 = 5};

// The opening base of 500.005 leaves rounded to 500.01. The transfer is created from 123456 cents
// and sent as 1234.56, but its breakdown holds whole pesos: 1000 + 200 + 20 + 10 + 5 = 1235. In a
// TransferDecision the flag alone picks the action, true for transfer-post and false for
// transfer-reject; the other keys are the same.
INSTANTIATE_TEST_SUITE_P(
    Actions, RegisterOperationJson,
    ::testing::Values(
        OperationCase{"Open",
                      {kScope,
                       RegisterOpening{
                           .baseCashMXN = 500.005, .baseCashUSD = 0, .exchangeRate = 17.5, .location = {19.4, -99.1}}},
                      R"({"action":"open","orgId":"org-1","branchId":"suc-1","registerId":"caja-1",)"
                      R"("createdBy":{"employeeId":"EMP-7"},"baseCashMXN":500.01,"baseCashUSD":0.0,)"
                      R"("exchangeRateUsed":17.5,"deviceLocation":{"latitude":19.4,"longitude":-99.1}})"},
        OperationCase{"Balance",
                      {kScope, RegisterCount{kCounted, 17.3}},
                      R"({"action":"balance","orgId":"org-1","branchId":"suc-1","registerId":"caja-1",)"
                      R"("createdBy":{"employeeId":"EMP-7"},"exchangeRateUsed":17.3,"reported":{"cashBreakdown":)"
                      R"({"MXN":{"b1000":3,"b500":0,"b200":0,"b100":0,"b50":0,"b20":1,"coins":14},)"
                      R"("USD":{"b1000":0,"b100":0,"b50":0,"b20":0,"b10":0,"b5":0,"b2":0,"b1":5,"coins":0}}}})"},
        OperationCase{"Close",
                      {kScope, RegisterClosing{kCounted, 17.3, {1.5, 2.5}}},
                      R"({"action":"close","orgId":"org-1","branchId":"suc-1","registerId":"caja-1",)"
                      R"("createdBy":{"employeeId":"EMP-7"},"exchangeRateUsed":17.3,)"
                      R"("deviceLocation":{"latitude":1.5,"longitude":2.5},)"
                      R"("cashBreakdown":{"bill1000":3,"bill500":0,"bill200":0,"bill100":0,"bill50":0,"bill20":1,)"
                      R"("coin10":2,"coin5":1,"coin2":7,"coin1":4,"dollar1":5},)"
                      R"("cashBreakdownMXN":{"bill1000":3,"bill500":0,"bill200":0,"bill100":0,"bill50":0,)"
                      R"("bill20":1,"coin10":2,"coin5":1,"coin2":7,"coin1":4},"cashBreakdownUSD":{"bill1":5},)"
                      R"("countedCashMXN":3063.0,"countedCashUSD":5.0})"},
        OperationCase{"TransferCreate",
                      {kScope, TransferCreation{"hub-1", 123456}},
                      R"({"action":"transfer-create","orgId":"org-1","branchId":"suc-1","registerId":"caja-1",)"
                      R"("originCajaId":"caja-1","destinationCajaId":"hub-1","amount":1234.56,)"
                      R"("notes":"Corte parcial acumulado hacia caja concentradora",)"
                      R"("cashBreakdown":{"bill1000":1,"bill500":0,"bill200":1,"bill100":0,"bill50":0,"bill20":1,)"
                      R"("coin10":1,"coin5":1,"coin2":0,"coin1":0},"createdBy":{"employeeId":"EMP-7"}})"},
        OperationCase{"TransferPost",
                      {kScope, TransferDecision{"t-9", true}},
                      R"({"action":"transfer-post","orgId":"org-1","branchId":"suc-1","registerId":"caja-1",)"
                      R"("transferId":"t-9","createdBy":{"employeeId":"EMP-7"}})"},
        OperationCase{"TransferReject",
                      {kScope, TransferDecision{"t-9", false}},
                      R"({"action":"transfer-reject","orgId":"org-1","branchId":"suc-1","registerId":"caja-1",)"
                      R"("transferId":"t-9","createdBy":{"employeeId":"EMP-7"}})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HubRegisterTest, ReadsWhatTheTransferDialogShows) {
    struct Case {
        cloud::Map data;
        HubRegister expected;
    };
    // The id comes from the argument, so "doc-1" wins over the "stored" in the data. A null
    // description is treated like a missing one, and a numeric branch is shown as text.
    const std::vector<Case> cases{
        {cloud::Map{{"id", "stored"}, {"description", "Matriz"}, {"branchId", "suc-1"}}, {"doc-1", "Matriz", "suc-1"}},
        {cloud::Map{}, {"doc-1", "Sin nombre", "—"}},
        {cloud::Map{{"description", nullptr}, {"branchId", 42}}, {"doc-1", "Sin nombre", "42"}},
    };
    // The number of fields, printed on a failure, tells the cases apart: they have 3, 0 and 2.
    for (const auto& c : cases) EXPECT_EQ(HubRegister::fromJson(c.data, "doc-1"), c.expected) << c.data.size();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((HubRegister{"h", "Matriz", "suc-1"}.label()), "Matriz · Sucursal: suc-1");
}

}  // namespace
