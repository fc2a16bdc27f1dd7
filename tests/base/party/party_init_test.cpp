#include <gtest/gtest.h>
#include <pthread.h>

#include "DeviceRootFixture.h"
#include "SessionThreads.h"
#include "party/MessageQueue.h"
#include "party/Party.h"
#include "party/Session.h"

namespace zelio {
namespace {

// Start-up on an image without input devices: the session's input threads end at once,
// the rest of the framework comes up and the note store is usable.
class PartyInitTest : public test::DeviceRootTest {
 protected:
  // The session's threads read the device root: they end before the fixture removes it,
  // also when an assertion ends the case early.
  void TearDown() override {
    test::endSessionThreads(gSession);
    gMessageQueue.clear();
    test::DeviceRootTest::TearDown();
  }
};

TEST_F(PartyInitTest, InitializeBringsUpSessionEngineAndNotes) {
  makeDir("/data");
  makeDir("/dev/graphics");
  Party party;
  EXPECT_EQ(Party::application(), &party);
  EXPECT_EQ(party.initialize(), 0);
  EXPECT_EQ(gSession.mParty, &party);
  EXPECT_TRUE(pthread_equal(gMessageQueue.mCustomerThreadId, pthread_self()));
  EXPECT_TRUE(party.mNote.isOpen());
  EXPECT_NE(party.setNoteVariable("system_bright", 70), 0);
  int bright = 0;
  EXPECT_NE(party.getNoteVariable("system_bright", bright), 0);
  EXPECT_EQ(bright, 70);
}

}  // namespace
}  // namespace zelio
