// The window's input over SDL's real event queue and virtual gamepads (no window needed):
// key events and focus, gamepads coming and going, player 2's gamepad, the pad words handed
// to the pad library, and the window's close.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/json.h"
#include "runtime/core/state_stream.h"
#include "runtime/debug/framelog.h"
#include "runtime/debug/debug_ops.h"
#include "runtime/input/input.h"
#include "runtime/psyq/pads.h"

namespace { namespace QLM_UNIT {

// Each test queues SDL events or sets a virtual gamepad's state, calls input_poll to have them
// read, and then compares a port's button word and connected flag.
class InputPump : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Set before SDL_Init so that the joystick drivers see it when they start; with HIDAPI
        // off, that driver opens no real controller that could join the virtual ones.
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError();
    }
    static void TearDownTestSuite() {
        SDL_Quit();
        SDL_ResetHint(SDL_HINT_JOYSTICK_HIDAPI);
    }

    // The pad changes go into the frame log's input history: it is put back as it was.
    void SetUp() override {
        // A zeroed stream has loading at 0, so framelog_state saves the history into it here.
        // TearDown replays the same stream to restore it.
        framelog_before = state_stream{};
        framelog_before.path = "the frame log before the test";
        framelog_state(&framelog_before);
        // Starts from the bindings of an empty settings object, not from the player2 mode a
        // previous test loaded.
        load("{}");
    }
    void TearDown() override {
        for (SDL_Joystick* j : attached) {
            // The id is read first because the pointer is no longer valid once the joystick is
            // closed.
            SDL_JoystickID id = SDL_GetJoystickID(j);
            SDL_CloseJoystick(j);
            SDL_DetachVirtualJoystick(id);
        }
        attached.clear();
        // A test may end with a key still down and no key-up queued, so the held keys are cleared
        // directly. The pump that follows consumes the removal events, which closes the gamepads
        // before the next test.
        memset(input_st.keys, 0, sizeof input_st.keys);
        input_pump_events();
        // Turns the saved stream round: loading makes framelog_state read, and the cursor goes
        // back to the first byte. The buffer can be freed only after that.
        framelog_before.loading = 1;
        framelog_before.cursor = 0;
        framelog_state(&framelog_before);
        free(framelog_before.data);
    }

    state_stream framelog_before;

    static void load(const char* text) {
        char err[256];
        json_node* root = port_json_parse(text, strlen(text), err, sizeof err);
        input_load_bindings(root);
        port_json_free(root);
    }

    // Input code opens the gamepad only at the next input_poll, when it meets the added event. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    SDL_Joystick* attach(const char* name) {
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = INPUT_PAD_BUTTONS;
        desc.name = name;
        SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
        EXPECT_NE(id, 0u) << SDL_GetError();
        SDL_Joystick* j = SDL_OpenJoystick(id);
        EXPECT_NE(j, nullptr) << SDL_GetError();
        attached.push_back(j);
        return j;
    }

    // Leaves the list as well, or TearDown would close the same joystick twice. The removal takes
    // effect at the next input_poll.
    void detach(SDL_Joystick* j) {
        SDL_JoystickID id = SDL_GetJoystickID(j);
        SDL_CloseJoystick(j);
        SDL_DetachVirtualJoystick(id);
        std::erase(attached, j);
    }

    // A pushed event does not change SDL's own keyboard state, so a test passes only if the input
    // code follows the events themselves.
    static void push_key(SDL_Scancode code, bool down) {
        SDL_Event e = {};
        e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        e.key.scancode = code;
        e.key.down = down;
        ASSERT_TRUE(SDL_PushEvent(&e)) << SDL_GetError();
    }

    std::vector<SDL_Joystick*> attached;
};

