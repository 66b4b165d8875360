/*
 * Drives MouseSession against a virtual M7 mouse. Page requests and settings messages start writes
 * on a worker, and the end of a run comes back as a posted progress message. The session's stamps,
 * flags and model are checked against the device memory and the folder. The cases cover imports,
 * resets and refused foreign files, edits made while a write is held mid-transfer, and macro-bound
 * buttons whose macro changes or disappears after the button was written.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "knowledge/device_feature_keys.h"
#include "macro/macro_image.h"
#include "macro/macro_store.h"
#include "macro/macro_transfer.h"
#include "messaging/messages.h"
#include "mouse/apply_rig.h"
#include "mouse/mouse_commands.h"
#include "mouse/mouse_page_edits.h"
#include "mouse/mouse_session.h"
#include "platform/ini_profile.h"

namespace qel::mouse {
namespace {

using test::kMainWindow;
using test::kModelName;

// Members are built in declaration order, so folder, mouse, hub and nextStamp exist before
// session, whose constructor uses mouse.link and options(). Stamps drawn by the session count up
// from 2000, which lets the tests predict each run's stamp.
struct SessionRig {
  test::MouseFolder folder;
  test::VirtualMouse mouse;
  test::RecordingHub hub;
  std::uint16_t nextStamp = 2000;
  MouseSession session{*mouse.link, options()};

  MouseSessionOptions options() {
    MouseSessionOptions options;
    options.deviceFolder = folder.folder;
    options.settingsFile = folder.settings;
    options.modelName = std::string(kModelName);
    options.hub = &hub;
    options.mainWindow = kMainWindow;
    // Captures this, so the rig must stay in place while the session can still draw a stamp.
    options.drawStamp = [this] { return nextStamp++; };
    return options;
  }

  // Waits for the run's end message and hands it to the session, as the page does.
  std::optional<MouseApplyResult> finish() {
    // Only the finished progress message ends a run; it is looked up again in the posted list so
    // the session takes its result from that very message.
    if (!hub.waitFor(msg::kApplyProgress, msg::progress::kFinished)) return std::nullopt;
    for (const auto& [window, message] : hub.posted()) {
      if (message.id == msg::kApplyProgress && message.wParam == msg::progress::kFinished)
        return session.takeFinished(message);
    }
    return std::nullopt;
  }
};

TEST(MouseSession, PageRequestRunsAndComesBack) {
  SessionRig rig;
  rig.session.fill();
  rig.session.flags().followMouse = true;
  // The same message the page posts, asking for a full lighting write of profile 0. Taking the
  // request hands the current flags to the run and clears them, as followMouse shows.
  ASSERT_TRUE(rig.session.handleApplyMessage(applyMessage(device::op::kLighting, 0, true)));
  // The flags went with the request.
  EXPECT_FALSE(rig.session.flags().followMouse);
  // The first write uses stamp 2000 on both the page and the mouse, and no run is left once its
  // result has been taken.
  const auto result = rig.finish();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->fullWrite);
  EXPECT_EQ(rig.session.model().description.stamps[0], 2000);
  EXPECT_EQ(rig.mouse.memory().stamp(0), 2000);
  EXPECT_FALSE(rig.session.running());

  // An edit on the page: one kind, then the next stamp.
  setDpiStep(rig.session.model(), 0, 150);
  // The table kind alone carries the edit: command 0x06 at address 4 reads back 150, 0, and the
  // second stamp drawn, 2001, is recorded.
  ASSERT_TRUE(rig.session.requestApply(device::op::kTable, 0, false));
  ASSERT_TRUE(rig.session.waitForApply());
  EXPECT_EQ(rig.mouse.read(0x06, 0, 0, 4, 2), (test::Bytes{150, 0}));
  EXPECT_EQ(rig.session.model().description.stamps[0], 2001);
}

TEST(MouseSession, SettingsMessageSendsItsSetting) {
  SessionRig rig;
  rig.session.fill();
  // A sleep-time message of 3 clears its flag once the request takes it. The mouse holds 180, 0 at
  // command 0x02, bank 3, and 3 is saved to the settings file.
  ASSERT_TRUE(rig.session.handleSettingsMessage(WindowMessage{msg::kMouseSleepTime, 3, 0, {}}));
  EXPECT_FALSE(rig.session.flags().sleepTimeChanged);
  ASSERT_TRUE(rig.session.waitForApply());
  EXPECT_EQ(rig.mouse.read(0x02, -1, 3, 0, 2), (test::Bytes{180, 0}));
  EXPECT_EQ(ini::readNumber(rig.folder.settings, "Set", "SleepTime"), 3);
  // The plain apply message is not handled as a settings message.
  EXPECT_FALSE(rig.session.handleSettingsMessage(WindowMessage{msg::kMouseApply, 3, 0, {}}));
}

TEST(MouseSession, ImportAndResetWriteEverything) {
  SessionRig rig;
  rig.session.fill();
  const auto file = rig.folder.dir / "x.Mouse.Config";
  // An export followed by an import of the same file still ends in a full write.
  ASSERT_TRUE(rig.session.exportTo(file));
  ASSERT_TRUE(rig.session.importFrom(file));
  auto result = rig.session.waitForApply();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->fullWrite);

  // Even with matching stamps a reset writes the whole profile again.
  const auto before = rig.mouse.memory().packetCount();
  // A reset writes in full even when the stamps already match; more than 50 new packets shows it
  // was not a stamp-only run.
  ASSERT_TRUE(rig.session.reset());
  result = rig.session.waitForApply();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->fullWrite);
  EXPECT_GT(rig.mouse.memory().packetCount(), before + 50);

  // A foreign file starts nothing.
  ASSERT_TRUE(exportMouseConfig(rig.folder.folder, "M1", file));
  const auto refused = rig.session.importFrom(file);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.messageKey, kImportErrorMessage);
  EXPECT_FALSE(rig.session.running());
}

// Edits made while a write runs are written when it ends: one edit as it is, several
// different ones merged into one full write; the stamps on both sides end equal, so a
// later check finds the mouse holding exactly the page.
TEST(MouseSession, EditsWhileAWriteRunsAreWrittenWhenItEnds) {
  // Runs twice, first with one edit and then with two different edits that must merge. The
  // transport's wait hook stops the worker at its first pause until the gate opens, so the edits
  // below land while the first write is still running.
  for (const bool twoEdits : {false, true}) {
    test::MouseFolder folder;
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool reached = false;
    auto timing = device::TransportTiming::none();
    // Marks that the worker arrived and notifies, then blocks until open; after open is set, every
    // later wait in the transfer returns at once.
    timing.wait = [&](std::chrono::milliseconds) {
      std::unique_lock lock(mutex);
      reached = true;
      changed.notify_all();
      changed.wait(lock, [&] { return open; });
    };
    test::VirtualMouse mouse(timing);
    MouseSessionOptions options;
    options.deviceFolder = folder.folder;
    options.settingsFile = folder.settings;
    MouseSession session(*mouse.link, options);
    session.fill();
    ASSERT_TRUE(session.requestApply(device::op::kLighting, 0, false));
    {
      std::unique_lock lock(mutex);
      // The thirty-second cap makes a worker that never pauses fail the test instead of hanging
      // it.
      ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return reached; }));
    }
    EXPECT_TRUE(session.running());
    setDpiStep(session.model(), 0, 150);
    // A request made mid-write is accepted and held until the running write ends.
    EXPECT_TRUE(session.requestApply(device::op::kTable, 0, false));
    if (twoEdits) {
      EXPECT_TRUE(session.handleSettingsMessage(WindowMessage{msg::kMouseSleepTime, 3, 0, {}}));
    }
    // Replacing the working file under a running write is still refused, with a reason.
    EXPECT_FALSE(session.importFrom(folder.dir / "any.Mouse.Config"));
    {
      // Opening the gate under the lock lets the worker go on. waitForApply then gives the last
      // run's result, which is a full write only when two edits were merged.
      std::lock_guard lock(mutex);
      open = true;
      changed.notify_all();
    }
    const auto last = session.waitForApply();
    ASSERT_TRUE(last) << twoEdits;
    EXPECT_EQ(last->fullWrite, twoEdits);
    EXPECT_EQ(mouse.read(0x06, 0, 0, 4, 2), (test::Bytes{150, 0})) << twoEdits;
    if (twoEdits) {
      EXPECT_EQ(mouse.read(0x02, -1, 3, 0, 2), (test::Bytes{180, 0}));
    }
    // Stamp 0 on the mouse is non-zero and equals both the stamp saved in the folder and the
    // model's, so a later check finds them matched.
    EXPECT_NE(mouse.memory().stamp(0), 0);
    EXPECT_EQ(mouse.memory().stamp(0), readStamps(folder.folder)[0]) << twoEdits;
    EXPECT_EQ(session.model().description.stamps[0], readStamps(folder.folder)[0]) << twoEdits;
  }
}

// A macro that changes after its button was written leaves the stamps alone; the
// next full check must still bring the mouse in step, and only once.
TEST(MouseSession, AFullCheckRewritesButtonsWhoseMacroChanged) {
  test::MouseFolder folder;
  test::VirtualMouse mouse;
  test::RecordingHub hub;
  // Two-event macro data, a press and then a release of one usage; changing the usage gives
  // different data under the same ids.
  const auto twoEvents = [](std::uint8_t usage) {
    macro::MacroData data;
    data.macRpt = 1;
    data.num = 2;
    data.setEvent(0, {macro::status::kPress, usage, {}, 20});
    data.setEvent(1, {macro::status::kRelease, usage, {}, 20});
    return data;
  };
  // The macro store lives in an "instance" folder beside the device folder, and its MacroData
  // folder is created before the store opens.
  const auto instance = folder.folder.parent_path() / "instance";
  std::filesystem::create_directories(instance / "res/MacroDock/MacroData");
  macro::MacroStore store(instance);
  macro::MacroGroup group;
  group.guid = "{G}";
  group.macros.push_back({.guid = "{M}", .data = twoEvents(4)});
  ASSERT_TRUE(store.insertGroup(0, group));
  std::uint16_t nextStamp = 3000;
  MouseSessionOptions options;
  options.deviceFolder = folder.folder;
  options.settingsFile = folder.settings;
  options.modelName = std::string(kModelName);
  options.hub = &hub;
  options.mainWindow = kMainWindow;
  options.macroLookup = macro::lookupIn(store);
  options.macroStore = &store;
  options.drawStamp = [&nextStamp] { return nextStamp++; };
  MouseSession session(*mouse.link, options);
  session.fill();
  // Binds Click3 of profile 0 to macro {M} in group {G}. With force set, the full request that
  // follows writes the button together with its macro.
  session.model().bindings[0]["btn_MouseKey_Click3"] = {0, 120, "InitNull", "{M}", "{G}"};
  session.flags().force = true;
  ASSERT_TRUE(session.requestApply(0, 0, true));
  ASSERT_TRUE(session.waitForApply());
  // Reads the macro slot at command 0x08, profile 0, bank 3, over the length of the device image
  // of the expected data.
  const auto slotHolds = [&mouse](const macro::MacroData& data) {
    const auto image = *macro::deviceImageBytes(data);
    return mouse.read(0x08, 0, 3, 0, image.size()) == image;
  };
  ASSERT_TRUE(slotHolds(twoEvents(4)));
  // The macro file lists the button under this mouse and profile.
  const std::u16string device = folder.folder.filename().u16string();
  // Writing the button records the binding in the macro file under the device folder's name, as
  // Profile1 and Click3.
  EXPECT_EQ(store.macro("{G}", "{M}")->bindings, (macro::BindingMap{{device, {{"Profile1", "Click3"}}}}));
  const auto macroUpdates = [&hub] {
    std::size_t count = 0;
    for (const auto& [window, message] : hub.posted()) count += message.id == msg::kMacroUpdate;
    return count;
  };
  EXPECT_GE(macroUpdates(), 1u);
  // Each check is a full request, and a run that returns no result counts as a default-built one.
  const auto check = [&session] {
    EXPECT_TRUE(session.requestApply(0, 0, true));
    return session.waitForApply().value_or(MouseApplyResult{});
  };
  EXPECT_TRUE(check().stampsMatched);

  // Changing only the macro's data leaves the stamps alone, yet the next check writes in full and
  // the slot takes the new data. The check after it matches again, so the rewrite happens once.
  store.mutableMacro("{G}", "{M}")->data = twoEvents(5);
  const auto rewrite = check();
  EXPECT_TRUE(rewrite.fullWrite);
  EXPECT_TRUE(slotHolds(twoEvents(5)));
  EXPECT_EQ(mouse.read(0x04, 0, 0, 12, 4), (test::Bytes{0x0A, 0, 3, 0}));
  EXPECT_TRUE(check().stampsMatched);

  // Gone from the store: the button is written without its macro.
  ASSERT_TRUE(store.removeMacro(0, 0));
  EXPECT_TRUE(check().fullWrite);
  EXPECT_NE(mouse.read(0x04, 0, 0, 12, 4), (test::Bytes{0x0A, 0, 3, 0}));
}

}  // namespace
}  // namespace qel::mouse
