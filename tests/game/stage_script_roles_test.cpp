// The stage scripts' function tables from role and address pairs: the roles resolve to the
// framework's routines while the overlay is current, any other address is the resolver's fatal,
// and roles without an address or addresses without a role are logged.
#include <gtest/gtest.h>

#include <string>

#include "game/field_fixtures.h"
#include "runtime/core/arena.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_roles.h"

namespace { namespace QLM_UNIT {

// The fixed unsigned type holds addresses above 0x7FFFFFFF and keeps sums such as ENTRY + 4
// unsigned, so they can share an initializer list with the u literals.
enum : uint32_t { ENTRY = 0x800A5E7C, EVENT_50_HANDLER = 0x800A6124, EVENT_52_HANDLER = 0x800A6170 };

class StageScriptRoles : public ::testing::Test {
protected:
    // Binds WSTAG200 to a small table of pairs, keeps what the binding logged, and then makes the
    // overlay current in slot 2, where the tests resolve addresses.
    void SetUp() override {
        desc_ = overlay_named("WSTAG200");
        ASSERT_NE(desc_, nullptr);
        functions_ = desc_->functions;
        count_ = desc_->function_count;
        // The pairs are out of address order and the last names an unknown role, so both the
        // sorting and the leaving out can be seen in the result.
        const wstag_role_address pairs[] = {
            {"event 52 handler", EVENT_52_HANDLER},
            {"stage_entry", ENTRY},
            {"event 50 handler", EVENT_50_HANDLER},
            {"object 831 constructor", 0x800A6200},
        };
        // Only the binding runs under the capture, so the log holds no lines from power-on or
        // loading.
        testing::internal::CaptureStderr();
        wstag_bind("WSTAG200", pairs, 4);
        log_ = testing::internal::GetCapturedStderr();
        field_power_on();
        overlay_load(2, 466, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    }
    // The descriptor is shared by the whole process, so its former table has to return before
    // another test uses WSTAG200.
    void TearDown() override {
        desc_->functions = functions_;
        desc_->function_count = count_;
        field_power_on();
    }

    overlay_desc* desc_ = nullptr;
    const host_fn* functions_ = nullptr;
    uint64_t count_ = 0;
    std::string log_;
};

TEST_F(StageScriptRoles, TheRolesResolveToTheFramework) {
    EXPECT_EQ(overlay_resolve(2, ENTRY), (void (*)())stage_entry);
    gamestate_data.game_mode = 3;
    // The handlers are called through the resolver, so their effects show which routine was bound:
    // event 50's sets two flags and leaves mode 3, event 52's moves the mode to 4.
    overlay_resolve(2, EVENT_50_HANDLER)();
    EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x400D, 1), 1);
    EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x7401, 1), 1);
    EXPECT_EQ(gamestate_data.game_mode, 3);
    overlay_resolve(2, EVENT_52_HANDLER)();
    EXPECT_EQ(gamestate_data.game_mode, 4);
    // Four pairs went in and three came out, as the unknown role takes no entry.
    ASSERT_EQ(desc_->function_count, 3u);
    EXPECT_LT(desc_->functions[0].ps1_address, desc_->functions[1].ps1_address) << "sorted";
    EXPECT_LT(desc_->functions[1].ps1_address, desc_->functions[2].ps1_address) << "sorted";
}

TEST_F(StageScriptRoles, TheLogNamesRolesWithoutAddressAndAddressesWithoutRole) {
    EXPECT_NE(log_.find("WSTAG200: no address for the role \"stage_init\""), std::string::npos) << log_;
    EXPECT_NE(log_.find("WSTAG200: no address for the role \"stage_task\""), std::string::npos) << log_;
    EXPECT_NE(log_.find("WSTAG200 has no role \"object 831 constructor\" (0x800A6200 left out)"), std::string::npos)
        << log_;
    // A role that did get its address must not be reported.
    EXPECT_EQ(log_.find("\"stage_entry\""), std::string::npos) << log_;
}

TEST_F(StageScriptRoles, AnyOtherAddressIsTheResolversFatal) {
    // Addresses 4 bytes from a bound one must fail too, so only exact matches resolve. 0x800A6200
    // was in the pairs but had no role. Each exit happens in a child process, so the loop goes on.
    for (uint32_t address : {ENTRY + 4, 0x800A5DE0u, EVENT_50_HANDLER - 4, 0x800A6200u})
        EXPECT_EXIT(overlay_resolve(2, address), ::testing::ExitedWithCode(PORT_EXIT_FATAL),
                    "is not a host function of WSTAG200")
            << std::hex << address;
}

}} // namespace