TEST_F(InputPump, KeysFollowTheirEventsUntilTheFocusGoes) {
    push_key(SDL_SCANCODE_X, true);
    push_key(SDL_SCANCODE_UP, true);
    input_poll();
    // Cross is 0x4000 and up is 0x0010, so both together read 0x4010; releasing Up leaves 0x4000.
    EXPECT_EQ(pad_host_buttons(0), 0x4010);
    EXPECT_EQ(pad_host_connected(0), 1);
    EXPECT_EQ(pad_host_connected(1), 0) << "no player 2 without a gamepad";
    push_key(SDL_SCANCODE_UP, false);
    input_poll();
    EXPECT_EQ(pad_host_buttons(0), 0x4000);
    // X is still down here and gets no key-up, so only the focus event can bring the word to 0.
    SDL_Event focus = {};
    focus.type = SDL_EVENT_WINDOW_FOCUS_LOST;
    ASSERT_TRUE(SDL_PushEvent(&focus));
    input_poll();
    EXPECT_EQ(pad_host_buttons(0), 0) << "a key held while the focus goes is released";
}

TEST_F(InputPump, GamepadButtonsAndAxesReachPortZero) {
    SDL_Joystick* j = attach("pump test");
    input_poll();
    ASSERT_TRUE(input_gamepad_open(SDL_GetJoystickID(j))) << "opened when SDL reports it added";
    struct axis_case {
        const char* shows;
        int button;      // -1: none
        int axis;        // -1: none
        int16_t value;
        uint16_t word;
    } cases[] = {
        {"south is cross", SDL_GAMEPAD_BUTTON_SOUTH, -1, 0, 0x4000},
        {"nothing", -1, -1, 0, 0},
        {"left x far left is left", -1, SDL_GAMEPAD_AXIS_LEFTX, -32768, 0x0080},
        {"left x just inside the threshold is nothing", -1, SDL_GAMEPAD_AXIS_LEFTX, -16384, 0},
        {"left y down is down", -1, SDL_GAMEPAD_AXIS_LEFTY, 32767, 0x0040},
        {"the left trigger pulled is l2", -1, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 32767, 0x0100},
        {"the left trigger let go", -1, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, -32768, 0},
        {"the right trigger pulled is r2", -1, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32767, 0x0200},
    };
    for (const auto& c : cases) {
        // Every button and axis is set anew for each case, so nothing held in the previous case
        // remains; a button or axis of -1 matches no index.
        for (int b = 0; b < INPUT_PAD_BUTTONS; b++) SDL_SetJoystickVirtualButton(j, b, c.button == b);
        // Sticks rest at 0 but triggers at -32768, as a trigger's pull spans the whole raw range:
        // a raw 0 would count as half pulled.
        for (int a = 0; a < SDL_GAMEPAD_AXIS_COUNT; a++)
            SDL_SetJoystickVirtualAxis(j, a, a == c.axis ? c.value : a >= SDL_GAMEPAD_AXIS_LEFT_TRIGGER ? -32768 : 0);
        input_poll();
        EXPECT_EQ(pad_host_buttons(0), c.word) << c.shows;
    }
    detach(j);
    input_poll();
    EXPECT_EQ(input_gamepad_count(), 0) << "closed when SDL reports it removed";
}

TEST_F(InputPump, TheSecondGamepadIsPlayerTwosInModeSecond) {
    load(R"({"player2": "second"})");
    SDL_Joystick* first = attach("pump first");
    input_poll();
    SDL_SetJoystickVirtualButton(first, SDL_GAMEPAD_BUTTON_EAST, true);
    input_poll();
    EXPECT_EQ(pad_host_buttons(0), 0x2000) << "one gamepad plays on port 0";
    EXPECT_EQ(pad_host_connected(1), 0);
    SDL_Joystick* second = attach("pump second");
    input_poll();
    SDL_SetJoystickVirtualButton(second, SDL_GAMEPAD_BUTTON_SOUTH, true);
    input_poll();
    // The first gamepad still holds East. If the second one's South also reached port 0, the word
    // would be 0x2000 | 0x4000 = 0x6000.
    EXPECT_EQ(pad_host_buttons(0), 0x2000);
    EXPECT_EQ(pad_host_connected(1), 1) << "the later gamepad moved to port 1";
    EXPECT_EQ(pad_host_buttons(1), 0x4000);
    // South is still held when the gamepad goes, so port 1 must drop to 0 without a button-up.
    detach(second);
    input_poll();
    EXPECT_EQ(pad_host_connected(1), 0);
    EXPECT_EQ(pad_host_buttons(1), 0);
}

TEST_F(InputPump, PlayerTwosChordNeverDrivesAnAction) {
    load(R"({"player2": "first"})");
    SDL_Joystick* one = attach("pump one");
    input_poll();
    // Back with Start is also the default trigger of the menu hotkey, so this chord would press it
    // if player 2's gamepad were not kept out of the hotkeys.
    SDL_SetJoystickVirtualButton(one, SDL_GAMEPAD_BUTTON_BACK, true);
    SDL_SetJoystickVirtualButton(one, SDL_GAMEPAD_BUTTON_START, true);
    input_poll();
    EXPECT_EQ(pad_host_buttons(1), 0x0009) << "select and start on port 1";
    EXPECT_EQ(input_binds.actions[input_hotkey_menu].pressed, 0);
}

TEST_F(InputPump, APortTheDebugChannelHoldsIsLeftAlone) {
    // 4096 is 0x1000, a bit the X key does not give, so the word tells which source drives the
    // port.
    const char* press = R"({"op": "pad", "buttons": 4096, "port": 0})";
    char err[256];
    json_node* request = port_json_parse(press, strlen(press), err, sizeof err);
    ASSERT_NE(request, nullptr) << err;
    debug_ops_handle(request);
    port_json_free(request);
    ASSERT_TRUE(debug_ops_owns_pad(0));
    push_key(SDL_SCANCODE_X, true);
    input_poll();
    EXPECT_EQ(pad_host_buttons(0), 0x1000) << "the channel's triangle, not the keyboard's cross";
    // X has been held all along, so the next poll shows 0x4000 without a new key event. Forgetting
    // also frees the port for later tests.
    debug_ops_forget();
    input_poll();
    EXPECT_EQ(pad_host_buttons(0), 0x4000) << "given back, the port follows the keyboard again";
}

TEST(InputPlayer2, TheModePicksAGamepadByConnectionOrder) {
    // SDL hands out rising ids, so connection order is numeric order whatever the list's order: in
    // {9, 2, 4} the second is 4. A result of 0 means no gamepad, since 0 is never a valid id.
    struct pick_case {
        const char* shows;
        std::vector<uint32_t> ids;
        int32_t mode;
        uint32_t picked;
    } cases[] = {
        {"off", {3, 5}, PLAYER2_OFF, 0},
        {"first of two, listed out of order", {5, 3}, PLAYER2_FIRST, 3},
        {"second of two", {5, 3}, PLAYER2_SECOND, 5},
        {"second with one", {7}, PLAYER2_SECOND, 0},
        {"first with one", {7}, PLAYER2_FIRST, 7},
        {"first with none", {}, PLAYER2_FIRST, 0},
        {"second of three", {9, 2, 4}, PLAYER2_SECOND, 4},
    };
    for (auto& c : cases) EXPECT_EQ(input_player2_pick(c.ids.data(), (int32_t)c.ids.size(), c.mode), c.picked) << c.shows;
}

TEST(InputPumpExit, ClosingTheWindowEndsTheRun) {
    // EXPECT_EXIT runs its block in a child process, so neither SDL_Init nor the exit inside
    // input_pump_events touches the test program. The pattern is matched against the child's
    // stderr.
    for (SDL_EventType type : {SDL_EVENT_QUIT, SDL_EVENT_WINDOW_CLOSE_REQUESTED})
        EXPECT_EXIT(
            {
                SDL_Init(SDL_INIT_EVENTS);
                SDL_Event e = {};
                e.type = type;
                SDL_PushEvent(&e);
                input_pump_events();
            },
            testing::ExitedWithCode(0), "port: exit 0 after [0-9]+ frame\\(s\\): window closed")
            << type;
}

}} // namespace
